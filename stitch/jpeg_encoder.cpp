// The encoder: libjpeg fed with raw 4:2:0 planes (no colour conversion, no
// resampling), baseline Huffman coding with the standard tables, our own
// quality rule and our own application segments. Rows are collected into a
// band of 16 (one iMCU row), padded at the right and bottom edges by
// repeating the last sample, and handed to libjpeg band by band.
#include <algorithm>
#include <cstring>
#include <new>

#include "stitch/jpeg_guard.h"
#include "stitch/jpeg_quantisation.h"

namespace stitch {

namespace {

constexpr int kBandRows = 16;
constexpr int kBandChromaRows = kBandRows / 2;
constexpr int kMcuWidth = 16;
constexpr int kMaxDimension = JPEG_MAX_DIMENSION;
constexpr int kMaxRestartInterval = 65535;

// An array of characters without a closing zero, so exactly four bytes are written and the payload
// has to supply whatever follows the word.
constexpr char kExifIdentifier[4] = {'E', 'x', 'i', 'f'};
// The XMP namespace and its terminating zero byte open an XMP APP1 segment.
constexpr char kXmpIdentifier[] = "http://ns.adobe.com/xap/1.0/";
// sizeof counts the closing zero, giving 29, the same 29 that kJpegMaxXmpPacket leaves room for.
constexpr int kXmpIdentifierSize = sizeof kXmpIdentifier;

}  // namespace

// Lives in one zeroed block from the caller's allocator, with the band and the two byte strings in
// blocks of their own. Properties can change until started is set; then rows fill the band, each
// full band goes to libjpeg, and finished closes the stream.
struct JpegEncoder {
  jpeg_compress_struct info;
  JpegErrorManager errors;
  JpegAllocator allocator;
  int width;
  int height;
  int chroma_width;
  int quality;
  int dct_variant;
  int restart_interval;
  std::uint8_t* app1;
  int app1_length;
  std::uint8_t* xmp;
  int xmp_length;
  bool started;
  bool finished;
  int failure;   // sticky: the stream is unusable after a libjpeg failure
  int next_row;  // next luma row the caller must give
  // The band collected for libjpeg.
  std::uint8_t* memory;
  int band_y_stride;
  int band_chroma_stride;
  // Rows collected and not yet written, 0 to 15 between calls; it is also the band index of the
  // next row.
  int band_rows;
  JSAMPROW y_rows[kBandRows];
  JSAMPROW u_rows[kBandChromaRows];
  JSAMPROW v_rows[kBandChromaRows];
};

namespace {

// ---- Creation --------------------------------------------------------------

bool sink_is_valid(const JpegSink* sink) {
  return sink != nullptr && sink->file != nullptr && sink->width >= 1 &&
         sink->width <= kMaxDimension && sink->height >= 1 && sink->height <= kMaxDimension &&
         sink->input_layout == kJpegLayoutYuv420;
}

// Whole MCUs wide, as libjpeg reads raw rows.
int allocate_band(JpegEncoder& encoder) {
  // Rounds up: width 20 gives (20 + 15) / 16 = 2 MCUs, a luma stride of 32 and a chroma stride of
  // 16. The band then takes 16 x 32 + 2 x 8 x 16 = 768 bytes.
  const int mcus = (encoder.width + kMcuWidth - 1) / kMcuWidth;
  encoder.band_y_stride = mcus * kMcuWidth;
  encoder.band_chroma_stride = mcus * kMcuWidth / 2;
  const std::size_t luma = std::size_t{kBandRows} * static_cast<std::size_t>(encoder.band_y_stride);
  const std::size_t chroma =
      std::size_t{kBandChromaRows} * static_cast<std::size_t>(encoder.band_chroma_stride);
  encoder.memory = static_cast<std::uint8_t*>(encoder.allocator.allocate(luma + 2 * chroma));
  if (encoder.memory == nullptr) return kJpegErrNoMemory;
  for (int i = 0; i < kBandRows; ++i) {
    encoder.y_rows[i] = encoder.memory + i * encoder.band_y_stride;
  }
  for (int i = 0; i < kBandChromaRows; ++i) {
    encoder.u_rows[i] = encoder.memory + luma + i * encoder.band_chroma_stride;
    encoder.v_rows[i] = encoder.memory + luma + chroma + i * encoder.band_chroma_stride;
  }
  return kJpegOk;
}

struct CreateStep {
  JpegEncoder* encoder;
  std::FILE* file;
};

// 4:2:0 YCbCr: Y sampled 2 x 2 with tables 0, Cb and Cr 1 x 1 with tables 1.
void create_compressor(void* context) {
  auto* step = static_cast<CreateStep*>(context);
  jpeg_compress_struct& info = step->encoder->info;
  // Comes first because it clears everything in the struct except the error manager.
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, step->file);
  info.image_width = static_cast<JDIMENSION>(step->encoder->width);
  info.image_height = static_cast<JDIMENSION>(step->encoder->height);
  info.input_components = 3;
  info.in_color_space = JCS_YCbCr;
  // Needs in_color_space to be set already. It also resets the component and raw-data settings, so
  // the sampling, table and raw_data_in choices have to follow it.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_YCbCr);
  for (int i = 0; i < 3; ++i) {
    jpeg_component_info& component = info.comp_info[i];
    component.h_samp_factor = i == 0 ? 2 : 1;
    component.v_samp_factor = i == 0 ? 2 : 1;
    component.quant_tbl_no = i == 0 ? 0 : 1;
    component.dc_tbl_no = i == 0 ? 0 : 1;
    component.ac_tbl_no = i == 0 ? 0 : 1;
  }
  info.raw_data_in = TRUE;
  // With fixed Huffman tables libjpeg can write each band as it arrives; optimised tables would
  // need the whole image first.
  info.optimize_coding = FALSE;
}

// The compressor and the allocator both live in the block freed last, hence the order and the
// local copy. Null checks cover an encoder that failed during creation and properties that were
// never set.
void release(JpegEncoder* encoder) {
  jpeg_destroy_compress(&encoder->info);
  const JpegAllocator allocator = encoder->allocator;
  if (encoder->memory != nullptr) allocator.free(encoder->memory);
  if (encoder->app1 != nullptr) allocator.free(encoder->app1);
  if (encoder->xmp != nullptr) allocator.free(encoder->xmp);
  allocator.free(encoder);
}

// ---- Starting: tables and application segments -----------------------------

void write_segment(j_compress_ptr info, const char* identifier, int identifier_size,
                   const std::uint8_t* bytes, int length) {
  // libjpeg adds 2 for the length field itself. The largest Exif payload, 65529 bytes, plus 4 for
  // the word and those 2 gives 65535, the most a segment length can hold.
  jpeg_write_m_header(info, JPEG_APP0 + 1, static_cast<unsigned int>(identifier_size + length));
  for (int i = 0; i < identifier_size; ++i) {
    jpeg_write_m_byte(info, static_cast<unsigned char>(identifier[i]));
  }
  for (int i = 0; i < length; ++i) jpeg_write_m_byte(info, bytes[i]);
}

// Runs once, at the first rows, so it sees the final property values. The table and header
// settings must be in place before jpeg_start_compress, which writes the start of the stream. The
// segments must follow that call and precede the first band, because application data cannot be
// added once image rows have been written.
void start_compress(void* context) {
  auto* encoder = static_cast<JpegEncoder*>(context);
  jpeg_compress_struct& info = encoder->info;
  // The scale is a percentage: a table entry of 16 at scale 50 becomes (16 x 50 + 50) / 100 = 8.
  // The final TRUE caps entries at 255, which baseline streams require.
  jpeg_add_quant_table(&info, 0, kAnnexKLuminanceTable, quality_scale(encoder->quality), TRUE);
  jpeg_add_quant_table(&info, 1, kAnnexKChrominanceTable,
                       chrominance_quality_scale(encoder->quality), TRUE);
  info.dct_method = encoder->dct_variant == 1 ? JDCT_ISLOW : JDCT_IFAST;
  info.restart_interval = static_cast<unsigned int>(encoder->restart_interval);
  // An Exif APP1 takes the place of the JFIF APP0: the two do not go together.
  info.write_JFIF_header = encoder->app1 == nullptr ? TRUE : FALSE;
  info.JFIF_major_version = 1;
  info.JFIF_minor_version = 1;
  // Unit 0 makes the two densities a bare aspect ratio, here square pixels, rather than a
  // resolution.
  info.density_unit = 0;
  info.X_density = 1;
  info.Y_density = 1;
  info.write_Adobe_marker = FALSE;
  jpeg_start_compress(&info, TRUE);
  if (encoder->app1 != nullptr) {
    write_segment(&info, kExifIdentifier, sizeof kExifIdentifier, encoder->app1,
                  encoder->app1_length);
  }
  if (encoder->xmp != nullptr) {
    write_segment(&info, kXmpIdentifier, kXmpIdentifierSize, encoder->xmp, encoder->xmp_length);
  }
}

// ---- Bands -----------------------------------------------------------------

// Copies width samples and repeats the last one up to padded_width.
void copy_padded(const std::uint8_t* from, int width, int padded_width, std::uint8_t* to) {
  // With width 20 and padded width 32, sample 19 is repeated 12 times. Repeating it instead of
  // filling with zeros avoids a sharp edge inside the last block, which would cost bits and smear
  // into the visible samples. width is at least 1, so from[width - 1] exists.
  std::memcpy(to, from, static_cast<std::size_t>(width));
  std::memset(to + width, from[width - 1], static_cast<std::size_t>(padded_width - width));
}

// filled must be at least 1, because row filled - 1 is the one copied. Whole strides are copied,
// so the right padding comes along; with a full band the loop does nothing.
void repeat_last_row(JSAMPROW* rows, int filled, int total, int stride) {
  for (int i = filled; i < total; ++i) {
    std::memcpy(rows[i], rows[filled - 1], static_cast<std::size_t>(stride));
  }
}

void write_raw(void* context) {
  auto* encoder = static_cast<JpegEncoder*>(context);
  JSAMPARRAY planes[3] = {encoder->y_rows, encoder->u_rows, encoder->v_rows};
  // libjpeg takes raw data only in whole iMCU rows, so 16 lines are passed even for the bottom
  // band, and it drops those beyond the image height.
  jpeg_write_raw_data(&encoder->info, planes, kBandRows);
}

int flush_band(JpegEncoder& encoder) {
  // Rounds up because an odd last row still has its own chroma row: 5 luma rows have 3. For an
  // image 20 high, the second band holds 4 luma and 2 chroma rows; luma row 3 then fills rows 4 to
  // 15, and chroma row 1 fills rows 2 to 7.
  const int chroma_rows = (encoder.band_rows + 1) / 2;
  repeat_last_row(encoder.y_rows, encoder.band_rows, kBandRows, encoder.band_y_stride);
  repeat_last_row(encoder.u_rows, chroma_rows, kBandChromaRows, encoder.band_chroma_stride);
  repeat_last_row(encoder.v_rows, chroma_rows, kBandChromaRows, encoder.band_chroma_stride);
  encoder.band_rows = 0;
  return run_guarded(&encoder.errors, write_raw, &encoder);
}

const std::uint8_t* row_at(const std::uint8_t* base, int stride, int index) {
  return base + static_cast<std::ptrdiff_t>(index) * stride;
}

// Takes count rows from the caller, flushing each full band (and the last).
int collect_rows(JpegEncoder& encoder, const PlaneSet& planes, int count) {
  // Counts the chroma rows used in this call, since i would be wrong for a call that begins on an
  // odd row: rows 3 to 5 take a single chroma row, the one for row 4, from the caller's chroma row
  // 0.
  int chroma_index = 0;
  for (int i = 0; i < count; ++i) {
    const int row = encoder.next_row;
    const int band_row = encoder.band_rows;
    copy_padded(row_at(planes.y, planes.y_stride, i), encoder.width, encoder.band_y_stride,
                encoder.y_rows[band_row]);
    // Bands begin at multiples of 16, so row and band_row are both even or both odd, and band_row
    // / 2 is the matching chroma row.
    if (row % 2 == 0) {
      copy_padded(row_at(planes.u, planes.u_stride, chroma_index), encoder.chroma_width,
                  encoder.band_chroma_stride, encoder.u_rows[band_row / 2]);
      copy_padded(row_at(planes.v, planes.v_stride, chroma_index), encoder.chroma_width,
                  encoder.band_chroma_stride, encoder.v_rows[band_row / 2]);
      ++chroma_index;
    }
    encoder.band_rows = band_row + 1;
    encoder.next_row = row + 1;
    // The second condition pushes out a partial bottom band, so jpeg_encoder_finish has nothing
    // left to flush. With height 20 this fires after rows 15 and 19.
    if (encoder.band_rows == kBandRows || encoder.next_row == encoder.height) {
      const int result = flush_band(encoder);
      if (result != kJpegOk) return result;
    }
  }
  return kJpegOk;
}

bool planes_fit(const JpegEncoder& encoder, const PlaneSet& planes) {
  return planes.y != nullptr && planes.u != nullptr && planes.v != nullptr &&
         planes.y_stride >= encoder.width && planes.u_stride >= encoder.chroma_width &&
         planes.v_stride >= encoder.chroma_width;
}

// Writes the end marker and flushes the stdio stream.
void finish_compress(void* context) { jpeg_finish_compress(static_cast<j_compress_ptr>(context)); }

// ---- Properties ------------------------------------------------------------

std::int32_t read_int(const void* value) {
  std::int32_t number = 0;
  // Copying the bytes lets the caller's pointer have any alignment.
  std::memcpy(&number, value, sizeof number);
  return number;
}

// Replaces a byte-string property with a copy of value (length 0 clears it).
int store_bytes(JpegEncoder& encoder, const void* value, int length, int max_length,
                std::uint8_t*& bytes, int& stored_length) {
  if (length < 0 || length > max_length || (value == nullptr && length > 0)) {
    return kJpegErrInvalidArgument;
  }
  // The new copy is made before the old one is freed, so running out of memory leaves the earlier
  // value in place. Length 0 leaves copy null, and a null pointer is what start_compress takes as
  // no segment.
  std::uint8_t* copy = nullptr;
  if (length > 0) {
    copy = static_cast<std::uint8_t*>(encoder.allocator.allocate(static_cast<std::size_t>(length)));
    if (copy == nullptr) return kJpegErrNoMemory;
    std::memcpy(copy, value, static_cast<std::size_t>(length));
  }
  if (bytes != nullptr) encoder.allocator.free(bytes);
  bytes = copy;
  stored_length = length;
  return kJpegOk;
}

int set_number(JpegEncoder& encoder, int id, std::int32_t number) {
  switch (id) {
    case kJpegPropQuality:
      // Quality is pulled into range, so 0 becomes 1 and 150 becomes 100, while the other numbers
      // are refused when out of range.
      encoder.quality = std::clamp(number, 1, 100);
      return kJpegOk;
    case kJpegPropRestartInterval:
      if (number < 0 || number > kMaxRestartInterval) return kJpegErrInvalidArgument;
      encoder.restart_interval = number;
      return kJpegOk;
    case kJpegPropDctVariant:
      if (number != 0 && number != 1) return kJpegErrInvalidArgument;
      encoder.dct_variant = number;
      return kJpegOk;
    default:
      return kJpegErrInvalidArgument;
  }
}

bool is_number_property(int id) {
  return id == kJpegPropQuality || id == kJpegPropRestartInterval || id == kJpegPropDctVariant;
}

}  // namespace

int jpeg_encoder_create(JpegEncoder** encoder, const JpegSink* sink) {
  if (encoder == nullptr) return kJpegErrInvalidArgument;
  *encoder = nullptr;
  JpegAllocator allocator{};
  // sink_is_valid rejects a null sink, so it has to stay on the left of the test that reads sink's
  // fields.
  if (!sink_is_valid(sink) || !make_allocator(sink->allocate, sink->free, allocator)) {
    return kJpegErrInvalidArgument;
  }
  void* memory = allocator.allocate(sizeof(JpegEncoder));
  if (memory == nullptr) return kJpegErrNoMemory;
  auto* created = new (memory) JpegEncoder{};
  created->allocator = allocator;
  created->width = sink->width;
  created->height = sink->height;
  // Rounds up, so a width of 5 has 3 chroma samples per row.
  created->chroma_width = (sink->width + 1) / 2;
  created->quality = kJpegDefaultQuality;
  created->dct_variant = 1;
  created->info.err = install_error_manager(&created->errors, kJpegErrEncode);
  CreateStep step{created, sink->file};
  int result = run_guarded(&created->errors, create_compressor, &step);
  if (result == kJpegOk) result = allocate_band(*created);
  if (result != kJpegOk) {
    release(created);
    return result;
  }
  *encoder = created;
  return kJpegOk;
}

int jpeg_encoder_set(JpegEncoder* encoder, int id, const void* value, int value_size) {
  if (encoder == nullptr) return kJpegErrInvalidArgument;
  // Byte strings are handled before the general checks because a null value with size 0 is a valid
  // way to clear them, and their size is a length rather than 4.
  if (id == kJpegPropApp1Payload || id == kJpegPropXmpPacket) {
    if (encoder->started || encoder->finished) return kJpegErrState;
    return id == kJpegPropApp1Payload
               ? store_bytes(*encoder, value, value_size, kJpegMaxApp1Payload, encoder->app1,
                             encoder->app1_length)
               : store_bytes(*encoder, value, value_size, kJpegMaxXmpPacket, encoder->xmp,
                             encoder->xmp_length);
  }
  if (value == nullptr || value_size != 4 || !is_number_property(id)) {
    return kJpegErrInvalidArgument;
  }
  if (encoder->started || encoder->finished) return kJpegErrState;
  return set_number(*encoder, id, read_int(value));
}

int jpeg_encoder_get(JpegEncoder* encoder, int id, void* value, int value_size) {
  if (encoder == nullptr || value == nullptr || value_size != 4 || !is_number_property(id)) {
    return kJpegErrInvalidArgument;
  }
  // The last branch can only be the DCT variant, as is_number_property has refused other ids.
  // Reading is allowed at any stage, even after finishing.
  const std::int32_t number = id == kJpegPropQuality           ? encoder->quality
                              : id == kJpegPropRestartInterval ? encoder->restart_interval
                                                               : encoder->dct_variant;
  std::memcpy(value, &number, sizeof number);
  return kJpegOk;
}

int jpeg_encode_rows(JpegEncoder* encoder, const PlaneSet* planes, int first_row, int rows) {
  // The row limit is written as a subtraction so that a large first_row plus rows cannot overflow.
  // A first_row beyond the height makes the right side negative, which refuses any count.
  if (encoder == nullptr || planes == nullptr || rows < 0 || first_row < 0 ||
      rows > encoder->height - first_row || !planes_fit(*encoder, *planes)) {
    return kJpegErrInvalidArgument;
  }
  if (encoder->failure != kJpegOk) return encoder->failure;
  if (encoder->finished || first_row != encoder->next_row) return kJpegErrState;
  // An empty call returns before the start, so properties can still be set afterwards.
  if (rows == 0) return kJpegOk;
  if (!encoder->started) {
    // started is set only on success; after a failed start the sticky failure code answers later
    // calls.
    encoder->failure = run_guarded(&encoder->errors, start_compress, encoder);
    if (encoder->failure != kJpegOk) return encoder->failure;
    encoder->started = true;
  }
  encoder->failure = collect_rows(*encoder, *planes, rows);
  return encoder->failure;
}

int jpeg_encoder_finish(JpegEncoder* encoder) {
  if (encoder == nullptr) return kJpegErrInvalidArgument;
  if (encoder->failure != kJpegOk) return encoder->failure;
  // height is at least 1, so reaching it proves that the stream was started and that its last band
  // was written.
  if (encoder->finished || encoder->next_row != encoder->height) return kJpegErrState;
  encoder->failure = run_guarded(&encoder->errors, finish_compress, &encoder->info);
  // Set even if the end could not be written, so finishing is tried only once; a second call
  // returns the stored failure or a state error.
  encoder->finished = true;
  return encoder->failure;
}

int jpeg_encoder_destroy(JpegEncoder* encoder) {
  // Allowed at any stage: destroying an unfinished compressor drops it without writing an end to
  // the stream.
  if (encoder != nullptr) release(encoder);
  return kJpegOk;
}

}  // namespace stitch
