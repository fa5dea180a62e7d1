#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "libconvert/ffmpeg_handles.h"
#include "libconvert/run_control.h"

// The hand-over of decoded (and stitched) frames from the reader thread to
// the encoding thread. Bounded, so the reader runs a few frames ahead and
// no further; both sides give up promptly when the run halts.
namespace convert {

struct DecodedFrame {
  FramePtr frame;               // yuv420p: the panorama, or the source at the run's size
  std::int64_t output_pts = 0;  // in the encoder's time base
  std::int64_t position_us = 0; // from the range's start, for progress
};

class FrameQueue {
 public:
  FrameQueue(std::size_t capacity, const HaltSignal& halt) : capacity_(capacity), halt_(halt) {}

  // Waits for room; false (frame dropped) when the run halts.
  bool push(DecodedFrame&& frame) {
    std::unique_lock<std::mutex> guard(lock_);
    while (frames_.size() >= capacity_) {
      if (halt_.raised()) return false;
      changed_.wait_for(guard, kPoll);
    }
    frames_.push_back(std::move(frame));
    guard.unlock();
    changed_.notify_all();
    return true;
  }

  // The next frame; nothing when the queue is closed and empty, or the run
  // halts.
  std::optional<DecodedFrame> pop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (frames_.empty()) {
      if (closed_ || halt_.raised()) return std::nullopt;
      changed_.wait_for(guard, kPoll);
    }
    if (halt_.raised()) return std::nullopt;
    DecodedFrame frame = std::move(frames_.front());
    frames_.pop_front();
    guard.unlock();
    changed_.notify_all();
    return frame;
  }

  // No more frames will come.
  void close() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      closed_ = true;
    }
    changed_.notify_all();
  }

 private:
  // A halt is noticed within this time without anyone having to wake us.
  static constexpr std::chrono::milliseconds kPoll{20};

  const std::size_t capacity_;
  const HaltSignal& halt_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<DecodedFrame> frames_;
  bool closed_ = false;
};

}  // namespace convert
