// Playback of a camera video through the whole pipeline (engine decode,
// video callbacks, live stitching on the GPU), measured:
//   playback_bench VIDEO
// prints frames decoded / drawn / lost, the draw callback's CPU and wall
// time per frame and the time from Play to the first drawn frame, for a
// cold first run and a warm second run. Needs a display (Xvfb will do).
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "mediainfo/media_info.h"
#include "mediainfo/media_size.h"
#include "platform/messages.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "player/player_notifications.h"
#include "render/video_control.h"
#include "render/video_surface_messages.h"

namespace {

std::atomic<bool> ended{false};

void OnNotify(CMediaPlayer*, int kind, int, std::int32_t, std::uint32_t) {
  if (kind == player::kNotifyStopped) ended = true;
}

// The player window's share of playback: each drawn frame runs RenderTick on
// the window thread, which is where a draw holding the lock is felt.
class OwnerWindow : public QWidget, public platform::MessageTarget {
 public:
  CMediaPlayer* core = nullptr;
  platform::LResult WindowProc(unsigned message, platform::WParam, platform::LParam) override {
    if (message == render::UM_FRAME_DRAWN && core) core->RenderTick();
    return 0;
  }
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }
};

struct FrameWatch {
  QElapsedTimer sincePlay;
  qint64 firstFrameMs = -1;
  // When each frame was drawn (ms since Play), written on the drawing thread.
  std::vector<qint64> drawnAtMs = std::vector<qint64>(100000);
  std::atomic<std::size_t> drawn{0};
};

// The renderer's own count, so frames of an earlier run still queued as
// messages cannot count as this run's first.
bool AnyFrameDrawn(CMediaPlayer& core) {
  return core.Renderer()->Statistics().framesDrawn > 0;
}

struct RunResult {
  libvlc_media_stats_t stats{};
  DrawStatistics draw{};
  qint64 firstFrameMs = -1;
  qint64 wallMs = 0;
  std::vector<qint64> drawnAtMs;
};

bool PlayOnce(CMediaPlayer& core, FrameWatch& watch, const QString& path, RunResult* result) {
  if (core.PreparePanoramaSource(false, path) != 0) {
    std::fprintf(stderr, "playback_bench: %s is not a panorama source\n", qPrintable(path));
    return false;
  }
  if (!core.OpenForPlayback(path, false)) return false;
  ended = false;
  watch.firstFrameMs = -1;
  core.Renderer()->ResetStatistics();
  watch.drawn = 0;
  core.Renderer()->SetAfterDraw([&watch](const RenderState&) {
    const std::size_t index = watch.drawn.fetch_add(1);
    if (index < watch.drawnAtMs.size()) watch.drawnAtMs[index] = watch.sincePlay.elapsed();
  });
  watch.sincePlay.start();
  core.Play();
  while (!ended && watch.sincePlay.elapsed() < 120000) {
    QCoreApplication::processEvents();
    QThread::msleep(2);  // polling, not spinning: the engine needs the cores
    if (watch.firstFrameMs < 0 && AnyFrameDrawn(core)) watch.firstFrameMs = watch.sincePlay.elapsed();
  }
  result->wallMs = watch.sincePlay.elapsed();
  result->firstFrameMs = watch.firstFrameMs;
  libvlc_media_get_stats(core.EngineMedia(), &result->stats);
  result->draw = core.Renderer()->Statistics();
  core.Stop();
  core.Renderer()->SetAfterDraw(nullptr);
  result->drawnAtMs.assign(watch.drawnAtMs.begin(),
                           watch.drawnAtMs.begin() + static_cast<std::ptrdiff_t>(
                               std::min(watch.drawn.load(), watch.drawnAtMs.size())));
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
  std::printf("| %s | %d | %llu | %lld | %d / %d | %.2f | %.2f | %.2f | %lld | %.3f |\n", label,
              sourceFrames,
              static_cast<unsigned long long>(r.draw.framesDrawn),
              static_cast<long long>(sourceFrames) - static_cast<long long>(r.draw.framesDrawn),
              r.stats.i_decoded_video, r.stats.i_lost_pictures,
              static_cast<double>(r.draw.drawCpuNanoseconds) / frames / 1e6,
              static_cast<double>(r.draw.drawWallNanoseconds) / frames / 1e6,
              static_cast<double>(r.draw.uploadWallNanoseconds) / frames / 1e6,
              static_cast<long long>(r.firstFrameMs),
              static_cast<double>(r.draw.windowLockWaitNanoseconds) / waits / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: playback_bench VIDEO\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  OwnerWindow owner;
  owner.resize(1024, 512);
  CVideoControl surface(&owner);
  surface.setGeometry(0, 0, 1024, 512);
  owner.show();
  FrameWatch watch;
  player::WindowPlayerHost host(&owner, &surface);
  CMediaPlayer core(host);
  core.SetNotify(OnNotify);
  owner.core = &core;
  if (core.GlMajor() < 2) {
    std::fprintf(stderr, "playback_bench: no OpenGL 2.0\n");
    return 1;
  }

  RunResult cold, warm;
  if (!PlayOnce(core, watch, path, &cold) || !PlayOnce(core, watch, path, &warm)) return 1;
  std::printf("Playback of %s in a 1024x512 window\n\n", argv[1]);
  const int sourceFrames = SourceFrames(path);
  std::printf("| run | source frames | frames drawn | frames not drawn | engine: decoded / lost | "
              "draw CPU ms/frame | draw wall ms/frame | of which upload ms | Play to first frame ms | "
              "RenderTick lock wait ms |\n"
              "|---|---|---|---|---|---|---|---|---|---|\n");
  Report("cold engine", sourceFrames, cold);
  Report("warm engine", sourceFrames, warm);
  std::printf("\n");
  ReportGaps("cold engine", cold, 1000.0 / 30);
  ReportGaps("warm engine", warm, 1000.0 / 30);
  return 0;
}
