/*
 * Checks that scripted dialogs, once installed with SetDialogService, receive what callers ask
 * through Dialogs(), answer from their queues and keep a record of the requests. Installation goes
 * by pointer, so each test holds its script in a scope that covers every use of it.
 */
#include "platform/dialog_service.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogService, ScriptedAnswersAreUsedInOrderAndRequestsRecorded) {
  platform::ScriptedDialogs script;
  platform::SetDialogService(&script);
  script.messageBoxAnswers = {platform::DialogResult::Cancel};
  // One queued entry answers one OpenFiles call, here with both paths at once, so the second call
  // finds the queue used up.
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
  EXPECT_EQ(script.folderRequests, 1);
}

TEST(DialogService, ADestroyedScriptUninstallsItself) {
  // Taken before the script exists, so that the last check can tell the very same service is back.
  platform::DialogService* real = &platform::Dialogs();
  {
    platform::ScriptedDialogs script;
    platform::SetDialogService(&script);
    EXPECT_EQ(&platform::Dialogs(), &script);
  }
  EXPECT_EQ(&platform::Dialogs(), real);
}

}  // namespace
