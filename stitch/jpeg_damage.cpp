/*
 * Decodes a whole JPEG at reduced size, discards the pixels and turns the damage the decoder
 * recorded into a sentence for the user. Damage only shows once rows are read, so the scale is set
 * first, then every row is decoded, and the damage is queried last.
 */
#include "stitch/jpeg_damage.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "stitch/jpeg_codec.h"

namespace stitch {
namespace {

constexpr int kCheckScale = 8;
constexpr int kCheckStripRows = 16;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct DecoderDeleter {
  void operator()(JpegDecoder* decoder) const { jpeg_decoder_destroy(decoder); }
};

// Decodes every row into one reused strip; stops at the first failure.
void decode_all_rows(JpegDecoder* decoder, int width, int height) {
  const int chroma_width = (width + 1) / 2;
  std::vector<std::uint8_t> y(static_cast<std::size_t>(width) * kCheckStripRows);
  // A full strip of 16 luma rows needs 8 chroma rows, rounded-up width each.
  std::vector<std::uint8_t> u(static_cast<std::size_t>(chroma_width) * kCheckStripRows / 2);
  std::vector<std::uint8_t> v(u.size());
  const PlaneSet planes{y.data(), u.data(), v.data(), width, chroma_width, chroma_width};
  for (int remaining = height; remaining > 0;) {
    int rows = remaining < kCheckStripRows ? remaining : kCheckStripRows;
    // A failure needs no return value, as the decoder keeps the damage for a later query; the zero
    // check prevents an endless loop.
    if (jpeg_decode_rows(decoder, &planes, 0, &rows) != kJpegOk || rows == 0) return;
    remaining -= rows;
  }
}

}  // namespace

std::string describe_jpeg_damage(int damage, int intact_rows, int height) {
  const std::string rows = std::to_string(intact_rows);
  const std::string all = std::to_string(height);
  if (damage == kJpegDamageCutShort) {
    if (intact_rows >= height) return "the photo is cut short: its last scans are missing";
    return "the photo is cut short: " + rows + " of " + all + " rows";
  }
  if (damage == kJpegDamageCorrupt)
    return "the photo's data are corrupt from row " + rows + " of " + all;
  return std::string();
}

std::string find_jpeg_damage(const char* path) {
  std::unique_ptr<std::FILE, FileCloser> file(platform::OpenRegularFileForReading(path));
  if (!file) return std::string();
  const JpegSource source{file.get(), nullptr, nullptr};
  JpegDecoder* created = nullptr;
  if (jpeg_decoder_create(&created, &source) != kJpegOk) return std::string();
  // Declared after file, so it is destroyed first, while the stream is still open.
  std::unique_ptr<JpegDecoder, DecoderDeleter> decoder(created);
  const std::int32_t scale = kCheckScale;
  int image_size[2] = {0, 0};
  int output_size[2] = {0, 0};
  if (jpeg_decoder_set(decoder.get(), kJpegPropScale, &scale, sizeof scale) != kJpegOk ||
      jpeg_decoder_get(decoder.get(), kJpegPropImageSize, image_size, 8) != kJpegOk ||
      jpeg_decoder_get(decoder.get(), kJpegPropOutputSize, output_size, 8) != kJpegOk)
    return std::string();
  decode_all_rows(decoder.get(), output_size[0], output_size[1]);
  // Preset to no damage, so a failed query yields the empty string.
  int damage[2] = {kJpegDamageNone, 0};
  jpeg_decoder_get(decoder.get(), kJpegPropDamage, damage, 8);
  // Intact rows count stored rows, so they are paired with the image height, not the downscaled
  // output height.
  return describe_jpeg_damage(damage[0], damage[1], image_size[1]);
}

}  // namespace stitch
