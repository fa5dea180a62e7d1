#include "player/source_matrix.h"

YuvMatrix SourceMatrix(const std::wstring& matrixCoefficients) {
  auto startsWith = [&](const wchar_t* prefix) {
    return matrixCoefficients.rfind(prefix, 0) == 0;
  };
  if (startsWith(L"BT.709")) return YuvMatrix::kBt709;
  // Both BT.2020 kinds; the constant-luminance one is rare and close.
  if (startsWith(L"BT.2020")) return YuvMatrix::kBt2020;
  // BT.601, BT.470 System B/G, SMPTE 170M, FCC 73.682 and undeclared.
  return YuvMatrix::kBt601;
}
