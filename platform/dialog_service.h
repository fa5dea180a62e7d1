#pragma once
// Message boxes, the open-file dialog, the folder picker and the shell's
// "open" of a folder or a web page behind one replaceable service, so tests can script the user's answers and read what
// the program asked.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxIcon { None, Information, Warning, Error };
// Withdrawn: the asker took the box back before the user answered.
enum class DialogResult { Ok, Cancel, Withdrawn };

// Lets the asker take back a message box while it is shown, when events
// have made its question moot (a job that ends under "cancel it?"). The
// service running the box attaches how to close it; a box withdrawn before
// it is shown is not shown. Lives on the asker's stack around the call.
class MessageBoxWithdrawal {
 public:
  void Withdraw();
  bool Withdrawn() const { return withdrawn_; }
  // For services: how to close the box while it runs; null once it is gone.
  void Attach(std::function<void()> close) { close_ = std::move(close); }

 private:
  std::function<void()> close_;
  bool withdrawn_ = false;
};

struct MessageBoxRequest {
  QString text;
  QString title;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
  MessageBoxWithdrawal* withdrawal = nullptr;  // set when the asker may withdraw the box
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

// Opens a folder or a page; when nothing can open it, says so in a message
// box owned by owner that names it. False then.
bool OpenUrlOrSayWhy(QWidget* owner, const QUrl& url);
// The text of that box: "Could not open WHAT: no program is set to open
// folders." (a local folder or file) or "... web pages." (anything else).
QString CouldNotOpenText(const QUrl& url);

// A scripted service for tests: answers come from queues (a message box
// with no queued answer is answered Ok, a file or folder dialog with none is
// cancelled), every request is recorded. whileMessageBoxShown runs inside
// each message box before it is answered, as the user's thinking time: a
// test lets events happen there (a job ending). A box withdrawn meanwhile
// answers Withdrawn and leaves the queued answers alone.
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
  bool openUrlFails = false;     // OpenUrl answers as if no program could open it
  std::function<void(const MessageBoxRequest&)> whileMessageBoxShown;
  std::vector<QString> withdrawnBoxes;  // texts of the boxes withdrawn while shown
  int messageBoxesShown = 0;  // boxes inside whileMessageBoxShown now (a nested box counts too)

  DialogResult MessageBox(QWidget* owner, const MessageBoxRequest& request) override;
  QStringList OpenFiles(QWidget* owner, const OpenFileRequest& request) override;
  QString PickFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
  bool OpenUrl(const QUrl& url) override;
};

}  // namespace platform
