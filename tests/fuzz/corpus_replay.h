#pragma once
// Replaying a fuzz target's committed seeds through its entry function, for
// the ordinary tests that check the corpora in every build without libFuzzer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace stitch_fuzz {

struct CorpusTarget {
  const char* name;
  std::function<void(const std::uint8_t*, std::size_t)> entry;
};

// Test names show the target, not the bytes of the function object.
inline void PrintTo(const CorpusTarget& target, std::ostream* out) { *out << target.name; }

inline std::string CorpusTargetName(const testing::TestParamInfo<CorpusTarget>& info) {
  return info.param.name;
}

// Runs every seed in corpus_root/<target> and checks that the corpus is
// there at all. The root comes from the build: __FILE__ is relative when
// the compiler is given relative paths (as ccache makes them).
inline void ReplayEverySeed(const std::filesystem::path& corpus_root, const CorpusTarget& target) {
  const std::filesystem::path directory = corpus_root / target.name;
  ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    target.entry(data.data(), data.size());
    ++seeds;
  }
  EXPECT_GE(seeds, 3) << "seed corpus missing in " << directory;
}

}  // namespace stitch_fuzz
