// The matrix a video's planar frames are converted with, from MediaInfo's
// "matrix_coefficients" texts (as it writes them for ffmpeg's -colorspace
// values).
#include <gtest/gtest.h>

#include <string>

#include "player/source_matrix.h"

namespace {

TEST(SourceMatrix, ReadsMediaInfosMatrixNamesAndTakesBt601ForTheRest) {
  struct Case {
    const wchar_t* text;
    YuvMatrix matrix;
  };
  const Case cases[] = {
      {L"BT.709", YuvMatrix::kBt709},
      {L"BT.2020 non-constant", YuvMatrix::kBt2020},
      {L"BT.2020 constant", YuvMatrix::kBt2020},
      {L"BT.601", YuvMatrix::kBt601},
      {L"BT.470 System B/G", YuvMatrix::kBt601},
      {L"FCC 73.682", YuvMatrix::kBt601},
      {L"SMPTE 240M", YuvMatrix::kBt601},
      {L"", YuvMatrix::kBt601},
      {L"bt709", YuvMatrix::kBt601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.text).size());
    EXPECT_EQ(SourceMatrix(c.text), c.matrix);
  }
}

}  // namespace
