#pragma once
// COpenglRender draws the current video frame, or a still image, as a
// texture on the mesh of the current view mode through OpenGL 2.0 shaders,
// on a GLX context it creates on the video window. For a video all GL work
// runs on the media engine's video-output thread; view changes come from
// the window thread and are serialised with the draw by drawLock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/ball_model.h"
#include "render/half_ball_model.h"
#include "render/indome_model.h"
#include "render/layer_model.h"
#include "render/mat4.h"

class GlxContext;
class QObject;

// View modes and the two commands that travel with them.
enum ViewMode : int {
  kViewSphere = 0,
  kViewTile = 1,
  kViewHalfball = 3,
  kViewIndome = 4,
  kViewLayer = 5,
  kViewDirection = 8,
  kViewReset = 9,
};

// InitShaders results.
constexpr int kShadersReady = 0;
constexpr int kShadersNoGl2 = 1;
constexpr int kShadersGlewFailed = -1;
constexpr int kShadersBuildFailed = -2;

// LoadImageFile results.
constexpr int kImageLoaded = 0;
constexpr int kImageNoPath = -1;
constexpr int kImageLoadFailed = -2;
constexpr int kImageOutOfMemory = -3;

class COpenglRender {
 public:
  // videoWindow receives UM_FRAME_DRAWN after each draw; xWindow is its X11
  // window (0: no window, only the GL version is probed); diagonal is the
  // window's diagonal in pixels.
  COpenglRender(QObject* videoWindow, unsigned long xWindow, float diagonal);
  ~COpenglRender();
  COpenglRender(const COpenglRender&) = delete;
  COpenglRender& operator=(const COpenglRender&) = delete;

  void ConfigureForSource(int type, int width, int height, const float* mapA, const float* mapB);
  int InitShaders();
  void ReleaseShaders();
  void SetViewMode(int mode);
  void SetUpsideDown(bool flag);
  int LoadImageFile(const std::string& utf8Path);
  // frame: textureWidth x textureHeight RV32 pixels, or null for the still.
  void DrawFrame(const std::uint8_t* frame);

  // Called on the drawing thread after each draw, before the buffers are
  // swapped, with the context current: tests and benchmarks read the
  // picture back here.
  std::function<void(COpenglRender&)> afterDraw;

  // Tests build the renderer with other shader texts (a broken one, say).
  void SetShaderSourcesForTesting(const char* vertex, const char* fragment);

  // The model of mode, or null for another value.
  CShapeModel* ModelForMode(int mode);
  float CurrentFov() const;

  int sourceType = 0;
  bool stitchedSource = false;
  std::unique_ptr<CBallModel> sphereModel;
  std::unique_ptr<CBallModel> tileModel;
  std::unique_ptr<CHalfBallModel> halfBallModel;
  std::unique_ptr<CIndomeModel> indomeModel;
  std::unique_ptr<CLayerModel> layerModel;
  CShapeModel* currentModel = nullptr;
  bool upsideDown = false;

  int appliedMode = -1;
  int requestedMode = 0;
  int textureWidth = 1;
  int textureHeight = 1;
  // Pixels per row of a video frame in memory; the engine's buffer may be
  // wider than the picture. 0: rows are textureWidth pixels.
  int frameRowPixels = 0;
  // The source's frame size as given to ConfigureForSource (0 when unknown).
  int sourceWidth = 0;
  int sourceHeight = 0;
  Mat4 modelMatrix{};
  Mat4 projectionMatrix{};
  float defaultViewFov = 90.0f;
  bool videoSource = false;
  bool initialised = false;
  bool fullUploadPending = false;
  int glMajorVersion = 0;

  // Counters of the drawing thread, read under drawLock (benchmarks).
  struct DrawStatistics {
    std::uint64_t framesDrawn = 0;
    std::uint64_t drawCpuNanoseconds = 0;   // the drawing thread's CPU time
    std::uint64_t drawWallNanoseconds = 0;  // elapsed, GL's worker threads included
    std::uint64_t uploadWallNanoseconds = 0;  // of which the texture upload
    // The window thread's waits for the lock while it applies navigation
    // (once a drawn frame): how long a draw keeps the user interface waiting.
    std::uint64_t windowLockWaits = 0;
    std::uint64_t windowLockWaitNanoseconds = 0;
  } drawStatistics;

  // Held by DrawFrame and by every window-thread change of the view.
  std::mutex drawLock;

 private:
  void CreateContext();
  void ReleaseContext();
  bool InitShader(unsigned type, const char* source, const char* label, int* shader);
  void ApplyViewMode();
  void UpdateMatrices();
  void UploadTexture(const std::uint8_t* frame);
  void SetViewport(int windowWidth, int windowHeight);
  void BindVertexArrays();

  QObject* videoWindow_;
  unsigned long xWindow_;
  std::unique_ptr<GlxContext> context_;
  std::vector<std::uint8_t> imagePixels_;

  int vertexShader_ = -1;
  int fragmentShader_ = -1;
  int program_ = -1;
  int positionLocation_ = -1;
  int uvLocation_ = -1;
  int uvBLocation_ = -1;
  int modelMatrixLocation_ = -1;
  int projectionMatrixLocation_ = -1;
  unsigned texture_ = 0;

  const char* testVertexSource_ = nullptr;
  const char* testFragmentSource_ = nullptr;
  const std::uint16_t* indexSource_ = nullptr;
  int indexCountInUse_ = 0;
};
