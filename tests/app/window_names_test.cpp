// The product's name as the window manager reads it from the X server
// (WM_NAME and _NET_WM_NAME): the player window without and with a file,
// a message box of the real dialog service, the converter window. The
// application is named as nivaro-player names itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ostream>

#include "app/application_names.h"
#include "app/video_player_dlg.h"
#include "converter/composite_dlg.h"
#include "libconvert/conversion_binding.h"
#include "platform/dialog_service.h"
#include "support/wait.h"
#include "support/x_server_probe.h"

// Failures print the titles as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using testing_support::WaitUntil;
using testing_support::XServerProbe;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kEnDash = QString::fromUtf8("\u2013");

struct WmTitles {
  QString wmName;
  QString netWmName;
};

// Both titles once the window manager could read them as expected, or
// as they are when that does not happen.
WmTitles TitlesOf(XServerProbe& probe, QWidget& window, const WmTitles& expected) {
  WmTitles titles;
  const auto id = static_cast<unsigned long>(window.winId());
  WaitUntil([&] {
    titles = {probe.WmName(id), probe.NetWmName(id)};
    return titles.wmName == expected.wmName && titles.netWmName == expected.netWmName;
  }, 10000);
  return titles;
}

class WindowNames : public testing::Test {
 protected:
  void SetUp() override { NameApplication(false); }
  void TearDown() override { platform::SetDialogService(nullptr); }
  XServerProbe probe;
};

TEST_F(WindowNames, ThePlayerWindowIsTheProductAndNamesItsFile) {
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);
  CVideoPlayerDlg window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const WmTitles idle = TitlesOf(probe, window, {"Nivaro Player", "Nivaro Player"});
  EXPECT_EQ(idle.wmName, "Nivaro Player");
  EXPECT_EQ(idle.netWmName, "Nivaro Player");

  window.OpenAtStart(kMedia + "/pano_800x400.jpg");
  ASSERT_TRUE(WaitUntil([&] { return window.VideoSurface().isVisible(); }));
  const QString loaded = "pano_800x400.jpg " + kEnDash + " Nivaro Player";
  const WmTitles withFile = TitlesOf(probe, window, {loaded, loaded});
  EXPECT_EQ(withFile.wmName, loaded);
  EXPECT_EQ(withFile.netWmName, loaded);
  // The caption bar keeps its own text: the file's name alone.
  EXPECT_EQ(window.CaptionBar().FileTitle(), "pano_800x400.jpg");
  EXPECT_EQ(window.windowTitle(), loaded);
}

// A box of the real dialog service, with the empty title the program asks
// for: the window manager names the product, in both properties.
TEST_F(WindowNames, AMessageBoxWithoutATitleIsTheProducts) {
  CVideoPlayerDlg window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  platform::MessageBoxWithdrawal withdrawal;
  WmTitles seen;
  QString shownText;
  bool looked = false;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(WaitUntil([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      return box && box->isVisible();
    }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    shownText = box->text();
    seen = TitlesOf(probe, *box, {"Nivaro Player", "Nivaro Player"});
    looked = true;
    withdrawal.Withdraw();
  });
  platform::MessageBoxRequest request{"This file is not captured by a qualified camera!", QString()};
  request.withdrawal = &withdrawal;
  const platform::DialogResult result = platform::Dialogs().MessageBox(&window, request);
  ASSERT_TRUE(looked);
  EXPECT_EQ(result, platform::DialogResult::Withdrawn);
  EXPECT_EQ(shownText, "This file is not captured by a qualified camera!");
  EXPECT_EQ(seen.wmName, "Nivaro Player");
  EXPECT_EQ(seen.netWmName, "Nivaro Player");
}

// The converter keeps its window text "Converter"; the toolkit adds the
// product's name to the title the window manager shows (its own " — "
// separator), and the converter on its own is "Nivaro Converter".
TEST_F(WindowNames, TheConverterWindowKeepsItsTextAndCarriesTheProduct) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString emDash = QString::fromUtf8("\u2014");
  for (const bool converterOnly : {false, true}) {
    NameApplication(converterOnly);
    const QString product = converterOnly ? "Nivaro Converter" : "Nivaro Player";
    CCompositeDlg converter(nullptr, temp.path() + "/", conversion::LoadConversionLibrary());
    converter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&converter));
    const WmTitles titles =
        TitlesOf(probe, converter, {"Converter", "Converter " + emDash + " " + product});
    EXPECT_EQ(converter.windowTitle(), "Converter");
    EXPECT_EQ(titles.wmName, "Converter") << product.toStdString();
    EXPECT_EQ(titles.netWmName, "Converter " + emDash + " " + product);
    converter.close();
  }
}

}  // namespace
