// The decoder: libjpeg behind the codec interface. A YCbCr stream sampled
// 4:2:0 comes out of libjpeg as raw planes, without colour conversion; every
// other stream (other sampling, grayscale, RGB, CMYK, downscaled output) is
// decoded to scanlines without upsampling filters and averaged down to 4:2:0,
// so each chroma sample is the mean of the source chroma it covers. Rows are
// decoded one band of 16 luma rows at a time and handed out in the caller's
// strips, so memory grows with the width only.
#include <algorithm>
#include <cstring>
#include <new>

#include "stitch/jpeg_guard.h"
#include "stitch/jpeg_yuv_rows.h"

namespace stitch {

namespace {

// One iMCU row of a 4:2:0 stream, and the band of every other stream.
constexpr int kBandRows = 16;
constexpr int kBandChromaRows = kBandRows / 2;
// Progressive streams can be made of thousands of tiny scans that cost time
// but carry nothing; real encoders write about ten.
constexpr int kMaxScans = 500;

// Raw output hands over libjpeg's planes untouched, so it fits only when the stored chroma already
// has the caller's layout: luma 2 x 2, both chroma components 1 x 1, no downscaling. A stream with
// 1 x 2 chroma takes the scanline path instead.
bool is_raw_420(const jpeg_decompress_struct& info, int scale) {
  if (scale != 1 || info.jpeg_color_space != JCS_YCbCr || info.num_components != 3) return false;
  const jpeg_component_info* c = info.comp_info;
  return c[0].h_samp_factor == 2 && c[0].v_samp_factor == 2 && c[1].h_samp_factor == 1 &&
         c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
}

// The scanline layout libjpeg delivers for a colour space, or false for a
// colour space the decoder does not handle.
bool scanline_colour_for(const jpeg_decompress_struct& info, ScanlineColour& colour,
                         J_COLOR_SPACE& output_space) {
  switch (info.jpeg_color_space) {
    case JCS_YCbCr:
      colour = ScanlineColour::kYCbCr;
      output_space = JCS_YCbCr;
      return info.num_components == 3;
    case JCS_GRAYSCALE:
      colour = ScanlineColour::kGray;
      output_space = JCS_GRAYSCALE;
      return info.num_components == 1;
    case JCS_RGB:
      colour = ScanlineColour::kRgb;
      output_space = JCS_RGB;
      return info.num_components == 3;
    case JCS_CMYK:
    case JCS_YCCK:
      // That marker signals ink values stored inverted, so the conversion to YCbCr has to know
      // which way round they are. YCCK needs no case of its own because libjpeg turns it into
      // CMYK.
      colour = info.saw_Adobe_marker ? ScanlineColour::kInvertedCmyk : ScanlineColour::kCmyk;
      output_space = JCS_CMYK;
      return info.num_components == 4;
    default:
      return false;
  }
}

// libjpeg checks the MCU size and the sampling ratios only when decoding
// starts; they are checked here so that creation already refuses them.
bool sampling_is_decodable(const jpeg_decompress_struct& info) {
  // With a largest factor of 3, a component of factor 2 leaves a remainder of 1 and is refused;
  // with a largest factor of 2, both 1 and 2 pass.
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    // libjpeg upsamples by whole factors only.
    if (info.max_h_samp_factor % component.h_samp_factor != 0 ||
        info.max_v_samp_factor % component.v_samp_factor != 0) {
      return false;
    }
  }
  // An interleaved MCU holds every block of its components: 4:2:0 gives 4 + 1 + 1 = 6. A scan with
  // one component has one block per MCU whatever its factors say, so the limit is not applied to
  // it.
  int blocks = 0;
  for (int i = 0; i < info.comps_in_scan; ++i) {
    blocks += info.cur_comp_info[i]->h_samp_factor * info.cur_comp_info[i]->v_samp_factor;
  }
  return info.comps_in_scan <= 1 || blocks <= D_MAX_BLOCKS_IN_MCU;
}

// libjpeg calls this monitor while it works through the scans. Scan 500 still passes and scan 501
// ends the step with a decode error. The check of is_decompressor has to precede the cast, since
// the common pointer may belong to either kind of object.
void limit_scans(j_common_ptr common) {
  if (!common->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans) {
    fail_jpeg_step(common, kJpegErrDecode);
  }
}

}  // namespace

// One block from the caller's allocator holds the whole state, and it begins zeroed. Headers are
// parsed at creation, the scale may change until started is set, and from then on rows pass
// through the band. The band, row and scanline pointers all point into memory, so only memory is
// ever freed.
struct JpegDecoder {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  jpeg_progress_mgr progress;
  JpegAllocator allocator;
  int scale;
  bool started;
  int failure;  // sticky: a failed start or decode ends the decoder's output
  bool raw;     // 4:2:0 planes straight from libjpeg
  ScanlineColour colour;
  int output_width;
  int output_height;
  int chroma_width;
  int next_row;  // next output row to hand to the caller
  // The band of decoded rows not yet handed out.
  std::uint8_t* memory;
  std::uint8_t* band_y;
  std::uint8_t* band_u;
  std::uint8_t* band_v;
  int band_y_stride;
  int band_chroma_stride;
  // Both band counters begin at 0, which describes an empty band, so the first row asked for
  // triggers the first fill without a special case.
  int band_first_row;
  int band_rows;
  JSAMPROW y_rows[kBandRows];
  JSAMPROW u_rows[kBandChromaRows];
  JSAMPROW v_rows[kBandChromaRows];
  // Scanline path: two decoded scanlines and their YCbCr conversion.
  std::uint8_t* scanlines;
  std::uint8_t* ycc;
  int scanline_stride;
};

namespace {

// ---- Opening ---------------------------------------------------------------

struct OpenStep {
  JpegDecoder* decoder;
  std::FILE* file;
};

// Runs under run_guarded because each libjpeg call here can fail. jpeg_create_decompress comes
// first: it clears the struct except for the error manager and creates info.mem, so a limit or
// monitor set earlier would be lost. The APP1 capture must be installed before jpeg_read_header,
// which is when the markers go by.
void open_stream(void* context) {
  auto* step = static_cast<OpenStep*>(context);
  jpeg_decompress_struct& info = step->decoder->info;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegLibraryMemoryLimit;
  step->decoder->progress.progress_monitor = limit_scans;
  info.progress = &step->decoder->progress;
  jpeg_stdio_src(&info, step->file);
  install_app1_capture(&info);
  jpeg_read_header(&info, TRUE);
}

// Only the verdict matters here, so the colour and space found are dropped; configure_output asks
// for them again once the scale is final.
int check_headers(const JpegDecoder& decoder) {
  // libjpeg makes up an EOI at the end of the file; headers that needed it
  // were cut short, whatever libjpeg made of them.
  if (decoder.errors.hit_end_of_data) return kJpegErrDecode;
  ScanlineColour colour{};
  J_COLOR_SPACE space{};
  if (!scanline_colour_for(decoder.info, colour, space)) return kJpegErrDecode;
  if (!sampling_is_decodable(decoder.info)) return kJpegErrDecode;
  return kJpegOk;
}

// The libjpeg object lives inside the decoder's block, so it is destroyed before that block is
// freed, and the allocator is copied out because it lives there too. A decoder whose opening
// failed can also come here: the struct began zeroed, and libjpeg skips a memory manager that was
// never made.
void release(JpegDecoder* decoder) {
  jpeg_destroy_decompress(&decoder->info);
  const JpegAllocator allocator = decoder->allocator;
  if (decoder->memory != nullptr) allocator.free(decoder->memory);
  allocator.free(decoder);
}

// ---- Starting --------------------------------------------------------------

void start_decompress(void* context) {
  // For a stream of several scans this call reads all of them before it returns, so it can take
  // long, and this is where the scan limit takes effect.
  jpeg_start_decompress(static_cast<j_decompress_ptr>(context));
}

// Has to run before jpeg_start_decompress, which fixes the output settings. The result of
// scanline_colour_for is not checked because check_headers accepted the same header during
// creation.
void configure_output(JpegDecoder& decoder) {
  jpeg_decompress_struct& info = decoder.info;
  decoder.raw = is_raw_420(info, decoder.scale);
  J_COLOR_SPACE space = JCS_YCbCr;
  scanline_colour_for(info, decoder.colour, space);
  info.out_color_space = space;
  info.raw_data_out = decoder.raw ? TRUE : FALSE;
  // Replicating chroma instead of interpolating makes the 2 x 2 mean below
  // exactly the mean of the source samples.
  info.do_fancy_upsampling = FALSE;
  info.dct_method = JDCT_ISLOW;
  info.scale_num = 1;
  // libjpeg rounds scaled sizes up: 4001 samples at scale 8 become 501.
  info.scale_denom = static_cast<unsigned int>(decoder.scale);
}

// Band rows are as wide as libjpeg writes them: whole blocks for raw planes.
int allocate_band(JpegDecoder& decoder) {
  const jpeg_decompress_struct& info = decoder.info;
  const int width = decoder.output_width;
  // For a raw image 20 wide, luma takes 3 blocks and chroma 2, so the strides are 24 and 16
  // although only 20 and 10 samples are handed out. Strides of the bare width would let libjpeg
  // write past the end of a row.
  decoder.band_y_stride =
      decoder.raw ? static_cast<int>(info.comp_info[0].width_in_blocks) * DCTSIZE : width;
  decoder.band_chroma_stride = decoder.raw
                                   ? static_cast<int>(info.comp_info[1].width_in_blocks) * DCTSIZE
                                   : decoder.chroma_width;
  // Four bytes per pixel is the CMYK case, the widest scanline; the narrower layouts leave part of
  // the row unused.
  decoder.scanline_stride = decoder.raw ? 0 : width * 4;
  const std::size_t luma = std::size_t{kBandRows} * static_cast<std::size_t>(decoder.band_y_stride);
  const std::size_t chroma =
      std::size_t{kBandChromaRows} * static_cast<std::size_t>(decoder.band_chroma_stride);
  const std::size_t scanlines = 2 * static_cast<std::size_t>(decoder.scanline_stride);
  const std::size_t ycc = decoder.raw ? 0 : 2 * 3 * static_cast<std::size_t>(width);
  // One allocation is cut up in the order Y, U, V, scanlines, YCbCr rows, and the pointers below
  // must follow the same order. On the raw path the last two parts are empty and their pointers
  // are not used.
  decoder.memory =
      static_cast<std::uint8_t*>(decoder.allocator.allocate(luma + 2 * chroma + scanlines + ycc));
  if (decoder.memory == nullptr) return kJpegErrNoMemory;
  decoder.band_y = decoder.memory;
  decoder.band_u = decoder.band_y + luma;
  decoder.band_v = decoder.band_u + chroma;
  decoder.scanlines = decoder.band_v + chroma;
  decoder.ycc = decoder.scanlines + scanlines;
  for (int i = 0; i < kBandRows; ++i) {
    decoder.y_rows[i] = decoder.band_y + i * decoder.band_y_stride;
  }
  for (int i = 0; i < kBandChromaRows; ++i) {
    decoder.u_rows[i] = decoder.band_u + i * decoder.band_chroma_stride;
    decoder.v_rows[i] = decoder.band_v + i * decoder.band_chroma_stride;
  }
  return kJpegOk;
}

// True when every coefficient of every component has had its last
// successive-approximation pass (libjpeg's coef_bits all 0).
bool progression_complete(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode || info.coef_bits == nullptr) return false;
  for (int component = 0; component < info.num_components; ++component)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (info.coef_bits[component][k] != 0) return false;
  return true;
}

// A multi-scan stream is read whole while decoding starts; one that ends
// between two scans lacks the later scans' detail in every row. A
// progression that is complete lacks only its EOI marker.
void note_missing_scans(JpegDecoder& decoder) {
  JpegErrorManager& errors = decoder.errors;
  if (errors.damage != kJpegDamageNone || !errors.hit_end_of_data ||
      !jpeg_has_multiple_scans(&decoder.info) || progression_complete(decoder.info))
    return;
  errors.damage = kJpegDamageCutShort;
  errors.intact_rows = static_cast<int>(decoder.info.image_height);
}

int damage_result(const JpegDecoder& decoder) {
  return decoder.errors.damage == kJpegDamageNone ? kJpegOk : kJpegErrDecode;
}

int start(JpegDecoder& decoder) {
  configure_output(decoder);
  const int result = run_guarded(&decoder.errors, start_decompress, &decoder.info);
  // A multi-scan stream cut inside the tables between two scans fails
  // here; it is cut short all the same.
  note_missing_scans(decoder);
  if (result != kJpegOk) return result;
  if (const int damaged = damage_result(decoder); damaged != kJpegOk) return damaged;
  decoder.started = true;
  decoder.output_width = static_cast<int>(decoder.info.output_width);
  decoder.output_height = static_cast<int>(decoder.info.output_height);
  decoder.chroma_width = (decoder.output_width + 1) / 2;
  return allocate_band(decoder);
}

// ---- Bands -----------------------------------------------------------------

struct RawStep {
  JpegDecoder* decoder;
  JDIMENSION lines;
};

void read_raw(void* context) {
  auto* step = static_cast<RawStep*>(context);
  JpegDecoder& decoder = *step->decoder;
  JSAMPARRAY planes[3] = {decoder.y_rows, decoder.u_rows, decoder.v_rows};
  step->lines = jpeg_read_raw_data(&decoder.info, planes, kBandRows);
}

// libjpeg reports a full 16 lines for the bottom band too, even if the image ends inside it, so
// another count means that the band was not decoded. fill_next_band trims the rows beyond the
// image.
int fill_raw_band(JpegDecoder& decoder) {
  RawStep step{&decoder, 0};
  const int result = run_guarded(&decoder.errors, read_raw, &step);
  if (result != kJpegOk) return result;
  return step.lines == kBandRows ? kJpegOk : kJpegErrDecode;
}

struct ScanlineStep {
  j_decompress_ptr info;
  JSAMPROW rows[2];
  JDIMENSION wanted;
  JDIMENSION read;
};

void read_scanlines(void* context) {
  auto* step = static_cast<ScanlineStep*>(context);
  // jpeg_read_scanlines may return fewer lines than asked for, so the loop continues from the
  // first unfilled row. A return of 0 would repeat forever; the loop stops and fill_scanline_pair
  // notices the shortfall.
  while (step->read < step->wanted) {
    const JDIMENSION got =
        jpeg_read_scanlines(step->info, step->rows + step->read, step->wanted - step->read);
    if (got == 0) break;
    step->read += got;
  }
}

// Decodes output rows row and row + 1 (when it exists) into band row pair.
int fill_scanline_pair(JpegDecoder& decoder, int row, int pair) {
  // An odd height leaves the last row without a partner: with height 5, row 4 is read alone,
  // bottom stays null, and the chroma comes from that single row.
  const int rows = row + 1 < decoder.output_height ? 2 : 1;
  ScanlineStep step{&decoder.info,
                    {decoder.scanlines, decoder.scanlines + decoder.scanline_stride},
                    static_cast<JDIMENSION>(rows),
                    0};
  const int result = run_guarded(&decoder.errors, read_scanlines, &step);
  if (result != kJpegOk) return result;
  if (step.read != step.wanted) return kJpegErrDecode;
  const int width = decoder.output_width;
  std::uint8_t* top = decoder.ycc;
  std::uint8_t* bottom = rows == 2 ? decoder.ycc + 3 * width : nullptr;
  scanline_to_ycc(step.rows[0], decoder.colour, width, top);
  // Band row pair p covers luma rows 2p and 2p + 1 and chroma row p, so pair 3 fills luma rows 6
  // and 7 and chroma row 3.
  copy_luma(top, width, decoder.y_rows[2 * pair]);
  if (bottom != nullptr) {
    scanline_to_ycc(step.rows[1], decoder.colour, width, bottom);
    copy_luma(bottom, width, decoder.y_rows[2 * pair + 1]);
  }
  average_chroma_pair(top, bottom, width, decoder.u_rows[pair], decoder.v_rows[pair]);
  return kJpegOk;
}

// first_row is a multiple of 16, so pairs begin on even rows, as 4:2:0 needs. With height 20 the
// second band reads rows 16 to 19 as two pairs and stops at row 20.
int fill_scanline_band(JpegDecoder& decoder, int first_row) {
  for (int pair = 0; pair < kBandChromaRows; ++pair) {
    const int row = first_row + 2 * pair;
    if (row >= decoder.output_height) break;
    const int result = fill_scanline_pair(decoder, row, pair);
    if (result != kJpegOk) return result;
  }
  return kJpegOk;
}

int fill_next_band(JpegDecoder& decoder) {
  const int first_row = decoder.band_first_row + decoder.band_rows;
  int result = decoder.raw ? fill_raw_band(decoder) : fill_scanline_band(decoder, first_row);
  if (result == kJpegOk) result = damage_result(decoder);
  if (result != kJpegOk) return result;
  decoder.band_first_row = first_row;
  decoder.band_rows = std::min(kBandRows, decoder.output_height - first_row);
  return kJpegOk;
}

// ---- Handing out rows ------------------------------------------------------

bool planes_fit(const JpegDecoder& decoder, const PlaneSet& planes) {
  // Compares against the size after downscaling, so it gives a meaningful answer only once start
  // has run. Negative strides are refused as well.
  return planes.y != nullptr && planes.u != nullptr && planes.v != nullptr &&
         planes.y_stride >= decoder.output_width && planes.u_stride >= decoder.chroma_width &&
         planes.v_stride >= decoder.chroma_width;
}

void copy_row(const std::uint8_t* from, int width, std::uint8_t* base, int stride, int index) {
  // The cast makes the product pointer-sized: index 40000 times stride 60000 would overflow an
  // int.
  std::memcpy(base + static_cast<std::ptrdiff_t>(index) * stride, from,
              static_cast<std::size_t>(width));
}

// Hands out count rows from next_row on; returns the rows delivered.
int deliver_rows(JpegDecoder& decoder, const PlaneSet& planes, int count, int& result) {
  result = kJpegOk;
  // Chroma rows need their own counter because a call may begin on an odd row. Three rows from row
  // 3 copy luma 3, 4 and 5, but only row 4 brings chroma, which goes to the caller's chroma row 0.
  int chroma_index = 0;
  for (int i = 0; i < count; ++i) {
    const int row = decoder.next_row;
    if (row >= decoder.band_first_row + decoder.band_rows) {
      result = fill_next_band(decoder);
      // The i rows copied so far stay valid and are reported along with the error.
      if (result != kJpegOk) return i;
    }
    const int band_row = row - decoder.band_first_row;
    copy_row(decoder.y_rows[band_row], decoder.output_width, planes.y, planes.y_stride, i);
    if (row % 2 == 0) {
      copy_row(decoder.u_rows[band_row / 2], decoder.chroma_width, planes.u, planes.u_stride,
               chroma_index);
      copy_row(decoder.v_rows[band_row / 2], decoder.chroma_width, planes.v, planes.v_stride,
               chroma_index);
      ++chroma_index;
    }
    decoder.next_row = row + 1;
  }
  return count;
}

// ---- Properties ------------------------------------------------------------

void put_pair(void* value, int first, int second) {
  const std::int32_t pair[2] = {first, second};
  std::memcpy(value, pair, sizeof pair);
}

struct OutputSizeStep {
  j_decompress_ptr info;
  unsigned int scale;
};

void calculate_output_size(void* context) {
  auto* step = static_cast<OutputSizeStep*>(context);
  step->info->scale_num = 1;
  step->info->scale_denom = step->scale;
  jpeg_calc_output_dimensions(step->info);
}

// Before the start, the size is worked out from the chosen scale without starting to decode, so a
// caller can size its planes first. After the start libjpeg would reject that calculation, but its
// struct then already holds the final size.
int get_output_size(JpegDecoder& decoder, void* value) {
  if (!decoder.started) {
    OutputSizeStep step{&decoder.info, static_cast<unsigned int>(decoder.scale)};
    const int result = run_guarded(&decoder.errors, calculate_output_size, &step);
    if (result != kJpegOk) return result;
  }
  put_pair(value, static_cast<int>(decoder.info.output_width),
           static_cast<int>(decoder.info.output_height));
  return kJpegOk;
}

void get_damage(const JpegDecoder& decoder, void* value) {
  const JpegErrorManager& errors = decoder.errors;
  if (errors.damage == kJpegDamageNone)
    put_pair(value, kJpegDamageNone, static_cast<int>(decoder.info.image_height));
  else
    put_pair(value, errors.damage, errors.intact_rows);
}

bool is_scale(std::int32_t scale) { return scale == 1 || scale == 2 || scale == 4 || scale == 8; }

}  // namespace

int jpeg_decoder_create(JpegDecoder** decoder, const JpegSource* source) {
  if (decoder == nullptr) return kJpegErrInvalidArgument;
  *decoder = nullptr;
  JpegAllocator allocator{};
  if (source == nullptr || source->file == nullptr ||
      !make_allocator(source->allocate, source->free, allocator)) {
    return kJpegErrInvalidArgument;
  }
  void* memory = allocator.allocate(sizeof(JpegDecoder));
  if (memory == nullptr) return kJpegErrNoMemory;
  // Value initialisation zeroes every field, and later code relies on that: a null memory tells
  // release that there is no band, and failure begins as kJpegOk.
  auto* created = new (memory) JpegDecoder{};
  created->allocator = allocator;
  created->scale = 1;
  // Must precede the first libjpeg call, since even creating the decompressor reports its errors
  // through info.err.
  created->info.err = install_error_manager(&created->errors, kJpegErrDecode);
  OpenStep step{created, source->file};
  int result = run_guarded(&created->errors, open_stream, &step);
  if (result == kJpegOk) result = check_headers(*created);
  if (result != kJpegOk) {
    release(created);
    return result;
  }
  *decoder = created;
  return kJpegOk;
}

int jpeg_decoder_get(JpegDecoder* decoder, int id, void* value, int value_size) {
  if (decoder == nullptr || value == nullptr) return kJpegErrInvalidArgument;
  switch (id) {
    case kJpegPropImageSize:
      if (value_size != 8) return kJpegErrInvalidArgument;
      put_pair(value, static_cast<int>(decoder->info.image_width),
               static_cast<int>(decoder->info.image_height));
      return kJpegOk;
    case kJpegPropScale: {
      if (value_size != 4) return kJpegErrInvalidArgument;
      const std::int32_t scale = decoder->scale;
      std::memcpy(value, &scale, sizeof scale);
      return kJpegOk;
    }
    case kJpegPropOutputSize:
      if (value_size != 8) return kJpegErrInvalidArgument;
      return get_output_size(*decoder, value);
    case kJpegPropDamage:
      if (value_size != 8) return kJpegErrInvalidArgument;
      get_damage(*decoder, value);
      return kJpegOk;
    default:
      return kJpegErrInvalidArgument;
  }
}

int jpeg_decoder_set(JpegDecoder* decoder, int id, const void* value, int value_size) {
  if (decoder == nullptr || value == nullptr || id != kJpegPropScale || value_size != 4) {
    return kJpegErrInvalidArgument;
  }
  std::int32_t scale = 0;
  std::memcpy(&scale, value, sizeof scale);
  if (!is_scale(scale)) return kJpegErrInvalidArgument;
  // The band and its strides were sized for the old scale. This test comes after the value checks,
  // so an invalid scale gives an argument error even once decoding has begun.
  if (decoder->started) return kJpegErrState;
  decoder->scale = scale;
  return kJpegOk;
}

int jpeg_decode_rows(JpegDecoder* decoder, const PlaneSet* planes, int /*reserved*/, int* rows) {
  if (decoder == nullptr || planes == nullptr || rows == nullptr || *rows < 0) {
    return kJpegErrInvalidArgument;
  }
  const int wanted = *rows;
  *rows = 0;
  if (decoder->failure != kJpegOk) return decoder->failure;
  // Any valid call starts decoding, even one asking for 0 rows, and so fixes the scale.
  if (!decoder->started) {
    decoder->failure = start(*decoder);
    if (decoder->failure != kJpegOk) return decoder->failure;
  }
  // Planes that do not fit are not recorded as a failure and no row is consumed, so the caller can
  // try again with larger ones.
  if (!planes_fit(*decoder, *planes)) return kJpegErrInvalidArgument;
  // After the last row count is 0, and the call succeeds with 0 rows, which is how a caller sees
  // the end.
  const int count = std::min(wanted, decoder->output_height - decoder->next_row);
  int result = kJpegOk;
  *rows = deliver_rows(*decoder, *planes, count, result);
  decoder->failure = result;
  return result;
}

int jpeg_decoder_destroy(JpegDecoder* decoder) {
  // libjpeg allows destruction at any stage, so a caller may stop before the last row.
  if (decoder != nullptr) release(decoder);
  return kJpegOk;
}

}  // namespace stitch
