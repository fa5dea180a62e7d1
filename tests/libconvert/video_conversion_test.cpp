// nivaro-convert's videos: the converter's request through the video job
// and libconvert.so, its refusals and failures in the converter's words,
// and Ctrl-C as Stop.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "cli/video_conversion.h"
#include "convert_test_support.h"
#include "converter/convert_one_file.h"
#include "mediainfo/media_length.h"
#include "stitch/calibration.h"

namespace {

using namespace convert_test;

// Adds the slash that ends the folder part of the request. The last two values are the same for
// every test here, and with them a two-second source comes out at its full length.
ConversionRequest VideoRequest(const std::string& source, const std::string& folder,
                               int quality) {
  return {source, folder + "/", 0, quality, 0, 100};
}

TEST(VideoConversion, ReadsTheLengthFromMediaInfo) {
  EXPECT_NEAR(static_cast<double>(mediainfo::QueryMediaLengthMs(media("dual_640x320.mp4"))),
              2000.0, 40.0);
  // A file that cannot be read is reported as length 0, not as a separate error.
  EXPECT_EQ(mediainfo::QueryMediaLengthMs(media("no-such-file.mp4")), 0);
}

TEST(VideoConversion, ConvertsTheWholeVideoAtLowQuality) {
  const OutputFolder folder;
  ConsoleVideoWatch watch(true);
  const ConversionOutcome outcome =
      ConvertOneFile(VideoRequest(media("dual_640x320.mp4"), folder.path(), 0), &watch);
  // Stops here on failure, since the probes below need an output file to read.
  ASSERT_EQ(outcome.end, ConversionEnd::kConverted) << outcome.message;
  EXPECT_EQ(outcome.outputPath, folder.file("dual_640x320_Nivaro360_0.mp4"));
  const auto video = probe_stream(outcome.outputPath, "v:0");
  EXPECT_EQ(video.at("r_frame_rate"), "15/1") << "the Low column's rate";
  // Allows one frame at 15 frames per second plus a millisecond, about 0.068 s either way.
  EXPECT_NEAR(probe_number(video, "duration"), 2.0, 1.0 / 15 + 1e-3);
  EXPECT_EQ(probe_number(video, "width"), 640);
}

// Spoils the source's calibration block once the converter's check has
// read it, before the job reaches the library.
class BlockSpoiler : public VideoConversionWatch {
 public:
  explicit BlockSpoiler(std::string source) : source_(std::move(source)) {}
  void Begin() override { spoiled = spoil_calibration_marker(source_); }
  void Tick(VideoJob& /*job*/) override {}
  bool spoiled = false;

 private:
  std::string source_;
};

// The block is deciphered once, by the check; the library stitches with
// what the check read and does not read the block again.
TEST(VideoConversion, DeciphersTheBlockOnceForTheWholeConversion) {
  const OutputFolder folder;
  const std::string source = folder.file("camera.mp4");
  std::filesystem::copy_file(media("dual_640x320.mp4"), source);
  BlockSpoiler watch(source);
  const long before = stitch::calibration_blocks_decoded();
  const ConversionOutcome outcome = ConvertOneFile(VideoRequest(source, folder.path(), 0), &watch);
  EXPECT_EQ(stitch::calibration_blocks_decoded() - before, 1);
  ASSERT_TRUE(watch.spoiled);
  ASSERT_EQ(outcome.end, ConversionEnd::kConverted) << outcome.message;
  EXPECT_EQ(outcome.outputPath, folder.file("camera_Nivaro360_0.mp4"));
  EXPECT_EQ(probe_number(probe_stream(outcome.outputPath, "v:0"), "width"), 640);
}

TEST(VideoConversion, ReportsRefusalsAndFailuresInTheConvertersWords) {
  const OutputFolder folder;
  ConsoleVideoWatch watch(true);
  // The folder "missing" is never created, so the source is acceptable and only the output fails.
  const ConversionOutcome missingFolder =
      ConvertOneFile(VideoRequest(media("dual_640x320.mp4"), folder.file("missing"), 1), &watch);
  EXPECT_EQ(missingFolder.end, ConversionEnd::kFailed);
  EXPECT_EQ(missingFolder.message, "Failed to create output file: No such file or directory");
  // Here the folder exists and the source is at fault, which ends as a refusal, not a failure.
  const ConversionOutcome plain =
      ConvertOneFile(VideoRequest(media("plain_320x160.mp4"), folder.path(), 1), &watch);
  EXPECT_EQ(plain.end, ConversionEnd::kRefused);
  EXPECT_EQ(plain.message, "This file is not captured by a qualified camera!");
  EXPECT_TRUE(folder.entries().empty());
}

TEST(VideoConversion, CtrlCStopsTheRunAndDeletesItsOutput) {
  const OutputFolder folder;
  ConsoleVideoWatch watch(true);
  // The lambda borrows folder and watch by reference. The future is declared after them and so
  // destroyed first, and its destructor waits for the run, so both outlive it even when an
  // assertion returns early.
  auto run = std::async(std::launch::async, [&] {
    return ConvertOneFile(VideoRequest(media("dual_still_1280x640.mp4"), folder.path(), 2), &watch);
  });
  // Ctrl-C is pressed once the run has taken it over (before that it would
  // end this test program, as it ends any program).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct sigaction during {};
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With a null new action this only reads the current disposition. The loop ends when the
    // handler changes, the run finishes or the minute is up.
    sigaction(SIGINT, nullptr, &during);
  } while (during.sa_handler == SIG_DFL && run.wait_for(std::chrono::seconds(0)) ==
                                              std::future_status::timeout &&
           std::chrono::steady_clock::now() < give_up);
  ASSERT_NE(during.sa_handler, SIG_DFL) << "the run takes Ctrl-C over";
  // A finished run would have given SIGINT back its default action, and the signal sent next would
  // end the whole test program.
  ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the run is still going when Ctrl-C comes";
  ::kill(::getpid(), SIGINT);
  // Bounds how long a stop may take; get() alone would wait without limit.
  ASSERT_EQ(run.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  const ConversionOutcome outcome = run.get();
  EXPECT_EQ(outcome.end, ConversionEnd::kStopped);
  EXPECT_EQ(outcome.message, "stopped");
  // Stopping part-way must not leave a partial video behind.
  EXPECT_TRUE(folder.entries().empty());
  // The handler is gone again: the process's own SIGINT disposition is back.
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
