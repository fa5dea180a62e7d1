#pragma once
// Damaged JPEGs named for the user: a photo cut short or with corrupt data
// is refused with the reason rather than shown or stitched with made-up
// (flat grey) rows.
#include <string>

namespace stitch {

// "the photo is cut short: 412 of 1920 rows", "the photo's data are corrupt
// from row 412 of 1920", or "the photo is cut short: its last scans are
// missing" (every row decoded, the later scans' detail lost); empty for
// kJpegDamageNone. Rows are image rows as stored.
std::string describe_jpeg_damage(int damage, int intact_rows, int height);

// Decodes the JPEG at path at 1/8 size (which still reads every coded bit)
// and describes its damage; empty when it is intact, or when it cannot be
// decoded at all (not a JPEG, headers unreadable): other checks say why.
std::string find_jpeg_damage(const char* path);

}  // namespace stitch
