/*
 * Turns the argument list into one action with at most one local file. The parser sorts arguments
 * into options and files, and only after the loop checks the file count and passes the single file
 * through the URI conversion. Failures come back in the returned struct as a usage error; nothing
 * is printed here.
 */
#include "app/command_line.h"

#include <QRegularExpression>
#include <QUrl>

#include "platform/text_encoding.h"

namespace {

// "scheme://..." or "file:/...": a URI, not a relative path with a colon.
bool LooksLikeUri(const QString& argument) {
  // The slashes are required, so a name such as "clip:2.mp4" stays a path.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  return scheme.match(argument).hasMatch() ||
         argument.startsWith(QStringLiteral("file:/"), Qt::CaseInsensitive);
}

}  // namespace

QString LocalPathOfArgument(const QString& argument, QString* error) {
  if (!LooksLikeUri(argument)) return argument;
  QUrl url(argument, QUrl::StrictMode);
  const QString host = url.host();
  // "file://localhost/x" is /x, not a network path.
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) url.setHost(QString());
  if (!url.isValid() || !url.isLocalFile() ||
      !(host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)) {
    if (error) *error = QStringLiteral("only local files can be opened: ") + argument;
    return QString();
  }
  return platform::LocalFileOfUrl(url);
}

PlayerCommandLine ParsePlayerCommandLine(const QStringList& arguments) {
  PlayerCommandLine line;
  const auto usageError = [&line](const QString& error) {
    line.action = PlayerCommandLine::Action::kUsageError;
    line.error = error;
    line.file.clear();
    return line;
  };
  bool onlyFiles = false;  // after "--" every argument is a file
  QStringList files;
  for (const QString& argument : arguments) {
    // A lone "-" counts as a file name, and after "--" so does "-a.mp4".
    if (onlyFiles || !argument.startsWith(u'-') || argument == QStringLiteral("-")) {
      files << argument;
    } else if (argument == QStringLiteral("--")) {
      onlyFiles = true;
    } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
      line.action = PlayerCommandLine::Action::kHelp;
      // Ends the scan at once: "--help --bogus" shows the help, while "--bogus --help" is a usage
      // error.
      return line;
    } else if (argument == QStringLiteral("--version")) {
      line.action = PlayerCommandLine::Action::kVersion;
      return line;
    } else if (argument == QStringLiteral("--converter")) {
      line.action = PlayerCommandLine::Action::kConverter;
    } else {
      return usageError(QStringLiteral("unknown option ") + argument);
    }
  }
  if (files.size() > 1) return usageError(QStringLiteral("only one file can be opened at a time"));
  if (files.isEmpty()) return line;
  QString error;
  line.file = LocalPathOfArgument(files.first(), &error);
  // An empty argument passes through the conversion unchanged and sets no error, so it gets its
  // own text here.
  if (line.file.isEmpty()) return usageError(error.isEmpty() ? QStringLiteral("empty file name") : error);
  return line;
}

QString PlayerUsageText() {
  return QStringLiteral(
      "usage: nivaro-player [FILE]\n"
      "       nivaro-player --converter [FILE]\n"
      "       nivaro-player --help | --version\n"
      "Shows a 360-degree camera photo or video, or a 2:1 equirectangular panorama,\n"
      "as a sphere you turn with the mouse. FILE is a path or a file:// URI.\n"
      "  --converter  open the converter window, with FILE as its source\n"
      "  --help       show this text\n"
      "  --version    show the version\n");
}
