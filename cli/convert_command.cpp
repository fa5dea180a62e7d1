#include "cli/convert_command.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "converter/output_directory_setting.h"
#include "converter/output_naming.h"
#include "cli/video_conversion.h"
#include "converter/source_check.h"
#include "platform/paths.h"
#include "stitch/still_image_name.h"
#include "stitch/photo_job.h"

namespace {

constexpr char kProgram[] = "nivaro-convert";

void Report(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), message.c_str());
}

// The chosen folder ends with '/' like the converter's own; without a choice
// the stored setting (or its default) is used, as the converter window does.
std::optional<QString> ResolveOutputDirectory(const std::string& chosen) {
  if (chosen.empty()) return LoadOutputDirectory(platform::TempDirectory());
  QString folder = QFile::decodeName(chosen.c_str());
  if (!QFileInfo(folder).isDir()) return std::nullopt;
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

QString FileNameOf(const std::string& path) {
  const QString decoded = QFile::decodeName(path.c_str());
  return decoded.mid(decoded.lastIndexOf(u'/') + 1);
}

bool ConvertPhoto(const std::string& path, const QString& folder, const ConvertOptions& options) {
  const QString output = BuildOutputPath(folder, FileNameOf(path), OutputKind::kPhoto);
  if (output.isEmpty()) {
    Report(path, "no free output name in the output directory");
    return false;
  }
  const std::string outputPath = QFile::encodeName(output).toStdString();
  const int result = stitch::stitch_photo(path.c_str(), outputPath.c_str(), options.rotation, 0,
                                          options.qualitySelector);
  if (result != stitch::kPhotoJobDone) {
    Report(path, "This stitching is failed. (code " + std::to_string(result) + ")");
    return false;
  }
  std::printf("%s\n", outputPath.c_str());
  std::fflush(stdout);
  return true;
}

bool ConvertVideoFile(const std::string& path, const QString& folder,
                      const ConvertOptions& options) {
  const QString output = BuildOutputPath(folder, FileNameOf(path), OutputKind::kVideo);
  if (output.isEmpty()) {
    Report(path, "no free output name in the output directory");
    return false;
  }
  const std::string outputPath = QFile::encodeName(output).toStdString();
  std::string message;
  const VideoConversionOutcome outcome =
      ConvertVideo(path, outputPath, options.rotation, options.qualitySelector,
                   options.startPercent, options.endPercent, message);
  if (outcome == VideoConversionOutcome::kStopped) {
    // Ctrl-C ends the whole command, not just this file.
    Report(path, message);
    std::exit(1);
  }
  if (outcome != VideoConversionOutcome::kConverted) {
    Report(path, message);
    return false;
  }
  std::printf("%s\n", outputPath.c_str());
  std::fflush(stdout);
  return true;
}

bool ConvertFile(const std::string& path, const QString& folder, const ConvertOptions& options) {
  const bool photo = IsStillImageName(path);
  if (PrepareSource(path, photo) != SourceCheck::kReady) {
    Report(path, SourceRefusalText(path, photo));
    return false;
  }
  if (photo) return ConvertPhoto(path, folder, options);
  return ConvertVideoFile(path, folder, options);
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
  const std::optional<QString> folder = ResolveOutputDirectory(options.outputDirectory);
  if (!folder) {
    Report(options.outputDirectory, "Output Path does not exist.");
    return 1;
  }
  bool allConverted = true;
  for (const std::string& path : options.files) allConverted = ConvertFile(path, *folder, options) && allConverted;
  return allConverted ? 0 : 1;
}
