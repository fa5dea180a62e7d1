/*
 * Routes message boxes, file and folder dialogs and the opening of URLs through the service
 * Dialogs() returns: the Qt one, or whichever SetDialogService installed. ScriptedDialogs records
 * requests and answers from queues instead of showing anything. Both services check for withdrawal
 * before a box is shown and again before its answer is used, and attach a close callback in
 * between. The installed service is a plain, unowned pointer without a lock.
 */
#include "platform/dialog_service.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <utility>

#include "platform/text_encoding.h"

namespace platform {
namespace {

// There is no default label, so a compiler can warn when a new icon is added without a case.
QMessageBox::Icon ToQtIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Information: return QMessageBox::Information;
    case MessageBoxIcon::Warning: return QMessageBox::Warning;
    case MessageBoxIcon::Error: return QMessageBox::Critical;
    case MessageBoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Dialogs belong to the owner's top-level window: a child such as the
// native video surface cannot parent a dialog that paints correctly.
QWidget* TopLevelOf(QWidget* owner) { return owner ? owner->window() : nullptr; }

// A box without a title is the product's: the window manager shows its
// name. (Left empty, the toolkit would put the name into _NET_WM_NAME only,
// and WM_NAME would stay empty.)
QString WindowTitleOf(const MessageBoxRequest& request) {
  return request.title.isEmpty() ? QGuiApplication::applicationDisplayName() : request.title;
}

class QtDialogs : public DialogService {
 public:
  DialogResult MessageBox(QWidget* owner, const MessageBoxRequest& request) override {
    QMessageBox box(ToQtIcon(request.icon), WindowTitleOf(request), request.text,
                    QMessageBox::NoButton, TopLevelOf(owner));
    box.addButton(QMessageBox::Ok);
    if (request.buttons == MessageBoxButtons::OkCancel) box.addButton(QMessageBox::Cancel);
    MessageBoxWithdrawal* withdrawal = request.withdrawal;
    // A withdrawal made this early found no callback to run, so exec() would wait for the user
    // although the question is moot.
    if (withdrawal && withdrawal->Withdrawn()) return DialogResult::Withdrawn;
    // The callback refers to the local box, so it must be detached before this function returns.
    // It can run because exec() processes events while it waits.
    if (withdrawal) withdrawal->Attach([&box] { box.done(QMessageBox::NoButton); });
    const int answer = box.exec();
    if (withdrawal) {
      withdrawal->Attach(nullptr);
      // The flag outranks the answer: a box closed by done(NoButton) would otherwise be reported
      // as Cancel.
      if (withdrawal->Withdrawn()) return DialogResult::Withdrawn;
    }
    return answer == QMessageBox::Ok ? DialogResult::Ok : DialogResult::Cancel;
  }

  QStringList OpenFiles(QWidget* owner, const OpenFileRequest& request) override {
    // Qt's dialog gives names that are not UTF-8 with U+FFFD in them.
    if (request.multiple) {
      QStringList paths =
          QFileDialog::getOpenFileNames(TopLevelOf(owner), QString(), request.startFolder, request.filter);
      for (QString& path : paths) path = FileNameOnDisk(path);
      return paths;
    }
    QString path = FileNameOnDisk(
        QFileDialog::getOpenFileName(TopLevelOf(owner), QString(), request.startFolder, request.filter));
    // An empty path must not become a list holding one empty string, since callers take an empty
    // list as Cancel.
    return path.isEmpty() ? QStringList() : QStringList{path};
  }

  QString PickFolder(QWidget* owner, const QString& title, const QString& startFolder) override {
    return FileNameOnDisk(QFileDialog::getExistingDirectory(TopLevelOf(owner), title, startFolder));
  }

  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Null selects the Qt dialogs.
DialogService* installed = nullptr;

}  // namespace

// Sets the flag before closing, so whoever resumes when the box goes away already sees it. With
// nothing attached, the flag alone stops a later showing.
void MessageBoxWithdrawal::Withdraw() {
  withdrawn_ = true;
  if (close_) close_();
}

QString CouldNotOpenText(const QUrl& url) {
  if (url.isLocalFile())
    return QStringLiteral("Could not open %1: no program is set to open folders.")
        .arg(url.toLocalFile());
  return QStringLiteral("Could not open %1: no program is set to open web pages.")
      .arg(url.toDisplayString());
}

bool OpenUrlOrSayWhy(QWidget* owner, const QUrl& url) {
  if (Dialogs().OpenUrl(url)) return true;
  // Only text and an empty title are given, so the box has just an Ok button, and the Qt service
  // titles it with the application's name.
  Dialogs().MessageBox(owner, {CouldNotOpenText(url), QString()});
  return false;
}

// The choice is made on each call, so callers should not keep the reference across a
// SetDialogService.
DialogService& Dialogs() {
  static QtDialogs real;
  return installed ? *installed : real;
}

void SetDialogService(DialogService* service) { installed = service; }

ScriptedDialogs::ScriptedDialogs() = default;
ScriptedDialogs::~ScriptedDialogs() {
  // Removes only itself; a service installed since then stays in use.
  if (installed == this) installed = nullptr;
}

DialogResult ScriptedDialogs::MessageBox(QWidget*, const MessageBoxRequest& request) {
  // Recorded before the withdrawal check, so a test also sees requests that were never shown.
  messageBoxes.push_back(request);
  MessageBoxWithdrawal* withdrawal = request.withdrawal;
  if (withdrawal && withdrawal->Withdrawn()) return DialogResult::Withdrawn;
  if (whileMessageBoxShown) {
    const QString text = request.text;
    if (withdrawal) withdrawal->Attach([this, text] { withdrawnBoxes.push_back(text); });
    // A counter, not a flag, because the hook may open another box: it goes to 2 inside the nested
    // one and back to 1 after it.
    ++messageBoxesShown;
    whileMessageBoxShown(request);
    --messageBoxesShown;
    if (withdrawal) withdrawal->Attach(nullptr);
  }
  // The hook may have withdrawn the box. Checking after the pop would use up an answer meant for
  // the next one.
  if (withdrawal && withdrawal->Withdrawn()) return DialogResult::Withdrawn;
  if (messageBoxAnswers.empty()) return DialogResult::Ok;
  DialogResult answer = messageBoxAnswers.front();
  messageBoxAnswers.pop_front();
  return answer;
}

QStringList ScriptedDialogs::OpenFiles(QWidget*, const OpenFileRequest& request) {
  openFileRequests.push_back(request);
  if (openFileAnswers.empty()) return {};
  // Copied before the pop, which destroys the element front() refers to.
  QStringList answer = openFileAnswers.front();
  openFileAnswers.pop_front();
  return answer;
}

// Counts the request without keeping its title or start folder.
QString ScriptedDialogs::PickFolder(QWidget*, const QString&, const QString&) {
  ++folderRequests;
  if (folderAnswers.empty()) return {};
  QString answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

bool ScriptedDialogs::OpenUrl(const QUrl& url) {
  // Recorded even when openUrlFails makes the call report failure.
  openedUrls.push_back(url);
  return !openUrlFails;
}

}  // namespace platform
