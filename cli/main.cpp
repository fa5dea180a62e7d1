// nivaro-convert: the command-line face of the converter.
//   nivaro-convert --info FILE...   one JSON object a line per file
// Exit status: 0 all done, 1 a file failed, 2 a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/media_info_report.h"

namespace {

constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: nivaro-convert --info FILE...\n"
      "  --info   print {\"path\", \"camera_type\", \"width\", \"height\", \"spherical\"}\n"
      "           as one JSON object a line for each FILE\n",
      to);
}

int RunInfo(int count, char** paths) {
  for (int i = 0; i < count; ++i) std::printf("%s\n", ToJsonLine(InspectMediaFile(paths[i])).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--info") == 0) return RunInfo(argc - 2, argv + 2);
  PrintUsage(stderr);
  return kExitUsage;
}
