#pragma once
// COpenglRender draws the current video frame, or a still image, as a
// texture on the mesh of the current view mode through OpenGL 2.0 shaders,
// on a GLX context it creates on the video window. What it shows (models,
// view modes, fields of view, navigation) is its PanoramaScene, which
// needs no GL; this class adds the context, programs, textures, uploads
// and the drawing.
//
// Threads: for a video, InitShaders, SetFrameLayout, DrawFrame and
// ReleaseShaders run on the media engine's video-output thread, which then
// owns the GL context; for a still image they run on the window thread.
// Everything else (configuration, view mode, navigation, reads of the
// state) comes from the window thread. One lock, private to the renderer,
// serialises them: every public operation takes it, so no caller ever
// sees a model or the view half-written, and nobody outside holds it.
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
#include "render/level_guides.h"
#include "render/mat4.h"
#include "render/navigation_input.h"
#include "render/panorama_scene.h"
#include "render/seam_partition.h"
#include "render/view_mode.h"
#include "render/yuv_colour.h"
#include "stitch/lens_map.h"

class GlxContext;
class QObject;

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

// How the engine delivers video frames: RV32 (one plane of 4-byte pixels)
// or planar 4:2:0 (Y' full size, then Cb and Cr half each way, rounded up).
enum class FramePixels { kRv32, kPlanar420 };

// A video frame in memory as the engine delivers it: width x height
// pixels, rows rowPixels apart (0: width), for planar frames chroma rows
// chromaRowPixels apart. fullRange: planar samples span 0..255 rather than
// the studio range.
struct FrameLayout {
  int width = 0;
  int height = 0;
  int rowPixels = 0;
  FramePixels pixels = FramePixels::kRv32;
  int chromaRowPixels = 0;
  bool fullRange = false;
};

// One video frame: planes[0] only for RV32; Y', Cb, Cr for planar frames.
struct VideoFrame {
  const std::uint8_t* planes[3] = {};
};

// Counters of the drawing thread (benchmarks, tests).
struct DrawStatistics {
  std::uint64_t framesDrawn = 0;
  std::uint64_t drawCpuNanoseconds = 0;     // the drawing thread's CPU time
  std::uint64_t drawWallNanoseconds = 0;    // elapsed, GL's worker threads included
  std::uint64_t uploadWallNanoseconds = 0;  // of which the texture upload
  std::uint64_t textureUploads = 0;         // glTexImage2D and glTexSubImage2D calls
  // The window thread's waits for the lock while it applies navigation
  // (once a drawn frame): how long a draw keeps the user interface waiting.
  std::uint64_t windowLockWaits = 0;
  std::uint64_t windowLockWaitNanoseconds = 0;
};

// A consistent copy of the renderer's state: the scene's (source, modes,
// turn-over, the current model's camera) and the drawing's.
struct RenderState : render::SceneState {
  bool videoSource = false;
  bool initialised = false;
  int textureWidth = 1;
  int textureHeight = 1;
  int frameRowPixels = 0;
  FramePixels framePixels = FramePixels::kRv32;
  // The matrix of the source's Y'CbCr (planar frames).
  YuvMatrix sourceMatrix = YuvMatrix::kBt601;
  // The program was built for planar frames.
  bool planarProgram = false;
  // The stitched sphere is drawn with one-lens programs outside the seam
  // band.
  bool seamPartitioned = false;
};

class COpenglRender {
 public:
  // videoWindow receives UM_FRAME_DRAWN after each draw; xWindow is its X11
  // window (0: no window, only the GL version is probed); diagonal is the
  // window's diagonal in pixels.
  COpenglRender(QObject* videoWindow, unsigned long xWindow, float diagonal);
  ~COpenglRender();
  COpenglRender(const COpenglRender&) = delete;
  COpenglRender& operator=(const COpenglRender&) = delete;

  int GlMajorVersion() const { return glMajorVersion_; }

  // Builds the meshes for a source: camera type (SourceCameraType), frame
  // size, and the lens maps of a camera file (null otherwise).
  void ConfigureForSource(int type, int width, int height, const stitch::LensMap* mapA,
                          const stitch::LensMap* mapB);
  // Starts a new source: video frames or the still image, the mode to show
  // first (render::kNoViewMode, -1, keeps the requested one); the mode is
  // applied afresh at the next draw, so rebuilt meshes take effect.
  // Returns the field of view the view starts with.
  float BeginSource(bool video, int mode);
  int InitShaders();
  void ReleaseShaders();
  void SetViewMode(int mode);
  void SetUpsideDown(bool flag);
  // The picture turned as the converter's --orient turns it, from the next
  // draw (the Sphere and Tile views, a single lens's half ball; the in-dome
  // view and the layer stay unturned).
  void SetTurn(const stitch::ViewAngles& turn);
  stitch::ViewAngles Turn() const;
  // The turned panorama's horizon and centre mark over the views that show
  // a turn, from the next draw (off: nothing of them is drawn).
  void ShowLevelGuides(bool show);
  // The Sphere view looks at the converter's forward, level.
  void FaceForward();
  int LoadImageFile(const std::string& utf8Path);

  // The matrix of the coming video's Y'CbCr samples, as the file declares
  // it (planar frames are converted with it).
  void SetSourceMatrix(YuvMatrix matrix);
  // Whether the video callbacks may ask the engine for planar frames (on
  // by default; tests and benchmarks compare both ways).
  void SetPlanarFramesAllowed(bool allowed);
  bool PlanarFramesAllowed() const;

  // The layout of the video frames DrawFrame is given from now on. Set it
  // before InitShaders: the program depends on the frames' pixels.
  void SetFrameLayout(FrameLayout layout);
  // frame: a video frame in the layout last set; or null (no planes) for
  // the still image. Posts UM_FRAME_DRAWN to the video window once the
  // lock is free.
  void DrawFrame(const VideoFrame& frame);
  void DrawFrame(const std::uint8_t* frame);

  // Navigation from the window thread.
  float CurrentFov() const;
  // Applies one frame's queued input to the current model.
  void ApplyNavigation(const NavigationInput& input);
  // Stops any glide and puts the current view back to its start at its
  // next frame. Returns the field of view to zoom from.
  float ResetView();

  RenderState State() const;
  DrawStatistics Statistics() const;
  void ResetStatistics();

  // Called on the drawing thread after each draw, before the buffers are
  // swapped, with the context current and the lock held: tests and
  // benchmarks read the picture back here. Must not call the renderer.
  using AfterDraw = std::function<void(const RenderState&)>;
  void SetAfterDraw(AfterDraw hook);

  // Runs inspect or edit on the model of mode under the lock (tests and
  // tools that read meshes or place the view exactly). Nothing for a mode
  // without a model. Must not call the renderer.
  void InspectModel(int mode, const std::function<void(const CShapeModel&)>& inspect) const;
  void EditModel(int mode, const std::function<void(CShapeModel&)>& edit);

  // Tests build the renderer with other shader texts (a broken one, say).
  void SetShaderSourcesForTesting(const char* vertex, const char* fragment);

 private:
  RenderState StateLocked() const;
  int InitShadersLocked();
  void ReleaseShadersLocked();
  void CreateContext();
  void ReleaseContext();
  bool InitShader(unsigned type, const char* prelude, const char* source, const char* label,
                  int* shader);
  void CreateTextures();
  void SetSamplerUnits(unsigned program);
  void BuildLensPrograms(bool planar);
  void ReleaseLensPrograms();
  void BindTextures();
  void DrawMesh();
  void DrawLevelGuides();
  void DrawWith(int program, const std::vector<std::uint16_t>& indices);
  // One draw under the lock; false when nothing was drawn. viewDrawn: a
  // model's view was drawn (the window is then told).
  bool DrawLocked(const VideoFrame& frame, bool* viewDrawn);
  void ApplyViewMode();
  void UpdateMatrices();
  void UploadTexture(const VideoFrame& frame);
  void UploadPlanes(const VideoFrame& frame);
  void SetViewport(int windowWidth, int windowHeight);
  void BindVertexArrays(const CShapeModel& model);

  // Set at construction, then only read.
  QObject* const videoWindow_;
  const unsigned long xWindow_;
  int glMajorVersion_ = 0;
  const std::unique_ptr<GlxContext> context_;

  mutable std::mutex drawLock;

  // Everything below is guarded by drawLock.
  // The models, the modes and the view: what is drawn.
  render::PanoramaScene scene_;
  FrameLayout frameLayout_;
  YuvMatrix sourceMatrix_ = YuvMatrix::kBt601;
  bool planarFramesAllowed_ = true;
  int imageWidth_ = 1;
  int imageHeight_ = 1;
  std::vector<std::uint8_t> imagePixels_;
  bool videoSource_ = false;
  bool initialised_ = false;
  bool fullUploadPending_ = false;
  // The still image is in the texture: later redraws upload nothing.
  bool stillUploaded_ = false;
  DrawStatistics statistics_;
  AfterDraw afterDraw_;

  // GL names and what glDrawElements draws: the drawing thread's, under
  // drawLock too.
  int vertexShader_ = -1;
  int fragmentShader_ = -1;
  int program_ = -1;
  int positionLocation_ = -1;
  int uvLocation_ = -1;
  int uvBLocation_ = -1;
  unsigned texture_ = 0;
  // The stitched sphere outside the seam band: programs that read lens A
  // or lens B alone, and the current model's triangles by what they show
  // (drawn whole by program_ when there are none).
  struct LensProgram {
    int program = -1;
    int vertexShader = -1;
    int fragmentShader = -1;
  };
  LensProgram lensPrograms_[2];
  render::SeamPartition seamPartition_;
  render::LevelGuides levelGuides_;
  bool partitioned_ = false;
  // Planar frames: the Cb/Cr texture (Y' is texture_), the planes woven
  // for it, and whether the program is the planar one.
  unsigned chromaTexture_ = 0;
  std::vector<std::uint8_t> chromaPairs_;
  bool planarProgram_ = false;
  const std::uint16_t* indexSource_ = nullptr;
  int indexCountInUse_ = 0;

  const char* testVertexSource_ = nullptr;
  const char* testFragmentSource_ = nullptr;
};
