// The calibration block: marker search, decryption with the key setting,
// record parsing and lookup, and the common decoding sequence.
#include "stitch/calibration.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "stitch/calibration_key.h"
#include "stitch/result_codes.h"
#include "test_bytes.h"

namespace {

using stitch_test::Bytes;
using stitch_test::Record;

// Follows a calibration block through its decoding, first step by step and then as a whole: the
// marker is located in the payload, the base64 text behind it becomes ciphertext, decryption
// restores a plaintext block, and parsing fills a table of records that lookups search by tag.
// Helpers build blocks that are valid or broken in one chosen way. The decryption key can come
// from an environment variable, which all tests of the process share, so tests that set it must
// remove it again.
const Bytes kMarkerBytes(stitch_test::kMarker, stitch_test::kMarker + 16);

// ---- Marker search ---------------------------------------------------------

struct MarkerCase {
  const char* name;
  Bytes buffer;
  bool found;
  // Bytes from the start of the marker to the end of the buffer, marker included; 0 when it is not
  // found.
  int remaining;
};

TEST(FindCalibrationMarker, FindsTheFirstWholeOccurrence) {
  const Bytes partial(kMarkerBytes.begin(), kMarkerBytes.end() - 1);
  // With 5 bytes before the marker and 9 after it, 16 + 9 = 25 remain. With two markers the first
  // one counts, 16 + 2 + 16 = 34; stopping at the second would give 16.
  const std::vector<MarkerCase> cases = {
      {"at the start", kMarkerBytes, true, 16},
      {"after 5 bytes", stitch_test::concat({Bytes(5, 'x'), kMarkerBytes, Bytes(9, 'y')}), true,
       25},
      {"twice", stitch_test::concat({Bytes(3, 0), kMarkerBytes, Bytes(2, 0), kMarkerBytes}), true,
       34},
      {"cut at the end", stitch_test::concat({Bytes(40, 'Z'), partial}), false, 0},
      {"shorter than the marker", partial, false, 0},
      {"empty", Bytes{}, false, 0},
      {"lower case", stitch_test::text_bytes("zelkovamedialabs"), false, 0},
  };
  for (const MarkerCase& c : cases) {
    // No case expects -7, so a search that fails without setting remaining shows up.
    int remaining = -7;
    EXPECT_EQ(stitch::find_calibration_marker(c.buffer.data(), static_cast<int>(c.buffer.size()),
                                              remaining),
              c.found)
        << c.name;
    EXPECT_EQ(remaining, c.remaining) << c.name;
  }
  int remaining = 0;
  EXPECT_FALSE(stitch::find_calibration_marker(nullptr, 100, remaining));
}

// ---- Decryption and the key setting ---------------------------------------

// The decoded buffer handed to decryption: header, then ciphertext.
Bytes decoded_buffer(const Bytes& ciphertext) {
  return stitch_test::concat({kMarkerBytes, ciphertext});
}

// The variable belongs to the whole process. Removing it after each test keeps one test's key from
// reaching later ones that expect the default key.
class CalibrationKeySetting : public testing::Test {
 protected:
  void TearDown() override { unsetenv(stitch::kCalibrationKeyVariable); }
};

TEST_F(CalibrationKeySetting, DefaultKeyDecryptsToHeaderAndPlaintext) {
  // Drops a value the process may have been started with.
  unsetenv(stitch::kCalibrationKeyVariable);
  const Bytes plain = stitch_test::plaintext_block(stitch_test::camera_records(2));
  const Bytes in = decoded_buffer(stitch_test::encipher_block(plain));
  stitch::ByteBuffer out;
  ASSERT_EQ(stitch::decrypt_calibration(in.data(), static_cast<int>(in.size()), out), 0);
  ASSERT_EQ(out.length, static_cast<int>(plain.size()));
  // The result is the complete block: the 16 header bytes pass through in clear and the deciphered
  // bytes follow them.
  EXPECT_EQ(Bytes(out.bytes.get(), out.bytes.get() + out.length), plain);
  // The buffer is zero-filled past the plaintext.
  EXPECT_EQ(out.bytes[static_cast<std::size_t>(out.length)], 0);
}

TEST_F(CalibrationKeySetting, AnotherSixteenCharacterKeyIsUsedInstead) {
  setenv(stitch::kCalibrationKeyVariable, "0123456789abcdef", 1);
  const Bytes plain = stitch_test::plaintext_block(stitch_test::camera_records(1));
  const Bytes own = decoded_buffer(stitch_test::encipher_block(plain, "0123456789abcdef"));
  // Enciphered with the default key while the variable names another, which shows that the setting
  // replaces the default instead of being tried beside it.
  const Bytes default_key = decoded_buffer(stitch_test::encipher_block(plain));
  stitch::ByteBuffer out;
  EXPECT_EQ(stitch::decrypt_calibration(own.data(), static_cast<int>(own.size()), out), 0);
  EXPECT_EQ(Bytes(out.bytes.get(), out.bytes.get() + out.length), plain);
  // A block of the default key does not pass: PKCS#7 rejects the garbage
  // (the chance of a valid pad byte is small but not nil, so check content).
  const int result =
      stitch::decrypt_calibration(default_key.data(), static_cast<int>(default_key.size()), out);
  if (result == 0) {
    EXPECT_NE(Bytes(out.bytes.get(), out.bytes.get() + out.length), plain);
  }
}

TEST_F(CalibrationKeySetting, KeyOfAnotherLengthIsRefusedAndNotReplaced) {
  const Bytes plain = stitch_test::plaintext_block(stitch_test::camera_records(1));
  // Enciphered with the default key on purpose: if a refused setting fell back to that key,
  // decryption would succeed and the -1 below would not appear.
  const Bytes in = decoded_buffer(stitch_test::encipher_block(plain));
  // The last entry does have 16 bytes, but one is not ASCII, so the right byte count alone does
  // not make a key acceptable.
  const std::vector<std::string> refused = {"", "271828182845904", "27182818284590452",
                                            "2718281828459045 ", "271828182845904\xC3"};
  for (const std::string& key : refused) {
    setenv(stitch::kCalibrationKeyVariable, key.c_str(), 1);
    stitch::ByteBuffer out;
    // The message on stderr has to name the variable, so the user can find the setting, but must
    // not reveal the key.
    testing::internal::CaptureStderr();
    EXPECT_EQ(stitch::decrypt_calibration(in.data(), static_cast<int>(in.size()), out), -1) << key;
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("NIVARO_CALIBRATION_KEY"), std::string::npos) << message;
    // Searching for an empty string succeeds at position 0, which would look like a printed key.
    if (!key.empty()) {
      EXPECT_EQ(message.find(key), std::string::npos) << "key printed";
    }
    // A refusal leaves the caller without a buffer.
    EXPECT_FALSE(out.bytes);
  }
}

TEST_F(CalibrationKeySetting, MalformedCiphertextFails) {
  const Bytes plain = stitch_test::plaintext_block(stitch_test::camera_records(1));
  const Bytes good = decoded_buffer(stitch_test::encipher_block(plain));
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"shorter than the header", Bytes(kMarkerBytes.begin(), kMarkerBytes.begin() + 10)},
      {"not whole blocks", Bytes(good.begin(), good.end() - 5)},
      {"last block dropped", Bytes(good.begin(), good.end() - 16)},
      {"wrong key", decoded_buffer(stitch_test::encipher_block(plain, "9999999999999999"))},
  };
  for (const auto& [name, in] : cases) {
    stitch::ByteBuffer out;
    const int result = stitch::decrypt_calibration(in.data(), static_cast<int>(in.size()), out);
    // A dropped last block or a wrong key leaves a valid pad byte now and
    // then; it must never give back the plaintext.
    if (result == 0) {
      EXPECT_NE(Bytes(out.bytes.get(), out.bytes.get() + out.length), plain) << name;
    } else {
      // Failures come back as -1 whichever step refused, not as one of the cipher layer's codes.
      EXPECT_EQ(result, -1) << name;
    }
  }
  stitch::ByteBuffer out;
  // 64 would be a plausible length, so the null pointer alone has to cause the failure.
  EXPECT_EQ(stitch::decrypt_calibration(nullptr, 64, out), -1);
  // A header alone is an empty ciphertext: nothing to decrypt, no failure.
  EXPECT_EQ(stitch::decrypt_calibration(kMarkerBytes.data(), 16, out), 0);
  EXPECT_EQ(out.length, 16);
}

// ---- Record parsing --------------------------------------------------------

struct ParseCase {
  const char* name;
  Bytes block;
  // 0 means parsed, 1 a missing or different marker, 2 a block too short for its fixed fields or
  // shorter than its declared size.
  int result;
  // Expected number of filled table entries, which can be lower than the count the block declares.
  std::uint32_t stored;
};

Bytes with_header(const Bytes& block, const Bytes& header) {
  Bytes out = block;
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

std::vector<Record> many_records(int n) {
  std::vector<Record> records;
  // Three data bytes per record and a distinct tag from 100 upwards, enough to outnumber the
  // table's entries.
  for (int i = 0; i < n; ++i) records.push_back({static_cast<std::uint16_t>(100 + i), Bytes(3, 1)});
  return records;
}

TEST(ParseCalibrationRecords, TableOfBlocks) {
  const std::vector<Record> three = stitch_test::camera_records(1);
  const Bytes good = stitch_test::plaintext_block(three);
  Bytes lying_record = good;  // the last record claims 2 bytes more than exist
  // The last record has 28 data bytes with a two-byte length just before them, so this is the
  // length's low byte. 30 instead of 28 reaches 2 bytes past the block.
  lying_record[good.size() - 28 - 2] = 30;
  // stored ends up as the smallest of the declared count, the records that fit the block and the
  // 32 table entries: a count of 1000 with three records gives 3, and 40 records give 32. A
  // declared size above the real one is refused, while a smaller one does not stop the walk: 28
  // still yields all three records. A damaged record ends the walk but keeps those before it, with
  // result 0.
  const std::vector<ParseCase> cases = {
      {"three records", good, 0, 3},
      {"header differs", with_header(good, stitch_test::text_bytes("ZELKOVAMEDIALABZ")), 1, 0},
      {"shorter than the marker", Bytes(kMarkerBytes.begin(), kMarkerBytes.begin() + 8), 1, 0},
      {"header only", kMarkerBytes, 2, 0},
      {"27 bytes", Bytes(good.begin(), good.begin() + 27), 2, 0},
      {"declared size one too large",
       stitch_test::plaintext_block(three, static_cast<long>(good.size()) + 1), 2, 0},
      {"declared size smaller", stitch_test::plaintext_block(three, 28), 0, 3},
      {"count zero", stitch_test::plaintext_block(three, -1, 0), 0, 0},
      {"count two of three", stitch_test::plaintext_block(three, -1, 2), 0, 2},
      {"count beyond the records", stitch_test::plaintext_block(three, -1, 1000), 0, 3},
      {"40 records stored as 32", stitch_test::plaintext_block(many_records(40)), 0, 32},
      {"record data past the end", lying_record, 0, 2},
      {"record header cut", stitch_test::concat({good, Bytes{5, 0}}), 0, 3},
  };
  for (const ParseCase& c : cases) {
    stitch::CalibrationRecordTable table;
    // Filled with junk so that entries the parser leaves untouched are noticed. It has to clear
    // the table itself, also when it returns an error.
    std::memset(&table, 0xA5, sizeof table);
    EXPECT_EQ(
        stitch::parse_calibration_records(c.block.data(), static_cast<int>(c.block.size()), table),
        c.result)
        << c.name;
    EXPECT_EQ(table.stored, c.stored) << c.name;
    // Goes over every entry, not just the stored ones, because unused entries must read as tag 0
    // with null data.
    for (std::uint32_t i = 0; i < stitch::kMaxCalibrationRecords; ++i) {
      const stitch::CalibrationRecord& record = table.records[i];
      if (i >= table.stored) {
        EXPECT_EQ(record.tag, 0) << c.name;
        EXPECT_EQ(record.data, nullptr) << c.name;
        continue;
      }
      // Every stored record lies wholly inside the block.
      EXPECT_GE(record.data, c.block.data() + 32) << c.name;
      // Equality is allowed: the last record may end exactly where the block does.
      EXPECT_LE(record.data + record.length, c.block.data() + c.block.size()) << c.name;
    }
  }
}

// Records are not copied. Their data pointers lead into the block, so the block has to outlive the
// table and must not be reallocated while the table is in use.
TEST(ParseCalibrationRecords, PointsIntoTheBlockInOrder) {
  const std::vector<Record> records = stitch_test::camera_records(2);
  const Bytes block = stitch_test::plaintext_block(records);
  stitch::CalibrationRecordTable table;
  ASSERT_EQ(stitch::parse_calibration_records(block.data(), static_cast<int>(block.size()), table),
            0);
  EXPECT_EQ(Bytes(table.header, table.header + 16), kMarkerBytes);
  EXPECT_EQ(table.declared_size, block.size());
  EXPECT_EQ(table.count, 3u);
  ASSERT_EQ(table.stored, 3u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(table.records[i].tag, records[i].tag);
    // Stops on a mismatch, because the next check reads as many bytes as the table states.
    ASSERT_EQ(table.records[i].length, records[i].data.size());
    EXPECT_EQ(Bytes(table.records[i].data, table.records[i].data + table.records[i].length),
              records[i].data);
  }
}

TEST(ParseCalibrationRecords, NullBlockGivesAnEmptyTable) {
  stitch::CalibrationRecordTable table;
  std::memset(&table, 0xA5, sizeof table);
  // Null counts as an empty block with result 0, unlike a block too short for the marker, which
  // gives 1.
  EXPECT_EQ(stitch::parse_calibration_records(nullptr, 100, table), 0);
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(table.stored, 0u);
}

// ---- Lookup ----------------------------------------------------------------

stitch::CalibrationRecordTable parse(const Bytes& block) {
  // The result code is dropped, as a refused block shows as an empty table. Record data may be
  // read only while the caller's block exists.
  stitch::CalibrationRecordTable table;
  stitch::parse_calibration_records(block.data(), static_cast<int>(block.size()), table);
  return table;
}

TEST(FindCalibrationRecord, FirstOfTheStoredRecordsCounts) {
  // Tag 5 occurs twice, with the values 1 and 2, so the value read below tells which record was
  // used.
  const Bytes block = stitch_test::plaintext_block(
      {{5, stitch_test::le32_bytes(1)}, {7, Bytes(28, 0)}, {5, stitch_test::le32_bytes(2)}});
  const stitch::CalibrationRecordTable table = parse(block);
  const stitch::CalibrationRecord* record = stitch::find_calibration_record(table, 5);
  ASSERT_NE(record, nullptr);
  // Compares addresses: the lookup returns the table's own entry, not a copy.
  EXPECT_EQ(record, &table.records[0]);
  std::int32_t type = 0;
  ASSERT_TRUE(stitch::read_camera_type(table, type));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(stitch::find_calibration_record(table, 3), nullptr);
  // Tag 0 marks unused entries; it is never found there.
  EXPECT_EQ(stitch::find_calibration_record(table, 0), nullptr);
}

TEST(FindCalibrationRecord, SearchesOnlyTheCountedRecords) {
  // Both records are in the bytes but the declared count is 1, so the one with tag 5 never enters
  // the table.
  const Bytes block =
      stitch_test::plaintext_block({{3, Bytes(4, 'a')}, {5, stitch_test::le32_bytes(2)}}, -1, 1);
  const stitch::CalibrationRecordTable table = parse(block);
  EXPECT_EQ(stitch::find_calibration_record(table, 5), nullptr);
  std::int32_t type = 0;
  EXPECT_FALSE(stitch::read_camera_type(table, type));
}

TEST(ReadCameraType, NeedsFourBytes) {
  const stitch::CalibrationRecordTable table =
      parse(stitch_test::plaintext_block({{5, Bytes{1, 0}}}));
  // The record itself is found; reading the type fails because its 2 bytes cannot fill a 32-bit
  // value.
  ASSERT_NE(stitch::find_calibration_record(table, 5), nullptr);
  std::int32_t type = 0;
  EXPECT_FALSE(stitch::read_camera_type(table, type));
}

// ---- The common decoding sequence -----------------------------------------

stitch::ByteBuffer payload_of(const Bytes& bytes) {
  // One byte more than needed, so that an empty payload also gets a real buffer; length carries
  // the true size.
  stitch::ByteBuffer buffer = stitch::allocate_byte_buffer(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), buffer.bytes.get());
  buffer.length = static_cast<int>(bytes.size());
  return buffer;
}

TEST(DecodeCalibrationBlock, StopsAtTheFirstFailingStep) {
  using Status = stitch::CalibrationDecodeStatus;
  // Enciphered with the default key, so the key variable has to be unset when this test runs.
  const Bytes ciphertext =
      stitch_test::encipher_block(stitch_test::plaintext_block(stitch_test::camera_records(1)));
  const Bytes carried = stitch_test::carried_block(ciphertext);
  const Bytes text = stitch_test::text_bytes(stitch_test::base64_encode(ciphertext));
  // The text starts 4 spare bytes after the 16-byte marker, and it must decode to at least one
  // byte: "==" has no alphabet character and "Q" carries just 6 bits, so both count as empty.
  // "QUJDRA==" does decode, but to 4 bytes, which are not a whole cipher block, so the failure
  // moves on to decryption.
  const std::vector<std::tuple<const char*, Bytes, Status>> cases = {
      {"block with text before it", stitch_test::concat({Bytes(37, 'Q'), carried}), Status::kOk},
      {"no marker", text, Status::kNoMarker},
      {"marker at the very end", stitch_test::concat({Bytes(5, 0), kMarkerBytes}),
       Status::kEmptyText},
      {"marker and 3 spare bytes", stitch_test::concat({kMarkerBytes, Bytes{1, 2, 3}}),
       Status::kEmptyText},
      {"marker, spare bytes, padding only",
       stitch_test::concat({kMarkerBytes, Bytes(4, 1), stitch_test::text_bytes("==")}),
       Status::kEmptyText},
      {"one base64 character",
       stitch_test::concat({kMarkerBytes, Bytes(4, 1), stitch_test::text_bytes("Q")}),
       Status::kEmptyText},
      {"text not whole blocks",
       stitch_test::concat({kMarkerBytes, Bytes(4, 1), stitch_test::text_bytes("QUJDRA==")}),
       Status::kDecryptionFailed},
      {"text cut short",
       stitch_test::concat({kMarkerBytes, Bytes(4, 1), Bytes(text.begin(), text.end() - 30)}),
       Status::kDecryptionFailed},
  };
  for (const auto& [name, bytes, status] : cases) {
    stitch::CalibrationBlock block;
    EXPECT_EQ(stitch::decode_calibration_block(payload_of(bytes), block), status) << name;
    if (status == Status::kOk) {
      // Three stored records show that the table was filled from the deciphered block, beyond the
      // status itself.
      EXPECT_EQ(block.table.stored, 3u) << name;
    }
  }
  stitch::CalibrationBlock block;
  EXPECT_EQ(stitch::decode_calibration_block(stitch::ByteBuffer{nullptr, -1}, block),
            Status::kNoPayload);
  // A real buffer of length 0 is treated like the null one above and is not searched for a marker.
  EXPECT_EQ(stitch::decode_calibration_block(payload_of(Bytes{}), block), Status::kNoPayload);
}

TEST(DecodeCalibrationBlock, TableStaysValidAfterAMove) {
  const Bytes carried = stitch_test::camera_block(2);
  stitch::CalibrationBlock block;
  ASSERT_EQ(stitch::decode_calibration_block(payload_of(carried), block),
            stitch::CalibrationDecodeStatus::kOk);
  // The table's pointers lead into plaintext that the block owns, so moving the block has to hand
  // that storage over at its old address. If the bytes were relocated, the reads below would hit
  // the wrong memory.
  const stitch::CalibrationBlock moved = std::move(block);
  const stitch::CalibrationRecord* lens = stitch::find_calibration_record(moved.table, 7);
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(lens->length, 1652);
  EXPECT_EQ(lens->data[0], 1);  // camera_records fills byte i with i * 7 + 1
  // 1651 x 7 + 1 = 11558, which the cast reduces modulo 256 to 38. Checking the last byte shows
  // that the whole record is still reachable.
  EXPECT_EQ(lens->data[1651], static_cast<std::uint8_t>(1651 * 7 + 1));
}

}  // namespace
