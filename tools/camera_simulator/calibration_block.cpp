/*
 * Builds a calibration block in stages: the values become a binary lens record, plaintext() wraps
 * that with the other tagged records behind a small header, encipher() encrypts the result, and
 * base64() turns it into text that carried_block() frames with the marker and a length. All
 * numbers are written low byte first. The key passes through as a plain string whose length is
 * checked in load_key() alone, so carried_block() needs a key of at least 16 bytes.
 */
#include "calibration_block.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace camera_sim {
namespace {

constexpr char kDefaultKey[] = "2718281828459045";
constexpr std::size_t kKeySize = 16;

using Bytes = std::vector<std::uint8_t>;

void put_u16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes the float's bit pattern, not a rounded number: 1.0f is 0x3F800000 and goes out as 00 00
// 80 3F.
void put_float(Bytes& out, float value) { put_u32(out, std::bit_cast<std::uint32_t>(value)); }

void put_lens(Bytes& out, const LensValues& lens) {
  put_float(out, lens.centre_x);
  put_float(out, lens.centre_y);
  put_float(out, lens.radius);
}

// Writes 50 slots of 16 bytes, 800 bytes in all, whatever the number of entries. Missing entries
// become zeros and entries past the fiftieth are dropped, which keeps the record at a fixed
// length.
void put_seam_set(Bytes& out, const std::vector<SeamEntry>& entries) {
  for (std::size_t i = 0; i < 50; ++i) {
    const SeamEntry entry = i < entries.size() ? entries[i] : SeamEntry{0, 0, 0, 0};
    for (float value : {entry.x0, entry.y0, entry.x1, entry.y1}) put_float(out, value);
  }
}

// The plaintext that follows the marker in the decrypted block: total size
// of the decrypted block, record count, four spare bytes, the records.
Bytes plaintext(const CalibrationValues& values, const BlockRecipe& recipe) {
  const int type = static_cast<int>(values.kind);
  Bytes lens = lens_record(values);
  // A positive override cuts the record short or pads it with zeros; zero or a negative value
  // keeps the natural length.
  if (recipe.lens_record_size > 0) lens.resize(static_cast<std::size_t>(recipe.lens_record_size), 0);
  Bytes type_value;
  put_u32(type_value, static_cast<std::uint32_t>(recipe.camera_type_value != 0 ? recipe.camera_type_value : type));
  Bytes firmware;
  put_u32(firmware, 0x00010002u);
  const struct {
    int tag;
    Bytes data;
  } records[] = {{1, firmware}, {3, Bytes(recipe.text.begin(), recipe.text.end())},
                 {5, type_value}, {7, lens}};
  Bytes body;
  std::uint32_t count = 0;
  for (const auto& record : records) {
    // An omitted record is skipped before it is counted or appended, so the count and total size
    // in the header still agree with the records written.
    if (std::find(recipe.omitted_tags.begin(), recipe.omitted_tags.end(), record.tag) !=
        recipe.omitted_tags.end())
      continue;
    put_u16(body, static_cast<std::uint32_t>(record.tag));
    put_u16(body, static_cast<std::uint32_t>(record.data.size()));
    body.insert(body.end(), record.data.begin(), record.data.end());
    ++count;
  }
  Bytes out;
  // The total covers 16 bytes for the marker, which is not in this buffer, and 12 for the three
  // header words. With the default recipe and a dual-lens camera the body is 4 * 4 + 4 + 15 + 4 +
  // 1652 = 1691 bytes, so 1719 is stored while the buffer holds 1703.
  put_u32(out, static_cast<std::uint32_t>(16 + 12 + body.size()));
  put_u32(out, count);
  put_u32(out, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool encipher(const Bytes& plain, const std::string& key, Bytes& cipher) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                           EVP_CIPHER_CTX_free);
  if (!context) return false;
  // Padding adds 1 to 16 bytes, so 16 spare bytes are enough for any input: 1703 bytes of
  // plaintext become 1712.
  cipher.assign(plain.size() + 16, 0);
  int first = 0;
  int last = 0;
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.data());
  // OpenSSL reads 16 bytes from the key pointer without knowing the string's length. ECB uses no
  // initialisation vector, hence the last null.
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key_bytes, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 1) != 1 ||
      EVP_EncryptUpdate(context.get(), cipher.data(), &first, plain.data(),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), cipher.data() + first, &last) != 1)
    return false;
  cipher.resize(static_cast<std::size_t>(first + last));
  return true;
}

std::string base64(const Bytes& data) {
  // Four characters for each started group of three bytes, plus one for the zero byte that
  // EVP_EncodeBlock appends. The returned length leaves that byte out, so 1712 bytes need room for
  // 2285 and end as 2284 characters.
  std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                     static_cast<int>(data.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::vector<std::uint8_t> lens_record(const CalibrationValues& values) {
  Bytes record;
  if (values.kind == CameraKind::kSingleLens) {
    record.assign(16, 0);
    put_lens(record, values.single_lens);
    return record;
  }
  record.assign(12, 0);
  put_float(record, values.field_of_view);
  put_u32(record, static_cast<std::uint32_t>(values.curve_selector));
  put_lens(record, values.lens1);
  put_lens(record, values.lens2);
  put_float(record, values.radial_scale_base);
  // The seam sets have a fixed size in the record, so this count tells real entries from filler.
  // The shorter set decides, so each counted index exists in both.
  put_u32(record, static_cast<std::uint32_t>(std::min(values.seam_a.size(), values.seam_b.size())));
  put_seam_set(record, values.seam_a);
  put_seam_set(record, values.seam_b);
  return record;
}

bool load_key(std::string& key, std::string& error) {
  const char* value = std::getenv(kKeyVariable);
  key = value != nullptr ? value : kDefaultKey;
  if (key.size() != kKeySize) {
    error = std::string(kKeyVariable) + " must hold exactly 16 characters (it holds " +
            std::to_string(key.size()) + ")";
    // Clearing the key keeps a string of the wrong length from reaching encipher().
    key.clear();
    return false;
  }
  return true;
}

bool carried_block(const CalibrationValues& values, const BlockRecipe& recipe,
                   const std::string& key, std::vector<std::uint8_t>& block, std::string& error) {
  Bytes cipher;
  if (!encipher(plaintext(values, recipe), key, cipher)) {
    error = "libcrypto could not encipher the calibration block";
    return false;
  }
  const std::string text = base64(cipher);
  // The end pointer leaves out the array's terminating zero. assign() discards what the caller had
  // in the block, which stays untouched if enciphering fails.
  block.assign(kMarker, kMarker + 16);
  put_u32(block, static_cast<std::uint32_t>(text.size()));
  block.insert(block.end(), text.begin(), text.end());
  block.push_back(0);
  return true;
}

}  // namespace camera_sim
