// nivaro-convert's video job (ConvertVideo): the converter's vector through
// libconvert.so, the failure texts, and Ctrl-C as Stop.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "cli/media_length.h"
#include "cli/video_conversion.h"
#include "convert_test_support.h"

namespace {

using namespace convert_test;

TEST(VideoConversion, ReadsTheLengthFromMediaInfo) {
  EXPECT_NEAR(static_cast<double>(QueryMediaLengthMs(media("dual_640x320.mp4"))), 2000.0, 40.0);
  EXPECT_EQ(QueryMediaLengthMs(media("no-such-file.mp4")), 0);
}

TEST(VideoConversion, ConvertsTheWholeVideoAtLowQuality) {
  const OutputFolder folder;
  const std::string output = folder.file("video_Nivaro360_1.mp4");
  std::string message;
  ASSERT_EQ(ConvertVideo(media("dual_640x320.mp4"), output, 0, 0, 0, 100, message),
            VideoConversionOutcome::kConverted)
      << message;
  const auto video = probe_stream(output, "v:0");
  EXPECT_EQ(video.at("r_frame_rate"), "15/1") << "the Low column's rate";
  EXPECT_NEAR(probe_number(video, "duration"), 2.0, 1.0 / 15 + 1e-3);
  EXPECT_EQ(probe_number(video, "width"), 640);
}

TEST(VideoConversion, ReportsTheLibrarysFailuresInTheConvertersWords) {
  const OutputFolder folder;
  std::string message;
  EXPECT_EQ(ConvertVideo(media("dual_640x320.mp4"), folder.file("missing/out.mp4"), 0, 1, 0, 100,
                         message),
            VideoConversionOutcome::kFailed);
  EXPECT_EQ(message, "Failed to create output file.");
  EXPECT_EQ(ConvertVideo(media("plain_320x160.mp4"), folder.file("out.mp4"), 0, 1, 0, 100, message),
            VideoConversionOutcome::kFailed);
  EXPECT_EQ(message, "Failed to convert(errno=-1003).");
  EXPECT_TRUE(folder.entries().empty());
}

TEST(VideoConversion, CtrlCStopsTheRunAndDeletesItsOutput) {
  const OutputFolder folder;
  const std::string output = folder.file("out.mp4");
  std::string message;
  auto run = std::async(std::launch::async, [&] {
    return ConvertVideo(media("dual_still_1280x640.mp4"), output, 0, 2, 0, 100, message);
  });
  // Ctrl-C is pressed once the run has taken it over (before that it would
  // end this test program, as it ends any program).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct sigaction during {};
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sigaction(SIGINT, nullptr, &during);
  } while (during.sa_handler == SIG_DFL && run.wait_for(std::chrono::seconds(0)) ==
                                              std::future_status::timeout &&
           std::chrono::steady_clock::now() < give_up);
  ASSERT_NE(during.sa_handler, SIG_DFL) << "the run takes Ctrl-C over";
  ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the run is still going when Ctrl-C comes";
  ::kill(::getpid(), SIGINT);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(run.get(), VideoConversionOutcome::kStopped);
  EXPECT_EQ(message, "stopped");
  EXPECT_TRUE(folder.entries().empty());
  // The handler is gone again: the process's own SIGINT disposition is back.
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
