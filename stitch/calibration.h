#pragma once
#include <cstdint>

#include "stitch/byte_buffer.h"

// The calibration block of camera files: marker search, decryption, the
// tagged records and the camera type. See carrier.h for the readers that
// find the payload holding the block.
namespace stitch {

// The 16 ASCII bytes (no terminator) that open the block in the file and
// head the decrypted block.
inline constexpr char kCalibrationMarker[] = "ZELKOVAMEDIALABS";
inline constexpr int kCalibrationMarkerSize = 16;
// The base64 text starts this many bytes after the marker.
inline constexpr int kCalibrationTextOffset = 20;

// Record tags the engine reads and the lengths it accepts.
inline constexpr std::uint16_t kTagText = 3;        // at most kMaxTextRecordLength bytes
inline constexpr std::uint16_t kTagCameraType = 5;  // u32 LE: 1 single, 2 dual lens
inline constexpr std::uint16_t kTagLensCalibration = 7;
inline constexpr int kMaxTextRecordLength = 36;
inline constexpr int kSingleLensCalibrationSize = 28;
inline constexpr int kDualLensCalibrationSize = 1652;
inline constexpr int kDualLensCalibrationPaddedSize = 1656;

inline constexpr int kMaxCalibrationRecords = 32;
// Offset of the first record in the decrypted block.
inline constexpr int kCalibrationRecordsOffset = 28;

struct CalibrationRecord {
  std::uint16_t tag;
  std::uint16_t length;      // bytes of data
  const std::uint8_t* data;  // points into the decrypted block
};

// The parsed view of a decrypted block. Entries past stored are zero.
struct CalibrationRecordTable {
  std::uint8_t header[16];
  std::uint32_t declared_size;
  std::uint32_t count;   // record count as the block declares it
  std::uint32_t stored;  // entries actually filled (at most 32)
  CalibrationRecord records[kMaxCalibrationRecords];
};

// A decrypted block and the table that points into it. Moving it keeps the
// table valid: the bytes stay where they are on the heap.
struct CalibrationBlock {
  ByteBuffer decrypted;
  CalibrationRecordTable table;
};

// Where decode_calibration_block stopped; each entry point maps these to its
// own result code.
enum class CalibrationDecodeStatus {
  kOk,
  kNoPayload,  // payload length 0 or less
  kNoMarker,
  kNoMemory,
  kEmptyText,  // base64 text decodes to no bytes
  kDecryptionFailed,
};

// True when the marker occurs in buffer; remaining = bytes from its first
// occurrence to the end of the buffer.
bool find_calibration_marker(const std::uint8_t* buffer, int length, int& remaining);

// Deciphers a decoded buffer (16 header bytes, then ciphertext) with the
// calibration key: AES-128 ECB, PKCS#7. 0 with out = header + plaintext
// (out.length = 16 + plaintext length), or -1.
int decrypt_calibration(const std::uint8_t* buffer, int length, ByteBuffer& out);

// Fills table (zeroed first) from a decrypted block; kParseOk, or
// kParseBadHeader / kParseSizeTooLarge with no records.
int parse_calibration_records(const std::uint8_t* block, int length, CalibrationRecordTable& table);

// First record with tag among the stored ones, or null.
const CalibrationRecord* find_calibration_record(const CalibrationRecordTable& table,
                                                 std::uint16_t tag);

// The tag-5 value; false when tag 5 is missing or shorter than 4 bytes.
bool read_camera_type(const CalibrationRecordTable& table, std::int32_t& camera_type);

// Marker search, base64 decoding, decryption and parsing of one payload.
CalibrationDecodeStatus decode_calibration_block(const ByteBuffer& payload,
                                                 CalibrationBlock& block);

// Blocks this process has deciphered so far (each decode_calibration_block
// that reached the decryption counts one): a file is read once per open.
long calibration_blocks_decoded();

// 1 or 2 for a camera file, else kResultDecryptionFailed, kErrNoCalibration
// or kErrUnknownCameraType. Tries the MP4 carrier first, then the JPEG one.
int get_camera_type(const char* path);

}  // namespace stitch
