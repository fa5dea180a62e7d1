/*
 * Checks the cyclic column shift and the half turn on a grid whose entries are labelled with their
 * own column and row. After an operation the label found at a position tells which source entry
 * landed there, so the tests compare it with plain index arithmetic. Both operations are also run
 * with source and destination being the same buffer. Destinations prefilled with -1, a value no
 * label has, show whether anything was written.
 */
#include "stitch/map_utilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace stitch {
namespace {

// With 181 columns there are 180 distinct ones, since column 180 repeats column 0. This is why
// labels wrap at 180 while the shift itself is reduced modulo 181.
constexpr int kColumns = 181;
constexpr int kRows = 49;

// A map whose entries name their own row and column; as in real maps the
// last column repeats the first.
std::vector<MapPoint> labelled_map() {
  std::vector<MapPoint> map(kColumns * kRows);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      map[row * kColumns + column] = {static_cast<float>(column % 180), static_cast<float>(row)};
  return map;
}

// The expected column is written out by hand instead of being computed. Shift 400 leaves 400 - 362
// = 38, and a negative shift counts back from 180, so -90 gives 90.
struct ShiftCase {
  int shift;
  int source_of_column_0;  // which source column lands in destination column 0
};

class ShiftMapColumns : public testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftMapColumns, TakesEachColumnFromShiftFurtherOn) {
  const ShiftCase c = GetParam();
  const std::vector<MapPoint> source = labelled_map();
  std::vector<MapPoint> destination(source.size(), MapPoint{-1.0f, -1.0f});
  shift_map_columns(source.data(), destination.data(), kColumns, kRows, c.shift);
  for (int row = 0; row < kRows; ++row) {
    for (int t = 0; t < kColumns; ++t) {
      const MapPoint point = destination[row * kColumns + t];
      // For shift 45, column 140 must hold label (45 + 140) % 180 = 5. The last column, 180, gets
      // 45 again, the same as column 0, so the repeated column survives the shift.
      EXPECT_EQ(point.x, static_cast<float>((c.source_of_column_0 + t) % 180))
          << "row " << row << " column " << t;
      EXPECT_EQ(point.y, static_cast<float>(row));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shifts, ShiftMapColumns,
                         testing::Values(ShiftCase{0, 0}, ShiftCase{180, 0}, ShiftCase{1, 1},
                                         ShiftCase{45, 45}, ShiftCase{179, 179},
                                         ShiftCase{-1, 179},  // one column to the right
                                         ShiftCase{-90, 90},
                                         // reduced modulo the 181 columns first
                                         ShiftCase{181, 0}, ShiftCase{182, 1},
                                         ShiftCase{-181, 0}, ShiftCase{362, 0},
                                         ShiftCase{400, 38}));

// A plain left-to-right copy would fail here once it wraps: column 171 needs label 1, but by then
// column 1 would already have been overwritten with 11.
TEST(ShiftMapColumns, WorksInPlace) {
  std::vector<MapPoint> map = labelled_map();
  shift_map_columns(map.data(), map.data(), kColumns, kRows, 10);
  for (int t = 0; t < kColumns; ++t)
    EXPECT_EQ(map[5 * kColumns + t].x, static_cast<float>((t + 10) % 180));
}

TEST(RotateMapHalfTurn, TurnsRowsAndColumnsAround) {
  const std::vector<MapPoint> source = labelled_map();
  std::vector<MapPoint> destination(source.size());
  rotate_map_half_turn(source.data(), kColumns, kRows, destination.data());
  for (int row = 0; row < kRows; ++row) {
    for (int t = 0; t < kColumns; ++t) {
      const MapPoint expected = source[(kRows - 1 - row) * kColumns + (kColumns - 1 - t)];
      const MapPoint point = destination[row * kColumns + t];
      EXPECT_EQ(point.x, expected.x);
      EXPECT_EQ(point.y, expected.y);
    }
  }
  // Column 0 of the first row comes from the last row's last column.
  EXPECT_EQ(destination[0].y, kRows - 1);
  // Entry 1 comes from column 179 of the last row. Column 0 alone would not prove that columns are
  // reversed, because columns 0 and 180 carry the same label.
  EXPECT_EQ(destination[1].x, 179.0f);
}

TEST(RotateMapHalfTurn, TwiceGivesTheMapBackAlsoInPlace) {
  const std::vector<MapPoint> original = labelled_map();
  std::vector<MapPoint> map = original;
  rotate_map_half_turn(map.data(), kColumns, kRows, map.data());
  // Checked between the two turns, since a function that did nothing would also give the original
  // map back at the end.
  EXPECT_EQ(map[0].y, kRows - 1);
  rotate_map_half_turn(map.data(), kColumns, kRows, map.data());
  for (std::size_t i = 0; i < map.size(); ++i) {
    EXPECT_EQ(map[i].x, original[i].x);
    EXPECT_EQ(map[i].y, original[i].y);
  }
}

TEST(MapUtilities, IgnoreUnusableArguments) {
  std::vector<MapPoint> map = labelled_map();
  std::vector<MapPoint> destination(map.size(), MapPoint{-1.0f, -1.0f});
  shift_map_columns(nullptr, destination.data(), kColumns, kRows, 3);
  // There is no destination to inspect for this call; it only has to return without touching
  // memory. The other calls each spoil one argument and must leave the destination at -1.
  shift_map_columns(map.data(), nullptr, kColumns, kRows, 3);
  shift_map_columns(map.data(), destination.data(), 1, kRows, 3);
  shift_map_columns(map.data(), destination.data(), kColumns, 0, 3);
  rotate_map_half_turn(map.data(), 0, kRows, destination.data());
  rotate_map_half_turn(nullptr, kColumns, kRows, destination.data());
  for (const MapPoint& point : destination) EXPECT_EQ(point.x, -1.0f);
}

}  // namespace
}  // namespace stitch
