/*
 * Ties the library's internal status type to the public C codes by giving its enumerators the same
 * numbers, so code_of needs only a cast and no lookup table to hand a Result to a C caller.
 */
#pragma once
#include "libconvert/convert_api.h"

// The result codes of convert_api.h as one type inside the library.
namespace convert {

enum class Result : int {
  kOk = CONVERT_OK,
  kBadArguments = CONVERT_ERR_BAD_ARGUMENTS,
  kInputOpen = CONVERT_ERR_INPUT_OPEN,
  kNotCameraFile = CONVERT_ERR_NOT_CAMERA_FILE,
  kNoVideoStream = CONVERT_ERR_NO_VIDEO_STREAM,
  kUnsupportedFrame = CONVERT_ERR_UNSUPPORTED_FRAME,
  kDecoder = CONVERT_ERR_DECODER,
  kEncoder = CONVERT_ERR_ENCODER,
  kWrite = CONVERT_ERR_WRITE,
  kStopped = CONVERT_ERR_STOPPED,
  kNoMemory = CONVERT_ERR_NO_MEMORY,
  kInputRead = CONVERT_ERR_INPUT_READ,
  kEmptyRange = CONVERT_ERR_EMPTY_RANGE,
  kOutputCreate = CONVERT_ERR_OUTPUT_CREATE,
};

inline int code_of(Result result) { return static_cast<int>(result); }

}  // namespace convert
