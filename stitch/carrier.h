#pragma once
#include <cstddef>
#include <cstdint>

#include "stitch/byte_buffer.h"

// The carriers of camera metadata: the first APP1 "Exif" segment of a JPEG
// and the udta / spherical uuid boxes of an MP4. Each reader fills payload
// and returns kReadOk or a kReadErr* code; on failure payload.length is -1.
// Paths are narrow strings in the file-system encoding; only regular files
// are read.
namespace stitch {

// Payloads larger than this are refused with kReadErrNoMemory: a camera's
// block is a few kilobytes, so a larger claim is a lying size field.
inline constexpr int kMaxCarrierPayload = 16 * 1024 * 1024;

// Bytes of the first APP1 segment after its "Exif" word, when APP1 comes
// first or right after one APP0.
int read_jpeg_exif(const char* path, ByteBuffer& payload);
// Payload of the first udta box met by the top-level / moov / trak walk.
int read_mp4_user_data(const char* path, ByteBuffer& payload);
// Payload (after the 16-byte identifier) of the first uuid box with the
// spherical-video identifier ffcc8263-f855-4a93-8814-587a02521fdd.
int read_mp4_spherical_uuid(const char* path, ByteBuffer& payload);

// The same readers over a file image in memory (tests, fuzzing).
int read_jpeg_exif_from_memory(const std::uint8_t* data, std::size_t size, ByteBuffer& payload);
int read_mp4_user_data_from_memory(const std::uint8_t* data, std::size_t size, ByteBuffer& payload);
int read_mp4_spherical_uuid_from_memory(const std::uint8_t* data, std::size_t size,
                                        ByteBuffer& payload);

}  // namespace stitch
