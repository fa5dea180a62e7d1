#pragma once
// The Y'CbCr matrix of a video from the "matrix_coefficients" text MediaInfo
// reads from its stream. A stream that declares none is taken as BT.601, as
// the engine's own conversion to RV32 and FFmpeg's decoding do, so an
// undeclared file looks the same whichever way its frames travel.
#include <string>

#include "render/yuv_colour.h"

YuvMatrix SourceMatrix(const std::wstring& matrixCoefficients);
