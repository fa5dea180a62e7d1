// What the caller controls and relies on around a run of libconvert.so:
// stopping it, its progress reports, its failure codes, and runs that follow
// or overlap each other in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

TEST(RunControl, TheLibraryShowsOnlyItsFourEntryPoints) {
  ASSERT_TRUE(library().CanConvert());
  EXPECT_NE(library().synth_image, nullptr);
  // nm lists the dynamic symbols the library defines, awk keeps the name column and sort fixes the
  // order. The comparison is exact, so one more exported symbol fails the test just as a missing
  // one does.
  const std::string symbols = command_output(
      "nm -D --defined-only " + quoted(std::string(NIVARO_TEST_BINARY_DIR) + "/libconvert.so") +
      " | awk '{print $3}' | sort");
  EXPECT_EQ(symbols, "setposition_callback\nstop_transcoding\nsynth_image\nsynth_trans\n");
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

TEST(RunControl, StopEndsARunWithinHalfASecondAndLeavesNoFile) {
  ProgressLog log;
  const CallbackScope scope(log);
  const OutputFolder folder;
  const std::string output = folder.file("out.mp4");
  // Set inside the task right after synth_trans returns, so the measured latency leaves out the
  // time the test thread needs to wake up from run.get().
  std::atomic<Clock::time_point> returned{};
  auto run = std::async(std::launch::async, [&] {
    // The High column: the slowest encoder settings, so the run is still
    // busy when the stop comes.
    const int result = synth_trans({"ffmpeg", "-d", "-ss", "00:00:00", "-i",
                                    media("dual_still_1280x640.mp4"), "-t", "00:00:03", "-b:v",
                                    "20000k", output},
                                   0, 1);
    returned = Clock::now();
    return result;
  });
  const Clock::time_point waited = Clock::now();
  // Waits for real progress, since a stop sent before the run has begun would test something else.
  // The 20 seconds keep a run that never reports from hanging the test; the ASSERT below then
  // fails.
  while (log.last() <= 0.0f && Clock::now() - waited < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(log.last(), 0.0f) << "the run got under way";
  // A run already near its end could finish with CONVERT_OK before the stop takes effect, which
  // would make the result depend on timing.
  ASSERT_LT(log.last(), 50.0f) << "the stop comes early in the run";
  // Taken before the call, so time spent inside stop_transcoding counts towards the latency.
  const Clock::time_point stopped = Clock::now();
  library().stop_transcoding();
  // get() waits for the run to end, so it has to come before reading the return time and listing
  // the folder.
  EXPECT_EQ(run.get(), CONVERT_ERR_STOPPED);
  const auto latency = std::chrono::duration<double>(returned.load() - stopped).count();
  std::printf("returned %.3f s after the stop\n", latency);
  EXPECT_LT(latency, 0.5);
  EXPECT_TRUE(folder.entries().empty()) << "neither the output nor its temporary file remain";
  // A finished run reports 100 at its end; a stopped one must not claim that.
  EXPECT_LT(log.last(), 100.0f);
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
  ProgressLog log;
  // Registered only after the refused run above, so the progress polled below can only come from
  // the second run.
  const CallbackScope scope(log);
  const std::string during = folder.file("during.mp4");
  auto run = std::async(std::launch::async, [&] {
    return synth_trans(medium(media("dual_still_1280x640.mp4"), during, "00:00:03"));
  });
  const Clock::time_point waited = Clock::now();
  while (log.last() <= 0.0f && Clock::now() - waited < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(log.last(), 0.0f) << "the run got under way";
  ASSERT_LT(log.last(), 50.0f) << "the other file comes early in the run";
  // The file has to appear after the run has started. Were it there earlier, the run would be
  // refused with CONVERT_ERR_OUTPUT_CREATE, as in the first half of the test, and the check at the
  // end of the run would never be reached.
  write_bytes(during, theirs);
  EXPECT_EQ(run.get(), CONVERT_ERR_WRITE);
  EXPECT_EQ(read_bytes(during), theirs);
  // Sorted so that the comparison does not depend on the order in which the folder is listed.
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
