#include "stitch/map_utilities.h"

#include <cstddef>
#include <vector>

namespace stitch {
namespace {

bool usable(const MapPoint* source, const MapPoint* destination, int columns, int rows) {
  return source != nullptr && destination != nullptr && columns >= 2 && rows >= 1;
}

// A private copy of the source, so a map may be transformed in place.
std::vector<MapPoint> copy_of(const MapPoint* source, int columns, int rows) {
  return std::vector<MapPoint>(source, source + static_cast<std::size_t>(columns) * rows);
}

}  // namespace

void shift_map_columns(const MapPoint* source, MapPoint* destination, int columns, int rows,
                       int shift) {
  if (!usable(source, destination, columns, rows)) return;
  const std::vector<MapPoint> original = copy_of(source, columns, rows);
  const int period = columns - 1;  // the last column closes the row
  const int reduced = shift % columns;
  for (int row = 0; row < rows; ++row) {
    const MapPoint* from = original.data() + static_cast<std::size_t>(row) * columns;
    MapPoint* to = destination + static_cast<std::size_t>(row) * columns;
    for (int t = 0; t < columns; ++t) {
      const int column = ((t + reduced) % period + period) % period;
      to[t] = from[column];
    }
  }
}

void rotate_map_half_turn(const MapPoint* source, int columns, int rows, MapPoint* destination) {
  if (!usable(source, destination, columns, rows)) return;
  const std::vector<MapPoint> original = copy_of(source, columns, rows);
  const std::size_t count = original.size();
  // Reversing the row-major order turns both rows and columns around.
  for (std::size_t i = 0; i < count; ++i) destination[i] = original[count - 1 - i];
}

}  // namespace stitch
