#include "cli/convert_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/batch_conversion.h"
#include "cli/video_conversion.h"
#include "converter/convert_one_file.h"
#include "converter/output_directory.h"
#include "platform/interrupt_scope.h"
#include "platform/process.h"

namespace {

constexpr char kProgram[] = "nivaro-convert";

void Report(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), message.c_str());
}

ConversionRequest RequestFor(const std::string& path, const std::string& folder,
                             const ConvertOptions& options) {
  return {path,         folder, options.rotation, options.qualitySelector,
          options.startPercent, options.endPercent, options.orient};
}

// A photo job keeps two threads busy (stitching and encoding) and a video
// job's encoder all it is given: one job for every two processors. Measured
// on two processors, eight 5376x2688 photos took 4-6 % longer with two
// jobs than with one.
constexpr int kProcessorsPerJob = 2;

int JobsFor(const ConvertOptions& options) {
  const int jobs = options.jobs > 0 ? options.jobs
                                    : std::max(1, platform::ProcessorCount() / kProcessorsPerJob);
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), options.files.size()));
}

// One file after the other in this process. Ctrl-C (SIGTERM, SIGHUP alike)
// stops a video at once and lets a photo finish; no file after it is
// started.
int ConvertInTurn(const ConvertOptions& options, const std::string& folder) {
  const platform::InterruptScope interrupt;
  ConsoleVideoWatch watch(options.showProgress);
  bool allConverted = true;
  for (const std::string& path : options.files) {
    const ConversionOutcome outcome = ConvertOneFile(RequestFor(path, folder, options), &watch);
    if (outcome.end == ConversionEnd::kConverted) {
      std::printf("%s\n", outcome.outputPath.c_str());
      std::fflush(stdout);
    } else {
      Report(path, outcome.message);
      allConverted = false;
    }
    if (interrupt.Requested()) return 1;
  }
  return allConverted ? 0 : 1;
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
  const std::optional<std::string> folder = ResolveOutputDirectory(options.outputDirectory);
  if (!folder) {
    Report(options.outputDirectory, "Output Path does not exist.");
    return 1;
  }
  const int jobs = JobsFor(options);
  return jobs > 1 ? RunBatch(options, *folder, jobs) : ConvertInTurn(options, *folder);
}
