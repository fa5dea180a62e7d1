#include "stitch/calibration.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "stitch/base64.h"
#include "stitch/block_cipher.h"
#include "stitch/calibration_key.h"
#include "stitch/result_codes.h"

namespace stitch {

namespace {

std::atomic<long> blocks_deciphered{0};

// Built byte by byte, so neither the host's byte order nor the alignment of the address matters;
// records can start at odd offsets.
std::uint32_t load_le32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
         (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

std::uint16_t load_le16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Deciphers the ciphertext after the header into plaintext; out_length
// receives the plaintext bytes. plaintext holds cipher_length bytes.
int decipher(const std::uint8_t* ciphertext, std::size_t cipher_length, std::uint8_t* plaintext,
             std::size_t& plain_length) {
  std::uint8_t key[kCalibrationKeySize];
  if (!load_calibration_key(key)) return -1;
  BlockCipherContext context;
  const std::uint8_t zero_iv[kAesBlockSize] = {};
  std::size_t updated = 0;
  std::size_t finished = 0;
  int result = cipher_init(context, kCipherModeEcb, kCipherPaddingPkcs7, zero_iv);
  // Each step runs only if the one before succeeded, so the first failure decides the result and
  // the byte counts of skipped steps stay 0.
  if (result == kCipherOk) result = cipher_set_key(context, key, sizeof key);
  if (result == kCipherOk) result = cipher_reset(context);
  if (result == kCipherOk) {
    result = cipher_update(context, ciphertext, cipher_length, plaintext, updated);
  }
  // update holds back at least one byte, so a final block of up to 16 bytes
  // still fits within cipher_length.
  if (result == kCipherOk) result = cipher_final(context, plaintext + updated, finished);
  std::memset(key, 0, sizeof key);
  plain_length = updated + finished;
  return result == kCipherOk ? 0 : -1;
}

}  // namespace

bool find_calibration_marker(const std::uint8_t* buffer, int length, int& remaining) {
  remaining = 0;
  if (buffer == nullptr) return false;
  // The signed difference makes a short or negative length end the loop before any comparison; a
  // length of 16 tests position 0 alone.
  for (int position = 0; length - position >= kCalibrationMarkerSize; ++position) {
    if (std::memcmp(buffer + position, kCalibrationMarker, kCalibrationMarkerSize) == 0) {
      remaining = length - position;
      return true;
    }
  }
  return false;
}

int decrypt_calibration(const std::uint8_t* buffer, int length, ByteBuffer& out) {
  // Emptied first, so a failure at any later point leaves the caller with no bytes and length 0.
  out = ByteBuffer{};
  if (buffer == nullptr || length < kCalibrationMarkerSize) return -1;
  ByteBuffer block = allocate_byte_buffer(static_cast<std::size_t>(length) + 2);
  if (!block.bytes) return -1;
  std::memcpy(block.bytes.get(), buffer, kCalibrationMarkerSize);
  std::size_t plain_length = 0;
  if (decipher(buffer + kCalibrationMarkerSize,
               static_cast<std::size_t>(length - kCalibrationMarkerSize),
               block.bytes.get() + kCalibrationMarkerSize, plain_length) != 0) {
    return -1;
  }
  block.length = kCalibrationMarkerSize + static_cast<int>(plain_length);
  out = std::move(block);
  return 0;
}

int parse_calibration_records(const std::uint8_t* block, int length,
                              CalibrationRecordTable& table) {
  table = CalibrationRecordTable{};
  if (block == nullptr) return kParseOk;
  if (length < kCalibrationMarkerSize) return kParseBadHeader;
  std::memcpy(table.header, block, sizeof table.header);
  if (std::memcmp(table.header, kCalibrationMarker, kCalibrationMarkerSize) != 0) {
    return kParseBadHeader;
  }
  if (length < kCalibrationRecordsOffset) return kParseSizeTooLarge;
  table.declared_size = load_le32(block + 16);
  table.count = load_le32(block + 20);
  // The declared size is only compared with the block; the walk below is bounded by the real
  // length.
  if (table.declared_size > static_cast<std::uint32_t>(length)) return kParseSizeTooLarge;

  const auto end = static_cast<std::size_t>(length);
  std::size_t consumed = kCalibrationRecordsOffset;
  // A block may declare more records than the table has room for: with a count of 40, count stays
  // 40 but at most 32 are stored.
  const std::uint32_t wanted = std::min<std::uint32_t>(table.count, kMaxCalibrationRecords);
  // Each record is a tag and a data length, two bytes each, then the data. An accepted record fits
  // the block, so consumed never passes end and the subtraction cannot wrap. With end 40 and
  // consumed 28, a data length of 8 fits exactly and ends the walk, while 9 is refused.
  while (table.stored < wanted && end - consumed >= 4) {
    const std::uint16_t data_length = load_le16(block + consumed + 2);
    // A record whose data would reach past the block is not accepted.
    if (end - consumed - 4 < data_length) break;
    table.records[table.stored] =
        CalibrationRecord{load_le16(block + consumed), data_length, block + consumed + 4};
    ++table.stored;
    consumed += 4 + std::size_t{data_length};
    if (consumed >= end) break;
  }
  return kParseOk;
}

const CalibrationRecord* find_calibration_record(const CalibrationRecordTable& table,
                                                 std::uint16_t tag) {
  // A block refused for its declared size leaves count set but stored 0, so the smaller of the two
  // finds nothing there.
  const std::uint32_t searched = std::min(table.count, table.stored);
  for (std::uint32_t i = 0; i < searched; ++i) {
    if (table.records[i].tag == tag) return &table.records[i];
  }
  return nullptr;
}

bool read_camera_type(const CalibrationRecordTable& table, std::int32_t& camera_type) {
  const CalibrationRecord* record = find_calibration_record(table, kTagCameraType);
  // A longer record is accepted, and only its first four bytes are read.
  if (record == nullptr || record->length < 4) return false;
  camera_type = static_cast<std::int32_t>(load_le32(record->data));
  return true;
}

CalibrationDecodeStatus decode_calibration_block(const ByteBuffer& payload,
                                                 CalibrationBlock& block) {
  block = CalibrationBlock{};
  if (payload.length <= 0 || !payload.bytes) return CalibrationDecodeStatus::kNoPayload;
  int remaining = 0;
  if (!find_calibration_marker(payload.bytes.get(), payload.length, remaining)) {
    return CalibrationDecodeStatus::kNoMarker;
  }
  // The four bytes between marker and text mean nothing to us; a block cut
  // off before its text has an empty text.
  const int text_length = std::max(remaining - kCalibrationTextOffset, 0);
  const std::uint8_t* text = payload.bytes.get() + (payload.length - text_length);
  const int n = base64_text_length(text, text_length);
  ByteBuffer decoded = allocate_byte_buffer(static_cast<std::size_t>(base64_decoded_capacity(n)) +
                                            kCalibrationMarkerSize);
  if (!decoded.bytes) return CalibrationDecodeStatus::kNoMemory;
  const int cipher_length = base64_decode(text, n, decoded.bytes.get() + kCalibrationMarkerSize);
  if (cipher_length <= 0) return CalibrationDecodeStatus::kEmptyText;
  std::memcpy(decoded.bytes.get(), kCalibrationMarker, kCalibrationMarkerSize);
  decoded.length = kCalibrationMarkerSize + cipher_length;

  blocks_deciphered.fetch_add(1, std::memory_order_relaxed);
  if (decrypt_calibration(decoded.bytes.get(), decoded.length, block.decrypted) != 0) {
    return CalibrationDecodeStatus::kDecryptionFailed;
  }
  parse_calibration_records(block.decrypted.bytes.get(), block.decrypted.length, block.table);
  return CalibrationDecodeStatus::kOk;
}

long calibration_blocks_decoded() { return blocks_deciphered.load(std::memory_order_relaxed); }

}  // namespace stitch
