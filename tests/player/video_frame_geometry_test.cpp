// Camera videos played by the real engine and drawn by the renderer, read
// back whole on the drawing thread, against an outside rendering of the same
// view: the video's frame decoded by ffmpeg, sampled through the lens maps
// the stitching engine builds from the file, on the mesh the renderer drew,
// rasterised here in software. Every frame of the videos decodes to the same
// picture, so any drawn frame can be compared with the first decoded one.
// A picture squeezed or moved by a row shows as an error well above what
// the correct picture leaves (the bound below sits between the two).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog_service.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "render/video_control.h"
#include "stitch/dual_lens_map.h"
#include "stitch/single_lens_map.h"
#include "support/shell.h"
#include "support/wait.h"

namespace {

using testing_support::quoted;
using testing_support::WaitUntil;

constexpr int kWindow = 640;
constexpr int kSampleStep = 2;  // window pixels between compared samples

// ---- the decoded frame ------------------------------------------------------

// How the engine hands the renderer the frames: converted to RGB, or as
// the decoder's own planar Y'CbCr, converted by the renderer's shader.
enum class Frames { kRgb, kPlanar };

// Bilinear at texel-space (x, y) of one plane of bytes with stride
// channels a texel, texel centres on integers, wrapping at the edges as
// GL_REPEAT does.
double SamplePlane(const unsigned char* plane, int width, int height, int stride, double x,
                   double y) {
  auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  double value = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const double weight = (dx ? ax : 1 - ax) * (dy ? ay : 1 - ay);
      const int column = wrap(static_cast<int>(fx) + dx, width);
      const int row = wrap(static_cast<int>(fy) + dy, height);
      value += weight * plane[(static_cast<std::size_t>(row) * width + column) * stride];
    }
  return value;
}

// The first frame as ffmpeg decodes it: rgb24 (converted by ffmpeg), or
// yuv420p as the decoder gives it, with the studio-range matrix of the
// stream (luma weights of red and blue).
struct DecodedFrame {
  Frames frames = Frames::kRgb;
  int width = 0;
  int height = 0;
  double kr = 0.299, kb = 0.114;
  std::string bytes;

  // The colour the renderer samples at texel-space (x, y) of the picture:
  // bilinear RGB, or bilinear Y', Cb and Cr (chroma at the same place of
  // its half-size plane) turned into RGB and clamped.
  std::array<double, 3> Sample(double x, double y) const {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (frames == Frames::kRgb) {
      std::array<double, 3> colour{};
      for (int k = 0; k < 3; ++k) colour[k] = SamplePlane(data + k, width, height, 3, x, y);
      return colour;
    }
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    const unsigned char* u = data + static_cast<std::size_t>(width) * height;
    const unsigned char* v = u + static_cast<std::size_t>(cw) * ch;
    const double cx = (x + 0.5) / 2 - 0.5, cy = (y + 0.5) / 2 - 0.5;
    const double luma = (SamplePlane(data, width, height, 1, x, y) - 16) / 219;
    const double cb = (SamplePlane(u, cw, ch, 1, cx, cy) - 128) / 224;
    const double cr = (SamplePlane(v, cw, ch, 1, cx, cy) - 128) / 224;
    const double kg = 1 - kr - kb;
    const double rgb[3] = {luma + 2 * (1 - kr) * cr,
                           luma - (2 * kb * (1 - kb) * cb + 2 * kr * (1 - kr) * cr) / kg,
                           luma + 2 * (1 - kb) * cb};
    std::array<double, 3> colour{};
    for (int k = 0; k < 3; ++k) colour[k] = 255 * std::clamp(rgb[k], 0.0, 1.0);
    return colour;
  }
};

// A frame decoded by ffmpeg: the first, or the last when fromEnd is set.
DecodedFrame DecodeFrame(const std::string& video, int width, int height, Frames frames,
                         bool bt709, bool fromEnd) {
  DecodedFrame frame;
  frame.frames = frames;
  frame.width = width;
  frame.height = height;
  if (bt709) frame.kr = 0.2126, frame.kb = 0.0722;
  frame.bytes = testing_support::command_output(
      std::string("ffmpeg -nostdin -v error ") + (fromEnd ? "-sseof -0.3 " : "") + "-i " +
      quoted(video) + " -frames:v 1 -f rawvideo -pix_fmt " +
      (frames == Frames::kRgb ? "rgb24" : "yuv420p") + " -");
  return frame;
}

std::size_t FrameBytes(Frames frames, int width, int height) {
  if (frames == Frames::kRgb) return static_cast<std::size_t>(width) * height * 3;
  return static_cast<std::size_t>(width) * height +
         2 * static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
}

// ---- the mesh's vertices in frame pixels -----------------------------------

// Per vertex of the drawn mesh: the frame position each lens shows there,
// from the lens maps (map positions are what the texture coordinates
// encode, divided by the frame size).
struct SourcePositions {
  std::vector<stitch::MapPoint> a, b;  // b empty for a single lens
};

SourcePositions FromLensMaps(const stitch::LensMap& mapA, const stitch::LensMap* mapB,
                             std::size_t vertices) {
  SourcePositions source;
  source.a.assign(vertices, {0, 0});
  const int firstB = stitch::kDualLensSecondLensFirstRow * stitch::kMapColumns;
  const int rows = mapB ? stitch::kDualLensMapRows : stitch::kSingleLensMapRows;
  // The sphere's rows run from lens A's axis to lens B's: lens A's map
  // covers the first 52, lens B's the 52 from row 39; the dome's rows are
  // its map's rows.
  for (int n = 0; n < rows * stitch::kMapColumns && n < static_cast<int>(vertices); ++n)
    source.a[n] = mapA.points[n];
  if (mapB) {
    source.b.assign(vertices, {0, 0});
    for (int n = 0; n < stitch::kDualLensMapRows * stitch::kMapColumns &&
                    firstB + n < static_cast<int>(vertices);
         ++n)
      source.b[firstB + n] = mapB->points[n];
  }
  return source;
}

// ---- one drawn view, read back ---------------------------------------------

// The triangles of the model that was drawn, copied out of the renderer.
struct Mesh {
  std::vector<float> positions;
  std::vector<std::uint16_t> indices;
  int indexCount = 0;
};

struct DrawnView {
  std::vector<unsigned char> rgba;  // kWindow x kWindow, rows bottom first
  std::array<float, 16> model{}, projection{};
  std::array<int, 4> viewport{};
};

void ReadUniform(GLuint program, const char* name, std::array<float, 16>& matrix) {
  glGetUniformfv(program, glGetUniformLocation(program, name), matrix.data());
}

// What the renderer drew, and the matrices and viewport it drew with, read
// from GL itself (current program, uniforms) on the drawing thread.
DrawnView ReadDrawnView() {
  DrawnView view;
  view.rgba.resize(static_cast<std::size_t>(kWindow) * kWindow * 4);
  glReadPixels(0, 0, kWindow, kWindow, GL_RGBA, GL_UNSIGNED_BYTE, view.rgba.data());
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  ReadUniform(static_cast<GLuint>(program), "u_MMatrix", view.model);
  ReadUniform(static_cast<GLuint>(program), "u_PMatrix", view.projection);
  glGetIntegerv(GL_VIEWPORT, view.viewport.data());
  return view;
}

// ---- the software rendering of the same view ------------------------------

// One window pixel as the renderer should have drawn it: the frame
// positions of lens A and B there and the model-space position (which
// picks the lens weights and the region).
struct Fragment {
  bool covered = false;
  double ax = 0, ay = 0, bx = 0, by = 0;
  double position[3] = {};
};

struct ClipVertex {
  double x, y, w;  // window x, y and clip w
  bool usable;
};

ClipVertex Project(const DrawnView& view, const float* position) {
  const double p[3] = {position[0], position[1], position[2]};
  double clip[4] = {};
  double eye[4] = {};
  const auto& m = view.model;
  const auto& pr = view.projection;
  for (int i = 0; i < 4; ++i)
    eye[i] = double{m[i]} * p[0] + double{m[4 + i]} * p[1] + double{m[8 + i]} * p[2] +
             double{m[12 + i]};
  for (int i = 0; i < 4; ++i)
    clip[i] = double{pr[i]} * eye[0] + double{pr[4 + i]} * eye[1] + double{pr[8 + i]} * eye[2] +
              double{pr[12 + i]} * eye[3];
  ClipVertex v{};
  v.w = clip[3];
  v.usable = clip[3] > 0 && std::abs(clip[2]) <= clip[3];
  if (!v.usable) return v;
  v.x = view.viewport[0] + (clip[0] / clip[3] + 1) * 0.5 * view.viewport[2];
  v.y = view.viewport[1] + (clip[1] / clip[3] + 1) * 0.5 * view.viewport[3];
  return v;
}

// Rasterises the mesh's back faces (the renderer culls front faces) at the
// sample pixels, interpolating perspective-correctly as GL does.
std::vector<Fragment> Rasterise(const DrawnView& view, const Mesh& mesh,
                                const SourcePositions& source) {
  const int grid = kWindow / kSampleStep;
  std::vector<Fragment> fragments(static_cast<std::size_t>(grid) * grid);
  const std::size_t vertices = mesh.positions.size() / 3;
  std::vector<ClipVertex> projected(vertices);
  for (std::size_t v = 0; v < vertices; ++v) projected[v] = Project(view, &mesh.positions[3 * v]);
  for (int t = 0; t + 2 < mesh.indexCount; t += 3) {
    const int index[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    const ClipVertex* c[3] = {&projected[index[0]], &projected[index[1]], &projected[index[2]]};
    if (!c[0]->usable || !c[1]->usable || !c[2]->usable) continue;
    const double area =
        (c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) - (c[2]->x - c[0]->x) * (c[1]->y - c[0]->y);
    if (area >= 0) continue;  // counter-clockwise: a front face, culled
    const double minX = std::min({c[0]->x, c[1]->x, c[2]->x});
    const double maxX = std::max({c[0]->x, c[1]->x, c[2]->x});
    const double minY = std::min({c[0]->y, c[1]->y, c[2]->y});
    const double maxY = std::max({c[0]->y, c[1]->y, c[2]->y});
    const int i0 = std::max(0, static_cast<int>(std::ceil((minX - 0.5) / kSampleStep)));
    const int i1 = std::min(grid - 1, static_cast<int>(std::floor((maxX - 0.5) / kSampleStep)));
    const int j0 = std::max(0, static_cast<int>(std::ceil((minY - 0.5) / kSampleStep)));
    const int j1 = std::min(grid - 1, static_cast<int>(std::floor((maxY - 0.5) / kSampleStep)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double px = i * kSampleStep + 0.5, py = j * kSampleStep + 0.5;
        double l[3];
        for (int k = 0; k < 3; ++k) {
          const ClipVertex& p = *c[(k + 1) % 3];
          const ClipVertex& q = *c[(k + 2) % 3];
          l[k] = ((q.x - p.x) * (py - p.y) - (px - p.x) * (q.y - p.y)) / area;
        }
        if (l[0] < -1e-9 || l[1] < -1e-9 || l[2] < -1e-9) continue;
        Fragment& f = fragments[static_cast<std::size_t>(j) * grid + i];
        if (f.covered) continue;
        double perspective[3], sum = 0;
        for (int k = 0; k < 3; ++k) sum += perspective[k] = l[k] / c[k]->w;
        f = Fragment{};
        f.covered = true;
        for (int k = 0; k < 3; ++k) {
          const double b = perspective[k] / sum;
          const auto v = static_cast<std::size_t>(index[k]);
          f.ax += b * double{source.a[v].x};
          f.ay += b * double{source.a[v].y};
          if (!source.b.empty()) {
            f.bx += b * double{source.b[v].x};
            f.by += b * double{source.b[v].y};
          }
          for (int d = 0; d < 3; ++d) f.position[d] += b * double{mesh.positions[3 * v + d]};
        }
      }
  }
  return fragments;
}

// The colour the renderer's shaders give a fragment when the frame is
// shifted down by rowShift rows: texture coordinates are map positions over
// the frame size, so texel space is the map position less half a texel.
std::array<double, 3> Expected(const Fragment& f, const DecodedFrame& frame, bool stitched,
                               double rowShift) {
  const std::array<double, 3> a = frame.Sample(f.ax - 0.5, f.ay - 0.5 - rowShift);
  if (!stitched) return a;
  const std::array<double, 3> b = frame.Sample(f.bx - 0.5, f.by - 0.5 - rowShift);
  const double alpha = std::clamp(0.5 - f.position[0] / 0.11, 0.0, 1.0);
  std::array<double, 3> colour{};
  for (int k = 0; k < 3; ++k) colour[k] = b[k] * alpha + a[k] * (1 - alpha);
  return colour;
}

// ---- regions and their errors ----------------------------------------------

// Regions by the angle from lens A's axis (the sphere's +x) or from the
// single lens's axis (the dome's +y); the seam band is where both lenses
// are blended.
std::string RegionOf(const Fragment& f, bool stitched) {
  const double n = std::sqrt(f.position[0] * f.position[0] + f.position[1] * f.position[1] +
                             f.position[2] * f.position[2]);
  const double axis = stitched ? f.position[0] : f.position[1];
  const double degrees = std::acos(std::clamp(axis / n, -1.0, 1.0)) * 180.0 / M_PI;
  if (!stitched) return degrees < 48 ? "lens centre" : "lens rim";
  if (std::abs(f.position[0]) < 0.055) return "seam band";
  if (degrees < 60) return "lens A centre";
  if (degrees < 90) return "lens A rim";
  if (degrees < 120) return "lens B rim";
  return "lens B centre";
}

// Sums of squared errors against the correct picture and against the
// picture moved by a row either way.
struct RegionError {
  long samples = 0;
  double squared = 0;
  double squaredRowDown = 0;
  double squaredRowUp = 0;
  static double Rms(double sum, long n) {
    return n ? std::sqrt(sum / (3.0 * static_cast<double>(n))) : 0;
  }
  double Rms() const { return Rms(squared, samples); }
  double RmsRowDown() const { return Rms(squaredRowDown, samples); }
  double RmsRowUp() const { return Rms(squaredRowUp, samples); }
};

void Accumulate(const DrawnView& view, const std::vector<Fragment>& fragments,
                const DecodedFrame& frame, bool stitched,
                std::map<std::string, RegionError>& regions) {
  const int grid = kWindow / kSampleStep;
  for (int j = 0; j < grid; ++j)
    for (int i = 0; i < grid; ++i) {
      const Fragment& f = fragments[static_cast<std::size_t>(j) * grid + i];
      if (!f.covered) continue;
      const unsigned char* seen =
          &view.rgba[(static_cast<std::size_t>(j * kSampleStep) * kWindow + i * kSampleStep) * 4];
      const std::array<double, 3> right = Expected(f, frame, stitched, 0);
      const std::array<double, 3> down = Expected(f, frame, stitched, 1);
      const std::array<double, 3> up = Expected(f, frame, stitched, -1);
      RegionError& region = regions[RegionOf(f, stitched)];
      ++region.samples;
      for (int k = 0; k < 3; ++k) {
        region.squared += (seen[k] - right[k]) * (seen[k] - right[k]);
        region.squaredRowDown += (seen[k] - down[k]) * (seen[k] - down[k]);
        region.squaredRowUp += (seen[k] - up[k]) * (seen[k] - up[k]);
      }
    }
}

// ---- the test --------------------------------------------------------------

struct View {
  float yaw, pitch, fov;
};

struct Case {
  const char* name;
  const char* file;
  int width, height;
  bool dual;
  std::vector<View> views;
  Frames frames = Frames::kPlanar;
  bool bt709 = false;  // the stream declares BT.709
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Dual lens: looking at lens A's axis, at lens B's, and at the seam from
// four sides. Single lens: the dome from below its axis and from the sides.
const std::vector<View> kDualViews = {{270, 0, 90}, {90, 0, 90}, {0, 0, 70},
                                      {180, 0, 70}, {0, 60, 70}, {0, -60, 70}};
const std::vector<View> kDomeViews = {{0, 90, 90}, {0, 30, 90}, {180, 30, 90}};

class VideoFrameGeometry : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs_);
    surface_.setGeometry(0, 0, kWindow, kWindow);
    surface_.show();
  }
  void TearDown() override { core_.Stop(); }

  // Plays the video until a frame is drawn; the engine's format proposals
  // and the callback's answers are printed for the record.
  void Play(const QString& path, Frames frames) {
    ASSERT_EQ(core_.PreparePanoramaSource(false, path), 0);
    ASSERT_TRUE(core_.OpenForPlayback(path, false));
    core_.Renderer()->SetPlanarFramesAllowed(frames == Frames::kPlanar);
    core_.Renderer()->SetAfterDraw([this](const RenderState&) {
      DrawnView view = ReadDrawnView();
      std::lock_guard lock(lock_);
      latest_ = std::move(view);
      ++frames_;
    });
    core_.Play();
    ASSERT_TRUE(WaitUntil([&] { return Frames() >= 1; }, 30000));
  }

  int Frames() {
    std::lock_guard lock(lock_);
    return frames_;
  }

  // Turns the current model and returns a view drawn after the turn.
  DrawnView Look(const View& v) {
    COpenglRender& renderer = *core_.Renderer();
    renderer.EditModel(renderer.State().currentMode, [&](CShapeModel& model) {
      model.yaw = v.yaw;
      model.pitch = v.pitch;
      model.fov = v.fov;
      model.yawVelocity = model.pitchVelocity = 0;
    });
    const int start = Frames();
    EXPECT_TRUE(WaitUntil([&] { return Frames() >= start + 2; }, 30000)) << "the video ended";
    std::lock_guard lock(lock_);
    return latest_;
  }

  platform::ScriptedDialogs dialogs_;
  CVideoControl surface_{nullptr, render::SurfaceRole::kPlayerWindow};
  player::WindowPlayerHost host_{nullptr, &surface_};
  CMediaPlayer core_{host_};
  std::mutex lock_;
  int frames_ = 0;
  DrawnView latest_;
};

// The bound on a region's RMS error (levels of 255) lies between what the
// correct picture leaves and what one row's shift costs on this scene,
// measured here at 0.33 to 0.68 (RGB frames) or 0.62 to 0.93 (planar
// frames: the rasteriser's 8-bit filter weights, amplified by the colour
// matrix) and 1.9 to 5.0 (least at 3840 x 1920 in the seam band). Each run
// prints its figures and checks that a row's shift would still exceed the
// bound.
constexpr double kMaxRms = 1.2;
constexpr long kMinSamples = 500;

TEST_P(VideoFrameGeometry, DrawnPictureMatchesTheDecodedFrameThroughTheLensMaps) {
  const Case& c = GetParam();
  const std::string video = std::string(NIVARO_FRAME_MEDIA_DIR) + "/" + c.file;
  const DecodedFrame frame = DecodeFrame(video, c.width, c.height, c.frames, c.bt709, false);
  ASSERT_EQ(frame.bytes.size(), FrameBytes(c.frames, c.width, c.height));
  ASSERT_TRUE(frame.bytes ==
              DecodeFrame(video, c.width, c.height, c.frames, c.bt709, true).bytes)
      << "the last frame is the first";

  auto mapA = std::make_unique<stitch::LensMap>();
  auto mapB = std::make_unique<stitch::LensMap>();
  const int built =
      c.dual ? stitch::build_dual_lens_maps_from_video(video.c_str(), c.width, c.height,
                                                        mapA.get(), mapB.get())
             : stitch::build_single_lens_map_from_video(video.c_str(), c.width, c.height,
                                                         mapA.get());
  ASSERT_LT(built, 1000) << "the lens maps";

  testing::internal::CaptureStdout();
  Play(QString::fromStdString(video), c.frames);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (HasFatalFailure()) return;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("vout_format proposed", 0) == 0) std::printf("%s: %s\n", c.name, line.c_str());
  const RenderState state = core_.Renderer()->State();
  EXPECT_EQ(state.textureWidth, c.width) << "the texture is the picture";
  EXPECT_EQ(state.textureHeight, c.height);
  EXPECT_EQ(state.planarProgram, c.frames == Frames::kPlanar);
  EXPECT_EQ(state.seamPartitioned, c.dual) << "one-lens programs outside the seam band";

  ASSERT_EQ(state.currentMode, c.dual ? kViewSphere : kViewHalfball);
  Mesh mesh;
  core_.Renderer()->InspectModel(state.currentMode, [&](const CShapeModel& m) {
    mesh = {m.positions, m.indices, m.indexCount};
  });
  const SourcePositions source =
      FromLensMaps(*mapA, c.dual ? mapB.get() : nullptr, mesh.positions.size() / 3);
  // All views are read while the short video plays, and compared after.
  std::vector<DrawnView> views;
  for (const View& v : c.views) {
    views.push_back(Look(v));
    if (HasFailure()) return;
  }
  std::map<std::string, RegionError> regions;
  for (const DrawnView& view : views)
    Accumulate(view, Rasterise(view, mesh, source), frame, c.dual, regions);

  const std::vector<std::string> expected =
      c.dual ? std::vector<std::string>{"lens A centre", "lens A rim", "seam band", "lens B rim",
                                        "lens B centre"}
             : std::vector<std::string>{"lens centre", "lens rim"};
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    const RegionError& r = regions[name];
    std::printf("%s %-14s %7ld samples  RMS %.2f  a row down %.2f  a row up %.2f\n", c.name,
                name.c_str(), r.samples, r.Rms(), r.RmsRowDown(), r.RmsRowUp());
    EXPECT_GE(r.samples, kMinSamples);
    EXPECT_LT(r.Rms(), kMaxRms);
    // The bound would catch a picture one row off.
    EXPECT_GT(std::min(r.RmsRowDown(), r.RmsRowUp()), kMaxRms);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CameraVideos, VideoFrameGeometry,
    testing::Values(Case{"dual_1920x960", "dual_still_1920x960.mp4", 1920, 960, true, kDualViews},
                    Case{"dual_2880x1440", "dual_still_2880x1440.mp4", 2880, 1440, true,
                         kDualViews},
                    Case{"dual_3840x1920", "dual_still_3840x1920.mp4", 3840, 1920, true,
                         kDualViews},
                    Case{"dual_1440x720", "dual_still_1440x720.mp4", 1440, 720, true, kDualViews},
                    Case{"single_1920x1080", "single_still_1920x1080.mp4", 1920, 1080, false,
                         kDomeViews},
                    Case{"dual_1920x960_bt709", "dual_still_1920x960_bt709.mp4", 1920, 960,
                         true, kDualViews, Frames::kPlanar, true},
                    // Frames the engine converts to RGB, where it cannot give planar ones.
                    Case{"dual_1920x960_rgb", "dual_still_1920x960.mp4", 1920, 960, true,
                         kDualViews, Frames::kRgb},
                    Case{"single_1920x1080_rgb", "single_still_1920x1080.mp4", 1920, 1080,
                         false, kDomeViews, Frames::kRgb}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
