// nivaro-player's command line, as a terminal or a file manager gives it.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "platform/text_encoding.h"

namespace {

using Action = PlayerCommandLine::Action;

// One row of the table: a command line and the action and file that parsing it must give. An empty
// file means that the line yields no path to open.
struct LineCase {
  QStringList arguments;
  Action action;
  QString file;
};

// Runs each row through ParsePlayerCommandLine. Options and the file may come in either order, and
// "--" ends the options, so {"--", "--converter"} names a file called --converter. With {"a.mp4",
// "--version"} the version request wins and the file is dropped.
TEST(PlayerCommandLine, FilesUrisAndOptions) {
  const LineCase cases[] = {
      {{}, Action::kPlayer, ""},
      {{"clip.mp4"}, Action::kPlayer, "clip.mp4"},
      {{"/media/cam/IMG 1.JPG"}, Action::kPlayer, "/media/cam/IMG 1.JPG"},
      // What file managers pass: percent-encoded, possibly with localhost.
      {{"file:///media/cam/IMG%201%C3%A9.JPG"}, Action::kPlayer, "/media/cam/IMG 1é.JPG"},
      // Escapes of bytes that are not UTF-8 (a Latin-1 card) keep those bytes.
      {{"file:///media/cam/caf%E9%FF%FE.JPG"}, Action::kPlayer,
       platform::DecodeFileName("/media/cam/caf\xE9\xFF\xFE.JPG")},
      {{"file://localhost/tmp/a.mp4"}, Action::kPlayer, "/tmp/a.mp4"},
      {{"file:/tmp/a.mp4"}, Action::kPlayer, "/tmp/a.mp4"},
      // A colon in a relative name is no scheme.
      {{"12:30 clip.mp4"}, Action::kPlayer, "12:30 clip.mp4"},
      {{"--converter"}, Action::kConverter, ""},
      {{"--converter", "file:///tmp/a.jpg"}, Action::kConverter, "/tmp/a.jpg"},
      {{"a.jpg", "--converter"}, Action::kConverter, "a.jpg"},
      {{"--", "--converter"}, Action::kPlayer, "--converter"},
      {{"--help"}, Action::kHelp, ""},
      {{"a.mp4", "--version"}, Action::kVersion, ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const PlayerCommandLine line = ParsePlayerCommandLine(c.arguments);
    // The parser's own error text is printed on a mismatch, so a row refused by mistake shows the
    // reason.
    EXPECT_EQ(line.action, c.action) << line.error.toStdString();
    EXPECT_EQ(line.file, c.file);
  }
}

// Each refusal must carry its exact text, which repeats the offending option or address as it was
// typed. A file URI is refused too when its host is another machine: otherhost fails here, while
// localhost passes in the table above.
TEST(PlayerCommandLine, WhatItCannotOpenIsAUsageErrorThatSaysWhy) {
  const struct {
    QStringList arguments;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"a.mp4", "b.mp4"}, "only one file can be opened at a time"},
      {{"https://example.org/a.mp4"}, "only local files can be opened: https://example.org/a.mp4"},
      {{"sftp://host/a.mp4"}, "only local files can be opened: sftp://host/a.mp4"},
      {{"file://otherhost/a.mp4"}, "only local files can be opened: file://otherhost/a.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const PlayerCommandLine line = ParsePlayerCommandLine(c.arguments);
    EXPECT_EQ(line.action, Action::kUsageError);
    EXPECT_EQ(line.error, c.error);
    // No path may be left behind on an error, even for {"a.mp4", "b.mp4"}, where the first
    // argument alone would have been accepted.
    EXPECT_TRUE(line.file.isEmpty());
  }
}

}  // namespace
