#pragma once
// Internal to the JPEG encoder: quality to quantisation tables. The base
// tables are those of ISO/IEC 10918-1 Annex K (K.1 luminance, K.2
// chrominance) in natural order; libjpeg's jpeg_add_quant_table scales them
// as entry = (base * scale + 50) / 100, clamped to 1..255 for baseline.
namespace stitch {

extern const unsigned int kAnnexKLuminanceTable[64];
extern const unsigned int kAnnexKChrominanceTable[64];

// Percentage scale for a quality (clamped to 1..100): 5000 / q below 50,
// else 200 - 2q. Quality 90 gives 20, 100 gives 0 (all-ones tables).
int quality_scale(int quality);
// The same, limited to 240 so that low qualities keep some colour.
int chrominance_quality_scale(int quality);

}  // namespace stitch
