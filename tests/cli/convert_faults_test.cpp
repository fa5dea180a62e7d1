// nivaro-convert when the world goes wrong under it: writes that fail (a
// file size limit stands in for a full disk), a source cut or removed while
// it converts. Whatever happens, the command says so, exits 1 and leaves no
// output, partial file or lock behind, and the source is never touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "support/mp4_faststart.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using testing_support::quoted;

std::string Sim(const std::string& name) { return std::string(NIVARO_SIM_MEDIA_DIR) + "/" + name; }

class ConvertFaults : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("convert-faults-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs a shell script with $convert, $out and $source set; its status and
  // what nivaro-convert wrote on standard error.
  int Run(const std::string& source, const std::string& script, std::string* messages) const {
    const fs::path err = folder_ / "stderr.txt";
    const std::string command = "convert=" + quoted(NIVARO_CONVERT) + " out=" + quoted(Out()) +
                                " source=" + quoted(source) + " sh -c " + quoted(script) + " 2>" +
                                quoted(err.string());
    int status = -1;
    testing_support::command_output(command, &status);
    *messages = testing_support::read_text(err.string());
    return status;
  }
  std::string Out() const { return (folder_ / "out").string(); }
  std::string Copy(const std::string& name) const {
    const fs::path copy = folder_ / name;
    fs::copy_file(Sim(name), copy);
    return copy.string();
  }

  fs::path folder_;
};

// With writes limited to 200 KB (SIGXFSZ ignored, so a write fails with
// EFBIG as it would with ENOSPC), neither a photo nor a video is left half
// written.
TEST_F(ConvertFaults, WritesThatFailLeaveNothingBehind) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"converter_dual_0.jpg", "This stitching is failed. (code 32784): File too large\n"},
               {"dual_video_960x480_6s.mp4", "Failed to convert(errno=-1008): File too large\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Copy(c.name);
    const std::string before = testing_support::read_text(source);
    std::string messages;
    const int status = Run(source,
                           "trap '' XFSZ; ulimit -f 200; "
                           "exec \"$convert\" --no-progress --output-dir \"$out\" \"$source\"",
                           &messages);
    EXPECT_EQ(status, 1);
    EXPECT_NE(messages.find(source + ": " + c.message), std::string::npos) << messages;
    EXPECT_TRUE(fs::is_empty(Out()));
    EXPECT_EQ(testing_support::read_text(source), before) << "the source is never touched";
  }
}

// The output folder on a tmpfs of 64 KiB, mounted in a mount namespace of
// the conversion's own so nothing is left mounted, or the output folder
// closed to an unprivileged user: the write fails with the system's reason,
// nothing is left in the folder and the source is untouched. The listing of
// the folder is taken inside the namespace, where the tmpfs is seen.
TEST_F(ConvertFaults, OutputThatCannotBeWrittenFailsWithTheSystemsReason) {
  const std::string fullDisk =
      "unshare -m sh -c '"
      "mount -t tmpfs -o size=64k tmpfs \"$out\" || { echo \"tmpfs refused\" >&2; exit 99; }; "
      "\"$convert\" --no-progress --output-dir \"$out\" \"$source\"; status=$?; "
      "ls -A \"$out\" > \"$listing\"; exit $status'";
  const std::string closedFolder =
      "setpriv --reuid=65534 --regid=65534 --clear-groups "
      "\"$convert\" --no-progress --output-dir \"$out\" \"$source\"; status=$?; "
      "ls -A \"$out\" > \"$listing\"; exit $status";
  const struct {
    const char* name;
    const std::string& script;
    const char* message;
  } cases[] = {
      {"converter_dual_0.jpg", fullDisk, "This stitching is failed. (code 32784): No space left on device"},
      {"dual_video_960x480_6s.mp4", fullDisk, "Failed to convert(errno=-1008): No space left on device"},
      {"converter_dual_0.jpg", closedFolder, "This stitching is failed. (code 1004): Permission denied"},
      {"dual_video_960x480_6s.mp4", closedFolder, "Failed to create output file: Permission denied"},
  };
  // The unprivileged user reads the source through these folders.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const std::string listing = (folder_ / "listing.txt").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (&c.script == &fullDisk ? " on a full disk" : " unwritable"));
    const std::string source = Copy(c.name);
    const std::string before = testing_support::read_text(source);
    fs::remove(listing);
    std::string messages;
    const int status = Run(source, "listing=" + quoted(listing) + "; export listing; " + c.script, &messages);
    ASSERT_NE(status, 99) << "a tmpfs could not be mounted in a private namespace: " << messages;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(messages, "nivaro-convert: " + source + ": " + c.message + "\n");
    EXPECT_TRUE(fs::exists(listing));
    EXPECT_EQ(testing_support::read_text(listing), "") << "left in the output folder";
    EXPECT_TRUE(fs::is_empty(Out()));
    EXPECT_EQ(testing_support::read_text(source), before) << "the source is never touched";
    fs::remove(source);
  }
}

// A library hidden behind an empty file in a mount namespace of the
// command's own. nivaro-convert never needs the media engine; without
// MediaInfo a photo is still converted (its size is in its header) and a
// video is refused naming the library.
TEST_F(ConvertFaults, AMissingLibraryIsNamedAndWhatDoesNotNeedItConverts) {
  const struct {
    const char* library;
    const char* name;
    int status;
    const char* message;
  } cases[] = {
      {"libmediainfo.so.0", "converter_dual_0.jpg", 0, ""},
      {"libmediainfo.so.0", "dual_video_960x480_6s.mp4", 1,
       "the media information library libmediainfo.so.0 cannot be loaded"},
      {"libvlc.so.5", "converter_dual_0.jpg", 0, ""},
      {"libvlc.so.5", "dual_video_960x480_6s.mp4", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " without " + c.library);
    const std::string library = testing_support::command_output(
        "ldconfig -p | awk '$1 == \"" + std::string(c.library) + "\" { print $NF; exit }'");
    ASSERT_FALSE(library.empty()) << c.library << " is not installed";
    const std::string source = Copy(c.name);
    std::string messages;
    const int status = Run(source,
                           "unshare -m sh -c '"
                           "mount --bind /dev/null " + library.substr(0, library.size() - 1) +
                               " || exit 99; "
                               "exec \"$convert\" --no-progress --output-dir \"$out\" \"$source\"'",
                           &messages);
    ASSERT_NE(status, 99) << "the library could not be hidden: " << messages;
    EXPECT_EQ(status, c.status) << messages;
    if (c.status == 0) {
      EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), 1);
    } else {
      EXPECT_NE(messages.find(source + ": " + c.message + "\n"), std::string::npos) << messages;
      EXPECT_TRUE(fs::is_empty(Out()));
    }
    // The loader's own reason, once, whenever the library was asked for.
    const bool asked = std::string(c.library) == "libmediainfo.so.0";
    EXPECT_EQ(messages.find("nivaro-convert: the media information library libmediainfo.so.0 "
                            "cannot be loaded: ") != std::string::npos,
              asked)
        << messages;
    for (const auto& entry : fs::directory_iterator(Out())) fs::remove(entry.path());
    fs::remove(source);
  }
}

// The script starts the conversion, waits until its partial output shows
// that the video is under way, then does what is given to the source.
std::string WhileConverting(const std::string& action) {
  return "\"$convert\" --no-progress --quality low --output-dir \"$out\" \"$source\" & job=$!; "
         "until ls -a \"$out\" | grep -q '\\.part-'; do "
         "  kill -0 $job 2>/dev/null || break; sleep 0.02; "
         "done; " +
         action + "; wait $job";
}

TEST_F(ConvertFaults, ASourceCutWhileItConvertsFailsCleanly) {
  const std::string source = Copy("dual_video_960x480_60s.mp4");
  const auto half = fs::file_size(source) / 2;
  std::string messages;
  const int status =
      Run(source, WhileConverting("truncate -s " + std::to_string(half) + " \"$source\""), &messages);
  EXPECT_EQ(status, 1);
  EXPECT_NE(messages.find(source + ": Failed to convert(errno="), std::string::npos) << messages;
  // The source's index was read before the cut: the reads that fail are
  // named as the source's damage.
  EXPECT_NE(messages.find(source + ": Failed to convert(errno=-1011): the video is damaged or "
                                   "incomplete\n"),
            std::string::npos)
      << messages;
  EXPECT_TRUE(fs::is_empty(Out()));
}

// A camera video cut short (as a copy to a full card leaves it) or with its
// index lost is refused naming the damage, not as a file of another camera,
// and before any conversion starts; the moov-first copy shows that a cut
// file whose calibration is still readable is refused as well.
TEST_F(ConvertFaults, ADamagedVideoIsRefusedAsDamaged) {
  const std::string original = testing_support::read_text(Sim("dual_video_960x480_6s.mp4"));
  const std::string moovFirst = testing_support::faststart(original);
  const std::size_t half = original.size() / 2;
  const std::size_t moovAt = original.rfind("moov") - 4;
  std::string moovRenamed = original;
  moovRenamed.replace(moovAt + 4, 4, "free");
  std::string stcoRenamed = original;
  stcoRenamed.replace(stcoRenamed.rfind("stco"), 4, "xxxx");
  const struct {
    const char* name;
    std::string bytes;
    std::string message;  // empty: converted
  } cases[] = {
      {"moov_first.mp4", moovFirst, ""},
      {"cut.mp4", original.substr(0, half),
       "it ends at byte " + std::to_string(half) + " of " + std::to_string(moovAt)},
      {"moov_first_cut.mp4", moovFirst.substr(0, half),
       "it ends at byte " + std::to_string(half) + " of " + std::to_string(original.size())},
      {"no_moov.mp4", moovRenamed, "it has no index (moov box)"},
      {"no_chunk_offsets.mp4", stcoRenamed, "its index (moov box) is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = (folder_ / c.name).string();
    testing_support::write_bytes(source, testing_support::Bytes(c.bytes.begin(), c.bytes.end()));
    std::string messages;
    const int status = Run(source,
                           "exec \"$convert\" --no-progress --quality low --output-dir \"$out\" "
                           "\"$source\"",
                           &messages);
    if (c.message.empty()) {
      EXPECT_EQ(status, 0) << messages;
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(messages, "nivaro-convert: " + source +
                              ": This file is damaged or incomplete: " + c.message + ".\n");
      EXPECT_TRUE(fs::is_empty(Out()));
    }
    for (const auto& entry : fs::directory_iterator(Out())) fs::remove(entry.path());
  }
}

// A removed file stays readable to whoever has it open: the conversion
// goes on to a complete panorama.
TEST_F(ConvertFaults, ASourceRemovedWhileItConvertsIsStillConverted) {
  const std::string source = Copy("dual_video_960x480_6s.mp4");
  std::string messages;
  const int status = Run(source, WhileConverting("rm \"$source\""), &messages);
  EXPECT_EQ(status, 0) << messages;
  const fs::path output = fs::path(Out()) / "dual_video_960x480_6s_Nivaro360_0.mp4";
  ASSERT_TRUE(fs::exists(output));
  const std::string duration = testing_support::command_output(
      "ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(output.string()));
  EXPECT_NEAR(std::strtod(duration.c_str(), nullptr), 6.0, 0.2);
  EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), 1);
}

}  // namespace
