/*
 * Puts Qt's dialogs and a scripted replacement behind one interface and chooses between them at
 * each Dialogs() call. A file-level pointer holds the installed replacement; while it is null, the
 * Qt implementation answers. The scripted version shows nothing: it notes the request, then takes
 * the next answer from the front of a queue.
 */
#include "platform/dialog_service.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

namespace platform {
namespace {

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

class QtDialogs : public DialogService {
 public:
  DialogResult MessageBox(QWidget* owner, const MessageBoxRequest& request) override {
    QMessageBox box(ToQtIcon(request.icon), request.title, request.text, QMessageBox::NoButton,
                    TopLevelOf(owner));
    box.addButton(QMessageBox::Ok);
    if (request.buttons == MessageBoxButtons::OkCancel) box.addButton(QMessageBox::Cancel);
    // Anything but the Ok button counts as Cancel. When Ok is the only button, Qt makes it the
    // escape button too, so closing such a box still gives Ok.
    return box.exec() == QMessageBox::Ok ? DialogResult::Ok : DialogResult::Cancel;
  }

  QStringList OpenFiles(QWidget* owner, const OpenFileRequest& request) override {
    if (request.multiple)
      return QFileDialog::getOpenFileNames(TopLevelOf(owner), QString(), request.startFolder, request.filter);
    QString path =
        QFileDialog::getOpenFileName(TopLevelOf(owner), QString(), request.startFolder, request.filter);
    // A cancelled dialog gives an empty path, which must become an empty list: a list holding one
    // empty string would look like a chosen file.
    return path.isEmpty() ? QStringList() : QStringList{path};
  }

  QString PickFolder(QWidget* owner, const QString& title, const QString& startFolder) override {
    return QFileDialog::getExistingDirectory(TopLevelOf(owner), title, startFolder);
  }

  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DialogService* installed = nullptr;

}  // namespace

DialogService& Dialogs() {
  static QtDialogs real;
  // Decided anew on each call, so a reference kept from earlier does not follow a later
  // SetDialogService().
  return installed ? *installed : real;
}

void SetDialogService(DialogService* service) { installed = service; }

ScriptedDialogs::ScriptedDialogs() = default;
ScriptedDialogs::~ScriptedDialogs() {
  // Without this, Dialogs() would hand out a destroyed object. A different service installed since
  // then stays in place.
  if (installed == this) installed = nullptr;
}

DialogResult ScriptedDialogs::MessageBox(QWidget*, const MessageBoxRequest& request) {
  messageBoxes.push_back(request);
  if (messageBoxAnswers.empty()) return DialogResult::Ok;
  DialogResult answer = messageBoxAnswers.front();
  messageBoxAnswers.pop_front();
  return answer;
}

QStringList ScriptedDialogs::OpenFiles(QWidget*, const OpenFileRequest& request) {
  openFileRequests.push_back(request);
  if (openFileAnswers.empty()) return {};
  QStringList answer = openFileAnswers.front();
  openFileAnswers.pop_front();
  return answer;
}

QString ScriptedDialogs::PickFolder(QWidget*, const QString&, const QString&) {
  // Only the number of requests is kept, not the title or start folder.
  ++folderRequests;
  if (folderAnswers.empty()) return {};
  QString answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

bool ScriptedDialogs::OpenUrl(const QUrl& url) {
  openedUrls.push_back(url);
  return true;
}

}  // namespace platform
