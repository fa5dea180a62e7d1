#pragma once
// The entry functions of the photo side's fuzz targets: the JPEG codec on
// arbitrary bytes and the photo job on arbitrary files. As in
// fuzz_entries.h, the libFuzzer targets and the corpus replay test call
// them, and each aborts when a promise of the code under test is broken.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/exif_entries.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/private_folder.h"
#include "stitch/calibration.h"
#include "stitch/jpeg_codec.h"
#include "stitch/photo_job.h"

namespace stitch_fuzz {

// One input may claim a frame of 65500 x 65500: the decoder's memory grows
// with the width only, but the time grows with the area, so no more output
// samples than this are asked for.
inline constexpr long kMaxDecodedSamples = 1L << 21;
// A progressive or non-interleaved stream is buffered whole inside libjpeg
// (up to the decoder's memory cap, which refuses what lies beyond): frames
// claiming more samples than this are only opened and measured, as
// allocating and freeing hundreds of megabytes under the sanitizers takes
// seconds.
inline constexpr long kMaxStartedSamples = 1L << 22;
// The photo job decodes and stitches whole photos; larger ones are left
// out here (the job's own bounds are far beyond what a fuzzer can afford).
inline constexpr long kMaxPhotoSamples = 1L << 19;

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct DecoderCloser {
  void operator()(stitch::JpegDecoder* decoder) const { stitch::jpeg_decoder_destroy(decoder); }
};
using DecoderPtr = std::unique_ptr<stitch::JpegDecoder, DecoderCloser>;

struct EncoderCloser {
  void operator()(stitch::JpegEncoder* encoder) const { stitch::jpeg_encoder_destroy(encoder); }
};
using EncoderPtr = std::unique_ptr<stitch::JpegEncoder, EncoderCloser>;

// The bytes as a read-only stream (fmemopen refuses an empty buffer).
inline FilePtr memory_file(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return FilePtr(std::fopen("/dev/null", "rb"));
  return FilePtr(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
}

// The capture holds at most its bound; what may hold a calibration block
// goes out only rewritten (checked in fuzz_exif_rewrite).
inline void check_capture() {
  const stitch::CapturedApp1 capture = stitch::captured_app1();
  require(capture.length >= 0 && capture.length <= stitch::kMaxCapturedApp1Payload);
  require(capture.length == 0 || capture.bytes != nullptr);
}

inline bool read_pair(stitch::JpegDecoder* decoder, int id, int (&pair)[2]) {
  return stitch::jpeg_decoder_get(decoder, id, pair, sizeof pair) == stitch::kJpegOk;
}

// One strip's planes, each its own allocation so that a write past a row
// or past the strip is caught.
struct Strip {
  Strip(int width, int rows)
      : y_stride(width),
        chroma_stride((width + 1) / 2),
        y(static_cast<std::size_t>(y_stride) * static_cast<std::size_t>(rows)),
        u(static_cast<std::size_t>(chroma_stride) * static_cast<std::size_t>((rows + 1) / 2)),
        v(u.size()) {}
  stitch::PlaneSet planes() {
    return {y.data(), u.data(), v.data(), y_stride, chroma_stride, chroma_stride};
  }
  int y_stride;
  int chroma_stride;
  std::vector<std::uint8_t> y, u, v;
};

// The decoded rows again through the encoder, into memory, carrying the
// captured APP1 payload rewritten as a photo job would.
class Reencoding {
 public:
  Reencoding(int width, int height) {
    stream_ = FilePtr(open_memstream(&bytes_, &length_));
    if (!stream_) return;
    const stitch::JpegSink sink{stream_.get(), width, height, stitch::kJpegLayoutYuv420, nullptr,
                                nullptr};
    stitch::JpegEncoder* encoder = nullptr;
    require(stitch::jpeg_encoder_create(&encoder, &sink) == stitch::kJpegOk);
    encoder_.reset(encoder);
    const stitch::CapturedApp1 capture = stitch::captured_app1();
    const std::vector<std::uint8_t> exif =
        checked_exif_rewrite(capture.bytes, capture.length, width, height);
    if (!exif.empty()) {
      require(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropApp1Payload, exif.data(),
                                       static_cast<int>(exif.size())) == stitch::kJpegOk);
    }
  }
  ~Reencoding() {
    encoder_.reset();
    stream_.reset();
    std::free(bytes_);
  }
  Reencoding(const Reencoding&) = delete;
  Reencoding& operator=(const Reencoding&) = delete;

  void add(const stitch::PlaneSet& planes, int first_row, int rows) {
    if (encoder_) {
      require(stitch::jpeg_encode_rows(encoder_.get(), &planes, first_row, rows) ==
              stitch::kJpegOk);
    }
  }
  // Every row was given: the stream is complete and decodes to the size.
  void finish(int width, int height) {
    if (!encoder_) return;
    require(stitch::jpeg_encoder_finish(encoder_.get()) == stitch::kJpegOk);
    encoder_.reset();
    require(std::fflush(stream_.get()) == 0);
    FilePtr again = memory_file(reinterpret_cast<const std::uint8_t*>(bytes_), length_);
    if (!again) return;
    const stitch::JpegSource source{again.get(), nullptr, nullptr};
    stitch::JpegDecoder* decoder = nullptr;
    require(stitch::jpeg_decoder_create(&decoder, &source) == stitch::kJpegOk);
    DecoderPtr owned(decoder);
    int size[2] = {};
    require(read_pair(decoder, stitch::kJpegPropImageSize, size));
    require(size[0] == width && size[1] == height);
  }

 private:
  FilePtr stream_;
  char* bytes_ = nullptr;
  std::size_t length_ = 0;
  EncoderPtr encoder_;
};

// Decodes the output rows in strips of the given height: every call
// delivers at most what was asked and what remains, a failure is final,
// and nothing is delivered after the last row.
inline void decode_strips(stitch::JpegDecoder* decoder, int width, int height, int strip_rows) {
  const int rows_wanted = static_cast<int>(
      std::min<long>(height, std::max<long>(strip_rows, kMaxDecodedSamples / width)));
  Strip strip(width, strip_rows);
  const stitch::PlaneSet planes = strip.planes();
  Reencoding copy(width, rows_wanted);
  int done = 0;
  while (done < rows_wanted) {
    int rows = std::min(strip_rows, rows_wanted - done);
    const int asked = rows;
    const int result = stitch::jpeg_decode_rows(decoder, &planes, 0, &rows);
    require(rows >= 0 && rows <= asked);
    if (result != stitch::kJpegOk) {
      int again = 1;
      require(stitch::jpeg_decode_rows(decoder, &planes, 0, &again) == result && again == 0);
      return;
    }
    require(rows == asked);
    copy.add(planes, done, rows);
    done += rows;
  }
  copy.finish(width, rows_wanted);
  if (rows_wanted == height) {
    int rows = strip_rows;
    require(stitch::jpeg_decode_rows(decoder, &planes, 0, &rows) == stitch::kJpegOk && rows == 0);
  }
}

// Arbitrary bytes as a JPEG stream: the headers, the APP1 capture, the
// output size at a scale taken from the input's length, the rows in strips
// of a height taken from its last byte, and the rows encoded again.
inline void fuzz_jpeg_codec(const std::uint8_t* data, std::size_t size) {
  stitch::clear_captured_app1();
  FilePtr file = memory_file(data, size);
  if (!file) return;
  const stitch::JpegSource source{file.get(), nullptr, nullptr};
  stitch::JpegDecoder* created = nullptr;
  const int result = stitch::jpeg_decoder_create(&created, &source);
  check_capture();
  if (result != stitch::kJpegOk) {
    require(created == nullptr);
    stitch::clear_captured_app1();
    return;
  }
  DecoderPtr decoder(created);
  int image[2] = {};
  require(read_pair(decoder.get(), stitch::kJpegPropImageSize, image));
  require(image[0] >= 1 && image[1] >= 1);
  const std::int32_t scale = 1 << (size % 4);
  require(stitch::jpeg_decoder_set(decoder.get(), stitch::kJpegPropScale, &scale, 4) ==
          stitch::kJpegOk);
  int output[2] = {};
  if (read_pair(decoder.get(), stitch::kJpegPropOutputSize, output) &&
      static_cast<long>(image[0]) * image[1] <= kMaxStartedSamples) {
    require(output[0] >= 1 && output[1] >= 1);
    require(output[0] <= (image[0] + scale - 1) / scale && output[1] <= (image[1] + scale - 1) / scale);
    const int strip_rows = 1 + data[size - 1] % 24;
    decode_strips(decoder.get(), output[0], output[1], strip_rows);
  }
  check_capture();
  decoder.reset();
  stitch::clear_captured_app1();
}

// The frame size the headers claim, when they can be read.
inline bool claimed_size(const std::uint8_t* data, std::size_t size, int (&image)[2]) {
  FilePtr file = memory_file(data, size);
  if (!file) return false;
  const stitch::JpegSource source{file.get(), nullptr, nullptr};
  stitch::JpegDecoder* decoder = nullptr;
  const int result = stitch::jpeg_decoder_create(&decoder, &source);
  // The decoder's capture belongs to the job, not to this look.
  stitch::clear_captured_app1();
  if (result != stitch::kJpegOk) return false;
  DecoderPtr owned(decoder);
  return read_pair(decoder, stitch::kJpegPropImageSize, image);
}

// A file's bytes as a camera photo through the whole photo job, at an
// orientation and quality taken from the input's length. A success leaves
// one panorama of the promised size; a failure leaves nothing at all.
inline void fuzz_photo_job(const std::uint8_t* data, std::size_t size) {
  int image[2] = {};
  if (claimed_size(data, size, image) &&
      static_cast<long>(image[0]) * image[1] > kMaxPhotoSamples) {
    return;
  }
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = private_folder() / "photo_job";
  fs::create_directory(folder, error);
  const fs::path source = folder / "photo.jpg";
  const fs::path output = folder / "panorama.jpg";
  {
    FilePtr file(std::fopen(source.c_str(), "wb"));
    require(file != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, file.get()) == size);
  }
  const int orientation = 90 * static_cast<int>(size % 4);
  const int quality = static_cast<int>(size / 4 % 3);
  const int result =
      stitch::stitch_photo(source.c_str(), output.c_str(), orientation, 0, quality);
  require(stitch::captured_app1().length == 0);
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    (void)entry;
    ++files;
  }
  if (result == stitch::kPhotoJobDone) {
    require(files == 2);
    int panorama[2] = {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fs::file_size(output)));
    FilePtr file(std::fopen(output.c_str(), "rb"));
    require(file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size());
    require(claimed_size(bytes.data(), bytes.size(), panorama));
    int remaining = 0;
    require(!stitch::find_calibration_marker(bytes.data(), static_cast<int>(bytes.size()),
                                             remaining));
    const int width = image[0] + (image[0] & 1);
    require(panorama[0] == width && panorama[1] == width / 2);
  } else {
    require(files == 1 && !fs::exists(output, error));
  }
  fs::remove(output, error);
  fs::remove(source, error);
}

}  // namespace stitch_fuzz
