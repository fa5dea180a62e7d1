#pragma once
// The entry functions of the stitching engine's fuzz targets. The libFuzzer
// targets call them, and a normal test replays the seed corpora through them,
// so the sanitizer build checks the seeds on every run. Each one also checks
// the engine's promises about its outputs and aborts when one is broken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stitch/block_cipher.h"
#include "stitch/calibration.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"
#include "stitch/spherical.h"

namespace stitch_fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

// Every stored record lies inside the block it was parsed from.
inline void check_table(const stitch::CalibrationRecordTable& table, const std::uint8_t* block,
                        int length) {
  require(table.stored <= stitch::kMaxCalibrationRecords);
  for (std::uint32_t i = 0; i < table.stored; ++i) {
    const stitch::CalibrationRecord& record = table.records[i];
    require(record.data >= block && record.data + record.length <= block + length);
  }
}

// Runs the decoding sequence on a payload, as every entry point does.
inline void decode_payload(const stitch::ByteBuffer& payload) {
  stitch::CalibrationBlock block;
  if (stitch::decode_calibration_block(payload, block) != stitch::CalibrationDecodeStatus::kOk) {
    return;
  }
  check_table(block.table, block.decrypted.bytes.get(), block.decrypted.length);
  std::int32_t camera_type = 0;
  stitch::read_camera_type(block.table, camera_type);
}

inline void check_payload(int result, const stitch::ByteBuffer& payload, std::size_t size) {
  if (result != stitch::kReadOk) {
    require(payload.length == -1 && !payload.bytes);
    return;
  }
  require(payload.length >= 0 && static_cast<std::size_t>(payload.length) <= size);
  require(payload.bytes[static_cast<std::size_t>(payload.length)] == 0);
}

// A JPEG file image through the APP1 reader and the decoding sequence.
inline void fuzz_jpeg_carrier(const std::uint8_t* data, std::size_t size) {
  stitch::ByteBuffer payload;
  const int result = stitch::read_jpeg_exif_from_memory(data, size, payload);
  check_payload(result, payload, size);
  decode_payload(payload);
}

// An MP4 file image through both box walks.
inline void fuzz_mp4_walk(const std::uint8_t* data, std::size_t size) {
  stitch::ByteBuffer payload;
  int result = stitch::read_mp4_user_data_from_memory(data, size, payload);
  check_payload(result, payload, size);
  decode_payload(payload);
  result = stitch::read_mp4_spherical_uuid_from_memory(data, size, payload);
  check_payload(result, payload, size);
  if (result == stitch::kReadOk) {
    stitch::check_spherical_xml(reinterpret_cast<const char*>(payload.bytes.get()));
  }
}

// The input three ways: as a carrier payload (marker search, base64,
// decryption, parsing), as a decrypted block behind the marker (parsing and
// lookup), and as cipher-layer input with mode, padding, key length and
// update chunking taken from its first bytes.
inline void fuzz_calibration_block(const std::uint8_t* data, std::size_t size) {
  stitch::ByteBuffer payload = stitch::allocate_byte_buffer(size + 1);
  if (size > 0) std::memcpy(payload.bytes.get(), data, size);
  payload.length = static_cast<int>(size);
  decode_payload(payload);

  std::string block(stitch::kCalibrationMarker, stitch::kCalibrationMarkerSize);
  block.append(reinterpret_cast<const char*>(data), size);
  const auto* block_bytes = reinterpret_cast<const std::uint8_t*>(block.data());
  stitch::CalibrationRecordTable table;
  stitch::parse_calibration_records(block_bytes, static_cast<int>(block.size()), table);
  check_table(table, block_bytes, static_cast<int>(block.size()));
  for (std::uint16_t tag = 0; tag < 8; ++tag) stitch::find_calibration_record(table, tag);

  if (size < 4 + 32 + 16) return;
  const int mode = data[0] % 6;                      // 0 and 5 are invalid on purpose
  const int padding = data[1] % 4;                   // 0 and 3 as well
  const std::size_t key_length = 8 * (data[2] % 5);  // 16, 24, 32 among others
  const std::size_t chunk = 1 + data[3] % 40;
  const std::uint8_t* key = data + 4;
  const std::uint8_t* iv = data + 36;
  const std::uint8_t* in = data + 52;
  const std::size_t in_length = size - 52;
  stitch::BlockCipherContext context;
  if (stitch::cipher_init(context, mode, padding, iv) != 0 ||
      stitch::cipher_set_key(context, key, key_length) != 0) {
    return;
  }
  stitch::cipher_reset(context);
  std::uint8_t out[40 + 16];
  for (std::size_t at = 0; at < in_length; at += chunk) {
    const std::size_t length = in_length - at < chunk ? in_length - at : chunk;
    std::size_t written = 0;
    if (stitch::cipher_update(context, in + at, length, out, written) != 0) return;
    require(written <= length + 15 && written % 16 == 0);
  }
  std::size_t written = 0;
  stitch::cipher_final(context, out, written);
  require(written <= 16);
}

// A spherical-metadata document (terminated after the input).
inline void fuzz_spherical_xml(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int result = stitch::check_spherical_xml(text.c_str());
  require(result == 0 || result == 1);
}

}  // namespace stitch_fuzz
