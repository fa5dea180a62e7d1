// The one binding of libconvert.so: the four exports and the optional
// calibrated run resolved from the library next to the program, and null
// slots for a library that is not there.
#include <gtest/gtest.h>

#include "libconvert/conversion_binding.h"

namespace {

TEST(ConversionBinding, ResolvesTheFourExportsFromNextToTheProgram) {
  const conversion::ConversionLibrary library = conversion::LoadConversionLibrary();
  ASSERT_TRUE(library.CanConvert());
  ASSERT_NE(library.synth_image, nullptr);
  // A vector without -i or output: the library's refusal comes back, so the
  // slots reach the library's own entry points.
  char program[] = "ffmpeg";
  char* vector[] = {program};
  EXPECT_EQ(library.synth_trans(1, vector, 0, 0, 0), CONVERT_ERR_BAD_ARGUMENTS);
  EXPECT_EQ(library.synth_image(1, vector, 0, 0, 0), CONVERT_ERR_BAD_ARGUMENTS);
  library.setposition_callback(nullptr, nullptr);
  library.stop_transcoding();  // no run: nothing to stop
}

TEST(ConversionBinding, ResolvesTheOptionalCalibratedRun) {
  const conversion::ConversionLibrary library = conversion::LoadConversionLibrary();
  ASSERT_NE(library.synth_trans_calibrated, nullptr);
  char program[] = "ffmpeg";
  char* vector[] = {program};
  EXPECT_EQ(library.synth_trans_calibrated(1, vector, 0, 0, 0, nullptr), CONVERT_ERR_BAD_ARGUMENTS);
}

TEST(ConversionBinding, AMissingLibraryLeavesEverySlotNull) {
  const conversion::ConversionLibrary library =
      conversion::LoadConversionLibrary("libconvert-not-installed.so");
  EXPECT_EQ(library.synth_trans, nullptr);
  EXPECT_EQ(library.stop_transcoding, nullptr);
  EXPECT_EQ(library.setposition_callback, nullptr);
  EXPECT_EQ(library.synth_image, nullptr);
  EXPECT_EQ(library.synth_trans_calibrated, nullptr);
  EXPECT_FALSE(library.CanConvert());
}

}  // namespace
