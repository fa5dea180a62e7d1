#include "cli/convert_command.h"

#include <cstdio>
#include <cstdlib>

#include "cli/video_conversion.h"
#include "converter/convert_one_file.h"
#include "converter/output_directory_setting.h"

namespace {

constexpr char kProgram[] = "nivaro-convert";

void Report(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), message.c_str());
}

ConversionRequest RequestFor(const std::string& path, const std::string& folder,
                             const ConvertOptions& options) {
  return {path, folder, options.rotation, options.qualitySelector, options.startPercent,
          options.endPercent};
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
  const std::optional<std::string> folder = ResolveOutputDirectory(options.outputDirectory);
  if (!folder) {
    Report(options.outputDirectory, "Output Path does not exist.");
    return 1;
  }
  ConsoleVideoWatch watch;
  bool allConverted = true;
  for (const std::string& path : options.files) {
    const ConversionOutcome outcome = ConvertOneFile(RequestFor(path, *folder, options), &watch);
    if (outcome.end == ConversionEnd::kConverted) {
      std::printf("%s\n", outcome.outputPath.c_str());
      std::fflush(stdout);
      continue;
    }
    Report(path, outcome.message);
    // Ctrl-C ends the whole command, not just this file.
    if (outcome.end == ConversionEnd::kStopped) std::exit(1);
    allConverted = false;
  }
  return allConverted ? 0 : 1;
}
