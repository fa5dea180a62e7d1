// nivaro-convert: the command-line face of the converter.
//   nivaro-convert [--rotation 0|90|180|270] [--quality low|medium|high]
//                  [--output-dir DIR] [--start PCT --end PCT] [--jobs N]
//                  [--orient YAW,PITCH,ROLL] [--no-progress] FILE...
//   nivaro-convert --info FILE...   one JSON object a line per file
//   nivaro-convert --help | --version
// Exit status: 0 all done, 1 a file failed, 2 a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/convert_command.h"
#include "cli/convert_options.h"
#include "cli/media_info_report.h"
#include "nivaro_version.h"

namespace {

// Kept apart from the 1 that RunConvert returns when a file fails, so a script can tell a mistyped
// command line from a failed conversion.
constexpr int kExitUsage = 2;

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake, so that the usage text never mixes with the output paths a script reads from standard
// output.
void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: nivaro-convert [--rotation 0|90|180|270] [--quality low|medium|high]\n"
      "                      [--output-dir DIR] [--start PCT --end PCT] [--jobs N]\n"
      "                      [--orient YAW,PITCH,ROLL] [--no-progress] FILE...\n"
      "       nivaro-convert --info FILE...\n"
      "       nivaro-convert --help | --version\n"
      "Stitches each camera photo (JPEG) or video into an equirectangular panorama\n"
      "named after it (NAME_Nivaro360_N.jpg / .mp4) in the output directory and\n"
      "prints the path of each output.\n"
      "  --rotation    how the camera was held (default 0)\n"
      "  --orient      turn the panorama after the rotation (degrees): put in front\n"
      "                what lies YAW right and PITCH up, level a horizon rising\n"
      "                ROLL to the right (default 0,0,0; the manual's ANGLES)\n"
      "  --quality     low, medium (default) or high\n"
      "  --output-dir  where outputs go (default: the converter's output directory)\n"
      "  --start/--end the part of a video to convert, in percent of its length\n"
      "  --jobs        how many files are converted at the same time, each in a\n"
      "                process of its own (default: half the processors, as each\n"
      "                job keeps two busy; at most 64)\n"
      "  --no-progress no progress display\n"
      "  --info        print {\"path\", \"camera_type\", \"width\", \"height\", \"spherical\",\n"
      "                \"projection\", \"metadata\"}\n"
      "                as one JSON object a line for each FILE\n"
      "Exit status: 0 all converted, 1 a file failed, 2 usage error.\n",
      to);
}

int RunInfo(int count, char** paths) {
  // Each file is inspected and printed before the next one is opened. JsonString escapes control
  // characters, so a path that contains a newline still takes up a single line of output.
  for (int i = 0; i < count; ++i) std::printf("%s\n", ToJsonLine(InspectMediaFile(paths[i])).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The mode switches count only as the first argument, and the tests on argc must come before
  // argv[1] is read. Further along the line "--help" reaches ParseConvertOptions like any other
  // word that starts with dashes, and is refused there unless it stands after "--" or as the value
  // of an option.
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("nivaro-convert %s\n", kNivaroVersion);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--info") == 0) {
    if (argc < 3) {
      PrintUsage(stderr);
      return kExitUsage;
    }
    // Drops the program name and the switch: for "nivaro-convert --info a.jpg b.mp4" argc is 4, so
    // count is 2 and paths starts at a.jpg.
    return RunInfo(argc - 2, argv + 2);
  }
  std::string error;
  // Parsing starts at 1 to leave out the program name. An empty result means that error holds the
  // message, which is printed ahead of the usage text.
  const std::optional<ConvertOptions> options = ParseConvertOptions(argc, argv, 1, error);
  if (!options) {
    std::fprintf(stderr, "nivaro-convert: %s\n", error.c_str());
    PrintUsage(stderr);
    return kExitUsage;
  }
  return RunConvert(*options);
}
