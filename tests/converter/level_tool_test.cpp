// The converter window's Level row and the preview's level tool, as a user
// meets them: the real window under Xvfb, real mouse drags and typing on
// the real widgets, the real renderer read back with glReadPixels, and the
// real photo and video jobs compared with nivaro-convert --orient.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

#include "converter/composite_dlg.h"
#include "converter/output_directory_setting.h"
#include "platform/dialog_service.h"
#include "render/shape_model.h"
#include "support/control_by_id.h"
#include "support/scoped_env.h"
#include "support/screenshot.h"
#include "support/wait.h"
#include "tests/render/view_ray.h"

namespace {

using testing_support::WaitUntil;

const QString kSim = NIVARO_SIM_MEDIA_DIR;
const QString kPhoto = kSim + "/converter_dual_0.jpg";
const QString kOtherPhoto = kSim + "/dual_photo_1920x960_plain.jpg";
const QString kVideo = kSim + "/dual_video_960x480_6s.mp4";
const QString kConvert = QString(NIVARO_TEST_BINARY_DIR) + "/nivaro-convert";
using view_ray::kDegree;

// The picture the renderer drew, read back before the swap, top row first.
class PreviewPicture {
 public:
  explicit PreviewPicture(CTranscodePreviewDlg& preview) : preview_(preview) {}

  // The next picture drawn with turn and with the guides as asked, and the
  // renderer's state it was drawn with.
  QImage Next(const stitch::ViewAngles& turn, bool guides, RenderState* drawnWith = nullptr) {
    COpenglRender* renderer = preview_.Player().Renderer();
    if (!renderer) return {};
    const int w = preview_.VideoSurface().width();
    const int h = preview_.VideoSurface().height();
    std::mutex lock;
    QImage picture;
    renderer->SetAfterDraw([&](const RenderState& state) {
      if (!(state.turn == turn) || state.levelGuides != guides) return;
      QImage read(w, h, QImage::Format_RGBA8888);
      for (int y = 0; y < h; ++y)
        glReadPixels(0, h - 1 - y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, read.scanLine(y));
      std::lock_guard guard(lock);
      if (!picture.isNull()) return;
      picture = read;
      if (drawnWith) *drawnWith = state;
    });
    WaitUntil([&] {
      std::lock_guard guard(lock);
      return !picture.isNull();
    });
    renderer->SetAfterDraw(nullptr);
    std::lock_guard guard(lock);
    return picture.convertToFormat(QImage::Format_RGB888);
  }

 private:
  CTranscodePreviewDlg& preview_;
};

// Mean absolute difference of the channels of two square patches.
double PatchDifference(const QImage& a, QPointF centreA, const QImage& b, QPointF centreB,
                       int half) {
  double sum = 0;
  int count = 0;
  for (int dy = -half; dy <= half; ++dy)
    for (int dx = -half; dx <= half; ++dx) {
      const QColor pa =
          a.pixelColor(int(std::lround(centreA.x())) + dx, int(std::lround(centreA.y())) + dy);
      const QColor pb =
          b.pixelColor(int(std::lround(centreB.x())) + dx, int(std::lround(centreB.y())) + dy);
      sum += std::abs(pa.red() - pb.red()) + std::abs(pa.green() - pb.green()) +
             std::abs(pa.blue() - pb.blue());
      count += 3;
    }
  return sum / count;
}

class LevelTool : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    dataHome.emplace("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
    configHome.emplace("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    temp = root.path() + "/tmp/";
    output = root.path() + "/out/";
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(output));
    ASSERT_TRUE(SaveOutputDirectory(temp, output));
    platform::SetDialogService(&dialogs);
    window = std::make_unique<CCompositeDlg>(nullptr, temp, conversion::LoadConversionLibrary());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    platform::SetDialogService(nullptr);
  }

  void Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
    QCoreApplication::sendPostedEvents();
  }
  void Add(const QString& path) {
    dialogs.openFileAnswers.push_back({path});
    Click(testing_support::ControlById<CButtonEx>(*window, CCompositeDlg::kAddId));
  }
  // A photo shown in the preview.
  void AddShownPhoto(const QString& path) {
    Add(path);
    ASSERT_TRUE(WaitUntil([&] {
      return Preview().Player().Renderer() &&
             Preview().Player().Renderer()->Statistics().framesDrawn > 3;
    }));
  }
  CTranscodePreviewDlg& Preview() { return window->Preview(); }
  CVideoControl& Surface() { return Preview().VideoSurface(); }
  LevelFields& Fields() {
    return *window->findChild<LevelFields*>(CCompositeDlg::kLevelFieldsName);
  }
  QPushButton& ToolButton() {
    return *window->findChild<QPushButton*>(CCompositeDlg::kLevelToolName);
  }
  CButtonEx& StartButton() {
    return testing_support::ControlById<CButtonEx>(*window, CCompositeDlg::kStartId);
  }
  QPoint SurfaceCentre() { return {Surface().width() / 2, Surface().height() / 2}; }

  // A left-button drag on the preview's surface through the given points.
  void DragOnSurface(std::initializer_list<QPoint> points, Qt::KeyboardModifiers keys = {}) {
    const QPoint* p = points.begin();
    QTest::mousePress(&Surface(), Qt::LeftButton, keys, *p);
    for (++p; p != points.end(); ++p)
      QTest::mouseEvent(QTest::MouseMove, &Surface(), Qt::NoButton, keys, *p);
    QTest::mouseRelease(&Surface(), Qt::LeftButton, keys, *(points.end() - 1));
    QCoreApplication::sendPostedEvents();
  }
  // Types a value into a field as a user does: select all, type, Enter.
  void Type(QDoubleSpinBox& field, const QString& text) {
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, text);
    QTest::keyClick(&field, Qt::Key_Enter);
    QCoreApplication::sendPostedEvents();
  }
  // How far the Sphere view's eye sits behind the sphere's centre, in radii.
  double EyeDistance() {
    double distance = 0;
    const COpenglRender* renderer = Preview().Player().Renderer();
    renderer->InspectModel(renderer->State().currentMode, [&](const CShapeModel& m) {
      distance = std::abs(m.eyeZ) / std::hypot(m.positions[0], m.positions[1], m.positions[2]);
    });
    return distance;
  }
  // Where the far-wall point at angle a (degrees, seen from the sphere's
  // centre) right of the view's axis shows on the centre row: the eye at d
  // radii behind the centre sees it at atan(sin a / (d + cos a)).
  double ColumnAt(double degrees) {
    const double a = degrees * kDegree;
    const double side = std::max(Surface().width(), Surface().height());
    const double fov = static_cast<double>(Preview().Player().Renderer()->CurrentFov()) * kDegree;
    const double t = std::sin(a) / (EyeDistance() + std::cos(a));
    return Surface().width() / 2.0 + side / 2.0 * t / std::tan(fov / 2);
  }

  QTemporaryDir root;
  std::optional<testing_support::ScopedEnv> dataHome;
  std::optional<testing_support::ScopedEnv> configHome;
  QString temp;
  QString output;
  platform::ScriptedDialogs dialogs;
  std::unique_ptr<CCompositeDlg> window;
};

void ExpectAngles(const stitch::ViewAngles& got, const stitch::ViewAngles& want) {
  EXPECT_DOUBLE_EQ(got.yaw, want.yaw);
  EXPECT_DOUBLE_EQ(got.pitch, want.pitch);
  EXPECT_DOUBLE_EQ(got.roll, want.roll);
}

TEST_F(LevelTool, TheLevelRowSitsUnderTheOutputPathAndStartsLevel) {
  EXPECT_EQ(window->size(), QSize(660, 676)) << "grown by the Level row";
  auto* label = window->findChild<QLabel*>(CCompositeDlg::kLevelLabelName);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Level");
  EXPECT_EQ(ToolButton().text(), "Level tool");
  EXPECT_TRUE(ToolButton().isCheckable());
  EXPECT_FALSE(ToolButton().isChecked());
  ExpectAngles(window->Level(), {});
  // Under the output path, above the line over the progress texts, and
  // inside the window.
  const QWidget& pathBox =
      testing_support::ControlById<QLineEdit>(*window, CCompositeDlg::kOutputDirId);
  for (const QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(&Fields()),
                           static_cast<QWidget*>(&ToolButton())}) {
    EXPECT_GE(w->y(), pathBox.geometry().bottom()) << w->objectName().toStdString();
    EXPECT_LE(w->geometry().bottom(), window->height() - 37) << w->objectName().toStdString();
    EXPECT_LE(w->geometry().right(), window->width()) << w->objectName().toStdString();
  }
  EXPECT_FALSE(Fields().geometry().intersects(ToolButton().geometry()));
  testing_support::SaveScreenshot(*window, "converter_level_row");
}

// With the tool on, each drag turns the picture and the fields show the
// turn the preview shows: horizontal drags the forward, vertical the
// pitch, with Shift the roll; the point grabbed stays under the pointer.
TEST_F(LevelTool, TheToolLooksAtTheOutputsForwardWithTheMarkInTheMiddle) {
  AddShownPhoto(kPhoto);
  PreviewPicture pictures(Preview());
  const QImage unmarked = pictures.Next({}, false);
  Click(ToolButton());
  const QImage marked = pictures.Next({}, true);
  Click(ToolButton());
  const QImage faced = pictures.Next({}, false);
  ASSERT_FALSE(unmarked.isNull() || marked.isNull() || faced.isNull());
  // A camera file's view starts a quarter turn from the output's forward;
  // the tool turns it there. The mark's vertical tick runs 5 degrees above
  // and below the centre, so the column above the centre changes with the
  // guides only when forward is in the middle.
  const QPoint c = SurfaceCentre();
  const double tick = (ColumnAt(5) - c.x()) / 2;
  const QPointF aboveCentre(c.x(), c.y() - tick);
  const double markAbove = PatchDifference(marked, aboveCentre, faced, aboveCentre, 1);
  std::printf("the mark above the centre: %.1f levels\n", markAbove);
  // Measured: 137 with forward in the middle, 39 from the unfaced view.
  EXPECT_GT(markAbove, 90.0);
  EXPECT_GT(PatchDifference(faced, c, unmarked, c, 20), 10.0)
      << "the view turned towards forward";
  // Facing is looking round, not a turn: the job's values stay.
  EXPECT_DOUBLE_EQ(window->Level().yaw, 0.0);
}

TEST_F(LevelTool, DragsTurnThePictureAndTheFieldsFollow) {
  AddShownPhoto(kPhoto);
  PreviewPicture pictures(Preview());
  // The tool faces the view forward once; the grab is measured from there.
  Click(ToolButton());
  Click(ToolButton());
  const QImage before = pictures.Next({}, false);
  ASSERT_FALSE(before.isNull());

  Click(ToolButton());
  ASSERT_TRUE(ToolButton().isChecked());
  EXPECT_TRUE(Preview().LevelToolOn());
  ASSERT_TRUE(WaitUntil([&] { return Preview().Player().Renderer()->State().levelGuides; }));

  // Right by 60 pixels along the centre row: the picture moves right.
  const QPoint c = SurfaceCentre();
  DragOnSurface({c, c + QPoint(30, 0), c + QPoint(60, 0)});
  const stitch::ViewAngles afterRight = window->Level();
  EXPECT_LT(afterRight.yaw, -10.0);
  EXPECT_EQ(afterRight.pitch, 0.0);
  EXPECT_EQ(afterRight.roll, 0.0);
  ExpectAngles(Preview().Level(), afterRight);
  EXPECT_DOUBLE_EQ(Fields().ForwardField().value(), afterRight.yaw);
  // The grabbed point is under the pointer (the guides off, so that the
  // horizon line does not cover the row).
  Click(ToolButton());
  const QImage turned = pictures.Next(afterRight, false);
  // Where the patch grabbed at the centre is now along the row: the best
  // match within 50 pixels either side of the pointer. Its texture is
  // foreshortened off the centre, so the match is good to a few pixels;
  // a drag scaled without the eye's place (26 pixels) or by the field of
  // view alone (21 pixels) misses by tens.
  int best = 0;
  double bestDifference = 1e9;
  for (int shift = -50; shift <= 50; ++shift) {
    const double d = PatchDifference(turned, c + QPoint(60 + shift, 0), before, c, 6);
    if (d < bestDifference) bestDifference = d, best = shift;
  }
  std::printf("grab: the grabbed patch is %d pixels from the pointer (difference %.2f)\n", best,
              bestDifference);
  EXPECT_LE(std::abs(best), 3);
  Click(ToolButton());

  // Down: pitch up, the forward stays.
  DragOnSurface({c, c + QPoint(0, 20), c + QPoint(0, 40)});
  const stitch::ViewAngles afterDown = window->Level();
  EXPECT_DOUBLE_EQ(afterDown.yaw, afterRight.yaw);
  EXPECT_GT(afterDown.pitch, 5.0);
  EXPECT_EQ(afterDown.roll, 0.0);
  EXPECT_DOUBLE_EQ(Fields().PitchField().value(), afterDown.pitch);

  // Shift: a quarter of the way round the centre, clockwise, is a roll of
  // 90 degrees; the forward and pitch stay.
  DragOnSurface({c + QPoint(100, 0), c + QPoint(71, 71), c + QPoint(0, 100)}, Qt::ShiftModifier);
  const stitch::ViewAngles afterShift = window->Level();
  EXPECT_DOUBLE_EQ(afterShift.yaw, afterDown.yaw);
  EXPECT_DOUBLE_EQ(afterShift.pitch, afterDown.pitch);
  EXPECT_DOUBLE_EQ(afterShift.roll, 90.0);
  EXPECT_DOUBLE_EQ(Fields().RollField().value(), 90.0);
  ExpectAngles(Preview().Player().Renderer()->State().turn, afterShift);

  // Tool off: a drag looks round and turns nothing.
  Click(ToolButton());
  ASSERT_FALSE(Preview().LevelToolOn());
  const float yawBefore = Preview().Player().Renderer()->State().current.yaw;
  DragOnSurface({c, c + QPoint(40, 0), c + QPoint(80, 0)});
  ASSERT_TRUE(
      WaitUntil([&] { return Preview().Player().Renderer()->State().current.yaw != yawBefore; }));
  ExpectAngles(window->Level(), afterShift);
}

// Typed values turn the preview: a forward of 30 shows at the centre what
// the unturned preview showed 30 degrees to the right, and so along the
// centre row.
TEST_F(LevelTool, TypedValuesTurnThePreview) {
  AddShownPhoto(kPhoto);
  PreviewPicture pictures(Preview());
  const QImage before = pictures.Next({}, false);
  Type(Fields().ForwardField(), "30");
  ExpectAngles(window->Level(), {30, 0, 0});
  ExpectAngles(Preview().Level(), {30, 0, 0});
  const QImage turned = pictures.Next({30, 0, 0}, false);
  ASSERT_FALSE(turned.isNull());
  const int row = SurfaceCentre().y();
  auto rowDifference = [&](double shift) {
    double worst = 0, sum = 0;
    int count = 0;
    for (double a = -12; a <= 12; a += 1.0) {
      const double d = PatchDifference(turned, {ColumnAt(a), double(row)}, before,
                                       {ColumnAt(a + shift), double(row)}, 2);
      worst = std::max(worst, d);
      sum += d;
      ++count;
    }
    return std::pair{sum / count, worst};
  };
  const auto [right, rightWorst] = rowDifference(30);
  const auto [left, leftWorst] = rowDifference(-30);
  const auto [none, noneWorst] = rowDifference(0);
  const auto [offByOne, offWorst] = rowDifference(31);
  std::printf(
      "forward 30 along the centre row: as turned %.2f (worst %.2f), 31 degrees %.2f, "
      "the wrong way %.2f, unturned %.2f\n",
      right, rightWorst, offByOne, left, none);
  // Measured: 5.2 as turned, 9.3 a degree off, 73 the wrong way.
  EXPECT_LT(right, 7.0);
  EXPECT_GT(left, 3 * right);
  EXPECT_GT(none, 3 * right);
}

// Reset, and the values' life: they stay through the rotation and
// quality, and through adding the same file again; another file starts
// level.
TEST_F(LevelTool, ValuesStayUntilAnotherFileIsAdded) {
  AddShownPhoto(kPhoto);
  Type(Fields().RollField(), "10");
  Type(Fields().PitchField(), "-15");
  Type(Fields().ForwardField(), "120");
  ExpectAngles(window->Level(), {120, -15, 10});
  ExpectAngles(Preview().Level(), {120, -15, 10});

  Click(Fields().ResetButton());
  ExpectAngles(window->Level(), {});
  ExpectAngles(Preview().Level(), {});

  Type(Fields().ForwardField(), "45");
  Click(testing_support::ControlById<CButtonEx>(*window, CCompositeDlg::kRightId));
  testing_support::ControlById<QComboBox>(*window, CCompositeDlg::kQualityId).setCurrentIndex(2);
  EXPECT_EQ(window->Rotation(), 90) << "the rotation keeps its meaning beside the turn";
  ExpectAngles(window->Level(), {45, 0, 0});
  Add(kPhoto);
  ExpectAngles(window->Level(), {45, 0, 0});
  ExpectAngles(Preview().Level(), {45, 0, 0});

  Add(kOtherPhoto);
  ExpectAngles(window->Level(), {});
  ExpectAngles(Preview().Level(), {});
  EXPECT_DOUBLE_EQ(Fields().ForwardField().value(), 0.0);
}

// Mean absolute luma difference of two pictures of one size.
double LumaDifference(const QImage& a, const QImage& b) {
  if (a.isNull() || a.size() != b.size()) return 1e9;
  const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
  double sum = 0;
  for (int y = 0; y < ga.height(); ++y)
    for (int x = 0; x < ga.width(); ++x)
      sum += std::abs(int(ga.constScanLine(y)[x]) - int(gb.constScanLine(y)[x]));
  return sum / (double(ga.width()) * ga.height());
}

// nivaro-convert's output of source with args; empty when it fails.
QString ConvertWithTheCli(const QString& source, const QString& folder, const QStringList& args) {
  QDir().mkpath(folder);
  QProcess convert;
  convert.start(kConvert, QStringList{"--output-dir", folder} + args + QStringList{source});
  if (!convert.waitForFinished(120000) || convert.exitCode() != 0) {
    ADD_FAILURE() << convert.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(convert.readAllStandardOutput()).trimmed();
}

// The first frame of a video, through ffmpeg.
QImage FirstFrame(const QString& video, const QString& png) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", video, "-frames:v", "1", png});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
  return QImage(png);
}

// The Level row's values go into the photo job: the window's panorama is
// the one nivaro-convert --orient writes of the same file.
TEST_F(LevelTool, APhotoJobWritesThePanoramaTurnedByTheValues) {
  AddShownPhoto(kPhoto);
  Type(Fields().ForwardField(), "30");
  Type(Fields().PitchField(), "-12");
  Type(Fields().RollField(), "7");
  const std::size_t boxes = dialogs.messageBoxes.size();
  Click(StartButton());
  ASSERT_TRUE(WaitUntil([&] { return dialogs.messageBoxes.size() > boxes; }, 120000));
  const QStringList made = QDir(output).entryList({"*.jpg"}, QDir::Files);
  ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
  const QImage fromWindow(output + made[0]);
  const QImage turned(ConvertWithTheCli(kPhoto, root.path() + "/cli", {"--orient", "30,-12,7"}));
  const QImage unturned(ConvertWithTheCli(kPhoto, root.path() + "/cli0", {}));
  const double same = LumaDifference(fromWindow, turned);
  const double other = LumaDifference(fromWindow, unturned);
  std::printf("photo job: to --orient 30,-12,7 %.3f, to unturned %.3f\n", same, other);
  EXPECT_LT(same, 0.01) << "the same job, the same bytes but for nothing";
  EXPECT_GT(other, 5.0);
}

// ... and into the video job.
TEST_F(LevelTool, AVideoJobWritesTheVideoTurnedByTheValues) {
  Add(kVideo);
  ASSERT_TRUE(
      WaitUntil([&] { return Preview().LengthKnown() && Preview().PlaybackState() == Paused; }));
  Type(Fields().ForwardField(), "-40");
  Type(Fields().RollField(), "10");
  Click(ToolButton());
  ASSERT_TRUE(Preview().LevelToolOn());
  Click(StartButton());
  // While the job runs its turn is fixed: the row is locked with the other
  // settings and a drag on the preview looks round.
  EXPECT_FALSE(Fields().isEnabled());
  EXPECT_FALSE(ToolButton().isEnabled());
  EXPECT_FALSE(Preview().LevelToolOn());
  ASSERT_TRUE(WaitUntil([&] { return window->IsBusy(); }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }, 180000));
  ASSERT_TRUE(WaitUntil([&] { return Fields().isEnabled(); }));
  EXPECT_TRUE(Preview().LevelToolOn()) << "the tool is back with the settings";
  const QStringList made = QDir(output).entryList({"*.mp4"}, QDir::Files);
  ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
  const QImage fromWindow = FirstFrame(output + made[0], root.path() + "/window.png");
  const QImage turned =
      FirstFrame(ConvertWithTheCli(kVideo, root.path() + "/cli", {"--orient", "-40,0,10"}),
                 root.path() + "/cli.png");
  const QImage unturned =
      FirstFrame(ConvertWithTheCli(kVideo, root.path() + "/cli0", {}), root.path() + "/cli0.png");
  const double same = LumaDifference(fromWindow, turned);
  const double other = LumaDifference(fromWindow, unturned);
  std::printf("video job, first frame: to --orient -40,0,10 %.3f, to unturned %.3f\n", same, other);
  EXPECT_LT(same, 1.0);
  EXPECT_GT(other, 5.0);
}

}  // namespace

namespace {

// The colour of a panorama in direction e, bilinear between its pixels
// (indexed as the converter's stitcher samples them).
QColor PanoramaColour(const QImage& panorama, const stitch::Direction& e) {
  const stitch::PanoramaPoint p = stitch::panorama_point(e, panorama.width(), panorama.height());
  const int x0 = int(std::floor(p.column));
  const int y0 = std::clamp(int(std::floor(p.row)), 0, panorama.height() - 2);
  const double fx = p.column - x0;
  const double fy = std::clamp(p.row - y0, 0.0, 1.0);
  double rgb[3] = {};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const QColor c = panorama.pixelColor((x0 + i + panorama.width()) % panorama.width(), y0 + j);
      const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      rgb[0] += w * c.red();
      rgb[1] += w * c.green();
      rgb[2] += w * c.blue();
    }
  return QColor(int(std::lround(rgb[0])), int(std::lround(rgb[1])), int(std::lround(rgb[2])));
}

// Mean absolute difference, per channel, between the preview's picture and
// the job's panorama resampled to the preview: each window pixel's ray
// (the renderer's camera, tests/render/view_ray.h) meets the stitched
// sphere's far wall at a mesh point m, which shows the output's direction
// (m.x, m.z, m.y) (forward, right, up: render/panorama_turn.h's axes of the
// stitched sphere). Pixels within 30 degrees of the view's axis count.
double PreviewToPanorama(const QImage& preview, const RenderState& state, double eyeZ,
                         const QImage& panorama) {
  const int w = preview.width();
  const int h = preview.height();
  view_ray::View view{eyeZ,
                      state.current.fov,
                      state.current.drawnPitch,
                      state.current.drawnYaw,
                      {0, (h - w) / 2, w, w}};
  double sum = 0;
  int count = 0;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      const view_ray::Ray ray = view_ray::ModelRay(view, x, h - 1 - y);
      // The ray's angle from the eye's axis, in the eye's frame.
      const double ndcX = 2 * (x + 0.5) / w - 1;
      const double ndcY = 2 * (h - 1 - y + 0.5 - view.viewport[1]) / w - 1;
      const double t = std::tan(view.fov * kDegree / 2);
      if (std::atan(std::hypot(ndcX, ndcY) * t) > 30 * kDegree) continue;
      const std::optional<view_ray::Vec3> m = view_ray::FarCrossing(ray, 1.0);
      if (!m) continue;
      const QColor want = PanoramaColour(panorama, {m->x, m->z, m->y});
      const QColor got = preview.pixelColor(x, y);
      sum += std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
             std::abs(got.blue() - want.blue());
      count += 3;
    }
  return count ? sum / count : 1e9;
}

// One preview against one job: the rotation and Level values set through
// the window, the preview's picture, the job's panorama and, as a control,
// the panorama turned a degree more of forward.
struct PreviewCase {
  int rotation;
  stitch::ViewAngles turn;
  const char* name;
  bool tool = false;  // the level tool on
};
struct PreviewMeasure {
  double difference;  // the preview against the job's panorama
  double offByOne;    // ... against the panorama a degree more turned
};

class PreviewAgainstJob : public LevelTool {
 protected:
  // The photo shown, the view at yaw (model degrees) as the preview's
  // Sphere or half ball draws it.
  void ShowPhoto(const QString& path, float yaw) {
    photo = path;
    AddShownPhoto(photo);
    testing_support::ControlById<QComboBox>(*window, CCompositeDlg::kQualityId).setCurrentIndex(2);
    eyeZ = -EyeDistance();  // the stitched sphere's and the dome's radius is 1
    COpenglRender* renderer = Preview().Player().Renderer();
    renderer->EditModel(renderer->State().currentMode, [yaw](CShapeModel& m) { m.yaw = yaw; });
  }

  PreviewMeasure Measure(const PreviewCase& c) {
    const int rotationButton = c.rotation == 90    ? CCompositeDlg::kRightId
                               : c.rotation == 180 ? CCompositeDlg::kDownId
                               : c.rotation == 270 ? CCompositeDlg::kLeftId
                                                   : CCompositeDlg::kUpId;
    Click(testing_support::ControlById<CButtonEx>(*window, rotationButton));
    EXPECT_EQ(window->Rotation(), c.rotation);
    Click(Fields().ResetButton());
    Type(Fields().ForwardField(), QString::number(c.turn.yaw));
    Type(Fields().PitchField(), QString::number(c.turn.pitch));
    Type(Fields().RollField(), QString::number(c.turn.roll));
    ExpectAngles(window->Level(), c.turn);
    if (ToolButton().isChecked() != c.tool) Click(ToolButton());
    EXPECT_EQ(Preview().LevelToolOn(), c.tool);
    // The tool's guides kept out of the comparison; the tool stays on.
    Preview().Player().ShowLevelGuides(false);
    RenderState drawnWith;
    const QImage shown = PreviewPicture(Preview()).Next(Preview().ShownTurn(), false, &drawnWith);
    const QStringList before = QDir(output).entryList({"*.jpg"}, QDir::Files);
    const std::size_t boxes = dialogs.messageBoxes.size();
    Click(StartButton());
    EXPECT_TRUE(WaitUntil([&] { return dialogs.messageBoxes.size() > boxes; }, 120000));
    QStringList made = QDir(output).entryList({"*.jpg"}, QDir::Files);
    for (const QString& old : before) made.removeAll(old);
    // A change enables Start again.
    Type(Fields().ForwardField(), QString::number(c.turn.yaw + 0.5));
    if (shown.isNull() || made.size() != 1) {
      ADD_FAILURE() << "no picture, or not one panorama made: " << made.join(' ').toStdString();
      return {1e9, 0};
    }
    const QImage panorama(output + made[0]);
    const QImage other(ConvertWithTheCli(
        photo, root.path() + QString("/control%1").arg(controls++),
        {"--rotation", QString::number(c.rotation), "--orient",
         QString::fromStdString(
             stitch::view_angles_text({c.turn.yaw + 1, c.turn.pitch, c.turn.roll}))}));
    const PreviewMeasure measure{PreviewToPanorama(shown, drawnWith, eyeZ, panorama),
                                 PreviewToPanorama(shown, drawnWith, eyeZ, other)};
    std::printf("preview to the job's panorama, %s: %.2f levels (a degree more of forward: %.2f)\n",
                c.name, measure.difference, measure.offByOne);
    return measure;
  }

  QString photo;
  double eyeZ = 0;
  int controls = 0;
};

}  // namespace

// The preview shows the panorama the job writes: the job's output,
// resampled to the preview's view, is the preview's picture, turned or
// not, at every rotation (the camera held on its side or upside down: the
// preview turns the file as the job's rotation does, and then by the
// Level values). (The live view draws the camera's lenses through the
// renderer's lens meshes, the job stitches them exactly: they differ a
// little even unturned.)
TEST_F(PreviewAgainstJob, ThePreviewShowsThePanoramaTheJobWrites) {
  // The view looks across lens A rather than along the seam it starts on:
  // there the live view's seam blend differs most from the job's (2.0
  // levels against 1.75 here, unturned).
  ShowPhoto(kPhoto, 90.0f);
  const PreviewCase cases[] = {{0, {0, 0, 0}, "unturned"},
                               {0, {30, -12, 7}, "30,-12,7"},
                               {0, {-100, 20, -15}, "-100,20,-15"},
                               {90, {30, -12, 7}, "rotation 90, 30,-12,7"},
                               {180, {-100, 20, -15}, "rotation 180, -100,20,-15"},
                               {270, {30, -12, 7}, "rotation 270, 30,-12,7"},
                               {90, {0, 0, 0}, "rotation 90, the tool on", true}};
  double unturned = 0;
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviewMeasure m = Measure(c);
    // Within 2 levels, and the turn adds nothing to the unturned view's
    // own difference; a degree more is 6 levels worse. Without the held
    // camera's turn a rotated preview is 100 levels off.
    EXPECT_LT(m.difference, 2.0);
    if (c.rotation == 0 && !stitch::turns(c.turn))
      unturned = m.difference;
    else
      EXPECT_LT(m.difference, unturned + 0.25);
    EXPECT_GT(m.offByOne, m.difference + 3.0);
  }
  // With the tool off and no Level turn the preview is the file as it
  // is, whatever the rotation.
  Click(ToolButton());
  Click(Fields().ResetButton());
  ASSERT_EQ(window->Rotation(), 90);
  ExpectAngles(Preview().ShownTurn(), {});
  EXPECT_FALSE(PreviewPicture(Preview()).Next({}, false).isNull());
}

// ... and a single-lens photo's half ball, which shows the turn too. The
// live dome, drawn from the lens map's coarse grid, is 20.9 levels from
// the job's panorama at rotation 0 (a degree more of forward only 3 levels
// worse, so not checked); the rotated previews come within that, where
// without the held camera's turn they are 116 to 155 levels off, and with
// the turns taken in the wrong order 40 to 60 (at 90 and 270).
TEST_F(PreviewAgainstJob, TheHalfBallShowsThePanoramaTheJobWritesAtEveryRotation) {
  ShowPhoto(kSim + "/single_photo_1440x1080.jpg", 0.0f);
  const PreviewMeasure atRotation0 = Measure({0, {30, -12, 7}, "single-lens, 30,-12,7"});
  const PreviewCase cases[] = {{90, {30, -12, 7}, "single-lens, rotation 90, 30,-12,7"},
                               {180, {-100, 20, -15}, "single-lens, rotation 180, -100,20,-15"},
                               {270, {30, -12, 7}, "single-lens, rotation 270, 30,-12,7"}};
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(Measure(c).difference, atRotation0.difference + 2.0);
  }
}
