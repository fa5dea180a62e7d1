// The media engine on a display it cannot connect to (an X server that
// requires a cookie the engine's own connections lack, as for a user
// switched with su) never takes over the terminal with a character-cell
// video output: the flat path's video simply has nowhere to go. The core
// plays in a child of its own on a pseudo-terminal (script), whose output
// the test reads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>
#include <cstdio>

#include "platform/dialog_service.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "player/player_notifications.h"
#include "render/video_control.h"
#include "support/authorized_x_server.h"
#include "support/scoped_env.h"
#include "support/wait.h"

namespace {

const char* const kChildVariable = "NIVARO_ENGINE_TERMINAL_CHILD";
const QString kPano = QString(NIVARO_TEST_MEDIA_DIR) + "/pano_640x320.mp4";

std::atomic<bool> ended{false};

void Record(CMediaPlayer*, int kind, int, std::int32_t, std::uint32_t) {
  if (kind == player::kNotifyStopped) ended = true;
}

// In the child: the toolkit has connected with the cookie; every later
// connection (the engine's) is refused. Plays a video flat to its end.
TEST(EngineTerminalChild, PlaysFlatWithoutTheCookie) {
  if (qEnvironmentVariableIsEmpty(kChildVariable)) GTEST_SKIP() << "run by EngineOnARefusedDisplay";
  qputenv("XAUTHORITY", qgetenv(kChildVariable));
  platform::ScriptedDialogs dialogs;  // "play as non-panoramic video?": OK
  platform::SetDialogService(&dialogs);
  QWidget owner;
  owner.resize(640, 360);
  CVideoControl surface(&owner, render::SurfaceRole::kPlayerWindow);
  surface.setGeometry(0, 0, 640, 320);
  owner.show();
  player::WindowPlayerHost host(&owner, &surface);
  CMediaPlayer core(host);
  core.SetNotify(Record);
  ASSERT_TRUE(core.OpenForPlayback(kPano, false));
  core.Play();
  EXPECT_TRUE(testing_support::WaitUntil([] { return ended.load(); }, 60000));
  core.Stop();
  std::printf("the child played to the end\n");
  std::fflush(stdout);
}

TEST(EngineOnARefusedDisplay, NeverTakesTheTerminal) {
  testing_support::AuthorizedXServer server;
  ASSERT_EQ(server.Problem(), "");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", server.Display());
  environment.insert("XAUTHORITY", server.Cookie());
  environment.insert(kChildVariable, server.Cookie() + ".none");
  environment.insert(testing_support::kMesaVersionOverride, "1.4");  // the flat path
  environment.insert("TERM", "xterm");
  environment.remove("QT_QPA_PLATFORM");
  QProcess child;
  child.setProcessEnvironment(environment);
  const QString command = QString("'%1' --gtest_filter=EngineTerminalChild.* --gtest_color=no")
                              .arg(QCoreApplication::applicationFilePath());
  child.start("script", {"-qec", command, "/dev/null"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QByteArray terminal = child.readAllStandardOutput() + child.readAllStandardError();
  EXPECT_EQ(child.exitCode(), 0) << terminal.toStdString();
  EXPECT_TRUE(terminal.contains("the child played to the end")) << terminal.toStdString();
  // A character-cell output takes the terminal: it switches to the
  // alternate screen, clears it and retitles it (the engine's own log only
  // colours its lines).
  for (const char* takeover : {"\x1b[?1049h", "\x1b[2J", "\x1b]0;"})
    EXPECT_FALSE(terminal.contains(takeover)) << terminal.toStdString();
}

}  // namespace
