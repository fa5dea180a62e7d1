#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The JPEG codec of the photo job: a baseline decoder to planar YUV 4:2:0 and
// a baseline encoder from it, as plain functions with numbered properties and
// integer result codes. Nothing here throws; libjpeg's fatal errors come back
// as codes. Files are opened and closed by the caller.
namespace stitch {

// ---- Result codes ----------------------------------------------------------

inline constexpr int kJpegOk = 0;
// A null object or value, a value of the wrong size, an id the object does
// not know, or a value out of range.
inline constexpr int kJpegErrInvalidArgument = 0x8001;
inline constexpr int kJpegErrNoMemory = 0x8002;  // also: image beyond the decoder's memory cap
inline constexpr int kJpegErrDecode = 0x8008;    // stream unreadable, truncated headers, refused
inline constexpr int kJpegErrEncode = 0x8010;    // libjpeg refused to encode, or a write failed
// A call out of order: rows not next in sequence, a property set after coding
// began, finish before every row was given, anything after a finish.
inline constexpr int kJpegErrState = 0x8040;

// ---- Property ids ----------------------------------------------------------
// Values are 32-bit integers (value size 4); "pair" values are two of them
// (value size 8). Byte-string properties take a pointer and its length.

// Decoder, get, pair: width and height as stored in the frame header.
inline constexpr int kJpegPropImageSize = 0x1001;
// Decoder, get / set: output downscale factor 1, 2, 4 or 8 (default 1); set
// only before the first rows are decoded.
inline constexpr int kJpegPropScale = 0x1003;
// Decoder, get, pair: output width and height after downscaling (each >= 1).
inline constexpr int kJpegPropOutputSize = 0x1006;
// Decoder, get, pair: the damage met so far (a kJpegDamage kind) and the
// image rows (as stored, before downscaling) decoded from intact data
// before it; {kJpegDamageNone, image height} while none was met. Damage
// makes jpeg_decode_rows fail with kJpegErrDecode: rows libjpeg would make
// up (flat grey below a cut) are never delivered.
inline constexpr int kJpegPropDamage = 0x1008;
// Encoder, set / get: quality, clamped to 1..100 (default 85).
inline constexpr int kJpegPropQuality = 0x2001;
// Encoder, set: the APP1 payload written after "Exif" (value = bytes, size =
// length, at most kJpegMaxApp1Payload; length 0 removes it). With a payload
// the stream carries APP1 "Exif" instead of the JFIF APP0 segment.
inline constexpr int kJpegPropApp1Payload = 0x2002;
// Encoder, set / get: restart interval in MCUs, 0..65535 (0 = none, default).
inline constexpr int kJpegPropRestartInterval = 0x2008;
// Encoder, set / get: forward DCT, 1 accurate integer (default), 0 fast integer.
inline constexpr int kJpegPropDctVariant = 0x200C;
// Encoder, set: an XMP packet written as its own APP1 segment right after the
// Exif APP1 (or the JFIF APP0); value = bytes, size = length, at most
// kJpegMaxXmpPacket; length 0 removes it.
inline constexpr int kJpegPropXmpPacket = 0x2010;

// Kinds of damage reported by kJpegPropDamage.
inline constexpr int kJpegDamageNone = 0;
inline constexpr int kJpegDamageCutShort = 1;  // the file ends before the image's data do
inline constexpr int kJpegDamageCorrupt = 2;   // a bad entropy code or a marker inside the data

inline constexpr int kJpegDefaultQuality = 85;
inline constexpr int kJpegMaxApp1Payload = 65535 - 2 - 4;
inline constexpr int kJpegMaxXmpPacket = 65535 - 2 - 29;

// Input layout of the encoder: planar YUV 4:2:0, the only one supported.
inline constexpr int kJpegLayoutYuv420 = 1;

// The decoder keeps a source's whole Exif payload: an APP1 segment holds no
// more than this after "Exif", the same bound the encoder writes.
inline constexpr int kMaxCapturedApp1Payload = kJpegMaxApp1Payload;

// ---- Data ------------------------------------------------------------------

// Planar YUV 4:2:0 of W x H: Y holds W x H samples, U and V ceil(W / 2) x
// ceil(H / 2); chroma row r / 2 belongs to luma rows r and r + 1. Strides are
// in bytes.
struct PlaneSet {
  std::uint8_t* y;
  std::uint8_t* u;
  std::uint8_t* v;
  int y_stride;
  int u_stride;
  int v_stride;
};

// The codec's memory for its own state and strip buffers. Both null means
// malloc and free; one null alone is an invalid argument.
using JpegAllocate = void* (*)(std::size_t size);
using JpegFree = void (*)(void* block);

struct JpegSource {
  std::FILE* file;  // open for reading, positioned at the SOI marker
  JpegAllocate allocate;
  JpegFree free;
};

struct JpegSink {
  std::FILE* file;   // open for writing
  int width;         // 1..65500
  int height;        // 1..65500
  int input_layout;  // kJpegLayoutYuv420
  JpegAllocate allocate;
  JpegFree free;
};

struct JpegDecoder;
struct JpegEncoder;

// ---- Decoder ---------------------------------------------------------------

// Reads the stream up to its first scan; the image size is known on success.
// Fails (decoder stays null) when the headers cannot be parsed, are cut short,
// or describe a colour layout the decoder cannot turn into YUV.
int jpeg_decoder_create(JpegDecoder** decoder, const JpegSource* source);
int jpeg_decoder_get(JpegDecoder* decoder, int id, void* value, int value_size);
int jpeg_decoder_set(JpegDecoder* decoder, int id, const void* value, int value_size);
// Decodes the next *rows luma rows into planes (planes point at the first of
// them) and lowers *rows to the rows delivered: the rows that remain, or 0
// after a failure (damage included: see kJpegPropDamage). Every source is delivered as 4:2:0: a call writes the
// chroma rows that belong to its even luma rows, so a call starting at luma
// row a writes chroma rows from ceil(a / 2) on. Luma rows are output-width
// samples, chroma rows ceil(output-width / 2). reserved: pass 0 (ignored).
int jpeg_decode_rows(JpegDecoder* decoder, const PlaneSet* planes, int reserved, int* rows);
// Releases the decoder; null is allowed and does nothing.
int jpeg_decoder_destroy(JpegDecoder* decoder);

// ---- Encoder ---------------------------------------------------------------

// Prepares a baseline 4:2:0 encoder; nothing is written before the first rows.
int jpeg_encoder_create(JpegEncoder** encoder, const JpegSink* sink);
int jpeg_encoder_set(JpegEncoder* encoder, int id, const void* value, int value_size);
int jpeg_encoder_get(JpegEncoder* encoder, int id, void* value, int value_size);
// Encodes rows luma rows starting at first_row, which must be the next row
// not yet given; planes point at luma row first_row and chroma row
// ceil(first_row / 2), as the decoder delivers them.
int jpeg_encode_rows(JpegEncoder* encoder, const PlaneSet* planes, int first_row, int rows);
// Writes the end of the stream; every row must have been given.
int jpeg_encoder_finish(JpegEncoder* encoder);
// Releases the encoder (without closing its file); null does nothing.
int jpeg_encoder_destroy(JpegEncoder* encoder);

// ---- Captured APP1 payload -------------------------------------------------
// Process-wide, for one job at a time: every Exif APP1 segment the decoder
// meets replaces the capture with the whole payload following "Exif". A
// camera's capture holds its calibration block (in the maker note): it is
// written out again only through rewrite_exif_payload (exif_rewrite.h),
// which leaves the block behind.

struct CapturedApp1 {
  const std::uint8_t* bytes;  // null when nothing is captured
  int length;
};

CapturedApp1 captured_app1();
// Frees the capture (no buffer, length 0).
void clear_captured_app1();

}  // namespace stitch
