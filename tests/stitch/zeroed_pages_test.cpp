// Picture buffers: zero-filled and fully writable, small or huge-page sized.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "stitch/zeroed_pages.h"

namespace {

TEST(ZeroedPages, BuffersOfEverySizeAreZeroAndWritableToTheirLastByte) {
  // The fourth size is a 5376 x 2688 picture at 12 bits per pixel, 21676032 bytes.
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{2} << 20,
                                 (std::size_t{5376} * 2688 * 3) / 2, std::size_t{0}}) {
    SCOPED_TRACE(size);
    stitch::ZeroedPages buffer = stitch::allocate_zeroed_pages(size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(std::all_of(buffer.get(), buffer.get() + size, [](std::uint8_t b) { return b == 0; }));
    // An empty buffer must still be non-null, but it has no last byte: size - 1 would wrap around.
    if (size == 0) continue;
    std::fill_n(buffer.get(), size, std::uint8_t{0xA5});
    EXPECT_EQ(buffer[size - 1], 0xA5);
  }
}

TEST(ZeroedPages, AnAbsurdSizeGivesNoBufferInsteadOfACrash) {
  // Rounding this size up to whole pages would wrap around to zero.
  EXPECT_EQ(stitch::allocate_zeroed_pages(SIZE_MAX - 1), nullptr);
}

}  // namespace
