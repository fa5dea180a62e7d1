/*
 * Turns an RGB frame into a JPEG and puts the Exif segment at a chosen place in it.
 * encode_camera_jpeg first lets encode produce a stream without APPn segments, then builds a new
 * head from SOI and the wanted segments and appends the rest of that stream, so the placement
 * changes nothing in the picture data. write_file_atomically is a separate step that takes
 * finished bytes of any format.
 */
#include "jpeg_output.h"

#include <unistd.h>

#include <cstdio>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cstdlib>

namespace camera_sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes without any APPn segment: SOI, tables, frame, scan, EOI.
bool encode(const Bytes& rgb, int width, int height, int quality, Bytes& out) {
  jpeg_compress_struct compressor{};
  jpeg_error_mgr errors{};
  compressor.err = jpeg_std_error(&errors);
  // libjpeg's default error handler ends the process; sizes and quality are
  // checked before, so only a lack of memory can get here.
  jpeg_create_compress(&compressor);
  // A null buffer makes jpeg_mem_dest allocate one with malloc. jpeg_destroy_compress does not
  // release it, hence the free after the copy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compressor, &buffer, &size);
  compressor.image_width = static_cast<JDIMENSION>(width);
  compressor.image_height = static_cast<JDIMENSION>(height);
  compressor.input_components = 3;
  compressor.in_color_space = JCS_RGB;
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, quality, TRUE);
  // Otherwise libjpeg would write its own JFIF APP0 after SOI, and kFirst would no longer decide
  // what comes first.
  compressor.write_JFIF_header = FALSE;
  compressor.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&compressor, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (compressor.next_scanline < compressor.image_height) {
    auto* row = const_cast<JSAMPLE*>(rgb.data() + compressor.next_scanline * stride);
    jpeg_write_scanlines(&compressor, &row, 1);
  }
  jpeg_finish_compress(&compressor);
  out.assign(buffer, buffer + size);
  jpeg_destroy_compress(&compressor);
  std::free(buffer);
  return out.size() > 4;
}

Bytes segment(std::uint8_t marker, const Bytes& body) {
  // The length counts its own two bytes but not the marker: the 14-byte JFIF body gives 16, stored
  // as 00 10.
  const std::size_t length = body.size() + 2;
  Bytes out = {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes jfif_segment() {
  return segment(0xE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
}

// Offset just past the first DQT segment of an encoded stream.
std::size_t after_first_dqt(const Bytes& jpeg) {
  std::size_t offset = 2;
  while (offset + 4 <= jpeg.size() && jpeg[offset] == 0xFF) {
    const std::size_t length = (std::size_t{jpeg[offset + 2]} << 8) | jpeg[offset + 3];
    const bool dqt = jpeg[offset + 1] == 0xDB;
    // Skips the two marker bytes and the length, which includes itself: a DQT at offset 2 with
    // length 67 ends at 71.
    offset += 2 + length;
    if (dqt) return offset;
  }
  return 2;
}

}  // namespace

bool encode_camera_jpeg(const std::vector<std::uint8_t>& rgb, int width, int height, int quality,
                        const std::vector<std::uint8_t>& app1_body, ExifPlacement placement,
                        std::vector<std::uint8_t>& jpeg, std::string& error) {
  // 65533 bytes and the two of the length field make 65535, the most that 16 bits can hold.
  if (app1_body.size() > 65533) {
    error = "the Exif segment is larger than a JPEG segment can hold";
    return false;
  }
  Bytes plain;
  if (!encode(rgb, width, height, quality, plain)) {
    error = "libjpeg produced no picture";
    return false;
  }
  const Bytes app1 = segment(0xE1, app1_body);
  Bytes head = {0xFF, 0xD8};
  std::size_t rest = 2;
  switch (placement) {
    case ExifPlacement::kFirst:
      head.insert(head.end(), app1.begin(), app1.end());
      break;
    case ExifPlacement::kAfterJfif: {
      const Bytes jfif = jfif_segment();
      head.insert(head.end(), jfif.begin(), jfif.end());
      head.insert(head.end(), app1.begin(), app1.end());
      break;
    }
    case ExifPlacement::kAfterDqt:
      // Here the head is plain itself up to the cut, SOI included; rest moves along so that no
      // byte is doubled or lost.
      rest = after_first_dqt(plain);
      head.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(rest));
      head.insert(head.end(), app1.begin(), app1.end());
      break;
    case ExifPlacement::kNone:
      break;
  }
  jpeg = head;
  jpeg.insert(jpeg.end(), plain.begin() + static_cast<std::ptrdiff_t>(rest), plain.end());
  return true;
}

bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           std::string& error) {
  // The temporary file sits beside path because rename cannot cross file systems.
  const std::string partial = path + ".partial-" + std::to_string(getpid());
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may fail to reach the disk only at fclose, so its result counts too.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (ok && std::rename(partial.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(partial.c_str());
    error = "cannot write " + path;
  }
  return ok;
}

}  // namespace camera_sim
