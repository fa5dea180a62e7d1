// Replays the committed seed corpora of the fuzz targets beyond the
// stitching engine (argument parsing, video sources, the settings file)
// through the same entry functions, so every build checks them without
// libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <iterator>
#include <vector>

#include "fuzz/convert_entries.h"
#include "fuzz/settings_entries.h"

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

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorpusReplay : public testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EverySeedRunsCleanly) {
  const fs::path directory = kCorpusRoot / GetParam().name;
  ASSERT_TRUE(fs::is_directory(directory)) << directory;
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<std::uint8_t> data = read_bytes(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    GetParam().entry(data.data(), data.size());
    ++seeds;
  }
  EXPECT_GE(seeds, 3) << "seed corpus missing in " << directory;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CorpusReplay,
                         testing::Values(Target{"job_arguments", stitch_fuzz::fuzz_job_arguments},
                                         Target{"video_source", stitch_fuzz::fuzz_video_source},
                                         Target{"settings_file", stitch_fuzz::fuzz_settings_file}),
                         [](const testing::TestParamInfo<Target>& target_info) {
                           return std::string(target_info.param.name);
                         });

}  // namespace
