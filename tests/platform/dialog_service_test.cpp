/*
 * Checks how callers reach message boxes, file pickers and URL opening through the one service
 * that platform::Dialogs() returns. A test either installs a ScriptedDialogs, which answers from
 * queues and records each request, or passes nullptr to run against the real service. The
 * installed service is shared by the whole process, so a script has to take itself out when it is
 * destroyed, or the next test would call into a dead object.
 */
#include "platform/dialog_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "support/scoped_env.h"
#include "support/wait.h"

namespace {

TEST(DialogService, ScriptedAnswersAreUsedInOrderAndRequestsRecorded) {
  platform::ScriptedDialogs script;
  platform::SetDialogService(&script);
  script.messageBoxAnswers = {platform::DialogResult::Cancel};
  // The single queued answer is a whole list, so one OpenFiles call uses up both paths and the
  // next call finds the queue empty.
  script.openFileAnswers = {{"/a.mp4", "/b.mp4"}};

  platform::MessageBoxRequest question{"Play flat?", "", platform::MessageBoxButtons::OkCancel};
  EXPECT_EQ(platform::Dialogs().MessageBox(nullptr, question), platform::DialogResult::Cancel);
  EXPECT_EQ(platform::Dialogs().MessageBox(nullptr, {"Done", ""}), platform::DialogResult::Ok)
      << "no queued answer means OK";
  ASSERT_EQ(script.messageBoxes.size(), 2u);
  EXPECT_EQ(script.messageBoxes[0].text, "Play flat?");
  EXPECT_EQ(script.messageBoxes[0].buttons, platform::MessageBoxButtons::OkCancel);

  EXPECT_EQ(platform::Dialogs().OpenFiles(nullptr, {"Files (*.mp4)", true, ""}),
            (QStringList{"/a.mp4", "/b.mp4"}));
  EXPECT_TRUE(platform::Dialogs().OpenFiles(nullptr, {}).isEmpty()) << "then cancelled";
  EXPECT_TRUE(platform::Dialogs().PickFolder(nullptr, "Out", "/").isEmpty());
  // A pick that ends as cancelled is still counted as a request.
  EXPECT_EQ(script.folderRequests, 1);
}

TEST(DialogService, ADestroyedScriptUninstallsItself) {
  platform::DialogService* real = &platform::Dialogs();
  {
    platform::ScriptedDialogs script;
    platform::SetDialogService(&script);
    EXPECT_EQ(&platform::Dialogs(), &script);
  }
  EXPECT_EQ(&platform::Dialogs(), real);
}

// What the user reads when nothing can open a folder or a page: it names
// both the thing and what is missing.
TEST(DialogService, AFolderOrPageThatCannotBeOpenedIsNamedInABox) {
  platform::ScriptedDialogs script;
  platform::SetDialogService(&script);
  // The folder's text drops the file scheme and the trailing slash, while the web address appears
  // in full.
  const struct {
    QUrl url;
    QString text;
  } cases[] = {
      {QUrl::fromLocalFile("/home/u/Nivaro out/"),
       "Could not open /home/u/Nivaro out/: no program is set to open folders."},
      {QUrl("https://www.youtube.com/upload"),
       "Could not open https://www.youtube.com/upload: no program is set to open web pages."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.toString().toStdString());
    // One script serves both cases, so the record is emptied for the size check below to count
    // this case's box alone.
    script.messageBoxes.clear();
    script.openUrlFails = false;
    EXPECT_TRUE(platform::OpenUrlOrSayWhy(nullptr, c.url));
    EXPECT_TRUE(script.messageBoxes.empty());
    script.openUrlFails = true;
    EXPECT_FALSE(platform::OpenUrlOrSayWhy(nullptr, c.url));
    ASSERT_EQ(script.messageBoxes.size(), 1u);
    EXPECT_EQ(script.messageBoxes[0].text, c.text);
    EXPECT_TRUE(script.messageBoxes[0].title.isEmpty());
    EXPECT_EQ(script.messageBoxes[0].buttons, platform::MessageBoxButtons::Ok);
  }
}

// A desktop with no program for folders: the real service says it could
// not open one, as the window's box then tells the user.
TEST(DialogService, TheRealServiceSaysWhenNoProgramOpensAFolder) {
  // With the search path and data folders pointing nowhere, no opener program or desktop entry can
  // be found, whatever the machine running the test has installed.
  testing_support::ScopedEnv path("PATH", "/nonexistent");
  testing_support::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "");
  testing_support::ScopedEnv session("DESKTOP_SESSION", "");
  testing_support::ScopedEnv dataDirs("XDG_DATA_DIRS", "/nonexistent");
  testing_support::ScopedEnv dataHome("XDG_DATA_HOME", "/nonexistent");
  platform::SetDialogService(nullptr);
  EXPECT_FALSE(platform::Dialogs().OpenUrl(QUrl::fromLocalFile("/tmp/")));
}

TEST(DialogService, AScriptedBoxWithdrawnWhileShownAnswersWithdrawn) {
  platform::ScriptedDialogs script;
  platform::SetDialogService(&script);
  script.messageBoxAnswers = {platform::DialogResult::Ok};
  platform::MessageBoxWithdrawal withdrawal;
  // Runs inside the MessageBox call, while the box counts as shown, so the withdrawal arrives
  // before the queued Ok is used.
  script.whileMessageBoxShown = [&](const platform::MessageBoxRequest& shown) {
    EXPECT_EQ(shown.text, "Cancel?");
    EXPECT_EQ(script.messageBoxesShown, 1);
    withdrawal.Withdraw();
  };
  platform::MessageBoxRequest question{"Cancel?", "", platform::MessageBoxButtons::OkCancel};
  question.withdrawal = &withdrawal;
  EXPECT_EQ(platform::Dialogs().MessageBox(nullptr, question), platform::DialogResult::Withdrawn);
  EXPECT_EQ(script.withdrawnBoxes, std::vector<QString>{"Cancel?"});
  EXPECT_EQ(script.messageBoxAnswers.size(), 1u) << "the user's answer is still to come";
  EXPECT_EQ(script.messageBoxesShown, 0);
  // Taken back before it is shown: it never is.
  script.whileMessageBoxShown = [](const platform::MessageBoxRequest&) { ADD_FAILURE(); };
  // A withdrawal lasts: the same request asked again is answered at once, and withdrawnBoxes stays
  // at 1 because it holds boxes that were on screen.
  EXPECT_EQ(platform::Dialogs().MessageBox(nullptr, question), platform::DialogResult::Withdrawn);
  EXPECT_EQ(script.withdrawnBoxes.size(), 1u);
}

// Looks for visibility as well as type, so a box that is hidden but not yet deleted counts as
// gone.
QMessageBox* ShownMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  return nullptr;
}

// The real box: shown modally, closed by its asker, gone from the screen.
TEST(DialogService, ARealBoxWithdrawnWhileShownGoes) {
  platform::SetDialogService(nullptr);
  platform::MessageBoxWithdrawal withdrawal;
  platform::MessageBoxRequest question{"Cancel?", "", platform::MessageBoxButtons::OkCancel};
  question.withdrawal = &withdrawal;
  QString seen;
  // MessageBox blocks until the box closes, so the withdrawal has to come from a timer that fires
  // in the box's own event loop.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QMessageBox* box = ShownMessageBox()) {
      seen = box->text();
      poll.stop();
      withdrawal.Withdraw();
    }
  });
  poll.start();
  EXPECT_EQ(platform::Dialogs().MessageBox(nullptr, question), platform::DialogResult::Withdrawn);
  // Shows that the box really appeared; a request refused before being shown would also answer
  // Withdrawn but leave this empty.
  EXPECT_EQ(seen, "Cancel?");
  EXPECT_EQ(ShownMessageBox(), nullptr);
}

}  // namespace
