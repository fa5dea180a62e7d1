// Playback of a camera video through the whole pipeline (engine decode,
// video callbacks, live stitching on the GPU), in the real player window
// with its bars shown and its timers running, measured:
//   playback_bench VIDEO
// prints frames decoded / drawn / lost, the draw callback's CPU and wall
// time per frame, the time from Play to the first drawn frame and the
// window thread's CPU per second of playback, for a cold first run and a
// warm second run with planar frames (converted to RGB by the shader), and
// a third run with the engine converting every frame to RV32, the way
// frames travelled before. Needs a display (Xvfb will do).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/video_player_dlg.h"
#include "chrome/chrome_messages.h"
#include "mediainfo/media_info.h"
#include "mediainfo/media_size.h"
#include "player/player_notifications.h"

namespace {

std::int64_t ThreadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct FrameWatch {
  QElapsedTimer sincePlay;
  // When each frame was drawn (ms since Play), written on the drawing thread.
  std::vector<qint64> drawnAtMs = std::vector<qint64>(100000);
  std::atomic<std::size_t> drawn{0};
};

struct RunResult {
  libvlc_media_stats_t stats{};
  DrawStatistics draw{};
  qint64 firstFrameMs = -1;
  qint64 wallMs = 0;
  std::int64_t uiCpuNanoseconds = 0;
  std::vector<qint64> drawnAtMs;
};

// The player window as a user runs it; the bench only looks on as the
// window's own messages pass: the play click starts the clocks, the end of
// the media stops them (before the window stops the engine, so the
// engine's counts are still there).
class BenchedWindow : public CVideoPlayerDlg {
 public:
  FrameWatch watch;
  RunResult* result = nullptr;
  QEventLoop* loop = nullptr;
  std::int64_t cpuAtPlay = 0;
  // The frames were drawn by the planar program (set while they are drawn,
  // as the program goes with the engine's video output).
  std::atomic<bool> planarDrawn{false};

  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override {
    if (message == chrome::UM_PLAY_PAUSE && result) {
      CVideoPlayerDlg::WindowProc(message, wParam, lParam);
      // The first open makes the renderer, so it is hooked only now; the
      // engine's first frame comes long after Play returns.
      if (!Player().Renderer()) return 0;
      StartWatch();
      watch.sincePlay.start();
      cpuAtPlay = ThreadCpuNanoseconds();
      return 0;
    }
    if (message == player::UM_PLAYER_EVENT && result && lParam == player::kStopAtEndOfMedia) {
      const player::PlayerEvent event = player::UnpackPlayerEvent(wParam);
      if (event.kind == player::kNotifyStopped && event.generation == Player().OpenGeneration())
        Finish();
    }
    return CVideoPlayerDlg::WindowProc(message, wParam, lParam);
  }

 private:
  void StartWatch() {
    Player().Renderer()->ResetStatistics();
    watch.drawn = 0;
    Player().Renderer()->SetAfterDraw([this](const RenderState& drawn) {
      planarDrawn = drawn.planarProgram;
      const std::size_t index = watch.drawn.fetch_add(1);
      if (index < watch.drawnAtMs.size()) watch.drawnAtMs[index] = watch.sincePlay.elapsed();
    });
  }

  void Finish() {
    result->uiCpuNanoseconds = ThreadCpuNanoseconds() - cpuAtPlay;
    result->wallMs = watch.sincePlay.elapsed();
    libvlc_media_get_stats(Player().EngineMedia(), &result->stats);
    result->draw = Player().Renderer()->Statistics();
    Player().Renderer()->SetAfterDraw(nullptr);
    const std::size_t drawn = std::min(watch.drawn.load(), watch.drawnAtMs.size());
    result->drawnAtMs.assign(watch.drawnAtMs.begin(),
                             watch.drawnAtMs.begin() + static_cast<std::ptrdiff_t>(drawn));
    if (drawn > 0) result->firstFrameMs = result->drawnAtMs.front();
    result = nullptr;
    if (loop) loop->quit();
  }
};

// Plays the file once from the window's own play message, in the window's
// own event loop, until the end of the media.
bool PlayOnce(BenchedWindow& window, const QString& path, RunResult* result) {
  QEventLoop loop;
  window.result = result;
  window.loop = &loop;
  window.OpenAtStart(path);
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  window.loop = nullptr;
  if (window.result) {
    window.result = nullptr;
    std::fprintf(stderr, "playback_bench: %s did not play to its end\n", qPrintable(path));
    return false;
  }
  return true;
}

// Where frames went missing: every gap between drawn frames longer than one
// and a half frame intervals, as "at ms: n frames".
void ReportGaps(const char* label, const RunResult& r, double frameMs) {
  std::printf("%s: gaps after the first frame:", label);
  int gaps = 0;
  for (std::size_t i = 1; i < r.drawnAtMs.size(); ++i) {
    const double gap = static_cast<double>(r.drawnAtMs[i] - r.drawnAtMs[i - 1]);
    if (gap > 1.5 * frameMs) {
      std::printf(" %lld ms: %.0f;", static_cast<long long>(r.drawnAtMs[i - 1]), gap / frameMs - 1);
      ++gaps;
    }
  }
  std::printf(gaps ? "\n" : " none\n");
  if (r.drawnAtMs.size() > 1)
    std::printf("%s: %zu frames drawn from %lld ms to %lld ms (%.1f frame intervals)\n", label,
                r.drawnAtMs.size(), static_cast<long long>(r.drawnAtMs.front()),
                static_cast<long long>(r.drawnAtMs.back()),
                static_cast<double>(r.drawnAtMs.back() - r.drawnAtMs.front()) / frameMs);
}

// The source's frame count as MediaInfo reads it.
int SourceFrames(const QString& path) {
  using namespace mediainfo;
  MediaInfoHandle handle = MediaInfoNew();
  MediaInfoOpen(handle, path.toStdWString());
  int frames = WideTextToInt(MediaInfoGet(handle, kStreamVideo, 0, L"FrameCount"));
  MediaInfoClose(handle);
  MediaInfoDelete(handle);
  return frames;
}

void Report(const char* label, int sourceFrames, const RunResult& r) {
  const double frames = r.draw.framesDrawn ? static_cast<double>(r.draw.framesDrawn) : 1.0;
  const double waits = r.draw.windowLockWaits ? static_cast<double>(r.draw.windowLockWaits) : 1.0;
  const double seconds = r.wallMs > 0 ? static_cast<double>(r.wallMs) / 1000.0 : 1.0;
  std::printf("| %s | %d | %llu | %lld | %d / %d | %.2f | %.2f | %.2f | %lld | %.3f | %.1f |\n",
              label,
              sourceFrames,
              static_cast<unsigned long long>(r.draw.framesDrawn),
              static_cast<long long>(sourceFrames) - static_cast<long long>(r.draw.framesDrawn),
              r.stats.i_decoded_video, r.stats.i_lost_pictures,
              static_cast<double>(r.draw.drawCpuNanoseconds) / frames / 1e6,
              static_cast<double>(r.draw.drawWallNanoseconds) / frames / 1e6,
              static_cast<double>(r.draw.uploadWallNanoseconds) / frames / 1e6,
              static_cast<long long>(r.firstFrameMs),
              static_cast<double>(r.draw.windowLockWaitNanoseconds) / waits / 1e6,
              static_cast<double>(r.uiCpuNanoseconds) / 1e6 / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: playback_bench VIDEO\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  BenchedWindow window;
  window.show();
  // Checked here, so a wrong file is a message on stderr rather than the
  // window's message box waiting for a click.
  if (window.Player().PreparePanoramaSource(false, path) != 0) {
    std::fprintf(stderr, "playback_bench: %s is not a panorama source\n", qPrintable(path));
    return 1;
  }

  RunResult cold, warm, rgb;
  if (!PlayOnce(window, path, &cold) || !PlayOnce(window, path, &warm)) return 1;
  if (window.Player().GlMajor() < 2 || !window.Player().Renderer()) {
    std::fprintf(stderr, "playback_bench: no OpenGL 2.0\n");
    return 1;
  }
  const bool planarDrawn = window.planarDrawn;
  window.Player().Renderer()->SetPlanarFramesAllowed(false);
  if (!PlayOnce(window, path, &rgb)) return 1;
  window.Player().Renderer()->SetPlanarFramesAllowed(true);
  const QSize picture = window.VideoSurface().size();
  std::printf("Playback of %s in the player window (picture %dx%d, bars shown)\n\n", argv[1],
              picture.width(), picture.height());
  const int sourceFrames = SourceFrames(path);
  std::printf("| run | source frames | frames drawn | frames not drawn | engine: decoded / lost | "
              "draw CPU ms/frame | draw wall ms/frame | of which upload ms | Play to first frame ms | "
              "RenderTick lock wait ms | window thread CPU ms/s |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|\n");
  const char* frames = planarDrawn ? "planar" : "RV32 (no planar frames from the engine)";
  const std::string coldLabel = std::string("cold engine, ") + frames;
  const std::string warmLabel = std::string("warm engine, ") + frames;
  Report(coldLabel.c_str(), sourceFrames, cold);
  Report(warmLabel.c_str(), sourceFrames, warm);
  Report("warm engine, RV32", sourceFrames, rgb);
  std::printf("\n");
  ReportGaps(coldLabel.c_str(), cold, 1000.0 / 30);
  ReportGaps(warmLabel.c_str(), warm, 1000.0 / 30);
  ReportGaps("warm engine, RV32", rgb, 1000.0 / 30);
  return 0;
}
