// The platform core's view of the process: environment, program folder,
// mapped pages, Ctrl-C, terminals and libraries beside the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/environment.h"
#include "platform/interrupt_scope.h"
#include "platform/mapped_pages.h"
#include "platform/module_loader.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace {

// Keeps a variable that is set but empty apart from one that is not set: the first gives an empty
// string, the second no value.
TEST(Environment, GivesTheValueOrNothing) {
  ::setenv("NIVARO_PLATFORM_TEST_VALUE", "on the 2nd", 1);
  EXPECT_EQ(platform::EnvironmentValue("NIVARO_PLATFORM_TEST_VALUE"), "on the 2nd");
  ::setenv("NIVARO_PLATFORM_TEST_VALUE", "", 1);
  EXPECT_EQ(platform::EnvironmentValue("NIVARO_PLATFORM_TEST_VALUE"), "") << "set, but empty";
  ::unsetenv("NIVARO_PLATFORM_TEST_VALUE");
  EXPECT_EQ(platform::EnvironmentValue("NIVARO_PLATFORM_TEST_VALUE"), std::nullopt);
  EXPECT_EQ(platform::EnvironmentValue(nullptr), std::nullopt);
}

TEST(Process, KnowsItsFolderAndId) {
  EXPECT_EQ(platform::ProgramFolder(),
            std::filesystem::canonical(NIVARO_TEST_BINARY_DIR).string() + "/");
  EXPECT_EQ(platform::ProcessId(), static_cast<unsigned long>(::getpid()));
}

TEST(Process, StartsChildrenAndHearsHowTheyEnded) {
  EXPECT_GE(platform::ProcessorCount(), 1);
  std::string error;
  // A program that cannot be executed is reported by the call itself, not later as a child that
  // ended badly.
  EXPECT_FALSE(platform::StartProgram("/no/such/program", {}, &error));
  EXPECT_EQ(error, "No such file or directory");
  const auto succeeding = platform::StartProgram("/bin/sh", {"-c", "exit 0"}, &error);
  const auto failing = platform::StartProgram("/bin/sh", {"-c", "exit 3"}, &error);
  const auto waiting = platform::StartProgram("/bin/sleep", {"30"}, &error);
  int output = -1;
  int messages = -1;
  // After -c and the script, sh takes the next argument as $0, so "a b" printed in one piece shows
  // that its space did not split it.
  const auto speaking = platform::StartProgram("/bin/sh", {"-c", "echo \"$0\"; echo oops >&2", "a b"},
                                               &error, &output, &messages);
  ASSERT_TRUE(succeeding && failing && waiting && speaking) << error;
  // Reading one pipe to its end before the other works because each stream carries a few bytes; a
  // child that filled the second pipe would block and never close the first.
  EXPECT_EQ(platform::ReadToEndAndClose(output), "a b\n") << "its standard output, arguments untouched";
  EXPECT_EQ(platform::ReadToEndAndClose(messages), "oops\n") << "its standard error";
  // Ends the sleep at once instead of after 30 seconds; a child ended by a signal counts as not
  // succeeded.
  platform::InterruptChild(*waiting);
  // Children end in no fixed order, so the results are keyed by process id. The exact comparison
  // also shows that the failed start left no child behind.
  std::map<long, bool> ends;
  while (const auto end = platform::WaitForAnyChild()) ends[end->pid] = end->succeeded;
  EXPECT_EQ(ends, (std::map<long, bool>{
                      {*succeeding, true}, {*failing, false}, {*waiting, false}, {*speaking, true}}));
}

TEST(ModuleLoader, FindsLibrariesBesideTheProgramOrNothing) {
  EXPECT_NE(platform::LoadModuleBesideProgram("libm.so.6"), nullptr);
  EXPECT_EQ(platform::LoadModuleBesideProgram("libnot-beside-the-program.so"), nullptr);
  // The folder in a name counts: there is no fallback to the bare name, which loads above.
  EXPECT_EQ(platform::LoadModuleBesideProgram("/no/such/folder/libm.so.6"), nullptr);
  EXPECT_EQ(platform::LoadModuleBesideProgram(nullptr), nullptr);
}

TEST(MappedPages, AreZeroAndWritableOrNotThereAtAll) {
  const std::size_t size = std::size_t{3} << 20;
  auto* pages = static_cast<unsigned char*>(platform::MapZeroedPages(size));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages[0], 0);
  EXPECT_EQ(pages[size - 1], 0);
  platform::AdviseHugePages(pages, size);
  std::memset(pages, 0xA5, size);
  EXPECT_EQ(pages[size - 1], 0xA5);
  platform::UnmapPages(pages, size);
  // SIZE_MAX - 4095 is the largest multiple of 4096 that fits, so rounding up to 4 KiB pages
  // cannot wrap it to a small size; the mapping itself has to fail.
  EXPECT_EQ(platform::MapZeroedPages(SIZE_MAX - 4095), nullptr);
}

TEST(InterruptScope, TurnsCtrlCIntoAFlagForItsScope) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  {
    platform::InterruptScope scope;
    EXPECT_FALSE(scope.Requested());
    ::raise(SIGINT);
    EXPECT_TRUE(scope.Requested()) << "the process lives on and knows";
  }
  {
    platform::InterruptScope next;
    EXPECT_FALSE(next.Requested()) << "each scope starts afresh";
    ::raise(SIGINT);
    // Opened while the outer scope is still alive, so it must not clear the flag; the scope before
    // it had already ended, which is why its request was gone.
    platform::InterruptScope inner;
    EXPECT_TRUE(inner.Requested()) << "a Ctrl-C inside the outer scope is not forgotten";
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// What asks a converter to end: Ctrl-C, a kill or a shutdown, a closed
// terminal or a logout. Each stops the scope's job and nothing else; the
// handling before the scope comes back after it, and nohup is respected.
volatile sig_atomic_t seenByTheHandlerBefore = 0;
// Signal numbers are above 0, so 0 can mean that the handler has not run.
extern "C" void RecordSignal(int signal_number) { seenByTheHandlerBefore = signal_number; }

TEST(InterruptScope, EverySignalThatAsksToEndIsAFlagForItsScope) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    struct sigaction recording {};
    // The default action of these signals would end the test program at the second raise, so a
    // harmless handler stands in as the earlier handling.
    recording.sa_handler = RecordSignal;
    sigemptyset(&recording.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(signal_number, &recording, &before), 0);
    seenByTheHandlerBefore = 0;
    {
      platform::InterruptScope scope;
      ::raise(signal_number);
      EXPECT_TRUE(scope.Requested());
      EXPECT_EQ(seenByTheHandlerBefore, 0) << "taken over inside the scope";
    }
    ::raise(signal_number);
    EXPECT_EQ(seenByTheHandlerBefore, signal_number) << "handled as before once the scope ends";
    sigaction(signal_number, &before, nullptr);
  }
  // Started with nohup, a job outlives its terminal.
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  sigemptyset(&ignoring.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &ignoring, &before), 0);
  {
    platform::InterruptScope scope;
    ::raise(SIGHUP);
    EXPECT_FALSE(scope.Requested()) << "an ignored SIGHUP stays ignored";
  }
  struct sigaction after {};
  // One call puts the original handling back and reports what the scope left in place.
  sigaction(SIGHUP, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST(Process, AProcessRunsUntilItHasEnded) {
  EXPECT_TRUE(platform::ProcessRunning(platform::ProcessId()));
  const pid_t child = fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test program.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Holds whether or not the child has already exited, since an ended child keeps its process id
  // until waitpid collects it.
  EXPECT_TRUE(platform::ProcessRunning(static_cast<unsigned long>(child))) << "not yet reaped";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(platform::ProcessRunning(static_cast<unsigned long>(child)));
  EXPECT_FALSE(platform::ProcessRunning(0)) << "0 names no process";
  // Cut to 32 bits this value would become 0, so it has to be rejected before it is narrowed to a
  // pid_t.
  EXPECT_FALSE(platform::ProcessRunning(1ul << 40)) << "beyond any process id";
}

TEST(Terminal, AFileIsNoTerminal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(platform::IsTerminal(file));
  std::fclose(file);
  EXPECT_FALSE(platform::IsTerminal(nullptr));
}

}  // namespace
