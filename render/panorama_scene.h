#pragma once
// PanoramaScene: what the renderer shows, without the GL that draws it.
// The five models and the source they were built for, the view mode asked
// for and the one drawn, the turn-over, the navigation applied to the
// current model, and each frame's matrices and viewport.
//
// It holds no lock: its owner (COpenglRender) serialises every call with
// the lock its draw holds.
#include <memory>

#include "render/ball_model.h"
#include "render/half_ball_model.h"
#include "render/indome_model.h"
#include "render/layer_model.h"
#include "render/mat4.h"
#include "render/navigation_input.h"
#include "render/panorama_turn.h"
#include "render/view_mode.h"
#include "stitch/lens_map.h"
#include "stitch/view_rotation.h"

// The camera of one model, as read under the lock.
struct ModelView {
  float fov = 0.0f;
  float minFov = 0.0f;
  float maxFov = 0.0f;
  float defaultFov = 0.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float drawnYaw = 0.0f;    // GetYaw(): what the model matrix turns by
  float drawnPitch = 0.0f;  // GetPitch()
  float yawVelocity = 0.0f;
  float pitchVelocity = 0.0f;
  bool resetPending = false;
};

namespace render {

// No view mode: none applied yet or no current model; to BeginSource,
// keep the requested one.
inline constexpr int kNoViewMode = -1;

// A copy of the scene's state.
struct SceneState {
  int sourceType = kSourcePlain;
  bool stitchedSource = false;
  // The source's frame size as given to ConfigureForSource (0 when unknown).
  int sourceWidth = 0;
  int sourceHeight = 0;
  bool upsideDown = false;
  int appliedMode = kNoViewMode;
  int requestedMode = kViewSphere;
  int currentMode = kNoViewMode;  // the mode of the current model
  ModelView current;  // the current model's camera (the default fov without one)
  // The turn asked for, and whether the applied mode shows it (see
  // PanoramaScene::CanShowTurn).
  stitch::ViewAngles turn;
  bool turnShown = false;
  bool levelGuides = false;
};

// Where a frame is drawn in the window, in GL's viewport terms.
struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class PanoramaScene {
 public:
  // diagonal: the video window's, in pixels, for the models' drag scale.
  explicit PanoramaScene(float diagonal);
  PanoramaScene(const PanoramaScene&) = delete;
  PanoramaScene& operator=(const PanoramaScene&) = delete;

  // Builds the meshes and sets the fields of view for a source: camera
  // type (SourceCameraType), frame size, the lens maps of a camera file
  // (null otherwise). A plain source that is not 2:1 leaves them as they
  // were.
  void ConfigureForSource(int type, int width, int height, const stitch::LensMap* mapA,
                          const stitch::LensMap* mapB);
  // Starts a new source showing mode first (kNoViewMode keeps the
  // requested one);
  // the mode is applied afresh at the next frame, so rebuilt meshes take
  // effect. Returns the field of view the view starts with.
  float BeginSource(int mode);
  // The mode shown from the next frame. Before any mode has been applied
  // the current model follows at once.
  void SetViewMode(int mode);
  // Direction: turns every view over, or back.
  void SetUpsideDown(bool flag);
  // The turn every view of a turnable mode shows from the next frame, as
  // the converter's --orient turns the panorama (render/panorama_turn.h).
  void SetTurn(const stitch::ViewAngles& turn) { turn_ = turn; }
  const stitch::ViewAngles& Turn() const { return turn_; }
  // The applied mode can show a turn (and the level guides): the Sphere and
  // Tile views of a 2:1 picture or a dual-lens file, the half ball of a
  // single-lens file. The in-dome view and the layer stay unturned.
  bool CanShowTurn() const;
  // It can, and there is a turn to show.
  bool ShowsTurn() const;
  // The axes the current mesh puts the converter's directions on.
  const MeshAxes& Axes() const;
  // The horizon and centre mark of the turned panorama drawn over the view.
  void ShowLevelGuides(bool show) { levelGuides_ = show; }
  bool LevelGuidesShown() const { return levelGuides_; }
  // Points the Sphere view at the converter's forward (a camera file's
  // view starts a quarter turn to its side), level; other views stay.
  void FaceForward();
  // The vertex arrays went with the context: the mode is applied again at
  // the next frame.
  void ForgetAppliedMode() { appliedMode_ = kNoViewMode; }

  float CurrentFov() const;
  // Applies one frame's queued input to the current model.
  void ApplyNavigation(const NavigationInput& input);
  // Stops any glide and puts the current view back to its start at its
  // next frame. Returns the field of view to zoom from.
  float ResetView();

  // A frame's steps, in this order. ApplyViewMode makes the requested
  // mode's model current when it is not the applied one and returns it
  // (its arrays are to be bound), else null.
  CShapeModel* ApplyViewMode();
  // Ticks the current model (there must be one) and works out the model
  // and projection matrices. True when the layer's texture coordinates
  // changed and must be handed to GL again.
  bool UpdateMatrices();
  // The square of the window's longer side, centred; the in-dome view
  // twice the window's height, its upper (or, turned over, lower) half.
  Viewport ViewportFor(int windowWidth, int windowHeight) const;

  // A dual-lens source: drawn with the stitched programs.
  bool DrawsStitchedPair() const;
  // The applied mode is a sphere (Sphere or Tile).
  bool ShowsSphere() const;
  // The applied mode shows the stitched sphere of the current model.
  bool ShowsStitchedSphere() const;

  CShapeModel* CurrentModel() const { return currentModel_; }
  CShapeModel* ModelForMode(int mode);
  const CShapeModel* ModelForMode(int mode) const;
  const CLayerModel& LayerModel() const { return *layerModel_; }
  int AppliedMode() const { return appliedMode_; }
  const Mat4& ModelMatrix() const { return modelMatrix_; }
  // ModelMatrix without the turn: places the converter's directions of the
  // turned panorama (the guides) by MeshAxes.
  const Mat4& NavigationMatrix() const { return navigationMatrix_; }
  const Mat4& ProjectionMatrix() const { return projectionMatrix_; }
  SceneState State() const;

 private:
  int ModeOfCurrentModel() const;
  ModelView ViewOf(const CShapeModel* model) const;

  int sourceType_ = kSourcePlain;
  bool stitchedSource_ = false;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  std::unique_ptr<CBallModel> sphereModel_;
  std::unique_ptr<CBallModel> tileModel_;
  std::unique_ptr<CHalfBallModel> halfBallModel_;
  std::unique_ptr<CIndomeModel> indomeModel_;
  std::unique_ptr<CLayerModel> layerModel_;
  CShapeModel* currentModel_ = nullptr;
  bool upsideDown_ = false;
  int appliedMode_ = kNoViewMode;
  int requestedMode_ = kViewSphere;
  stitch::ViewAngles turn_;
  bool levelGuides_ = false;
  Mat4 modelMatrix_{};
  Mat4 navigationMatrix_{};
  Mat4 projectionMatrix_{};
  // The field of view reported while there is no current model.
  float defaultViewFov_ = 90.0f;
};

}  // namespace render
