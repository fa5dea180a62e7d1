#include "stitch/photo_job.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "stitch/banded_encoding.h"
#include "stitch/dual_lens_photo_stitcher.h"
#include "stitch/exif_rewrite.h"
#include "stitch/jpeg_codec.h"
#include "stitch/jpeg_damage.h"
#include "stitch/map_math.h"
#include "stitch/panorama_xmp.h"
#include "stitch/partial_output_file.h"
#include "stitch/photo_calibration.h"
#include "stitch/photo_orientation.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_photo_map.h"
#include "stitch/yuv_planes.h"
#include "stitch/zeroed_pages.h"

namespace stitch {
namespace {

// Why the output of this thread's last job could not be written.
thread_local int last_output_error = 0;
// What was wrong with the source of this thread's last job, in words.
thread_local std::string last_failure_reason;

constexpr int kDecodeStripRows = 16;
// Single-lens frames are calibrated on a 1080-line reference; the converter
// always crops 240 reference columns (a 4:3 photo of the 16:9 sensor).
constexpr float kSingleLensReferenceHeight = 1080.0f;
constexpr int kSingleLensCrop = 240;
// The widest panorama the job makes: 30000 x 15000 needs about 0.7 GB for
// the output planes alone; wider (absurd) photos are refused, not attempted.
constexpr int kMaxPanoramaWidth = 30000;
// The source is decoded whole, so its height is bounded as well: a photo
// taller than the widest panorama is wide is as absurd (a few-KB file may
// claim 65500 rows).
constexpr int kMaxPhotoHeight = kMaxPanoramaWidth;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct DecoderDeleter {
  void operator()(JpegDecoder* decoder) const { jpeg_decoder_destroy(decoder); }
};
struct EncoderDeleter {
  void operator()(JpegEncoder* encoder) const { jpeg_encoder_destroy(encoder); }
};

// The captured Exif payload belongs to one job: cleared before the source is
// read and freed when the job ends, whatever the path.
struct CaptureScope {
  CaptureScope() { clear_captured_app1(); }
  ~CaptureScope() { clear_captured_app1(); }
};

// Planar YUV 4:2:0 of width x height in one block: Y, then U, then V, laid
// out as yuv_planes.h says (an odd height has a last chroma row of its own).
struct Yuv420 {
  ZeroedPages data;
  int width = 0;
  int height = 0;
  std::size_t luma_size() const { return static_cast<std::size_t>(width) * height; }
  std::size_t size() const { return yuv420_size(width, height); }
  PlaneSet planes() const {
    const Yuv420Target packed = packed_yuv420(data.get(), width, height);
    return {packed.y,
            packed.u,
            packed.v,
            static_cast<int>(packed.y_stride),
            static_cast<int>(packed.u_stride),
            static_cast<int>(packed.v_stride)};
  }
};

bool allocate_image(Yuv420& image, int width, int height) {
  image.width = width;
  image.height = height;
  image.data = allocate_zeroed_pages(image.size());
  return image.data != nullptr;
}

int round_up_to_even(int value) { return value + (value & 1); }

// The photo decoded strip by strip, as far as the stitching needs it. A
// strip that fails (a photo cut short or with corrupt data) ends the
// decoding, and the job with it: a panorama made of the rows libjpeg
// makes up would be a failure reported as success. The stitching thread
// decodes what a band needs; the encoding thread, while it waits for a
// band, decodes ahead.
class StripDecoding {
 public:
  // Decodes the first strip; the decoder's code when it fails.
  int start(std::unique_ptr<std::FILE, FileCloser> file,
            std::unique_ptr<JpegDecoder, DecoderDeleter> decoder, int image_height,
            const Yuv420& image) {
    std::lock_guard guard(lock_);
    file_ = std::move(file);
    decoder_ = std::move(decoder);
    remaining_ = image_height;
    planes_ = image.planes();
    decode_next_strip();
    return failure_;
  }
  // Decodes until `rows` rows from the top are there, or all of them.
  void decode_until(int rows) {
    needed_.fetch_add(1);
    std::lock_guard guard(lock_);
    needed_.fetch_sub(1);
    while (remaining_ > 0 && decoded_ < rows) decode_next_strip();
  }
  // The decoder's code once a strip has failed, else kJpegOk.
  int failure() {
    std::lock_guard guard(lock_);
    return failure_;
  }
  // The damage that made a strip fail, in words; empty when none did.
  std::string damage_reason() {
    std::lock_guard guard(lock_);
    int damage[2] = {kJpegDamageNone, 0};
    int size[2] = {0, 0};
    if (jpeg_decoder_get(decoder_.get(), kJpegPropDamage, damage, 8) != kJpegOk ||
        jpeg_decoder_get(decoder_.get(), kJpegPropImageSize, size, 8) != kJpegOk)
      return std::string();
    return describe_jpeg_damage(damage[0], damage[1], size[1]);
  }
  // One more strip unless all are decoded, another thread is decoding or
  // one waits to: false when it did nothing. Stepping back for a waiting
  // thread matters, as the lock is not fair: a helper taking strip after
  // strip would otherwise keep the stitching thread out until the whole
  // photo is decoded.
  bool decode_ahead() {
    if (needed_.load() > 0) return false;
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || remaining_ == 0) return false;
    decode_next_strip();
    return true;
  }

 private:
  int next_strip_rows() const {
    return remaining_ < kDecodeStripRows ? remaining_ : kDecodeStripRows;
  }
  void decode_next_strip() {
    const int requested = next_strip_rows();
    int rows = requested;
    failure_ = jpeg_decode_rows(decoder_.get(), &planes_, 0, &rows);
    if (failure_ != kJpegOk) {
      remaining_ = 0;
      return;
    }
    advance(requested);
  }
  void advance(int rows) {
    remaining_ -= rows;
    decoded_ += rows;
    planes_.y += static_cast<std::ptrdiff_t>(planes_.y_stride) * rows;
    planes_.u += static_cast<std::ptrdiff_t>(planes_.u_stride) * (rows / 2);
    planes_.v += static_cast<std::ptrdiff_t>(planes_.v_stride) * (rows / 2);
  }

  std::mutex lock_;
  std::atomic<int> needed_{0};  // threads waiting in decode_until
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::unique_ptr<JpegDecoder, DecoderDeleter> decoder_;
  PlaneSet planes_{};
  int remaining_ = 0;
  int decoded_ = 0;
  int failure_ = kJpegOk;
};

void clear_to_black(const Yuv420& image) {
  std::fill_n(image.data.get(), image.luma_size(), std::uint8_t{0});
  std::fill_n(image.data.get() + image.luma_size(), image.size() - image.luma_size(),
              std::uint8_t{128});
}

// The converter reads the single-lens record in whole reference pixels and
// scales them to the photo in single precision, truncating again.
int whole(float reference_value) { return truncate_to_int(static_cast<double>(reference_value)); }
int to_photo_pixels(int reference_pixels, float scale) {
  return truncate_to_int(static_cast<double>(static_cast<float>(reference_pixels) * scale));
}

int stitch_single_lens(const SingleLensCalibration& lens, const Yuv420& source,
                       PhotoOrientation orientation, const ViewAngles& orient,
                       Yuv420& panorama) {
  const float scale = static_cast<float>(source.height) / kSingleLensReferenceHeight;
  const int centre_x = to_photo_pixels(whole(lens.centre_x) - kSingleLensCrop, scale);
  const int centre_y = to_photo_pixels(whole(lens.centre_y), scale);
  const int radius = to_photo_pixels(whole(lens.radius), scale);
  const int columns = source.width;
  const int rows = source.width / 2;
  if (!allocate_image(panorama, columns, rows)) return kPhotoJobRefused;
  clear_to_black(panorama);
  // Mapped row by row as it is remapped: the full map would take 8 bytes
  // per output pixel for the same result.
  if (!remap_single_lens_photo_rows(source.data.get(), source.width, source.height, centre_x,
                                    centre_y, radius, panorama.data.get(), columns, rows,
                                    orientation, orient))
    return kPhotoJobRefused;
  return kPhotoJobDone;
}

// What stitching a dual-lens photo needs besides the photo itself.
struct DualLensTools {
  DualLensStitcherPtr stitcher;
  Yuv420 panorama;  // W x W/2, its pages already faulted in
};

DualLensTools make_dual_lens_tools(const DualLensCalibration& lenses, int width,
                                   PhotoOrientation orientation, const ViewAngles& orient) {
  DualLensTools tools;
  DualLensStitcherOptions options;
  options.orient = orient;
  tools.stitcher.reset(create_dual_lens_stitcher(&lenses, width, width / 2, width, width / 2,
                                                 orientation, options));
  // The kernel zeroes a fresh page when it is first touched; done here, it
  // happens while the photo is still decoding instead of in the middle of
  // the stitching.
  if (tools.stitcher && allocate_image(tools.panorama, width, width / 2))
    fault_in_pages(tools.panorama.data.get(), tools.panorama.size());
  return tools;
}

// The dual-lens stitcher and the panorama's buffer, made on a second thread
// while the photo is being decoded: they need only the calibration and the
// frame size.
class StitcherInTheMaking {
 public:
  StitcherInTheMaking() = default;
  StitcherInTheMaking(const StitcherInTheMaking&) = delete;
  StitcherInTheMaking& operator=(const StitcherInTheMaking&) = delete;
  ~StitcherInTheMaking() { take(); }

  void start(const DualLensCalibration& lenses, int width, PhotoOrientation orientation,
             const ViewAngles& orient) {
    auto make = [lenses, width, orientation, orient] {
      return make_dual_lens_tools(lenses, width, orientation, orient);
    };
    try {
      making_ = std::async(std::launch::async, make);
    } catch (const std::system_error&) {
      made_ = make();
    }
  }
  // True when take() would not wait.
  bool ready() const {
    return !making_.valid() ||
           making_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // The tools (no stitcher or no panorama when making them failed or never
  // started).
  DualLensTools take() {
    if (making_.valid()) made_ = making_.get();
    return std::move(made_);
  }

 private:
  std::future<DualLensTools> making_;
  DualLensTools made_;
};

// make fills rows [first_row, first_row + rows) of the panorama (false
// gives up); help does some of that work ahead for an idle thread (false
// when there is none).
struct PanoramaBands {
  std::function<bool(int first_row, int rows)> make;
  std::function<bool()> help;
};

// Band height handed from the stitching thread to the encoder.
constexpr int kEncodeBandRows = 32;

// Encodes the panorama with the source's Exif rewritten and the photo-sphere
// XMP into file, making it band by band with make_bands meanwhile.
int encode_panorama(const Yuv420& panorama, const PanoramaBands& make_bands, int quality_selector,
                    std::FILE* file) {
  const JpegSink sink{file, panorama.width, panorama.height, kJpegLayoutYuv420, nullptr, nullptr};
  JpegEncoder* created = nullptr;
  if (const int result = jpeg_encoder_create(&created, &sink); result != kJpegOk) return result;
  std::unique_ptr<JpegEncoder, EncoderDeleter> encoder(created);
  const int quality = photo_quality(quality_selector);
  const int dct_variant = 1;
  jpeg_encoder_set(encoder.get(), kJpegPropQuality, &quality, sizeof quality);
  jpeg_encoder_set(encoder.get(), kJpegPropDctVariant, &dct_variant, sizeof dct_variant);
  // The source's Exif describes the camera's photo: rewritten for the
  // panorama, without the calibration block (or left out when it does not
  // parse).
  const CapturedApp1 captured = captured_app1();
  const std::vector<std::uint8_t> exif =
      rewrite_exif_payload(captured.bytes, captured.length, panorama.width, panorama.height);
  if (!exif.empty())
    jpeg_encoder_set(encoder.get(), kJpegPropApp1Payload, exif.data(),
                     static_cast<int>(exif.size()));
  const std::string xmp = build_panorama_xmp(panorama.width, panorama.height);
  jpeg_encoder_set(encoder.get(), kJpegPropXmpPacket, xmp.data(), static_cast<int>(xmp.size()));
  if (const int result = encode_as_produced(encoder.get(), panorama.planes(), panorama.height,
                                            kEncodeBandRows, make_bands.make, make_bands.help);
      result != kJpegOk)
    return result;
  return jpeg_encoder_finish(encoder.get());
}

// Opens the source and decodes its first strip into image (W x H
// even-rounded); frame_size_known(W) runs once the size is known, before
// any rows are decoded. The rest is left to decoding.
int start_decoding(const char* source_path, int camera_type, Yuv420& image,
                   const std::function<void(int width)>& frame_size_known,
                   StripDecoding& decoding) {
  std::unique_ptr<std::FILE, FileCloser> source(platform::OpenRegularFileForReading(source_path));
  if (!source) return kPhotoJobCannotOpen;
  const JpegSource input{source.get(), nullptr, nullptr};
  JpegDecoder* created = nullptr;
  if (const int result = jpeg_decoder_create(&created, &input); result != kJpegOk) return result;
  std::unique_ptr<JpegDecoder, DecoderDeleter> decoder(created);
  int image_size[2] = {0, 0};
  int output_size[2] = {0, 0};
  if (const int result = jpeg_decoder_get(decoder.get(), kJpegPropImageSize, image_size, 8);
      result != kJpegOk)
    return result;
  if (const int result = jpeg_decoder_get(decoder.get(), kJpegPropOutputSize, output_size, 8);
      result != kJpegOk)
    return result;
  const int width = round_up_to_even(output_size[0]);
  int height = round_up_to_even(output_size[1]);
  // A dual-lens photo holds two square lens images side by side; any other
  // shape would put the second lens in the wrong place. Its source is
  // W x W / 2, whose height may be odd (1922 x 961): rounding that up would
  // make it one row too tall for its width.
  if (camera_type == kCameraDualLens) {
    if (height != width / 2 && output_size[1] != width / 2) return kPhotoJobRefused;
    height = width / 2;
  }
  if (width > kMaxPanoramaWidth || height > kMaxPhotoHeight) return kPhotoJobRefused;
  if (!allocate_image(image, width, height)) return kPhotoJobRefused;
  frame_size_known(width);
  return decoding.start(std::move(source), std::move(decoder), image_size[1], image);
}

// The panorama's bands: a single-lens photo is decoded and remapped whole at
// once (it is small); a dual-lens one is stitched band by band, each band as
// soon as the source rows it reads are decoded, so decoding, stitching and
// encoding overlap.
int prepare_panorama(const PhotoCalibration& calibration, const Yuv420& source,
                     StripDecoding& decoding, PhotoOrientation orientation,
                     const ViewAngles& orient, StitcherInTheMaking& making,
                     DualLensStitcherPtr& stitcher, Yuv420& panorama, PanoramaBands& bands) {
  if (calibration.camera_type == kCameraSingleLens) {
    decoding.decode_until(source.height);
    if (const int failed = decoding.failure(); failed != kJpegOk) return failed;
    if (const int result = stitch_single_lens(calibration.single, source, orientation, orient, panorama);
        result != kPhotoJobDone)
      return result;
    bands = {[](int, int) { return true; }, [] { return false; }};
    return kPhotoJobDone;
  }
  // The stitcher is built on another thread meanwhile.
  bool decoding_left = true;
  while (decoding_left && !making.ready()) decoding_left = decoding.decode_ahead();
  DualLensTools tools = making.take();
  if (!tools.stitcher || tools.panorama.data == nullptr) return kPhotoJobRefused;
  stitcher = std::move(tools.stitcher);
  panorama = std::move(tools.panorama);
  const Yuv420View from =
      packed_yuv420<const std::uint8_t>(source.data.get(), source.width, source.height);
  const Yuv420Target to = packed_yuv420(panorama.data.get(), panorama.width, panorama.height);
  bands.make = [stitcher = stitcher.get(), &decoding, from, to](int first_row, int rows) {
    decoding.decode_until(dual_lens_source_rows_read(stitcher, first_row, rows));
    return decoding.failure() == kJpegOk && stitch_dual_lens_rows(stitcher, from, to, first_row, rows);
  };
  bands.help = [&decoding] { return decoding.decode_ahead(); };
  return kPhotoJobDone;
}

}  // namespace

int photo_quality(int quality_selector) {
  if (quality_selector == kPhotoQualityLow) return 90;
  if (quality_selector == kPhotoQualityMedium) return 99;
  return 100;
}

int photo_output_error() { return last_output_error; }

const std::string& photo_failure_reason() { return last_failure_reason; }

int stitch_photo(const char* source_path, const char* output_path, int orientation,
                 int reserved, int quality_selector) {
  PhotoCalibration calibration;
  const int camera_type = read_photo_calibration(source_path, calibration);
  return stitch_photo_with_calibration(source_path, output_path, orientation, reserved,
                                       quality_selector, camera_type, calibration);
}

int stitch_photo_with_calibration(const char* source_path, const char* output_path,
                                  int orientation, int reserved, int quality_selector,
                                  int camera_type, const PhotoCalibration& calibration) {
  return stitch_photo_with_calibration(source_path, output_path, orientation, reserved,
                                       quality_selector, camera_type, calibration, ViewAngles{});
}

int stitch_photo_with_calibration(const char* source_path, const char* output_path,
                                  int orientation, int /*reserved*/, int quality_selector,
                                  int camera_type, const PhotoCalibration& calibration,
                                  const ViewAngles& orient) {
  last_output_error = 0;
  last_failure_reason.clear();
  CaptureScope capture;
  if (camera_type != kCameraSingleLens && camera_type != kCameraDualLens)
    return kPhotoJobNoCalibration;
  // A taken output name is refused before the work rather than after it.
  if (output_path == nullptr || !is_photo_orientation(orientation) ||
      platform::PathExists(output_path))
    return kPhotoJobRefused;

  const auto held = static_cast<PhotoOrientation>(orientation);
  StitcherInTheMaking making;
  Yuv420 source;
  StripDecoding decoding;
  const int decoded = start_decoding(
      source_path, camera_type, source,
      [&](int width) {
        if (camera_type == kCameraDualLens) making.start(calibration.dual, width, held, orient);
      },
      decoding);
  if (decoded != kPhotoJobDone) {
    last_failure_reason = decoding.damage_reason();
    return decoded;
  }
  DualLensStitcherPtr stitcher;
  Yuv420 panorama;
  PanoramaBands bands;
  if (const int result =
          prepare_panorama(calibration, source, decoding, held, orient, making, stitcher,
                           panorama, bands);
      result != kPhotoJobDone) {
    last_failure_reason = decoding.damage_reason();
    return result;
  }

  // The panorama is written under a temporary name and appears under its
  // own only when complete.
  PartialOutputFile output;
  if (!output.create(output_path)) {
    last_output_error = output.error();
    return kPhotoJobRefused;
  }
  if (const int result = encode_panorama(panorama, bands, quality_selector, output.file());
      result != kJpegOk) {
    // A damaged source stops the bands; its code says why, not the encoder's.
    if (const int failed = decoding.failure(); failed != kJpegOk) {
      last_failure_reason = decoding.damage_reason();
      return failed;
    }
    // The encoder stops at the first write that fails; errno still holds why.
    if (std::ferror(output.file()) != 0) last_output_error = errno;
    return result;
  }
  if (output.commit()) return kPhotoJobDone;
  last_output_error = output.error();
  return kPhotoJobRefused;
}

}  // namespace stitch
