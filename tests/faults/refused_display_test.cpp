// nivaro-player on an X server that lets in only holders of its cookie, as
// a desktop login's does: without the cookie it ends at once with status 1
// and says it cannot connect (the toolkit would abort with a core); with
// the cookie it starts and shows its window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/authorized_x_server.h"

namespace {

// Starts from the test's own environment and overrides what decides which display, cookie and
// settings folders the player sees. The cookie path need not exist: naming a missing file is how a
// caller gets a player without a cookie.
QProcessEnvironment EnvironmentFor(const testing_support::AuthorizedXServer& server,
                                   const QString& cookie, const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", server.Display());
  environment.insert("XAUTHORITY", cookie);
  environment.insert("HOME", home);  // no ~/.Xauthority to fall back on
  environment.insert("XDG_RUNTIME_DIR", home);
  environment.insert("XDG_CONFIG_HOME", home + "/config");
  environment.insert("XDG_DATA_HOME", home + "/data");
  environment.insert("TMPDIR", home);
  // An inherited platform choice, such as offscreen, or a Wayland session could keep Qt from
  // connecting to the X server named in DISPLAY.
  environment.remove("QT_QPA_PLATFORM");
  environment.remove("WAYLAND_DISPLAY");
  return environment;
}

// The top-level windows mapped on the server, as xwininfo lists them.
int MappedWindows(const testing_support::AuthorizedXServer& server) {
  QProcess list;
  // The listing tool is an X client too, so it needs the cookie whichever one the player was
  // given.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", server.Display());
  environment.insert("XAUTHORITY", server.Cookie());
  list.setProcessEnvironment(environment);
  list.start("xwininfo", {"-root", "-children"});
  // -1 means the listing did not finish, as distinct from 0 for no mapped window.
  if (!list.waitForFinished(10000)) return -1;
  int mapped = 0;
  // A child's line begins, once trimmed, with its hexadecimal id, which is the first word passed
  // to the second call. The list includes unmapped windows, so each one's map state is asked
  // separately.
  for (const QByteArray& line : list.readAllStandardOutput().split('\n'))
    if (line.trimmed().startsWith("0x")) {
      QProcess attributes;
      attributes.setProcessEnvironment(environment);
      attributes.start("xwininfo", {"-id", QString::fromLatin1(line.trimmed().split(' ')[0])});
      attributes.waitForFinished(10000);
      mapped += attributes.readAllStandardOutput().contains("Map State: IsViewable");
    }
  return mapped;
}

TEST(RefusedDisplay, WithoutTheCookieThePlayerSaysItCannotConnectAndEndsWithOne) {
  testing_support::AuthorizedXServer server;
  ASSERT_EQ(server.Problem(), "");
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  for (const QStringList& arguments : {QStringList{}, QStringList{"--converter"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    QProcess player;
    // Nothing creates "none" in the fresh folder, so the player finds no cookie there.
    player.setProcessEnvironment(EnvironmentFor(server, home.path() + "/none", home.path()));
    player.start(NIVARO_PLAYER, arguments);
    ASSERT_TRUE(player.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(player.readAllStandardError());
    // An abort would be reported as CrashExit, so the exit code is meaningful only together with
    // this check.
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_TRUE(errors.contains("nivaro-player: cannot connect to the display " + server.Display() +
                                "."))
        << errors.toStdString();
  }
}

TEST(RefusedDisplay, WithTheCookieThePlayerShowsItsWindow) {
  testing_support::AuthorizedXServer server;
  ASSERT_EQ(server.Problem(), "");
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  for (const QStringList& arguments : {QStringList{}, QStringList{"--converter"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    QProcess player;
    player.setProcessEnvironment(EnvironmentFor(server, server.Cookie(), home.path()));
    player.start(NIVARO_PLAYER, arguments);
    ASSERT_TRUE(player.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    // Waiting 100 ms for the end both paces the polling and lets QProcess notice an exit, as no
    // event loop runs here. A failed listing (-1) also leaves the loop.
    while (player.state() == QProcess::Running && MappedWindows(server) == 0 &&
           clock.elapsed() < 30000)
      player.waitForFinished(100);
    EXPECT_EQ(player.state(), QProcess::Running)
        << player.readAllStandardError().toStdString();
    // Greater than 0 rather than nonzero, so that -1 fails as well.
    EXPECT_GT(MappedWindows(server), 0);
    player.terminate();
    // The server is shared by both passes: a player left running would have its window counted in
    // the next one.
    if (!player.waitForFinished(10000)) player.kill();
    player.waitForFinished(10000);
  }
}

}  // namespace
