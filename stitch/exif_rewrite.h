#pragma once
#include <cstdint>
#include <vector>

// A camera's Exif rewritten for a picture made from its photo: the source's
// TIFF structure parsed (either byte order) and laid out again with every
// offset rebuilt, keeping IFD0, the Exif, GPS and interoperability IFDs and
// their entries, and leaving out what no longer describes the new picture
// or must not travel with it: the maker note (it holds the calibration
// block), the thumbnail (IFD1), offsets into data that is not carried
// (strips, tiles, sub-IFDs) and any entry whose value holds the calibration
// marker. Orientation, when present, becomes 1 (upright); the Exif IFD's
// PixelXDimension and PixelYDimension become the new picture's size.
namespace stitch {

// The Exif of payload for a picture of width x height. payload is an APP1
// payload as the decoder captures it and the encoder takes it: the bytes
// after "Exif", starting with the identifier's two zero bytes and then the
// TIFF header. Entries that do not parse cleanly (offsets out of range,
// unknown types, absurd counts, IFDs met twice) are left out; the result
// fits kJpegMaxApp1Payload, the largest entries giving way first. Empty when
// nothing valid remains (or the payload is no Exif at all). The work is
// bounded by the payload's length.
std::vector<std::uint8_t> rewrite_exif_payload(const std::uint8_t* payload, int length, int width,
                                               int height);

}  // namespace stitch
