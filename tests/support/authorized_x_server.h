#pragma once
// An X server of the test's own that, as a desktop login's does, lets in
// only clients holding its cookie (Xvfb -auth with a cookie made by xauth).
// Needs Xvfb and xauth.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class AuthorizedXServer {
 public:
  AuthorizedXServer() {
    if (!dir_.isValid()) {
      problem_ = "no temporary folder";
      return;
    }
    cookie_ = dir_.path() + "/Xauthority";
    for (int number = 300; number < 400 && display_.isEmpty(); ++number) {
      if (QFile::exists(QString("/tmp/.X%1-lock").arg(number))) continue;
      TryDisplay(number);
    }
    if (display_.isEmpty() && problem_.isEmpty()) problem_ = "no free display number";
  }
  ~AuthorizedXServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
  }
  AuthorizedXServer(const AuthorizedXServer&) = delete;
  AuthorizedXServer& operator=(const AuthorizedXServer&) = delete;

  // Empty when the server runs, else why not.
  const QString& Problem() const { return problem_; }
  const QString& Display() const { return display_; }  // ":N"
  const QString& Cookie() const { return cookie_; }     // the cookie file

 private:
  void TryDisplay(int number) {
    const QString name = QString(":%1").arg(number);
    QByteArray secret;
    for (int i = 0; i < 4; ++i) secret += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    QProcess xauth;
    xauth.start("xauth", {"-f", cookie_, "add", name, ".", QString::fromLatin1(secret)});
    if (!xauth.waitForFinished(10000) || xauth.exitCode() != 0) {
      problem_ = "xauth failed: " + QString::fromLocal8Bit(xauth.readAllStandardError());
      return;
    }
    // -displayfd: the server writes its number once it accepts clients.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start("Xvfb", {name, "-auth", cookie_, "-nolisten", "tcp", "-noreset", "-screen", "0",
                           "1280x1024x24", "-displayfd", "1"});
    if (!server_.waitForStarted(10000)) {
      problem_ = "Xvfb did not start";
      return;
    }
    while (!server_.canReadLine() && server_.state() == QProcess::Running)
      server_.waitForReadyRead(1000);
    if (server_.readLine().trimmed() == QByteArray::number(number)) {
      display_ = name;
      return;
    }
    server_.waitForFinished(5000);  // that number was taken after all
  }

  QTemporaryDir dir_;
  QString cookie_;
  QString display_;
  QString problem_;
  QProcess server_;
};

}  // namespace testing_support
