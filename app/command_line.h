#pragma once
// nivaro-player's command line:
//   nivaro-player [FILE | file://URI]
//   nivaro-player --converter [FILE | file://URI]
//   nivaro-player --help | --version
#include <QString>
#include <QStringList>

struct PlayerCommandLine {
  enum class Action { kPlayer, kConverter, kHelp, kVersion, kUsageError };
  Action action = Action::kPlayer;
  QString file;   // a local path; empty when none was given
  QString error;  // what is wrong, for kUsageError
};

// arguments: the command line without the program's name (Qt's own options
// already taken out).
PlayerCommandLine ParsePlayerCommandLine(const QStringList& arguments);

// A file argument as a local path: a path stays as it is, a file:// URI
// (as file managers pass) becomes its path. Empty, with error set, for a
// URI of another scheme or host, which the player cannot open.
QString LocalPathOfArgument(const QString& argument, QString* error);

// The text of --help.
QString PlayerUsageText();
