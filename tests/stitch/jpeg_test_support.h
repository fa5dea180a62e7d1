/*
 * Builds JPEG streams from computed patterns, decodes them by independent routes and runs the
 * stitch codec on files, so that a test can compare the results as byte planes. Pictures meet in
 * Yuv, whose planes are packed without row padding, and psnr and max_difference then judge two
 * such planes. A usual path is libjpeg_source to codec_decode_bytes on one side and one of the
 * reference decodes on the other. The codec drivers return result codes for the test to inspect,
 * whereas a file that cannot be opened or a failed ffmpeg run throws. The marker functions look
 * only at stream structure and decode nothing.
 */
#pragma once
// Support for the JPEG codec tests: source photos made with libjpeg and
// ffmpeg, reference decodes by libjpeg's ordinary path and by ffmpeg, a
// marker walk over a stream, and the codec driven the way the photo job
// drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "stitch/jpeg_codec.h"
#include "support/shell.h"
#include "test_bytes.h"

namespace jpeg_test {

using stitch_test::Bytes;
using stitch_test::read_file;
using stitch_test::write_file;
using testing_support::command_output;
using testing_support::quoted;

// ---- Files and tools -------------------------------------------------------

// A path in the test's temporary folder, unique to the running test.
inline std::string temporary_path(const std::string& name) {
  // Outside a running test, for example in static initialisation, GoogleTest reports no current
  // test, so a fixed prefix stands in.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string prefix = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : std::string("jpeg");
  // Parameterised tests have slashes in their suite and test names, which would otherwise be taken
  // as folders that do not exist.
  for (char& c : prefix) {
    if (c == '/') c = '_';
  }
  return testing::TempDir() + "nivaro-" + prefix + "-" + name;
}

// ---- Pictures --------------------------------------------------------------

// Planar YUV 4:2:0 with chroma of ceil(width / 2) x ceil(height / 2).
struct Yuv {
  int width = 0;
  int height = 0;
  Bytes y;
  Bytes u;
  Bytes v;

  Yuv() = default;
  // The chroma functions read width and height, so those two members must stay declared, and thus
  // initialised, before the planes. A 5 x 3 picture gets 15 luma bytes and 3 x 2 = 6 bytes in each
  // chroma plane.
  Yuv(int w, int h)
      : width(w),
        height(h),
        y(static_cast<std::size_t>(w) * h),
        u(static_cast<std::size_t>(chroma_width()) * chroma_height()),
        v(u.size()) {}
  int chroma_width() const { return (width + 1) / 2; }
  int chroma_height() const { return (height + 1) / 2; }
  // The pointers lead into this object's vectors and last only while those are neither destroyed
  // nor reallocated. The strides equal the plane widths.
  stitch::PlaneSet planes() {
    return {y.data(), u.data(), v.data(), width, chroma_width(), chroma_width()};
  }
};

// Peak signal-to-noise ratio in decibels. Different sizes or empty input give 0, so a
// minimum-quality check fails on them. A difference of 1 in each byte means a mean square of 1 and
// about 48.1 dB.
inline double psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
  }
  // Equal planes would divide by zero below, so a fixed high value stands for a perfect match.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

// Planes of different size start at 256, one more than two bytes can differ, so the result exceeds
// any sensible tolerance. Two empty planes give 0 here, unlike psnr, which also gives 0 but means
// the worst score by it.
inline int max_difference(const Bytes& a, const Bytes& b) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// A smooth but busy RGB test pattern: each channel is a sine of its own
// period and direction, so a row or column out of place shows.
inline Bytes rgb_pattern(int width, int height) {
  Bytes rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // An amplitude of 100 around 128 keeps the values within 28 to 228, so the conversion to a
      // byte cannot overflow.
      p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 6.0));
      p[1] = static_cast<std::uint8_t>(128 + 100 * std::sin(y / 5.0));
      p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 2 * y) / 9.0));
    }
  }
  return rgb;
}

// The same kind of pattern directly as YUV 4:2:0 planes.
inline Yuv yuv_pattern(int width, int height) {
  Yuv image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.y[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(128 + 90 * std::sin(x / 7.0) * std::cos(y / 11.0));
    }
  }
  // Chroma is computed on its own grid, not averaged down from full resolution, so these bytes are
  // the exact 4:2:0 samples to compare with.
  for (int y = 0; y < image.chroma_height(); ++y) {
    for (int x = 0; x < image.chroma_width(); ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * image.chroma_width() + x;
      image.u[at] = static_cast<std::uint8_t>(128 + 60 * std::sin((x + y) / 5.0));
      image.v[at] = static_cast<std::uint8_t>(128 + 60 * std::cos((x - 2 * y) / 8.0));
    }
  }
  return image;
}

// ---- Sources made with libjpeg ---------------------------------------------

struct SourceSpec {
  int width = 64;
  int height = 48;
  J_COLOR_SPACE space = JCS_YCbCr;  // the stream's colour space
  int luma_h = 2;                   // sampling factors of the first component
  int luma_v = 2;
  int chroma_h = 1;  // of the others
  int chroma_v = 1;
  bool progressive = false;
  unsigned int restart_interval = 0;
  int quality = 92;
};

// Encodes pixels (RGB, or CMYK for the CMYK and YCCK spaces) as spec says.
inline Bytes libjpeg_source(const SourceSpec& spec, const Bytes& pixels) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The standard handler ends the process on a fatal libjpeg error, so an impossible spec stops
  // the whole test program instead of returning.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null buffer of size 0 makes libjpeg allocate the output itself and enlarge it as needed. The
  // final address and size are stored here only by jpeg_finish_compress, and the caller must free
  // the buffer.
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&info, &out, &out_size);
  const bool cmyk = spec.space == JCS_CMYK || spec.space == JCS_YCCK;
  info.image_width = static_cast<JDIMENSION>(spec.width);
  info.image_height = static_cast<JDIMENSION>(spec.height);
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The order matters: the defaults depend on in_color_space and overwrite the other parameters,
  // and jpeg_set_colorspace fills comp_info anew with its own sampling factors. Factors,
  // progression and restart interval set any earlier would be lost.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, spec.space);
  jpeg_set_quality(&info, spec.quality, TRUE);
  for (int i = 0; i < info.num_components; ++i) {
    info.comp_info[i].h_samp_factor = i == 0 ? spec.luma_h : spec.chroma_h;
    info.comp_info[i].v_samp_factor = i == 0 ? spec.luma_v : spec.chroma_v;
  }
  if (spec.progressive) jpeg_simple_progression(&info);
  info.restart_interval = spec.restart_interval;
  jpeg_start_compress(&info, TRUE);
  const int stride = spec.width * info.input_components;
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, but the compressor only reads from it.
    JSAMPROW row =
        const_cast<JSAMPROW>(&pixels[info.next_scanline * static_cast<std::size_t>(stride)]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes jpeg(out, out + out_size);
  std::free(out);
  return jpeg;
}

// The pattern has three bytes per pixel, so this overload is for the spaces with RGB input. CMYK
// and YCCK need the other one.
inline Bytes libjpeg_source(const SourceSpec& spec) {
  return libjpeg_source(spec, rgb_pattern(spec.width, spec.height));
}

// ---- Reference decodes -----------------------------------------------------

struct LibjpegDecode {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  explicit LibjpegDecode(const Bytes& jpeg) {
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
  }
  // Destroying is also allowed in the middle of a decode, so users may leave out
  // jpeg_finish_decompress, as libjpeg_raw_420 does.
  ~LibjpegDecode() { jpeg_destroy_decompress(&info); }
  LibjpegDecode(const LibjpegDecode&) = delete;
  LibjpegDecode& operator=(const LibjpegDecode&) = delete;
};

// libjpeg's raw 4:2:0 planes of a 4:2:0 stream, decoded in one go.
inline Yuv libjpeg_raw_420(const Bytes& jpeg) {
  LibjpegDecode decode(jpeg);
  jpeg_decompress_struct& info = decode.info;
  // Raw output skips upsampling and colour conversion, so the samples are those straight from the
  // inverse DCT.
  info.raw_data_out = TRUE;
  info.out_color_space = JCS_YCbCr;
  jpeg_start_decompress(&info);
  Yuv image(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  // Raw output comes in whole 8 x 8 blocks, so the buffers are wider and taller than the picture.
  // At 50 x 50 the luma stride is 7 blocks or 56 bytes, the chroma stride 4 blocks or 32, and rows
  // is 64.
  const int luma_stride = static_cast<int>(info.comp_info[0].width_in_blocks) * DCTSIZE;
  const int chroma_stride = static_cast<int>(info.comp_info[1].width_in_blocks) * DCTSIZE;
  const int rows = (image.height + 15) / 16 * 16;
  Bytes y(static_cast<std::size_t>(luma_stride) * rows);
  Bytes u(static_cast<std::size_t>(chroma_stride) * rows / 2);
  Bytes v(u.size());
  while (info.output_scanline < info.output_height) {
    // Each call delivers one row of 16 x 16 units and advances output_scanline by 16, so top is a
    // multiple of 16 and top / 2 is the matching chroma row.
    const int top = static_cast<int>(info.output_scanline);
    JSAMPROW y_rows[16];
    JSAMPROW u_rows[8];
    JSAMPROW v_rows[8];
    for (int i = 0; i < 16; ++i) y_rows[i] = &y[static_cast<std::size_t>(top + i) * luma_stride];
    for (int i = 0; i < 8; ++i) {
      u_rows[i] = &u[static_cast<std::size_t>(top / 2 + i) * chroma_stride];
      v_rows[i] = &v[static_cast<std::size_t>(top / 2 + i) * chroma_stride];
    }
    JSAMPARRAY planes[3] = {y_rows, u_rows, v_rows};
    // libjpeg refuses raw reads with room for fewer lines than one full unit row, so 16 is passed
    // even where the picture ends sooner.
    jpeg_read_raw_data(&info, planes, 16);
  }
  // Copies the visible part of each row and drops the block padding at the right and bottom.
  for (int row = 0; row < image.height; ++row) {
    std::memcpy(&image.y[static_cast<std::size_t>(row) * image.width],
                &y[static_cast<std::size_t>(row) * luma_stride],
                static_cast<std::size_t>(image.width));
  }
  for (int row = 0; row < image.chroma_height(); ++row) {
    const std::size_t to = static_cast<std::size_t>(row) * image.chroma_width();
    const std::size_t from = static_cast<std::size_t>(row) * chroma_stride;
    std::memcpy(&image.u[to], &u[from], static_cast<std::size_t>(image.chroma_width()));
    std::memcpy(&image.v[to], &v[from], static_cast<std::size_t>(image.chroma_width()));
  }
  return image;
}

// libjpeg's ordinary full-resolution output, chroma replicated rather than
// interpolated, turned into 4:2:0 by rounded 2 x 2 means. RGB streams are
// converted with the JFIF equations in floating point.
inline Yuv libjpeg_box_420(const Bytes& jpeg, int scale = 1) {
  LibjpegDecode decode(jpeg);
  jpeg_decompress_struct& info = decode.info;
  const J_COLOR_SPACE space = info.jpeg_color_space;
  // Grey and RGB streams come out as stored and are converted below; for other streams libjpeg is
  // asked for YCbCr.
  info.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                         : space == JCS_RGB     ? JCS_RGB
                                                : JCS_YCbCr;
  // With replication, the four pixels of a 2 x 2 cell of an unscaled 4:2:0 stream carry the same
  // chroma, so averaging them gives back the stored sample. Interpolation would mix in neighbours.
  info.do_fancy_upsampling = FALSE;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(scale);
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width);
  const int h = static_cast<int>(info.output_height);
  const int n = info.output_components;
  Bytes pixels(static_cast<std::size_t>(w) * h * n);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &pixels[static_cast<std::size_t>(info.output_scanline) * w * n];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // Doubles keep converted values that lie just outside the byte range until they are clamped.
  // Pure blue gives 128 + 0.5 x 255 = 255.5, rounded to 256 and later clamped to 255.
  std::vector<double> ycc(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
    const std::uint8_t* p = &pixels[i * n];
    double* out = &ycc[i * 3];
    if (n == 1) {
      out[0] = p[0];
      // A value of 128 is neutral chroma.
      out[1] = out[2] = 128;
    } else if (space == JCS_RGB) {
      out[0] = std::round(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
      out[1] = std::round(128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2]);
      out[2] = std::round(128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2]);
    } else {
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
    }
  }
  Yuv image(w, h);
  for (std::size_t i = 0; i < image.y.size(); ++i)
    image.y[i] = static_cast<std::uint8_t>(std::clamp(ycc[i * 3], 0.0, 255.0));
  for (int cy = 0; cy < image.chroma_height(); ++cy) {
    for (int cx = 0; cx < image.chroma_width(); ++cx) {
      int count = 0;
      double sum[2] = {0, 0};
      // At an odd right or bottom edge the cell holds fewer pixels, so the sum is divided by the
      // number present. At width 5, the last chroma column averages only x = 4.
      for (int y = 2 * cy; y < std::min(2 * cy + 2, h); ++y) {
        for (int x = 2 * cx; x < std::min(2 * cx + 2, w); ++x) {
          sum[0] += std::clamp(ycc[(static_cast<std::size_t>(y) * w + x) * 3 + 1], 0.0, 255.0);
          sum[1] += std::clamp(ycc[(static_cast<std::size_t>(y) * w + x) * 3 + 2], 0.0, 255.0);
          ++count;
        }
      }
      const std::size_t at = static_cast<std::size_t>(cy) * image.chroma_width() + cx;
      // Halves round up: 100, 101, 101 and 100 have the mean 100.5 and give 101.
      image.u[at] = static_cast<std::uint8_t>(std::floor(sum[0] / count + 0.5));
      image.v[at] = static_cast<std::uint8_t>(std::floor(sum[1] / count + 0.5));
    }
  }
  return image;
}

// ffmpeg's decode of a JPEG file as full-range planar 4:2:0.
inline Yuv ffmpeg_420(const std::string& path, int width, int height) {
  Yuv image(width, height);
  int status = -1;
  const std::string raw = command_output(
      "ffmpeg -nostdin -v error -i " + quoted(path) + " -f rawvideo -pix_fmt yuvj420p -", &status);
  // The size check catches a wrong width or height from the caller and keeps the copies below
  // inside the output. A 5 x 3 picture must give 15 + 6 + 6 = 27 bytes.
  if (status != 0 || raw.size() != image.y.size() + image.u.size() + image.v.size()) {
    throw std::runtime_error("ffmpeg gave no picture of the expected size for " + path);
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
  std::memcpy(image.y.data(), bytes, image.y.size());
  std::memcpy(image.u.data(), bytes + image.y.size(), image.u.size());
  std::memcpy(image.v.data(), bytes + image.y.size() + image.u.size(), image.v.size());
  return image;
}

// ---- The codec -------------------------------------------------------------

// An open file that closes itself.
struct File {
  std::FILE* handle;
  File(const std::string& path, const char* mode) : handle(std::fopen(path.c_str(), mode)) {
    if (handle == nullptr) throw std::runtime_error("cannot open " + path);
  }
  ~File() { std::fclose(handle); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
};

struct DecoderHandle {
  stitch::JpegDecoder* decoder = nullptr;
  ~DecoderHandle() { stitch::jpeg_decoder_destroy(decoder); }
};

struct EncoderHandle {
  stitch::JpegEncoder* encoder = nullptr;
  ~EncoderHandle() { stitch::jpeg_encoder_destroy(encoder); }
};

// The values of -1 mark what has not been filled in. If create_result is not kJpegOk, the picture
// and both lists stay empty.
struct CodecDecode {
  int create_result = -1;
  Yuv image;
  std::vector<int> strips;   // rows delivered by each call
  std::vector<int> results;  // result of each call
  std::int32_t damage[2] = {-1, -1};  // kJpegPropDamage after the last call
};

// Decodes a file in strips of strip_rows as the photo job does, moving the
// plane pointers on by the rows each call delivered.
inline CodecDecode codec_decode(const std::string& path, int strip_rows = 16) {
  CodecDecode out;
  File file(path, "rb");
  const stitch::JpegSource source{file.handle, nullptr, nullptr};
  // Declared after file, so it is destroyed first and the decoder goes away while its input is
  // still open.
  DecoderHandle handle;
  out.create_result = stitch::jpeg_decoder_create(&handle.decoder, &source);
  if (out.create_result != stitch::kJpegOk) return out;
  std::int32_t size[2] = {0, 0};
  // The last argument is the size of the array in bytes: two 32-bit values.
  stitch::jpeg_decoder_get(handle.decoder, stitch::kJpegPropOutputSize, size, 8);
  out.image = Yuv(size[0], size[1]);
  stitch::PlaneSet planes = out.image.planes();
  int row = 0;
  while (row < out.image.height) {
    // On input, rows is the number wanted; after the call it is the number delivered. The request
    // is not shortened near the bottom, so the loop counts only what the decoder reports.
    int rows = strip_rows;
    out.results.push_back(stitch::jpeg_decode_rows(handle.decoder, &planes, 0, &rows));
    out.strips.push_back(rows);
    // Without progress the loop would not end. A failing result alone does not stop it: the code
    // is recorded and decoding goes on while rows arrive.
    if (rows == 0) break;
    // The call wrote the chroma rows of its even luma rows.
    const int chroma_rows = (row + rows + 1) / 2 - (row + 1) / 2;
    planes.y += static_cast<std::ptrdiff_t>(rows) * planes.y_stride;
    planes.u += static_cast<std::ptrdiff_t>(chroma_rows) * planes.u_stride;
    planes.v += static_cast<std::ptrdiff_t>(chroma_rows) * planes.v_stride;
    row += rows;
  }
  stitch::jpeg_decoder_get(handle.decoder, stitch::kJpegPropDamage, out.damage, 8);
  return out;
}

inline CodecDecode codec_decode_bytes(const Bytes& jpeg, int strip_rows = 16) {
  const std::string path = temporary_path("source.jpg");
  write_file(path, jpeg);
  CodecDecode out = codec_decode(path, strip_rows);
  // By now codec_decode has closed the file, so it can be removed.
  std::remove(path.c_str());
  return out;
}

struct EncodeSettings {
  std::optional<int> quality;  // unset leaves the default
  Bytes app1;                  // empty: none
  std::string xmp;             // empty: none
  int restart_interval = 0;
  int strip_rows = 0;  // 0: all rows in one call
};

// Encodes image into path; the first failing result, or kJpegOk.
inline int codec_encode(Yuv& image, const std::string& path, const EncodeSettings& settings = {}) {
  File file(path, "wb");
  const stitch::JpegSink sink{file.handle, image.width, image.height, stitch::kJpegLayoutYuv420,
                              nullptr,     nullptr};
  // Destroyed before file closes, so the encoder is gone first. The file is closed on return, and
  // the caller can then read the complete output from path.
  EncoderHandle handle;
  int result = stitch::jpeg_encoder_create(&handle.encoder, &sink);
  if (result != stitch::kJpegOk) return result;
  const auto set_int = [&](int id, std::int32_t value) {
    return stitch::jpeg_encoder_set(handle.encoder, id, &value, 4);
  };
  // From here on each step runs only while result is kJpegOk, so the first failure is kept and
  // returned.
  if (settings.quality) result = set_int(stitch::kJpegPropQuality, *settings.quality);
  if (result == stitch::kJpegOk) result = set_int(stitch::kJpegPropDctVariant, 1);
  if (result == stitch::kJpegOk && settings.restart_interval != 0) {
    result = set_int(stitch::kJpegPropRestartInterval, settings.restart_interval);
  }
  if (result == stitch::kJpegOk && !settings.app1.empty()) {
    result = stitch::jpeg_encoder_set(handle.encoder, stitch::kJpegPropApp1Payload,
                                      settings.app1.data(), static_cast<int>(settings.app1.size()));
  }
  if (result == stitch::kJpegOk && !settings.xmp.empty()) {
    result = stitch::jpeg_encoder_set(handle.encoder, stitch::kJpegPropXmpPacket,
                                      settings.xmp.data(), static_cast<int>(settings.xmp.size()));
  }
  const int strip = settings.strip_rows > 0 ? settings.strip_rows : image.height;
  stitch::PlaneSet planes = image.planes();
  for (int row = 0; result == stitch::kJpegOk && row < image.height; row += strip) {
    // The last strip takes what is left: 50 rows in strips of 16 go as 16, 16, 16 and 2.
    const int rows = std::min(strip, image.height - row);
    result = stitch::jpeg_encode_rows(handle.encoder, &planes, row, rows);
    const int chroma_rows = (row + rows + 1) / 2 - (row + 1) / 2;
    planes.y += static_cast<std::ptrdiff_t>(rows) * planes.y_stride;
    planes.u += static_cast<std::ptrdiff_t>(chroma_rows) * planes.u_stride;
    planes.v += static_cast<std::ptrdiff_t>(chroma_rows) * planes.v_stride;
  }
  // Finishing is tried only once all rows have been accepted.
  if (result == stitch::kJpegOk) result = stitch::jpeg_encoder_finish(handle.encoder);
  return result;
}

// ---- Marker walk -----------------------------------------------------------

struct Segment {
  int marker;          // second marker byte, e.g. 0xE1
  std::size_t offset;  // of the 0xFF
  int length;          // the length field (0 for SOI / EOI)
  Bytes data;          // the bytes after the length field
};

// The segments from SOI up to and including SOS, then EOI if the stream
// ends with it.
inline std::vector<Segment> walk_markers(const Bytes& jpeg) {
  std::vector<Segment> segments;
  // A stream that does not begin with SOI gives an empty list.
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return segments;
  segments.push_back({0xD8, 0, 0, {}});
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const int marker = jpeg[at + 1];
    // The length is big-endian and counts its own two bytes but not the marker. A length of 16 at
    // offset 2 means 14 data bytes, from 6 to 19, and the next marker at 20.
    const int length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    // In a stream cut off within a segment, data ends with the stream while length keeps the
    // stated value.
    const std::size_t end = std::min(jpeg.size(), at + 2 + static_cast<std::size_t>(length));
    segments.push_back({marker, at, length,
                        Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at + 4),
                              jpeg.begin() + static_cast<std::ptrdiff_t>(end))});
    at += 2 + static_cast<std::size_t>(length);
    // Entropy-coded data follows SOS and has no length fields to step by, so later scans of a
    // progressive stream are not listed.
    if (marker == 0xDA) break;
  }
  // Only the last two bytes are examined, so a stream with anything after its EOI gets no EOI
  // entry.
  if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9) {
    segments.push_back({0xD9, jpeg.size() - 2, 0, {}});
  }
  return segments;
}

inline std::vector<int> marker_sequence(const std::vector<Segment>& segments) {
  std::vector<int> markers;
  for (const Segment& segment : segments) markers.push_back(segment.marker);
  return markers;
}

// Where the stream's entropy-coded data begins (just past the SOS segment).
inline std::size_t scan_data_offset(const Bytes& jpeg) {
  for (const Segment& segment : walk_markers(jpeg)) {
    if (segment.marker == 0xDA)
      return segment.offset + 2 + static_cast<std::size_t>(segment.length);
  }
  throw std::runtime_error("no SOS");
}

}  // namespace jpeg_test
