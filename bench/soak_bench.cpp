// A soak of the player window and the converter's video job: resources
// held after many uses must not grow. Takes minutes, so it is not part of
// the bench target; `cmake --build BUILD --target soak_run` runs it, or by
// hand (needs a display, Xvfb will do; a silent ALSA device spares the
// engine's sound output from looking for a card):
//   soak_bench NIVARO_CAMERA_SIM [PLAYER_CYCLES [CONVERSIONS]]
// Makes small camera files with the simulator in a temporary folder, then
//  1. opens them one after another in one player window, by its open
//     button, as a user does: camera videos (dual- and single-lens, with
//     sound), camera photos and a 2:1 equirectangular video; each plays
//     until a few frames are drawn and is stopped by the stop button;
//  2. converts a short camera video again and again through the video job,
//     by turns the way nivaro-convert does (a job for each file) and the
//     way the converter window does (one job, posted again), and removes
//     each output.
// Every 10 cycles it prints the open file descriptors, threads, resident
// memory and the allocator's heap (in use, and held from the system), and
// the peak resident memory at the end. Exit status 1 when a cycle
// fails (a file that does not play, a conversion that fails).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/video_player_dlg.h"
#include "converter/convert_one_file.h"
#include "converter/video_job.h"
#include "libconvert/conversion_binding.h"
#include "mediainfo/media_length.h"
#include "platform/dialog_service.h"

namespace {

constexpr int kReportEvery = 10;
constexpr int kFramesPerCycle = 3;
constexpr int kCycleTimeoutMs = 60000;

// ---- What the process holds ------------------------------------------------

struct Holdings {
  int descriptors = 0;
  int threads = 0;
  long rssKb = 0;
  long peakRssKb = 0;
  // The allocator's view: bytes handed out and not yet freed, and what it
  // keeps from the system for them. Held memory that grows while the bytes
  // in use stay flat is the allocator's arenas, not a leak.
  std::size_t heapInUse = 0;
  std::size_t heapHeld = 0;
};

// The values of /proc/self/status ("Threads:  12", "VmRSS:  1024 kB").
void ReadStatus(Holdings& into) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    const long value = std::atol(line.c_str() + colon + 1);
    if (name == "Threads") into.threads = static_cast<int>(value);
    else if (name == "VmRSS") into.rssKb = value;
    else if (name == "VmHWM") into.peakRssKb = value;
  }
}

Holdings Measure() {
  Holdings now;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++now.descriptors;
  --now.descriptors;  // the listing's own
  ReadStatus(now);
  const struct mallinfo2 heap = mallinfo2();
  now.heapInUse = heap.uordblks + heap.hblkhd;
  now.heapHeld = heap.arena + heap.hblkhd;
  return now;
}

void PrintHeader(const char* phase, const char* unit) {
  std::printf("\n%s\n| %s | descriptors | threads | VmRSS MiB | heap in use MiB | heap held MiB |\n"
              "|---|---|---|---|---|---|\n", phase, unit);
}

void PrintRow(const std::string& cycle, const Holdings& h) {
  constexpr double kMiB = 1024.0 * 1024.0;
  std::printf("| %s | %d | %d | %.1f | %.1f | %.1f |\n", cycle.c_str(), h.descriptors, h.threads,
              static_cast<double>(h.rssKb) / 1024.0, static_cast<double>(h.heapInUse) / kMiB,
              static_cast<double>(h.heapHeld) / kMiB);
  std::fflush(stdout);
}

// ---- The media ---------------------------------------------------------------

bool Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments);
  if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    std::fprintf(stderr, "soak_bench: %s %s failed\n", qPrintable(program),
                 qPrintable(arguments.join(' ')));
    return false;
  }
  return true;
}

struct SoakMedia {
  std::vector<QString> playerFiles;
  QString conversionSource;
};

// Small files, so a cycle is quick and the soak counts cycles, not pixels.
std::optional<SoakMedia> MakeMedia(const QString& simulator, const QString& folder) {
  const QStringList dualVideo{"--kind", "dual", "--media", "video", "--size", "960x480",
                              "--duration", "3", "--audio", "--scene-motion", "20"};
  const QStringList singleVideo{"--kind", "single", "--media", "video", "--size", "960x720",
                                "--duration", "3", "--audio", "--centre", "480,360", "--radius", "350"};
  const QStringList dualPhoto{"--kind", "dual", "--media", "photo", "--size", "1920x960"};
  const QStringList singlePhoto{"--kind", "single", "--media", "photo", "--size", "1440x1080"};
  const QStringList panorama{"--kind", "dual", "--media", "panorama", "--size", "1024x512"};
  const QStringList convertible{"--kind", "dual", "--media", "video", "--size", "960x480",
                                "--duration", "1", "--audio", "--lens-geometry", "converter"};
  SoakMedia media;
  const auto make = [&](const QString& name, const QStringList& arguments) {
    return Run(simulator, QStringList(arguments) << "--output" << folder + "/" + name);
  };
  if (!make("dual_video.mp4", dualVideo) || !make("single_video.mp4", singleVideo) ||
      !make("dual_photo.jpg", dualPhoto) || !make("single_photo.jpg", singlePhoto) ||
      !make("panorama.ppm", panorama) || !make("convert_source.mp4", convertible))
    return std::nullopt;
  // The scene panorama as a 2:1 video with sound, as a phone or an editor
  // writes one: no calibration, recognised by its shape.
  const QString equirect = folder + "/equirect_1024x512.mp4";
  if (!Run("ffmpeg", {"-loglevel", "error", "-y", "-loop", "1", "-framerate", "30", "-i",
                      folder + "/panorama.ppm", "-f", "lavfi", "-i", "sine=frequency=440",
                      "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                      "-shortest", equirect}))
    return std::nullopt;
  for (const char* name : {"dual_video.mp4", "dual_photo.jpg", "single_video.mp4",
                           "single_photo.jpg"})
    media.playerFiles.push_back(folder + "/" + name);
  media.playerFiles.push_back(equirect);
  media.conversionSource = folder + "/convert_source.mp4";
  return media;
}

// ---- The player window -------------------------------------------------------

template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

std::uint64_t FramesDrawn(const CVideoPlayerDlg& window) {
  const COpenglRender* renderer = window.Player().Renderer();
  return renderer ? renderer->Statistics().framesDrawn : 0;
}

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  QCoreApplication::sendPostedEvents();
}

// One cycle: the file is opened by the open button's dialog, plays until a
// few frames are drawn and is stopped by the stop button.
bool PlayerCycle(CVideoPlayerDlg& window, platform::ScriptedDialogs& dialogs, const QString& path) {
  const std::uint64_t drawnBefore = FramesDrawn(window);
  const std::size_t boxesBefore = dialogs.messageBoxes.size();
  dialogs.openFileAnswers.push_back({path});
  Click(&window.BottomBar().OpenFileButton());
  const bool drawn = WaitUntil(
      [&] {
        return FramesDrawn(window) >= drawnBefore + kFramesPerCycle ||
               dialogs.messageBoxes.size() > boxesBefore;
      },
      kCycleTimeoutMs);
  if (dialogs.messageBoxes.size() > boxesBefore) {
    std::fprintf(stderr, "soak_bench: %s was refused: %s\n", qPrintable(path),
                 qPrintable(dialogs.messageBoxes.back().text));
    return false;
  }
  if (!drawn) {
    std::fprintf(stderr, "soak_bench: %s drew no frames\n", qPrintable(path));
    return false;
  }
  Click(&window.BottomBar().StopButton());
  if (!WaitUntil([&] { return window.Player().State() != Playing; }, kCycleTimeoutMs)) {
    std::fprintf(stderr, "soak_bench: %s did not stop\n", qPrintable(path));
    return false;
  }
  return true;
}

bool SoakPlayer(const SoakMedia& media, int cycles) {
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);
  bool ok = true;
  {
    CVideoPlayerDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
      std::fprintf(stderr, "soak_bench: the player window was not shown\n");
      ok = false;
    }
    PrintHeader("Player window: open, play, stop", "cycle");
    PrintRow("0", Measure());
    for (int cycle = 1; ok && cycle <= cycles; ++cycle) {
      ok = PlayerCycle(window, dialogs,
                       media.playerFiles[static_cast<std::size_t>(cycle - 1) % media.playerFiles.size()]);
      if (ok && cycle % kReportEvery == 0) PrintRow(std::to_string(cycle), Measure());
    }
    // The engine lets go of the surface while the window is still shown.
    window.Player().ReleaseEngine();
    window.hide();
  }
  QCoreApplication::processEvents();
  PrintRow("window gone", Measure());
  platform::SetDialogService(nullptr);
  return ok;
}

// ---- The video job -----------------------------------------------------------

// The converter window's way: one job for the window's life, posted again
// for each file; the outcome comes on the job's worker.
class JobOwner : public VideoJobObserver {
 public:
  void OnVideoJobFinished(const VideoJobOutcome& outcome) override {
    {
      std::lock_guard guard(lock_);
      outcome_ = outcome;
    }
    ended_.notify_all();
  }
  VideoJobOutcome Wait() {
    std::unique_lock guard(lock_);
    ended_.wait(guard, [this] { return outcome_.has_value(); });
    VideoJobOutcome outcome = *outcome_;
    outcome_.reset();
    return outcome;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  std::optional<VideoJobOutcome> outcome_;
};

// The output, or an empty string with the reason printed.
std::string ConvertByCommandLineWay(const std::string& source, const std::string& output) {
  const ConversionOutcome outcome = ConvertOneFile({source, output}, nullptr);
  if (outcome.end == ConversionEnd::kConverted) return outcome.outputPath;
  std::fprintf(stderr, "soak_bench: %s was not converted: %s\n", source.c_str(),
               outcome.message.c_str());
  return std::string();
}

std::string ConvertByWindowWay(VideoJob& job, JobOwner& owner, const VideoJobInputs& inputs) {
  if (!job.Post(inputs)) {
    std::fprintf(stderr, "soak_bench: the video job took no post\n");
    return std::string();
  }
  const VideoJobOutcome outcome = owner.Wait();
  if (outcome.end == VideoJobEnd::kConverted) return outcome.outputPath;
  std::fprintf(stderr, "soak_bench: %s was not converted: %s\n", inputs.sourcePath.c_str(),
               outcome.message.c_str());
  return std::string();
}

bool SoakVideoJob(const SoakMedia& media, const QString& folder, int conversions) {
  const std::string source = media.conversionSource.toStdString();
  const std::string output = (folder + "/out/").toStdString();
  std::filesystem::create_directories(output);
  const conversion::ConversionLibrary library = conversion::LoadConversionLibrary();
  if (!library.CanConvert()) {
    std::fprintf(stderr, "soak_bench: %s cannot be loaded\n", conversion::kConversionLibraryName);
    return false;
  }
  const VideoJobInputs inputs{source, output, 1, 0, 0, 100,
                              mediainfo::QueryMediaLengthMs(source)};
  PrintHeader("Video job: convert, remove the output (odd: a job each, even: one job)",
              "conversion");
  PrintRow("0", Measure());
  JobOwner owner;
  VideoJob windowJob(library, owner);
  for (int conversion = 1; conversion <= conversions; ++conversion) {
    const std::string converted = conversion % 2 ? ConvertByCommandLineWay(source, output)
                                                 : ConvertByWindowWay(windowJob, owner, inputs);
    if (converted.empty()) return false;
    std::error_code error;
    if (!std::filesystem::remove(converted, error) || !std::filesystem::is_empty(output)) {
      std::fprintf(stderr, "soak_bench: %s could not be removed, or more was left\n",
                   converted.c_str());
      return false;
    }
    if (conversion % kReportEvery == 0) PrintRow(std::to_string(conversion), Measure());
  }
  return true;
}

int Count(char** argv, int argc, int index, int fallback) {
  return index < argc ? std::max(1, std::atoi(argv[index])) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak_bench NIVARO_CAMERA_SIM [PLAYER_CYCLES [CONVERSIONS]]\n");
    return 2;
  }
  const int cycles = Count(argv, argc, 2, 200);
  const int conversions = Count(argv, argc, 3, 50);
  QTemporaryDir folder;
  const std::optional<SoakMedia> media = MakeMedia(QString::fromLocal8Bit(argv[1]), folder.path());
  if (!media) return 1;
  std::printf("Soak: %d player cycles over %zu files, %d conversions of a 1 s camera video\n",
              cycles, media->playerFiles.size(), conversions);
  const bool ok = SoakPlayer(*media, cycles) && SoakVideoJob(*media, folder.path(), conversions);
  const Holdings end = Measure();
  std::printf("\nPeak resident memory (VmHWM): %.1f MiB\n", static_cast<double>(end.peakRssKb) / 1024.0);
  return ok ? 0 : 1;
}
