// Replays the committed seed corpora of the fuzz targets through the same
// entry functions, so every build (the sanitizer build above all) checks
// them without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "fuzz/fuzz_entries.h"
#include "fuzz/photo_entries.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;

// Named by the build: __FILE__ is relative when the compiler is given
// relative paths (as ccache makes them).
const fs::path kCorpusRoot = NIVARO_FUZZ_CORPUS_DIR;

struct Target {
  const char* name;
  std::function<void(const std::uint8_t*, std::size_t)> entry;
};

// Test names show the target, not the bytes of the function object.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

class FuzzCorpusReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusReplay, EverySeedRunsCleanly) {
  const fs::path directory = kCorpusRoot / GetParam().name;
  ASSERT_TRUE(fs::is_directory(directory)) << directory;
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    const stitch_test::Bytes data = stitch_test::read_file(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    GetParam().entry(data.data(), data.size());
    ++seeds;
  }
  EXPECT_GE(seeds, 3) << "seed corpus missing in " << directory;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzCorpusReplay,
                         testing::Values(Target{"jpeg_carrier", stitch_fuzz::fuzz_jpeg_carrier},
                                         Target{"mp4_walk", stitch_fuzz::fuzz_mp4_walk},
                                         Target{"calibration_block",
                                                stitch_fuzz::fuzz_calibration_block},
                                         Target{"spherical_xml", stitch_fuzz::fuzz_spherical_xml},
                                         Target{"jpeg_codec", stitch_fuzz::fuzz_jpeg_codec},
                                         Target{"photo_job", stitch_fuzz::fuzz_photo_job}),
                         [](const testing::TestParamInfo<Target>& target_info) {
                           return std::string(target_info.param.name);
                         });

}  // namespace
