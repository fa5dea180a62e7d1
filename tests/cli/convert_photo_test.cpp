// nivaro-convert on camera photos made by the simulator: output names,
// folders, messages and exit status as a user meets them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/output_reservation.h"
#include "nivaro_version.h"
#include "support/file_bytes.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using testing_support::quoted;

// What one run of the command leaves to check: its exit status and its two output streams, kept
// apart because the tests compare standard output with the printed panorama paths and standard
// error with the messages.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Each test works in a folder named by the process id, so test processes running side by side
// don't meet. Tests within one process reuse the same path, so TearDown has to remove everything:
// a panorama left behind would shift the numbers in the names the next test expects.
class ConvertPhotos : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("convert-photos-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "out");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Both strings are pasted into a shell command as they are, so callers quote every path
  // themselves. The environment goes in front of the program name, as in TMPDIR='...'
  // nivaro-convert, and therefore holds for that one command only.
  ProgramRun Convert(const std::string& arguments, const std::string& environment = "") const {
    // Kept beside the out folder and not in it, because several tests assert that out is empty.
    // The redirection truncates the file, so each run reads back its own messages only.
    const fs::path err = folder_ / "stderr.txt";
    const std::string command = environment + " " + NIVARO_CONVERT + " " + arguments + " 2>" +
                                quoted(err.string());
    // The status starts at -1, a value no test here expects, so a status that was never filled in
    // can't pass for a result.
    ProgramRun run{-1, {}, {}};
    run.out = testing_support::command_output(command, &run.status);
    run.err = testing_support::read_text(err.string());
    return run;
  }
  // Unquoted, since it is compared with the paths the command prints; OutDir below is the quoted
  // form for the command line.
  std::string Out(const std::string& name) const { return (folder_ / "out" / name).string(); }
  std::string OutDir() const { return quoted((folder_ / "out").string()); }

  fs::path folder_;
};

// The name may climb out of the folder: "../pano_800x400.jpg" picks a picture from the folder
// above.
std::string Sim(const std::string& name) { return std::string(NIVARO_SIM_MEDIA_DIR) + "/" + name; }

TEST_F(ConvertPhotos, PrintsEachPanoramaNamedByTheConverterRule) {
  const std::string both = quoted(Sim("converter_dual_0.jpg")) + " " + quoted(Sim("converter_single_0.jpg"));
  const ProgramRun first = Convert("--quality high --output-dir " + OutDir() + " " + both);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, Out("converter_dual_0_Nivaro360_0.jpg") + "\n" +
                           Out("converter_single_0_Nivaro360_0.jpg") + "\n");
  // The first run took number 0 for this photo, so the same source and folder now give number 1.
  const ProgramRun again = Convert("--output-dir " + OutDir() + " " + quoted(Sim("converter_dual_0.jpg")));
  EXPECT_EQ(again.out, Out("converter_dual_0_Nivaro360_1.jpg") + "\n") << "a taken name is never overwritten";
  // A panorama is no camera file any more, and it is 2:1.
  const ProgramRun info = Convert("--info " + quoted(Out("converter_dual_0_Nivaro360_0.jpg")));
  EXPECT_NE(info.out.find("\"width\": 2880, \"height\": 1440"), std::string::npos) << info.out;
  // The comma belongs to the searched text: without it, a type such as 10 would match the search
  // for 1.
  EXPECT_EQ(info.out.find("\"camera_type\": 1,"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("\"camera_type\": 2,"), std::string::npos) << info.out;
}

TEST_F(ConvertPhotos, ARefusedFileIsReportedAndTheOthersStillConverted) {
  const std::string plain = Sim("../pano_800x400.jpg");
  // The refused picture comes first, so the panorama expected below shows that the command went on
  // past it. One refusal is enough to make the exit status 1.
  const ProgramRun run = Convert("--output-dir " + OutDir() + " " + quoted(plain) + " " +
                          quoted(Sim("converter_single_90.jpg")) + " --rotation 90");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(plain + ": This file is not captured by a qualified camera!"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(Out("pano_800x400_Nivaro360_0.jpg")));
  EXPECT_EQ(run.out, Out("converter_single_90_Nivaro360_0.jpg") + "\n") << "options may follow files";
}

TEST_F(ConvertPhotos, WithoutAFolderTheConverterSettingDecides) {
  // No settings file: the temporary path with "Temp" replaced.
  const fs::path temp = folder_ / "Temp";
  fs::create_directories(temp);
  // With TMPDIR at folder_/Temp, the panorama is expected in the sibling folder "Nivaro Converter
  // and Player". The test creates Temp only; the other folder is left to the command.
  const ProgramRun run = Convert(quoted(Sim("converter_single_0.jpg")), "TMPDIR=" + quoted(temp.string()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, (folder_ / "Nivaro Converter and Player" / "converter_single_0_Nivaro360_0.jpg").string() + "\n");
}

TEST_F(ConvertPhotos, UsageErrorsAndAMissingFolder) {
  const std::string photo = quoted(Sim("converter_single_0.jpg"));
  // Values outside what an option takes, a range that ends before it starts (50 to 40), an option
  // without its value, and a command line without files. All give status 2 and the usage text,
  // whereas a file or folder that fails gives 1.
  const std::string usage_errors[] = {"--rotation 45 " + photo, "--quality best " + photo,
                                     "--start 50 --end 40 " + photo, "--output-dir",
                                     "--quality high", "--jobs 0 " + photo, "--jobs 65 " + photo,
                                     "--jobs two " + photo};
  for (const std::string& arguments : usage_errors) {
    const ProgramRun run = Convert(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << arguments;
  }
  // This command line is well formed and only the folder is absent, hence status 1 and not 2.
  const ProgramRun missing = Convert("--output-dir " + quoted((folder_ / "nowhere").string()) + " " + photo);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Output Path does not exist."), std::string::npos) << missing.err;
}

TEST_F(ConvertPhotos, AFileThatCannotBeReadIsReportedWithTheSystemsReason) {
  // On Linux a folder can be opened for reading and it is the read that fails, so this case covers
  // a later step than the missing file, which fails on opening.
  fs::create_directories(folder_ / "a folder.jpg");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{(folder_ / "missing.jpg").string(), "No such file or directory"},
               {(folder_ / "a folder.jpg").string(), "Is a directory"}};
  for (const auto& c : cases) {
    const ProgramRun run = Convert("--output-dir " + OutDir() + " " + quoted(c.path));
    EXPECT_EQ(run.status, 1);
    // Compared whole, so a second message or a usage text after the reason would fail the test.
    EXPECT_EQ(run.err, "nivaro-convert: " + c.path + ": " + c.reason + "\n");
  }
  EXPECT_TRUE(fs::is_empty(folder_ / "out"));
}

// A camera photo cut short converts to nothing: the failure names how
// much of the photo is there, where a panorama grey below the cut would
// have been reported as a success.
TEST_F(ConvertPhotos, ACutPhotoIsRefusedNamingItsIntactRows) {
  const testing_support::Bytes photo = testing_support::read_bytes(Sim("converter_dual_0.jpg"));
  const std::string cut = (folder_ / "cut.jpg").string();
  testing_support::write_bytes(cut, testing_support::Bytes(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(photo.size() / 2)));
  const ProgramRun run = Convert("--output-dir " + OutDir() + " " + quoted(cut));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string start = "nivaro-convert: " + cut +
                            ": This stitching is failed. (code 32776): the photo is cut short: ";
  const std::string end = " of 1440 rows\n";
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  ASSERT_EQ(run.err.rfind(start, 0), 0u) << run.err;
  // This has to stop the test: with a shorter text, the unsigned subtraction below could wrap, and
  // stoi throws when it finds no digits.
  ASSERT_GT(run.err.size(), start.size() + end.size()) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
  // stoi stops at the first character that isn't a digit, so "700 of 1440 rows" would give 700.
  const int rows = std::stoi(run.err.substr(start.size()));
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 1440);
  EXPECT_TRUE(fs::is_empty(folder_ / "out"));
}

// Phones, card readers and file managers rename photos: a camera photo is
// known by its content, so under .jpeg or .JPG it has its type and size and
// gives the very panorama it gives under its own name.
TEST_F(ConvertPhotos, ACameraPhotoRenamedIsStillAPhoto) {
  const std::string source = Sim("converter_single_0.jpg");
  const std::string names[] = {"renamed.jpeg", "RENAMED.JPG"};
  // Every path is added with a space before it, so the list can follow "--info" or the output
  // folder directly.
  std::string renamed;
  for (const std::string& name : names) {
    fs::copy_file(source, folder_ / name);
    renamed += " " + quoted((folder_ / name).string());
  }
  const ProgramRun info = Convert("--info" + renamed);
  EXPECT_EQ(info.status, 0) << info.err;
  // One JSON object per line, in the order of the arguments.
  std::string expected;
  for (const std::string& name : names)
    expected += "{\"path\": \"" + (folder_ / name).string() +
                "\", \"camera_type\": 1, \"width\": 1440, \"height\": 1080, \"spherical\": false, "
                "\"projection\": null, \"metadata\": []}\n";
  EXPECT_EQ(info.out, expected);

  // The stems differ in case, so on a case-sensitive file system each output gets number 0. The
  // outputs end in .jpg whatever the extension of the source.
  const ProgramRun run = Convert("--output-dir " + OutDir() + renamed + " " + quoted(source));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Out("renamed_Nivaro360_0.jpg") + "\n" + Out("RENAMED_Nivaro360_0.jpg") + "\n" +
                         Out("converter_single_0_Nivaro360_0.jpg") + "\n");
  const std::string panorama = testing_support::read_text(Out("converter_single_0_Nivaro360_0.jpg"));
  // Without this, the comparisons below could hold between empty texts.
  ASSERT_FALSE(panorama.empty());
  EXPECT_EQ(testing_support::read_text(Out("renamed_Nivaro360_0.jpg")), panorama);
  EXPECT_EQ(testing_support::read_text(Out("RENAMED_Nivaro360_0.jpg")), panorama);
}

// Several processes at once: the batch prints in the order of its files,
// whichever ends first, and reports a refusal among them.
TEST_F(ConvertPhotos, ABatchOfJobsPrintsInTheOrderOfItsFiles) {
  // Five files for three jobs, so some have to wait for a free place. The third is no camera
  // photo: it leaves no line on standard output, and the four panoramas around it keep their
  // order.
  const std::string files[] = {"converter_dual_0.jpg", "converter_single_90.jpg", "../pano_800x400.jpg",
                               "converter_dual_270.jpg", "converter_single_0.jpg"};
  std::string arguments = "--jobs 3 --output-dir " + OutDir();
  for (const std::string& file : files) arguments += " " + quoted(Sim(file));
  const ProgramRun run = Convert(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Out("converter_dual_0_Nivaro360_0.jpg") + "\n" +
                         Out("converter_single_90_Nivaro360_0.jpg") + "\n" +
                         Out("converter_dual_270_Nivaro360_0.jpg") + "\n" +
                         Out("converter_single_0_Nivaro360_0.jpg") + "\n");
  EXPECT_NE(run.err.find("pano_800x400.jpg: This file is not captured by a qualified camera!"),
            std::string::npos)
      << run.err;
  // The same files one after the other give the same panoramas.
  const ProgramRun inTurn = Convert("--jobs 1 --output-dir " + OutDir() + " " +
                                    quoted(Sim("converter_dual_0.jpg")));
  // Number 0 comes from the batch and number 1 from the run just made, as the name was taken by
  // then.
  EXPECT_EQ(testing_support::read_text(Out("converter_dual_0_Nivaro360_0.jpg")),
            testing_support::read_text(Out("converter_dual_0_Nivaro360_1.jpg")));
}

// Two converters on one folder never take the same name, whether one holds
// it already or both start at the same moment; both outputs are complete.
TEST_F(ConvertPhotos, TwoConvertersOnOneFolderTakeTwoNames) {
  const std::string photo = quoted(Sim("converter_dual_0.jpg"));
  {
    // The reservation lives until the end of this block. While it holds number 0, the command, a
    // separate process, has to move on to number 1.
    const OutputReservation held = OutputReservation::Reserve(
        (folder_ / "out").string() + "/", Sim("converter_dual_0.jpg"), OutputKind::kPhoto);
    ASSERT_TRUE(held.held());
    const ProgramRun run = Convert("--output-dir " + OutDir() + " " + photo);
    EXPECT_EQ(run.out, Out("converter_dual_0_Nivaro360_1.jpg") + "\n") << run.err;
  }
  // Emptying the folder lets the second half start again from number 0; the assertion that follows
  // also shows that the ended reservation left no file.
  fs::remove(Out("converter_dual_0_Nivaro360_1.jpg"));
  ASSERT_TRUE(fs::is_empty(folder_ / "out"));
  const std::string one = std::string(NIVARO_CONVERT) + " --output-dir " + OutDir() + " " + photo;
  int status = -1;
  // Both converters start in the background and are awaited by process id. Since wait returns the
  // exit status of its process, the && gives 0 only if both succeeded.
  const std::string out = testing_support::command_output(
      "(" + one + " & first=$!; " + one + " & second=$!; wait $first && wait $second) 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_ / "out")) names.push_back(entry.path().filename());
  // A directory iterator gives its entries in no particular order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"converter_dual_0_Nivaro360_0.jpg",
                                             "converter_dual_0_Nivaro360_1.jpg"}))
      << "nothing else is left behind";
  const std::string first = testing_support::read_text(Out("converter_dual_0_Nivaro360_0.jpg"));
  EXPECT_GT(first.size(), 10000u);
  // FF D9 is the marker that ends a JPEG. As the second output must equal this one byte for byte,
  // the checks of size and ending cover both.
  EXPECT_EQ(first.substr(first.size() - 2), "\xFF\xD9");
  EXPECT_EQ(first, testing_support::read_text(Out("converter_dual_0_Nivaro360_1.jpg")));
}

// Names from old cards, archives and shares need not be UTF-8: the file is
// found by its bytes, the output is named from those bytes and printed as
// them (a script reads it back), and only the JSON text shows U+FFFD.
TEST_F(ConvertPhotos, NamesThatAreNotUtf8ConvertByTheirBytes) {
  // In UTF-8, E9 opens a sequence of three bytes, but the dot of ".jpg" follows it here; FF and FE
  // occur in no UTF-8 text at all.
  const std::string names[] = {"caf\xE9", "\xFF\xFE"};
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    const fs::path source = folder_ / (name + ".jpg");
    fs::copy_file(Sim("converter_dual_0.jpg"), source);
    const ProgramRun run = Convert("--no-progress --output-dir " + OutDir() + " " + quoted(source.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Out(name + "_Nivaro360_0.jpg") + "\n");
    EXPECT_TRUE(fs::is_regular_file(Out(name + "_Nivaro360_0.jpg")));
    const ProgramRun info = Convert("--info " + quoted(source.string()));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"camera_type\": 2, \"width\": 2880, \"height\": 1440"), std::string::npos)
        << info.out;
    // EF BF BD is U+FFFD in UTF-8. One is expected for the lone E9 and two for FF FE; the "caf" or
    // "/" before them fixes the count, since an extra one would break the match.
    EXPECT_NE(info.out.find(name == "caf\xE9" ? "caf\xEF\xBF\xBD.jpg\"" : "/\xEF\xBF\xBD\xEF\xBF\xBD.jpg\""),
              std::string::npos)
        << info.out;
  }
}

TEST_F(ConvertPhotos, TellsItsVersion) {
  const ProgramRun run = Convert("--version");
  EXPECT_EQ(run.status, 0);
  // The whole of standard output is compared, so a script can rely on this single line.
  EXPECT_EQ(run.out, std::string("nivaro-convert ") + kNivaroVersion + "\n");
}

}  // namespace
