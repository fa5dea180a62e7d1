// The decoder's APP1 capture: a marker processor that keeps the payload of
// every Exif APP1 segment in one process-wide buffer for the photo job.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "stitch/jpeg_guard.h"

namespace stitch {

namespace {

// Bytes of the segment data before the payload: "Exif".
constexpr int kSkippedIdentifierBytes = 4;

std::uint8_t* g_captured_bytes = nullptr;
int g_captured_length = 0;

void replace_capture(std::uint8_t* bytes, int length) {
  std::free(g_captured_bytes);
  g_captured_bytes = bytes;
  g_captured_length = length;
}

// The next byte of the stream. Our sources never suspend: at the end of the
// file libjpeg's stdio source makes up an EOI marker instead.
std::uint8_t next_byte(j_decompress_ptr info) {
  jpeg_source_mgr* source = info->src;
  if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(info)) {
    fail_jpeg_step(reinterpret_cast<j_common_ptr>(info), kJpegErrDecode);
  }
  source->bytes_in_buffer--;
  return *source->next_input_byte++;
}

void skip_bytes(j_decompress_ptr info, long count) {
  if (count > 0) info->src->skip_input_data(info, count);
}

// Only Exif segments are captured: the payload goes out again behind
// "Exif", so an XMP or other APP1 segment met later (photo editors write
// one after the Exif) must not replace the Exif data with its own bytes.
bool starts_with_exif(j_decompress_ptr info, int data_length) {
  static constexpr std::uint8_t kExif[kSkippedIdentifierBytes] = {'E', 'x', 'i', 'f'};
  if (data_length < kSkippedIdentifierBytes) {
    skip_bytes(info, data_length);
    return false;
  }
  bool exif = true;
  for (const std::uint8_t expected : kExif) exif = next_byte(info) == expected && exif;
  return exif;
}

boolean capture_app1(j_decompress_ptr info) {
  const int high = next_byte(info);
  const int segment_length = (high << 8) | next_byte(info);
  const int data_length = std::max(segment_length - 2, 0);
  if (!starts_with_exif(info, data_length)) {
    skip_bytes(info, data_length - kSkippedIdentifierBytes);
    return TRUE;
  }
  const int payload_length =
      std::clamp(data_length - kSkippedIdentifierBytes, 0, kMaxCapturedApp1Payload);
  std::uint8_t* payload = nullptr;
  if (payload_length > 0) {
    payload = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(payload_length)));
    if (payload == nullptr) fail_jpeg_step(reinterpret_cast<j_common_ptr>(info), kJpegErrNoMemory);
  }
  // Stored before reading on, so a failure while reading cannot leak it.
  replace_capture(payload, 0);
  for (int i = 0; i < payload_length; ++i) {
    payload[i] = next_byte(info);
    g_captured_length = i + 1;
  }
  skip_bytes(info, data_length - kSkippedIdentifierBytes - payload_length);
  return TRUE;
}

}  // namespace

void install_app1_capture(j_decompress_ptr info) {
  jpeg_set_marker_processor(info, JPEG_APP0 + 1, capture_app1);
}

CapturedApp1 captured_app1() { return {g_captured_bytes, g_captured_length}; }

void clear_captured_app1() { replace_capture(nullptr, 0); }

}  // namespace stitch
