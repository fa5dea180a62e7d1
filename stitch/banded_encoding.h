#pragma once
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "stitch/jpeg_codec.h"

// Encoding a picture while it is being made: a second thread makes it band
// by band, the calling thread encodes each band as soon as it is finished.
// On two cores the making hides behind the encoding.
namespace stitch {

// produce(first_row, rows) fills those rows of planes (even counts, so each
// band holds whole chroma rows) and returns false to give up. While the
// calling thread waits for a band it calls help(), which may do some of the
// making's work ahead and returns false when there is none. Returns the
// encoder's first failure, kJpegErrEncode when produce gave up, else
// kJpegOk. When no thread can be started the picture is made first and
// encoded afterwards.
template <typename Produce, typename Help>
int encode_as_produced(JpegEncoder* encoder, const PlaneSet& planes, int height, int band_rows,
                       Produce&& produce, Help&& help) {
  std::mutex lock;
  std::condition_variable changed;
  int rows_ready = 0;
  bool failed = false;    // produce gave up
  bool stopping = false;  // the encoder failed: make no more
  auto make_bands = [&] {
    for (int first = 0; first < height; first += band_rows) {
      const int rows = height - first < band_rows ? height - first : band_rows;
      const bool made = produce(first, rows);
      std::lock_guard guard(lock);
      if (!made) failed = true;
      else rows_ready = first + rows;
      changed.notify_one();
      if (!made || stopping) return;
    }
  };
  std::thread maker;
  try {
    maker = std::thread(make_bands);
  } catch (const std::system_error&) {
    make_bands();
  }
  int result = kJpegOk;
  int encoded = 0;
  while (encoded < height && result == kJpegOk) {
    int ready = 0;
    {
      std::unique_lock guard(lock);
      const auto band_ready = [&] { return rows_ready > encoded || failed; };
      while (!band_ready()) {
        guard.unlock();
        const bool helped = help();
        guard.lock();
        if (!helped) changed.wait(guard, band_ready);
      }
      if (rows_ready <= encoded) {
        result = kJpegErrEncode;
        break;
      }
      ready = rows_ready;
    }
    const PlaneSet band{planes.y + static_cast<std::ptrdiff_t>(planes.y_stride) * encoded,
                        planes.u + static_cast<std::ptrdiff_t>(planes.u_stride) * (encoded / 2),
                        planes.v + static_cast<std::ptrdiff_t>(planes.v_stride) * (encoded / 2),
                        planes.y_stride, planes.u_stride, planes.v_stride};
    result = jpeg_encode_rows(encoder, &band, encoded, ready - encoded);
    encoded = ready;
  }
  if (result != kJpegOk) {
    std::lock_guard guard(lock);
    stopping = true;
  }
  if (maker.joinable()) maker.join();
  return result;
}

}  // namespace stitch
