// The converter window's thread while a video job runs in the real window:
//   converter_window_bench VIDEO NIVARO_CONVERT
// A 10 ms timer on the window thread notes every gap between its ticks;
// the bench reports the longest gap and the 99th percentile while the job
// runs and, as the baseline, over the same time with the window idle (the
// video paused in the preview). It also times the job against the same
// conversion by nivaro-convert, the window's overhead. Needs a display.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "converter/composite_dlg.h"
#include "converter/output_directory_setting.h"
#include "platform/dialog_service.h"

namespace {

// The window's button of an id, as a user's tools find it.
CButtonEx& Button(const CCompositeDlg& window, int id) {
  return *window.findChild<CButtonEx*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

std::int64_t ThreadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Gaps {
  double cpuMs = 0;  // the window thread's CPU time over the watch
  std::vector<double> ms;
  double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
  double Percentile(double p) const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
  }
  int Over(double limit) const {
    return static_cast<int>(std::count_if(ms.begin(), ms.end(), [&](double g) { return g > limit; }));
  }
};

// Runs the event loop until done() holds, noting the gaps between the
// ticks of a 10 ms timer. The loop sleeps between events, as the
// application's does.
template <typename Done>
Gaps WatchTicks(Done done) {
  Gaps gaps;
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  QEventLoop loop;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    gaps.ms.push_back(static_cast<double>(now - last) / 1e6);
    last = now;
    if (done()) loop.quit();
  });
  tick.start(10);
  const std::int64_t cpuAtStart = ThreadCpuNanoseconds();
  loop.exec();
  gaps.cpuMs = static_cast<double>(ThreadCpuNanoseconds() - cpuAtStart) / 1e6;
  return gaps;
}

void Report(const char* what, const Gaps& gaps, double seconds) {
  std::printf("%-34s %7.2f s %6zu ticks   longest gap %7.1f ms   p99 %6.1f ms   >50 ms: %d   "
              "window thread CPU %5.1f ms/s\n",
              what, seconds, gaps.ms.size(), gaps.Max(), gaps.Percentile(0.99), gaps.Over(50),
              gaps.cpuMs / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: converter_window_bench VIDEO NIVARO_CONVERT\n");
    return 2;
  }
  const QString video = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir root;
  const QString temp = root.path() + "/tmp/";
  const QString output = root.path() + "/out/";
  QDir().mkpath(temp);
  QDir().mkpath(output);
  SaveOutputDirectory(temp, output);
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);

  // The same conversion by the command line: the job without a window.
  QElapsedTimer cliClock;
  cliClock.start();
  QProcess cli;
  cli.start(QString::fromLocal8Bit(argv[2]), {"--output-dir", root.path(), video});
  cli.waitForFinished(-1);
  const double cliSeconds = static_cast<double>(cliClock.elapsed()) / 1000.0;
  if (cli.exitCode() != 0) {
    std::fprintf(stderr, "nivaro-convert failed: %s\n", cli.readAllStandardError().constData());
    return 1;
  }

  CCompositeDlg window(nullptr, temp, conversion::LoadConversionLibrary());
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  dialogs.openFileAnswers.push_back({video});
  QTest::mouseClick(&Button(window, CCompositeDlg::kAddId), Qt::LeftButton);
  QElapsedTimer wait;
  wait.start();
  while (!(window.Preview().LengthKnown() && window.Preview().PlaybackState() == Paused)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (wait.elapsed() > 60000) {
      std::fprintf(stderr, "the preview did not open %s\n", argv[1]);
      return 1;
    }
  }

  dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};  // Finish: stay
  QElapsedTimer jobClock;
  jobClock.start();
  QTest::mouseClick(&Button(window, CCompositeDlg::kStartId), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(&window);
  if (!window.IsBusy()) {
    std::fprintf(stderr, "Start did not start a job\n");
    return 1;
  }
  const Gaps during = WatchTicks([&] { return !dialogs.messageBoxes.empty(); });
  const qint64 jobMs = jobClock.elapsed();
  const double jobSeconds = static_cast<double>(jobMs) / 1000.0;
  if (dialogs.messageBoxes.back().title != "Finish") {
    std::fprintf(stderr, "the job failed: %s\n", qPrintable(dialogs.messageBoxes.back().text));
    return 1;
  }
  QElapsedTimer idleClock;
  idleClock.start();
  const Gaps idle = WatchTicks([&] { return idleClock.elapsed() >= jobMs; });

  std::printf("converter window, %s\n", argv[1]);
  Report("video job (Medium, whole length)", during, jobSeconds);
  Report("idle window, same time", idle, static_cast<double>(idleClock.elapsed()) / 1000.0);
  std::printf("nivaro-convert, same job           %7.2f s   window / command line: %.2f\n",
              cliSeconds, jobSeconds / cliSeconds);
  std::printf("goal: longest gap under 100 ms during the job: %s\n",
              during.Max() < 100.0 ? "met" : "NOT met");
  platform::SetDialogService(nullptr);
  return 0;
}
