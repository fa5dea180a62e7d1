// The sanitizer build stops at a double converted to an integer that cannot
// hold it. GCC's "undefined" group leaves that check out, so the build must
// name it; without it a damaged calibration's wild position passes silently.
#include <gtest/gtest.h>

namespace {

int truncated(double value) { return static_cast<int>(value); }

TEST(SanitizerFlagsDeathTest, ADoubleBeyondAnIntStopsTheProgram) {
  volatile double wild = 1e30;  // volatile: the conversion happens at run time
  EXPECT_DEATH(truncated(wild), "outside the range of representable values");
  volatile double inside = -2147483648.0;
  EXPECT_EQ(truncated(inside), -2147483647 - 1);
}

}  // namespace
