// nivaro-convert on camera videos, as a user runs it: the output path on
// standard output, progress on standard error, and Ctrl-C, a kill or a
// closed terminal ending the command with status 1, "stopped" and no output
// left; what a killed converter left is cleared by the next one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "convert_test_support.h"

namespace {

using namespace convert_test;

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Holds the process group pgid (SIGSTOP) until pid has stopped: while held,
// its conversions cannot end on their own, however fast the machine. False
// (with pid's status) when pid had already ended.
bool Hold(pid_t pgid, pid_t pid, int& status) {
  kill(-pgid, SIGSTOP);
  return !(waitpid(pid, &status, WUNTRACED) == pid && !WIFSTOPPED(status));
}

// Interrupts pid, then lets the held group go on: the interrupt is the first
// thing its conversions see.
void InterruptAndRelease(pid_t pgid, pid_t pid, int signal_number = SIGINT) {
  kill(pid, signal_number);
  kill(-pgid, SIGCONT);
}

// Runs nivaro-convert with arguments; with a signal given it sends it as
// soon as the command shows its first progress (so the conversion is under
// way however slowly the machine starts it).
CommandRun run_convert(const std::vector<std::string>& arguments, const OutputFolder& folder,
                       int interrupt = 0, const std::function<bool()>& ready = nullptr) {
  const std::string out_file = folder.file("stdout.txt");
  const std::string err_file = folder.file("stderr.txt");
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    setpgid(0, 0);  // a group of its own, to be held
    std::vector<std::string> copies = arguments;
    std::vector<char*> vector;
    std::string program = NIVARO_CONVERT;
    vector.push_back(program.data());
    for (std::string& argument : copies) vector.push_back(argument.data());
    vector.push_back(nullptr);
    execv(vector[0], vector.data());
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  if (interrupt) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      if (waitpid(child, &status, WNOHANG) == child) {
        ended = true;
        break;
      }
      const Bytes err = read_bytes(err_file);
      if (std::string(err.begin(), err.end()).find('%') != std::string::npos && (!ready || ready()))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Held while the signal is sent, so the run is stopped partway however
    // fast the machine converts the rest.
    if (!ended) ended = !Hold(child, child, status);
    if (!ended) InterruptAndRelease(child, child, interrupt);
  }
  CommandRun run;
  if (!ended) waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const Bytes out = read_bytes(out_file);
  const Bytes err = read_bytes(err_file);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  fs::remove(out_file);
  fs::remove(err_file);
  return run;
}

TEST(NivaroConvertVideo, PrintsTheOutputPathAndProgress) {
  const OutputFolder folder;
  const fs::path outputs = fs::path(folder.path()) / "out";
  fs::create_directories(outputs);
  const CommandRun run = run_convert({"--quality", "low", "--output-dir", outputs.string(),
                               media("dual_640x320.mp4")},
                              folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string expected = (outputs / "dual_640x320_Nivaro360_0.mp4").string();
  EXPECT_EQ(run.out, expected + "\n");
  EXPECT_NE(run.err.find("100%"), std::string::npos) << run.err;
  const auto video = probe_stream(expected, "v:0");
  EXPECT_EQ(video.at("profile"), "Main");
  EXPECT_EQ(video.at("r_frame_rate"), "15/1");
}

TEST(NivaroConvertVideo, CtrlCEndsTheCommandWithNothingLeft) {
  const OutputFolder folder;
  const fs::path outputs = fs::path(folder.path()) / "out";
  fs::create_directories(outputs);
  // Two files in turn: the command ends with the first, the second is never
  // begun.
  const CommandRun run = run_convert({"--jobs", "1", "--quality", "high", "--output-dir", outputs.string(),
                               media("dual_still_1280x640.mp4"), media("dual_640x320.mp4")},
                              folder, SIGINT);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("dual_still_1280x640.mp4: stopped"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(outputs));
}

// A kill, a shutdown (SIGTERM) and a closed terminal or a logout (SIGHUP)
// stop a video as Ctrl-C does.
TEST(NivaroConvertVideo, TermAndHangUpEndTheCommandAsCtrlCDoes) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const OutputFolder folder;
    const fs::path outputs = fs::path(folder.path()) / "out";
    fs::create_directories(outputs);
    const CommandRun run = run_convert({"--jobs", "1", "--quality", "high", "--output-dir", outputs.string(),
                                        media("dual_still_1280x640.mp4")},
                                       folder, signal_number);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("dual_still_1280x640.mp4: stopped"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(outputs)) << "no output, partial file or lock is left";
  }
}

// SIGKILL leaves no chance to clear up: the next converter writing into the
// folder removes the partial output and the lock of the dead one.
TEST(NivaroConvertVideo, WhatAKilledConverterLeftIsClearedByTheNextRun) {
  const OutputFolder folder;
  const fs::path outputs = fs::path(folder.path()) / "out";
  fs::create_directories(outputs);
  // Killed once its partial output is there beside its lock.
  const auto writing = [&] {
    for (const auto& entry : fs::directory_iterator(outputs))
      if (entry.path().filename().string().find(".part-") != std::string::npos) return true;
    return false;
  };
  const CommandRun killed = run_convert({"--jobs", "1", "--quality", "high", "--output-dir", outputs.string(),
                                         media("dual_still_1280x640.mp4")},
                                        folder, SIGKILL, writing);
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  const auto left = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outputs)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> after_kill = left();
  ASSERT_EQ(after_kill.size(), 2u) << "the dead converter's lock and partial output";
  EXPECT_EQ(after_kill[0], ".dual_still_1280x640_Nivaro360_0.mp4.lock");
  EXPECT_EQ(after_kill[1].rfind(".dual_still_1280x640_Nivaro360_0.mp4.part-", 0), 0u) << after_kill[1];
  const CommandRun next = run_convert({"--quality", "low", "--output-dir", outputs.string(),
                                       media("dual_640x320.mp4")},
                                      folder);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(left(), std::vector<std::string>{"dual_640x320_Nivaro360_0.mp4"});
}

// A stop sent to a batch's own process alone (as a script's kill would) is
// passed on: both running videos stop, and nothing is left of either.
void ExpectEveryVideoOfABatchStoppedBy(int signal_number) {
  SCOPED_TRACE(strsignal(signal_number));
  const OutputFolder folder;
  const fs::path outputs = fs::path(folder.path()) / "out";
  fs::create_directories(outputs);
  const fs::path second = fs::path(folder.path()) / "second.mp4";
  fs::copy_file(media("dual_still_1280x640.mp4"), second);
  const std::string out_file = folder.file("stdout.txt");
  const std::string err_file = folder.file("stderr.txt");
  const pid_t batch = fork();
  if (batch == 0) {
    dup2(open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    // A process group of its own: the signal below reaches the batch alone.
    setpgid(0, 0);
    execl(NIVARO_CONVERT, NIVARO_CONVERT, "--jobs", "2", "--quality", "high", "--output-dir",
          outputs.c_str(), media("dual_still_1280x640.mp4").c_str(), second.c_str(), nullptr);
    _exit(127);
  }
  // Both are under way once both have a partial output beside their names.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto partials = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(outputs))
      count += entry.path().filename().string().find(".part-") != std::string::npos;
    return count;
  };
  while (partials() < 2 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(partials(), 2) << "both videos are converting";
  int status = 0;
  ASSERT_TRUE(Hold(batch, batch, status)) << "the batch ended before it was held";
  ASSERT_EQ(partials(), 2) << "both videos are still converting, held";
  InterruptAndRelease(batch, batch, signal_number);
  ASSERT_EQ(waitpid(batch, &status, 0), batch);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  const Bytes err = read_bytes(err_file);
  const std::string messages(err.begin(), err.end());
  EXPECT_NE(messages.find("dual_still_1280x640.mp4: stopped"), std::string::npos) << messages;
  EXPECT_NE(messages.find("second.mp4: stopped"), std::string::npos) << messages;
  EXPECT_TRUE(fs::is_empty(outputs)) << "no output, partial file or lock is left";
}

TEST(NivaroConvertVideo, CtrlCStopsEveryVideoOfABatch) { ExpectEveryVideoOfABatchStoppedBy(SIGINT); }

TEST(NivaroConvertVideo, TermAndHangUpStopEveryVideoOfABatch) {
  for (const int signal_number : {SIGTERM, SIGHUP}) ExpectEveryVideoOfABatchStoppedBy(signal_number);
}

TEST(NivaroConvertVideo, ReportsAVideoThatIsNoCameraFile) {
  const OutputFolder folder;
  const CommandRun run = run_convert({"--output-dir", folder.path(), media("plain_320x160.mp4")}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("This file is not captured by a qualified camera!"), std::string::npos)
      << run.err;
}

}  // namespace
