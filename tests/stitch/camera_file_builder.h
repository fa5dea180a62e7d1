#pragma once
// Builders of camera files for tests: plaintext calibration blocks, their
// encipherment with OpenSSL's libcrypto (an outside reference for the
// engine's own cipher), the carried text, and JPEG / MP4 files that carry it.
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace stitch_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char kMarker[] = "ZELKOVAMEDIALABS";
inline constexpr char kDefaultKey[] = "2718281828459045";

struct Record {
  std::uint16_t tag;
  Bytes data;
};

inline void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
inline void append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}
inline void append_le16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append_le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void append_be16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void append_be32(Bytes& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void append_be64(Bytes& out, std::uint64_t v) {
  append_be32(out, static_cast<std::uint32_t>(v >> 32));
  append_be32(out, static_cast<std::uint32_t>(v));
}
inline void store_be32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}
inline std::uint32_t load_be32(const Bytes& in, std::size_t at) {
  return (std::uint32_t{in[at]} << 24) | (std::uint32_t{in[at + 1]} << 16) |
         (std::uint32_t{in[at + 2]} << 8) | in[at + 3];
}
inline Bytes le32_bytes(std::uint32_t v) {
  Bytes out;
  append_le32(out, v);
  return out;
}
inline Bytes float_bytes(std::initializer_list<float> values) {
  Bytes out;
  for (float value : values) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    append_le32(out, bits);
  }
  return out;
}

// Records of a camera of the given type: a text (tag 3), the type (tag 5)
// and a calibration record (tag 7) of the length the type uses.
inline std::vector<Record> camera_records(std::uint32_t camera_type) {
  std::vector<Record> records;
  records.push_back({3, Bytes{'S', 'N', '0', '0', '0', '1'}});
  records.push_back({5, le32_bytes(camera_type)});
  Bytes lens(camera_type == 2 ? 1652 : 28, 0);
  for (std::size_t i = 0; i < lens.size(); ++i) lens[i] = static_cast<std::uint8_t>(i * 7 + 1);
  records.push_back({7, lens});
  return records;
}

// The decrypted block: marker, declared size, count, 4 spare bytes, records.
// declared_size and count default to the true values.
inline Bytes plaintext_block(const std::vector<Record>& records, long declared_size = -1,
                             long count = -1) {
  Bytes body;
  for (const Record& record : records) {
    append_le16(body, record.tag);
    append_le16(body, static_cast<std::uint32_t>(record.data.size()));
    append(body, record.data);
  }
  Bytes block(kMarker, kMarker + 16);
  const std::size_t total = 28 + body.size();
  append_le32(block, static_cast<std::uint32_t>(declared_size < 0 ? static_cast<long>(total)
                                                                  : declared_size));
  append_le32(block,
              static_cast<std::uint32_t>(count < 0 ? static_cast<long>(records.size()) : count));
  append_le32(block, 0);
  append(block, body);
  return block;
}

// AES encryption with libcrypto; cipher_name as EVP_get_cipherbyname knows it.
inline Bytes openssl_encrypt(const char* cipher_name, const Bytes& key, const Bytes& iv,
                             const Bytes& plaintext, bool pad) {
  const EVP_CIPHER* cipher = EVP_get_cipherbyname(cipher_name);
  if (cipher == nullptr) throw std::runtime_error("unknown cipher");
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  Bytes out(plaintext.size() + 32);
  int first = 0;
  int second = 0;
  const bool ok = EVP_EncryptInit_ex(context, cipher, nullptr, key.data(),
                                     iv.empty() ? nullptr : iv.data()) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context, pad ? 1 : 0) == 1 &&
                  EVP_EncryptUpdate(context, out.data(), &first, plaintext.data(),
                                    static_cast<int>(plaintext.size())) == 1 &&
                  EVP_EncryptFinal_ex(context, out.data() + first, &second) == 1;
  EVP_CIPHER_CTX_free(context);
  if (!ok) throw std::runtime_error("encryption failed");
  out.resize(static_cast<std::size_t>(first + second));
  return out;
}

// What a camera stores: the plaintext after the marker, AES-128-ECB with
// PKCS#7 under key (the engine writes the marker back itself).
inline Bytes encipher_block(const Bytes& plaintext, const std::string& key = kDefaultKey) {
  const Bytes body(plaintext.begin() + 16, plaintext.end());
  return openssl_encrypt("AES-128-ECB", Bytes(key.begin(), key.end()), {}, body, true);
}

inline std::string base64_encode(const Bytes& data) {
  std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                static_cast<int>(data.size()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// Marker, four spare bytes, base64 text and a terminating zero byte.
inline Bytes carried_block(const Bytes& ciphertext) {
  Bytes out(kMarker, kMarker + 16);
  append(out, Bytes{0x01, 0x00, 0x00, 0x00});
  append(out, base64_encode(ciphertext));
  out.push_back(0);
  return out;
}

inline Bytes camera_block(std::uint32_t camera_type, const std::string& key = kDefaultKey) {
  return carried_block(encipher_block(plaintext_block(camera_records(camera_type)), key));
}

// ---- Files ----------------------------------------------------------------

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// ---- JPEG -----------------------------------------------------------------

// A JPEG marker segment (marker, 16-bit length, body).
inline Bytes jpeg_segment(std::uint32_t marker, const Bytes& body) {
  Bytes out;
  append_be16(out, marker);
  append_be16(out, static_cast<std::uint32_t>(body.size() + 2));
  append(out, body);
  return out;
}

// An APP1 "Exif" segment whose payload (after "Exif") is 0 0 then data.
inline Bytes exif_segment(const Bytes& data) {
  Bytes body{'E', 'x', 'i', 'f', 0, 0};
  append(body, data);
  return jpeg_segment(0xFFE1, body);
}

enum class ExifPlace {
  kFirst,      // right after SOI
  kAfterApp0,  // right after the leading APP0 (JFIF)
  kAfterDqt,   // right after the first DQT
};

// Inserts segment into a JPEG at place. Segments are walked up to SOS.
inline Bytes insert_jpeg_segment(const Bytes& jpeg, const Bytes& segment, ExifPlace place) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::runtime_error("not a JPEG");
  std::size_t at = 2;
  if (place != ExifPlace::kFirst) {
    const std::uint8_t wanted = place == ExifPlace::kAfterApp0 ? 0xE0 : 0xDB;
    std::size_t offset = 2;
    for (;;) {
      if (offset + 4 > jpeg.size() || jpeg[offset] != 0xFF || jpeg[offset + 1] == 0xDA) {
        throw std::runtime_error("segment not found");
      }
      const std::uint8_t marker = jpeg[offset + 1];
      const std::size_t length = (std::size_t{jpeg[offset + 2]} << 8) | jpeg[offset + 3];
      offset += 2 + length;
      if (marker == wanted) break;
    }
    at = offset;
  }
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  append(out, segment);
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

// ---- MP4 ------------------------------------------------------------------

inline Bytes mp4_box(const char* type, const Bytes& payload) {
  Bytes out;
  append_be32(out, static_cast<std::uint32_t>(payload.size() + 8));
  out.insert(out.end(), type, type + 4);
  append(out, payload);
  return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) append(out, part);
  return out;
}

inline constexpr std::uint8_t kSphericalUuid[16] = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                                                    0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};

// A version-1 spherical-video uuid box around xml.
inline Bytes spherical_uuid_box(const std::string& xml) {
  Bytes payload;
  payload.reserve(16 + xml.size());
  payload.insert(payload.end(), kSphericalUuid, kSphericalUuid + 16);
  append(payload, xml);
  return mp4_box("uuid", payload);
}

inline std::string spherical_xml(const std::string& spherical_value = "true") {
  return "<?xml version=\"1.0\"?>"
         "<rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
         "<GSpherical:Spherical>" +
         spherical_value +
         "</GSpherical:Spherical>"
         "<GSpherical:Stitched>true</GSpherical:Stitched>"
         "<GSpherical:StitchingSoftware>Test</GSpherical:StitchingSoftware>"
         "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
         "</rdf:SphericalVideo>";
}

// Position and size of the first top-level box of the given type.
inline bool find_top_level_box(const Bytes& mp4, const char* type, std::size_t& at,
                               std::size_t& size) {
  std::size_t offset = 0;
  while (offset + 8 <= mp4.size()) {
    const std::size_t box_size = load_be32(mp4, offset);
    if (box_size < 8 || box_size > mp4.size() - offset) return false;
    if (std::memcmp(&mp4[offset + 4], type, 4) == 0) {
      at = offset;
      size = box_size;
      return true;
    }
    offset += box_size;
  }
  return false;
}

// Puts a child box into an MP4's moov: into moov/udta when moov has one
// (appended after its children, so the file stays well-formed), else as a
// new moov/udta. moov must come after mdat (ffmpeg's default), so no chunk
// offset moves.
inline Bytes add_to_moov_user_data(const Bytes& mp4, const Bytes& child) {
  std::size_t moov = 0;
  std::size_t moov_size = 0;
  std::size_t mdat = 0;
  std::size_t mdat_size = 0;
  if (!find_top_level_box(mp4, "moov", moov, moov_size)) throw std::runtime_error("no moov");
  if (find_top_level_box(mp4, "mdat", mdat, mdat_size) && mdat > moov) {
    throw std::runtime_error("moov before mdat");
  }
  Bytes out = mp4;
  std::size_t offset = moov + 8;
  while (offset + 8 <= moov + moov_size) {
    const std::size_t size = load_be32(out, offset);
    if (std::memcmp(&out[offset + 4], "udta", 4) == 0) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(offset + size), child.begin(),
                 child.end());
      store_be32(out, offset, static_cast<std::uint32_t>(size + child.size()));
      store_be32(out, moov, static_cast<std::uint32_t>(moov_size + child.size()));
      return out;
    }
    offset += size;
  }
  const Bytes udta = mp4_box("udta", child);
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(moov + moov_size), udta.begin(), udta.end());
  store_be32(out, moov, static_cast<std::uint32_t>(moov_size + udta.size()));
  return out;
}

// Appends box to the first trak of an MP4's moov (as the last child of the
// video trak, where the version-1 spherical box goes). moov must come after
// mdat, as for add_to_moov_user_data.
inline Bytes add_to_first_trak(const Bytes& mp4, const Bytes& box) {
  std::size_t moov = 0;
  std::size_t moov_size = 0;
  std::size_t mdat = 0;
  std::size_t mdat_size = 0;
  if (!find_top_level_box(mp4, "moov", moov, moov_size)) throw std::runtime_error("no moov");
  if (find_top_level_box(mp4, "mdat", mdat, mdat_size) && mdat > moov) {
    throw std::runtime_error("moov before mdat");
  }
  Bytes out = mp4;
  for (std::size_t offset = moov + 8; offset + 8 <= moov + moov_size;) {
    const std::size_t size = load_be32(out, offset);
    if (size < 8) break;
    if (std::memcmp(&out[offset + 4], "trak", 4) == 0) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(offset + size), box.begin(), box.end());
      store_be32(out, offset, static_cast<std::uint32_t>(size + box.size()));
      store_be32(out, moov, static_cast<std::uint32_t>(moov_size + box.size()));
      return out;
    }
    offset += size;
  }
  throw std::runtime_error("no trak");
}

// A small MP4-shaped file whose moov/udta holds block (no media).
inline Bytes minimal_mp4_with_user_data(const Bytes& block) {
  return concat({mp4_box("ftyp", Bytes{'i', 's', 'o', 'm', 0, 0, 2, 0}),
                 mp4_box("moov", concat({mp4_box("mvhd", Bytes(100, 0)), mp4_box("udta", block)})),
                 mp4_box("mdat", Bytes(64, 0x55))});
}

}  // namespace stitch_test
