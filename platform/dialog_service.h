#pragma once
// Message boxes, the open-file dialog, the folder picker and the shell's
// "open" of a folder or a web page behind one replaceable service, so tests can script the user's answers and read what
// the program asked.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxIcon { None, Information, Warning, Error };
enum class DialogResult { Ok, Cancel };

struct MessageBoxRequest {
  QString text;
  QString title;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
};

struct OpenFileRequest {
  QString filter;  // Qt form: "Files (*.jpg *.mp4);;All Files (*)"
  bool multiple = false;
  QString startFolder;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual DialogResult MessageBox(QWidget* owner, const MessageBoxRequest& request) = 0;
  // The chosen paths; empty on Cancel.
  virtual QStringList OpenFiles(QWidget* owner, const OpenFileRequest& request) = 0;
  // The chosen folder; empty on Cancel.
  virtual QString PickFolder(QWidget* owner, const QString& title, const QString& startFolder) = 0;
  // Opens a folder in the file manager or a page in the browser; false when
  // nothing could open it.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The service in use: the real dialogs unless a test installed another.
DialogService& Dialogs();
// Installs a service (null restores the real dialogs); the caller keeps it
// alive while installed.
void SetDialogService(DialogService* service);

// A scripted service for tests: answers come from queues (a message box
// with no queued answer is answered Ok, a file or folder dialog with none is
// cancelled), every request is recorded.
class ScriptedDialogs : public DialogService {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs() override;

  std::deque<DialogResult> messageBoxAnswers;
  std::deque<QStringList> openFileAnswers;
  std::deque<QString> folderAnswers;

  std::vector<MessageBoxRequest> messageBoxes;
  std::vector<OpenFileRequest> openFileRequests;
  int folderRequests = 0;
  std::vector<QUrl> openedUrls;  // every OpenUrl; none is really opened

  DialogResult MessageBox(QWidget* owner, const MessageBoxRequest& request) override;
  QStringList OpenFiles(QWidget* owner, const OpenFileRequest& request) override;
  QString PickFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
  bool OpenUrl(const QUrl& url) override;
};

}  // namespace platform
