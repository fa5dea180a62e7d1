// What the caller controls and relies on around a run of libconvert.so:
// stopping it, its progress reports, its failure codes, and runs that follow
// or overlap each other in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "convert_test_support.h"
#include "libconvert/convert_api.h"

namespace {

using namespace convert_test;
using Clock = std::chrono::steady_clock;

// Runs conversions through synth_trans and judges them by return code, by what is left in the
// output folder and by the progress reports. medium builds the argument vector for the ordinary
// runs. The progress callback is registered with the library rather than passed to a run, so
// CallbackScope sets it for one test and clears it again, while ProgressLog collects what arrives.
// Tests that must act in the middle of a run start it with std::async and poll the log until the
// percentage rises above zero.
std::vector<std::string> medium(const std::string& in, const std::string& out,
                                const std::string& length = "00:00:02") {
  return {"ffmpeg", "-d", "-ss", "00:00:00", "-i", in, "-t", length, "-b:v", "10000k",
          "-profile:v", "main", "-preset", "veryfast", "-refs", "2", "-bf", "1", out};
}

// The progress reports of a run: when, from which thread, what value.
class ProgressLog {
 public:
  struct Report {
    Clock::time_point at;
    std::thread::id thread;
    float percent;
  };
  // Static, so that it can be handed over as a plain function pointer; user is the ProgressLog
  // given at registration. It runs on the library's thread while the test polls, so it takes the
  // lock before appending.
  static void Callback(float percent, void* user) {
    auto* log = static_cast<ProgressLog*>(user);
    std::lock_guard<std::mutex> guard(log->lock_);
    log->reports_.push_back({Clock::now(), std::this_thread::get_id(), percent});
  }
  // Returns a copy made under the lock, so the caller can walk it while further reports are still
  // being appended.
  std::vector<Report> reports() {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_;
  }
  // Gives -1 before the first report, so a caller's test for "not above 0" covers both no report
  // yet and a report of 0.
  float last() {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_.empty() ? -1.0f : reports_.back().percent;
  }

 private:
  // Guards reports_, which the library's thread fills and the test thread reads.
  std::mutex lock_;
  std::vector<Report> reports_;
};

// Declare it after its ProgressLog: locals are destroyed in reverse order, so the callback is
// cleared before the log it points to goes away. A std::async future declared later still is
// destroyed first and waits for its run, so even a failed ASSERT does not leave a run reporting
// into a dead log.
struct CallbackScope {
  explicit CallbackScope(ProgressLog& log) { library().setposition_callback(ProgressLog::Callback, &log); }
  ~CallbackScope() { library().setposition_callback(nullptr, nullptr); }
};

// Holds the run's first report above 0, and with it the run (which waits
// while its callback runs), until released: the test acts while the run is
// surely partway, on a machine of any speed.
class ProgressGate {
 public:
  ProgressGate() { library().setposition_callback(Callback, this); }
  ~ProgressGate() {
    Release();
    library().setposition_callback(nullptr, nullptr);
  }
  // The held report's value; -1 when none came within a minute.
  float WaitUntilHeld() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::minutes(1), [this] { return holding_; });
    return holding_ ? held_ : -1.0f;
  }
  void Release() {
    std::lock_guard<std::mutex> guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  float last() {
    std::lock_guard<std::mutex> guard(lock_);
    return last_;
  }

 private:
  static void Callback(float percent, void* user) {
    auto* gate = static_cast<ProgressGate*>(user);
    std::unique_lock<std::mutex> guard(gate->lock_);
    gate->last_ = percent;
    if (percent <= 0.0f || percent >= 100.0f || gate->released_ || gate->holding_) return;
    gate->holding_ = true;
    gate->held_ = percent;
    gate->changed_.notify_all();
    gate->changed_.wait(guard, [gate] { return gate->released_; });
  }

  std::mutex lock_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
  float held_ = 0.0f;
  float last_ = -1.0f;
};

// Releases the gate however the test leaves, before the run it holds is
// waited for.
struct ReleaseOnExit {
  ProgressGate& gate;
  ~ReleaseOnExit() { gate.Release(); }
};

// The four specified entry points and the optional calibrated run.
TEST(RunControl, TheLibraryShowsOnlyItsEntryPoints) {
  ASSERT_TRUE(library().CanConvert());
  EXPECT_NE(library().synth_image, nullptr);
  EXPECT_NE(library().synth_trans_calibrated, nullptr);
  const std::string symbols = command_output(
      "nm -D --defined-only " + quoted(std::string(NIVARO_TEST_BINARY_DIR) + "/libconvert.so") +
      " | awk '{print $3}' | sort");
  EXPECT_EQ(symbols,
            "setposition_callback\nstop_transcoding\nsynth_image\nsynth_trans\n"
            "synth_trans_calibrated\n");
}

TEST(RunControl, ProgressComesFromTheLibrarysThreadAtLeastTwiceASecond) {
  ProgressLog log;
  const CallbackScope scope(log);
  const OutputFolder folder;
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(synth_trans(medium(media("dual_still_1280x640.mp4"), folder.file("out.mp4"), "00:00:03")),
            CONVERT_OK);
  const Clock::time_point end = Clock::now();
  const std::vector<ProgressLog::Report> reports = log.reports();
  ASSERT_GE(reports.size(), 2u);
  // Starting from the time before the call makes the first gap include opening the source, so a
  // slow start counts against the half second too.
  Clock::time_point previous = start;
  float previous_percent = 0;
  for (const ProgressLog::Report& report : reports) {
    // The caller is blocked inside synth_trans here, so a report carrying the caller's thread id
    // would mean the library reports from the converting call itself.
    EXPECT_NE(report.thread, std::this_thread::get_id());
    EXPECT_LE(report.at - previous, std::chrono::milliseconds(500));
    EXPECT_GE(report.percent, previous_percent) << "progress never goes back";
    EXPECT_LE(report.percent, 100.0f);
    previous = report.at;
    previous_percent = report.percent;
  }
  // The loop only checks the gaps before each report; this one covers the stretch from the last
  // report to the return.
  EXPECT_LE(end - previous, std::chrono::milliseconds(500));
  EXPECT_EQ(reports.back().percent, 100.0f) << "a finished run ends at 100";
  std::printf("%zu reports in %.2f s\n", reports.size(),
              std::chrono::duration<double>(end - start).count());
}

// The H.264 frames in the media data of a partial output (the muxer
// writes moov last, so the file so far is ftyp, a placeholder and mdat):
// length-prefixed NAL units, one coded slice a frame. A unit cut off at the
// end of the file is not counted.
int frames_in_partial_output(const std::string& path) {
  const Bytes bytes = read_bytes(path);
  const auto u32 = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
  };
  std::size_t at = 0;
  while (at + 8 <= bytes.size() && std::string(bytes.begin() + at + 4, bytes.begin() + at + 8) != "mdat") {
    const std::uint32_t size = u32(at);
    if (size < 8) return -1;
    at += size;
  }
  if (at + 8 > bytes.size()) return 0;
  int frames = 0;
  for (at += 8; at + 4 <= bytes.size();) {
    const std::size_t length = u32(at);
    if (length == 0 || at + 4 + length > bytes.size()) break;
    const int type = bytes[at + 4] & 0x1f;
    frames += type == 1 || type == 5;  // a coded slice
    at += 4 + length;
  }
  return frames;
}

std::string partial_output_in(const OutputFolder& folder) {
  for (const std::string& name : folder.entries())
    if (name.find(".part-") != std::string::npos) return folder.file(name);
  return std::string();
}

// At every report the progress is no more than the share of the video that
// is in the file: 99 percent stands for all of it, so the reports from 99
// on come once the encoder has drained into the file, while it is being
// finished; 100 comes once, with the file in place. While the callback
// runs, the run writes nothing (a packet already on its way aside).
TEST(RunControl, ProgressIsTheShareOfTheVideoInTheFile) {
  const OutputFolder folder;
  const std::string output = folder.file("out.mp4");
  constexpr int kFrames = 120;  // 4 s at 30 frames a second
  struct Seen {
    float percent;
    int frames;  // in the partial output; -1 when there was none
    bool complete;
    int framesAfterAWhile;
  };
  struct Watch {
    const OutputFolder* folder;
    std::string output;
    std::mutex lock;
    std::vector<Seen> seen;
    bool waited = false;
  } watch{&folder, output, {}, {}, false};
  const auto callback = [](float percent, void* user) {
    auto* w = static_cast<Watch*>(user);
    const std::string partial = partial_output_in(*w->folder);
    Seen seen{percent, partial.empty() ? -1 : frames_in_partial_output(partial), fs::exists(w->output), -1};
    std::lock_guard<std::mutex> guard(w->lock);
    if (!w->waited && seen.frames > 0 && percent < 99.0f) {
      // The run holds still while the report is made.
      w->waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      seen.framesAfterAWhile = frames_in_partial_output(partial);
    }
    w->seen.push_back(seen);
  };
  library().setposition_callback(callback, &watch);
  // High: x264 holds the most frames before its first packet.
  const int result = synth_trans({"ffmpeg", "-d", "-i", media("dual_silent_960x480.mp4"), "-t",
                                  "00:00:04", "-b:v", "20000k", output},
                                 0, 1);
  library().setposition_callback(nullptr, nullptr);
  ASSERT_EQ(result, CONVERT_OK);
  ASSERT_EQ(probe_number(probe_stream(output, "v:0"), "nb_frames"), kFrames);
  int partway = 0;
  for (const Seen& seen : watch.seen) {
    SCOPED_TRACE(testing::Message() << seen.percent << " % with " << seen.frames << " frames in the file");
    if (seen.percent >= 100.0f) {
      EXPECT_TRUE(seen.complete) << "100 only with the output in place";
      EXPECT_EQ(seen.frames, -1);
      continue;
    }
    if (seen.complete) {
      // Between the rename and the last report: the finishing value.
      EXPECT_EQ(seen.percent, 99.0f);
      continue;
    }
    if (seen.frames < 0) {
      EXPECT_EQ(seen.percent, 0.0f) << "nothing before the output is made";
      continue;
    }
    EXPECT_LE(seen.percent, 99.0f * static_cast<float>(seen.frames) / kFrames + 1e-3f);
    partway += seen.percent > 0.0f && seen.percent < 99.0f;
    if (seen.framesAfterAWhile >= 0) {
      EXPECT_LE(seen.framesAfterAWhile, seen.frames + 1) << "the run held still";
    }
  }
  EXPECT_TRUE(watch.waited) << "a report came while the file had some of the video";
  EXPECT_GE(partway, 1);
  ASSERT_FALSE(watch.seen.empty());
  EXPECT_EQ(watch.seen.back().percent, 100.0f);
}

TEST(RunControl, StopEndsARunWithinHalfASecondAndLeavesNoFile) {
  ProgressGate gate;
  const OutputFolder folder;
  const std::string output = folder.file("out.mp4");
  std::atomic<Clock::time_point> returned{};
  auto run = std::async(std::launch::async, [&] {
    // The High column: the slowest encoder settings.
    const int result = synth_trans({"ffmpeg", "-d", "-ss", "00:00:00", "-i",
                                    media("dual_still_1280x640.mp4"), "-t", "00:00:03", "-b:v",
                                    "20000k", output},
                                   0, 1);
    returned = Clock::now();
    return result;
  });
  const ReleaseOnExit release{gate};
  const float held = gate.WaitUntilHeld();
  ASSERT_GT(held, 0.0f) << "the run got under way";
  ASSERT_LT(held, 99.0f) << "the stop comes while the video is being written";
  const Clock::time_point stopped = Clock::now();
  library().stop_transcoding();
  gate.Release();
  EXPECT_EQ(run.get(), CONVERT_ERR_STOPPED);
  const auto latency = std::chrono::duration<double>(returned.load() - stopped).count();
  std::printf("returned %.3f s after the stop\n", latency);
  EXPECT_LT(latency, 0.5);
  EXPECT_TRUE(folder.entries().empty()) << "neither the output nor its temporary file remain";
  EXPECT_LT(gate.last(), 100.0f);
}

TEST(RunControl, AnOutputNameTakenBeforeOrDuringTheRunIsNeverReplaced) {
  const OutputFolder folder;
  const Bytes theirs{'t', 'h', 'e', 'i', 'r', 's'};
  // Taken before the run: refused before any work.
  const std::string before = folder.file("before.mp4");
  write_bytes(before, theirs);
  EXPECT_EQ(synth_trans(medium(media("dual_640x320.mp4"), before, "00:00:01")),
            CONVERT_ERR_OUTPUT_CREATE);
  EXPECT_EQ(read_bytes(before), theirs);
  // Taken while the run writes under its temporary name: the run ends with
  // its write error and the other file stays as it is.
  ProgressGate gate;
  const std::string during = folder.file("during.mp4");
  auto run = std::async(std::launch::async, [&] {
    return synth_trans(medium(media("dual_still_1280x640.mp4"), during, "00:00:03"));
  });
  const ReleaseOnExit release{gate};
  const float held = gate.WaitUntilHeld();
  ASSERT_GT(held, 0.0f) << "the run got under way";
  ASSERT_LT(held, 99.0f) << "the other file comes while the video is being written";
  write_bytes(during, theirs);
  gate.Release();
  EXPECT_EQ(run.get(), CONVERT_ERR_WRITE);
  EXPECT_EQ(read_bytes(during), theirs);
  std::vector<std::string> left = folder.entries();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"before.mp4", "during.mp4"})) << "no temporary file left";
}

TEST(RunControl, AStopBetweenRunsDoesNotStopTheNext) {
  const OutputFolder folder;
  // With no run active the request must be dropped. If it were remembered, the next run would
  // return CONVERT_ERR_STOPPED.
  library().stop_transcoding();
  EXPECT_EQ(synth_trans(medium(media("dual_640x320.mp4"), folder.file("out.mp4"), "00:00:01")),
            CONVERT_OK);
}

TEST(RunControl, RunsFollowingAndOverlappingEachOtherAllSucceed) {
  const OutputFolder folder;
  const std::string source = media("dual_640x320.mp4");
  EXPECT_EQ(synth_trans(medium(source, folder.file("first.mp4"), "00:00:01")), CONVERT_OK);
  EXPECT_EQ(synth_trans(medium(source, folder.file("second.mp4"), "00:00:01")), CONVERT_OK);
  auto third = std::async(std::launch::async, [&] {
    return synth_trans(medium(source, folder.file("third.mp4"), "00:00:01"));
  });
  // Runs on the test thread while the third may still be busy on its own, with a different source,
  // so that state shared between runs would show up in the results.
  const int fourth = synth_trans(medium(media("single_still_1280x720.mp4"), folder.file("fourth.mp4"), "00:00:01"), 0);
  EXPECT_EQ(third.get(), CONVERT_OK);
  EXPECT_EQ(fourth, CONVERT_OK);
  // One second at the source's 30 frames a second gives 30 frames in each of the three files.
  for (const char* name : {"first.mp4", "second.mp4", "third.mp4"})
    EXPECT_EQ(probe_number(probe_stream(folder.file(name), "v:0"), "nb_frames"), 30) << name;
  // The fourth source is 1280 wide and the others 640, so the width shows that the overlapping
  // runs did not mix up their inputs.
  EXPECT_EQ(probe_number(probe_stream(folder.file("fourth.mp4"), "v:0"), "width"), 1280);
}

TEST(RunControl, FailuresReturnTheirCodesAndLeaveNothing) {
  const OutputFolder folder;
  const std::string camera = media("dual_640x320.mp4");
  // A camera file cut in half (its moov, at the end, is gone), and one cut
  // just before its last bytes.
  const Bytes bytes = read_bytes(camera);
  const std::string half = folder.file("half.mp4");
  write_bytes(half, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
  const std::string garbage = folder.file("garbage.mp4");
  Bytes noise(100000);
  // A fixed formula instead of random numbers keeps the file the same on each run: the first bytes
  // are 0, then 7919 >> 3 = 989, cut to 221, then 15838 >> 3 = 1979, cut to 187.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 7919u) >> 3);
  write_bytes(garbage, noise);
  const std::string sound_only = folder.file("sound.m4a");
  int status = -1;
  // Makes a valid file holding one second of AAC sound and no video, so it opens but has no video
  // stream to convert.
  command_output("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -c:a aac " + quoted(sound_only), &status);
  ASSERT_EQ(status, 0);
  fs::create_directories(folder.file("a-folder.mp4"));

  // One failing call: the arguments and rotation for synth_trans and the code it must return. The
  // text is printed when a check fails.
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int rotation;
    int expected;
  };
  const std::string out = folder.file("out.mp4");
  const Case cases[] = {
      {"no such output folder", medium(camera, folder.file("missing/out.mp4")), 0, CONVERT_ERR_OUTPUT_CREATE},
      {"the output is a folder", medium(camera, folder.file("a-folder.mp4")), 0, CONVERT_ERR_OUTPUT_CREATE},
      {"not a camera file", medium(media("plain_320x160.mp4"), out), 0, CONVERT_ERR_NOT_CAMERA_FILE},
      {"truncated", medium(half, out), 0, CONVERT_ERR_INPUT_OPEN},
      {"garbage", medium(garbage, out), 0, CONVERT_ERR_INPUT_OPEN},
      {"missing source", medium(folder.file("none.mp4"), out), 0, CONVERT_ERR_INPUT_OPEN},
      {"no video", medium(sound_only, out), 0, CONVERT_ERR_NO_VIDEO_STREAM},
      {"range past the end", {"ffmpeg", "-d", "-ss", "00:00:05", "-i", camera, out}, 0, CONVERT_ERR_EMPTY_RANGE},
      {"rotation 45", medium(camera, out), 45, CONVERT_ERR_BAD_ARGUMENTS},
      {"unknown option", {"ffmpeg", "-d", "-i", camera, "-vf", "null", out}, 0, CONVERT_ERR_BAD_ARGUMENTS},
      {"malformed time", {"ffmpeg", "-d", "-ss", "0:0:x", "-i", camera, out}, 0, CONVERT_ERR_BAD_ARGUMENTS},
      {"no output", {"ffmpeg", "-d", "-i", camera}, 0, CONVERT_ERR_BAD_ARGUMENTS},
  };
  // Most cases share out.mp4, so the folder is checked after each one: a file left behind by one
  // case could turn the next case's code into CONVERT_ERR_OUTPUT_CREATE. Only the four prepared
  // entries may remain.
  for (const Case& c : cases) {
    EXPECT_EQ(synth_trans(c.arguments, c.rotation), c.expected) << c.what;
    std::vector<std::string> left = folder.entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a-folder.mp4", "garbage.mp4", "half.mp4", "sound.m4a"}))
        << c.what;
  }
  // The source itself as the output: refused, the source untouched.
  const std::string copy = folder.file("camera.mp4");
  fs::copy_file(camera, copy);
  EXPECT_EQ(synth_trans(medium(copy, copy)), CONVERT_ERR_OUTPUT_CREATE);
  EXPECT_EQ(read_bytes(copy), bytes);

  // Calls the library's slot directly, because the helper builds its vector from strings and
  // cannot pass a null vector or, as below, a null entry.
  EXPECT_EQ(library().synth_trans(0, nullptr, 0, 0, 0), CONVERT_ERR_BAD_ARGUMENTS);
  char* with_null[] = {const_cast<char*>("ffmpeg"), const_cast<char*>("-i"), nullptr,
                       const_cast<char*>("out.mp4")};
  EXPECT_EQ(library().synth_trans(4, with_null, 0, 0, 0), CONVERT_ERR_BAD_ARGUMENTS);
}

TEST(RunControl, MediaDataCutOrDamagedEndsInACodeOrAVideo) {
  const OutputFolder folder;
  // Index first, then the media data cut in half: the frames stop at about
  // half of the length the index gives.
  const std::string indexed = folder.file("indexed.mp4");
  int status = -1;
  // faststart moves the index to the front and -c copy leaves the streams as they are. Half of
  // this file therefore still opens and fails later with CONVERT_ERR_INPUT_READ, whereas half of
  // the original camera file has lost its index and fails with CONVERT_ERR_INPUT_OPEN.
  command_output("ffmpeg -nostdin -v error -y -i " + quoted(media("dual_640x320.mp4")) +
                     " -c copy -movflags +faststart " + quoted(indexed),
                 &status);
  ASSERT_EQ(status, 0);
  const Bytes whole = read_bytes(indexed);
  const std::string cut = folder.file("cut.mp4");
  write_bytes(cut, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
  EXPECT_EQ(synth_trans({"ffmpeg", "-i", cut, "-b:v", "1000k", folder.file("cut_out.mp4")}),
            CONVERT_ERR_INPUT_READ);
  EXPECT_FALSE(fs::exists(folder.file("cut_out.mp4")));
  EXPECT_EQ(synth_trans({"ffmpeg", "-i", indexed, "-b:v", "1000k", folder.file("indexed_out.mp4")}),
            CONVERT_OK)
      << "the same file whole converts";

  // A camera file with a third of its media data overwritten: whatever the
  // decoder makes of it, the run ends with a code or with a playable video.
  Bytes damaged = read_bytes(media("dual_640x320.mp4"));
  // From one sixth to one half is a third of the file: in 600000 bytes, offsets 100000 to 299999.
  // The index at the end stays intact, so the damage reaches the decoder instead of stopping the
  // run at opening.
  for (std::size_t i = damaged.size() / 6; i < damaged.size() / 2; ++i)
    damaged[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  const std::string broken = folder.file("damaged.mp4");
  write_bytes(broken, damaged);
  const std::string output = folder.file("damaged_out.mp4");
  const int result = synth_trans({"ffmpeg", "-d", "-i", broken, "-b:v", "1000k", output});
  std::printf("damaged camera file: result %d\n", result);
  if (result == CONVERT_OK) {
    EXPECT_EQ(probe_stream(output, "v:0").at("codec_name"), "h264");
  } else {
    // Failure codes are below zero, and a failed run must not leave an output under the requested
    // name.
    EXPECT_LT(result, 0);
    EXPECT_FALSE(fs::exists(output));
  }
}

}  // namespace
