#pragma once
#include "stitch/lens_map.h"

// Column shifts and half turns of a map, for the flat layer view. Both work
// on columns x rows entries, row-major; source and destination may be the
// same buffer. Nothing happens for a null buffer, fewer than 2 columns or
// no rows.
namespace stitch {

// Destination column t takes source column (t + shift) modulo columns - 1;
// the last column repeats the first. shift is first reduced modulo columns
// and may be negative: -1 moves every direction one column to the right.
void shift_map_columns(const MapPoint* source, MapPoint* destination, int columns, int rows,
                       int shift);

// Destination (row i, column t) = source (rows - 1 - i, columns - 1 - t).
void rotate_map_half_turn(const MapPoint* source, int columns, int rows, MapPoint* destination);

}  // namespace stitch
