/*
 * Draws video frames or a still image with OpenGL onto the model the scene has chosen, then shows
 * the result in the window. InitShaders must succeed before anything is drawn; each DrawFrame then
 * uploads the picture, binds a newly applied model, works out the matrices and draws the mesh and
 * guides under drawLock, and swaps with the lock released. The setters take the same lock and
 * leave state for a later draw or shader build to pick up. Methods ending in Locked expect the
 * caller to hold it. Releasing the shaders also releases the context, so InitShaders has to run
 * again.
 */
#include "render/opengl_render.h"

// GLEW before any other GL header.
#include <GL/glew.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <new>

#include "platform/messages.h"
#include "platform/trace.h"
#include "render/chroma_interleave.h"
#include "render/glx_context.h"
#include "render/image_file.h"
#include "render/shader_sources.h"
#include "render/video_surface_messages.h"

namespace {

// The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005. A
// thread CPU clock counts the calling thread only, so both readings of a difference must come from
// the same thread.
std::uint64_t ClockNanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t NanosecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
}

// The log buffers are zero-filled and GL is offered one byte less, so the text is terminated even
// when it is cut short.
constexpr std::size_t kInfoLogBytes = 256;

// The leading digit of a GL version string, 0 when there is none.
int MajorVersionOf(const char* version) {
  // "4.6" gives 4, while a string that opens with a word, as OpenGL ES versions do, gives 0 and so
  // counts as too old.
  if (!version || *version < '0' || *version > '9') return 0;
  return *version - '0';
}

}  // namespace

COpenglRender::COpenglRender(QObject* videoWindow, unsigned long xWindow, float diagonal)
    : videoWindow_(videoWindow),
      xWindow_(xWindow),
      context_(std::make_unique<GlxContext>()),
      scene_(diagonal) {
  // This first context serves only to learn the GL version; it is released again below, and
  // InitShaders makes the one used for drawing.
  if (context_->Create(xWindow_))
    glMajorVersion_ = MajorVersionOf(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  ReleaseContext();
}

// The body runs before the members are destroyed, so the context still exists while its names are
// deleted.
COpenglRender::~COpenglRender() { ReleaseShaders(); }

void COpenglRender::CreateContext() { context_->Create(xWindow_); }

// Programs and textures go with their context, so initialised_ falls with it and DrawLocked
// refuses to draw until the next InitShaders.
void COpenglRender::ReleaseContext() {
  context_->Release();
  initialised_ = false;
}

void COpenglRender::ConfigureForSource(int type, int width, int height,
                                       const stitch::LensMap* mapA, const stitch::LensMap* mapB) {
  std::lock_guard lock(drawLock);
  scene_.ConfigureForSource(type, width, height, mapA, mapB);
}

float COpenglRender::BeginSource(bool video, int mode) {
  std::lock_guard lock(drawLock);
  // InitShadersLocked reads this flag to choose the programs and UploadTexture to choose the
  // picture, so it must be right before the shaders are built.
  videoSource_ = video;
  return scene_.BeginSource(mode);
}

float COpenglRender::CurrentFov() const {
  std::lock_guard lock(drawLock);
  return scene_.CurrentFov();
}

// The clock is read before the lock is requested, so the statistics show how long the caller stood
// behind a draw. They are updated only once the lock is held, since the drawing code writes them
// too.
void COpenglRender::ApplyNavigation(const NavigationInput& input) {
  const auto waitStart = std::chrono::steady_clock::now();
  std::lock_guard lock(drawLock);
  ++statistics_.windowLockWaits;
  statistics_.windowLockWaitNanoseconds += NanosecondsSince(waitStart);
  scene_.ApplyNavigation(input);
}

float COpenglRender::ResetView() {
  std::lock_guard lock(drawLock);
  return scene_.ResetView();
}

RenderState COpenglRender::StateLocked() const {
  RenderState state;
  // Assigns the scene's part of the state as a base-class slice; the renderer's own fields follow.
  static_cast<render::SceneState&>(state) = scene_.State();
  state.videoSource = videoSource_;
  state.initialised = initialised_;
  state.textureWidth = videoSource_ ? frameLayout_.width : imageWidth_;
  state.textureHeight = videoSource_ ? frameLayout_.height : imageHeight_;
  state.frameRowPixels = frameLayout_.rowPixels;
  state.framePixels = frameLayout_.pixels;
  state.sourceMatrix = sourceMatrix_;
  state.planarProgram = planarProgram_;
  state.seamPartitioned = partitioned_;
  return state;
}

RenderState COpenglRender::State() const {
  std::lock_guard lock(drawLock);
  return StateLocked();
}

DrawStatistics COpenglRender::Statistics() const {
  std::lock_guard lock(drawLock);
  return statistics_;
}

void COpenglRender::ResetStatistics() {
  std::lock_guard lock(drawLock);
  statistics_ = {};
}

// The hook runs at the end of DrawLocked, with drawLock held and before the swap. It is handed the
// state as an argument, so it need not call State(), which would ask for the same lock.
void COpenglRender::SetAfterDraw(AfterDraw hook) {
  std::lock_guard lock(drawLock);
  afterDraw_ = std::move(hook);
}

void COpenglRender::InspectModel(int mode,
                                 const std::function<void(const CShapeModel&)>& inspect) const {
  std::lock_guard lock(drawLock);
  if (const CShapeModel* model = scene_.ModelForMode(mode)) inspect(*model);
}

// The edit runs under drawLock and so cannot overlap a draw. Bound arrays point into the model's
// vectors, so an edit that reallocates them must be followed by a new binding before the mesh is
// drawn again.
void COpenglRender::EditModel(int mode, const std::function<void(CShapeModel&)>& edit) {
  std::lock_guard lock(drawLock);
  if (CShapeModel* model = scene_.ModelForMode(mode)) edit(*model);
}

// The strings are not copied, so they must live until InitShaders has compiled them. Null brings
// back the built-in source, and programs already built are not affected.
void COpenglRender::SetShaderSourcesForTesting(const char* vertex, const char* fragment) {
  std::lock_guard lock(drawLock);
  testVertexSource_ = vertex;
  testFragmentSource_ = fragment;
}

int COpenglRender::InitShaders() {
  std::lock_guard lock(drawLock);
  return InitShadersLocked();
}

// Returns at once when already initialised, so a change that needs other programs, such as packed
// to planar frames, takes effect only after ReleaseShaders. Every failure past the version check
// leaves the context released, and the call can be repeated.
int COpenglRender::InitShadersLocked() {
  if (initialised_) return kShadersReady;
  if (glMajorVersion_ < 2) return kShadersNoGl2;

  // A new context has no textures: the first upload must allocate their storage, and a still image
  // must be sent again.
  fullUploadPending_ = true;
  stillUploaded_ = false;
  CreateContext();
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  platform::Trace("Status: Using GL %s\n", version ? version : "");
  // glewInit needs a current context; when none could be made, an error code takes its place and
  // the common failure path below handles both.
  GLenum glewResult = context_->IsCreated() ? glewInit() : GLenum{GLEW_ERROR_NO_GL_VERSION};
  if (glewResult != GLEW_OK) {
    platform::Trace("Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
    ReleaseContext();
    return kShadersGlewFailed;
  }
  platform::Trace("Status: Using GLEW %s\n",
                  reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));

  const bool stitched = scene_.DrawsStitchedPair();
  // Only video can be planar: a still image is uploaded as packed BGR whatever the last frame
  // layout was.
  const bool planar = videoSource_ && frameLayout_.pixels == FramePixels::kPlanar420;
  const char* vertexSource = stitched ? shaders::kStitchedVertex : shaders::kPlainVertex;
  const char* fragmentSource = stitched ? shaders::kStitchedFragment : shaders::kPlainFragment;
  if (planar)
    fragmentSource = stitched ? shaders::kPlanarStitchedFragment : shaders::kPlanarPlainFragment;
  const char* fragmentPrelude = planar ? shaders::kPlanarSampling : nullptr;
  if (testVertexSource_) vertexSource = testVertexSource_;
  // A test fragment source is compiled as a complete text, without the planar sampling prelude.
  if (testFragmentSource_) {
    fragmentSource = testFragmentSource_;
    fragmentPrelude = nullptr;
  }
  // InitShader has already traced the error and released everything when it fails with a label, so
  // nothing is left to clean up here.
  if (!InitShader(GL_VERTEX_SHADER, nullptr, vertexSource, "Vertex", &vertexShader_) ||
      !InitShader(GL_FRAGMENT_SHADER, fragmentPrelude, fragmentSource, "Fragment",
                  &fragmentShader_))
    return kShadersBuildFailed;

  GLuint program = glCreateProgram();
  program_ = static_cast<int>(program);
  glAttachShader(program, static_cast<GLuint>(vertexShader_));
  glAttachShader(program, static_cast<GLuint>(fragmentShader_));
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[kInfoLogBytes] = {};
    glGetProgramInfoLog(program, kInfoLogBytes - 1, nullptr, log);
    platform::Trace("COpenglRender::InitShaders[Program]:%s\n", log);
    ReleaseShadersLocked();
    return kShadersBuildFailed;
  }

  // An attribute the linked program does not use gets location -1, which the binding code skips.
  positionLocation_ = glGetAttribLocation(program, "a_Position");
  uvLocation_ = glGetAttribLocation(program, "a_UV");
  uvBLocation_ = glGetAttribLocation(program, "a_UVB");
  planarProgram_ = planar && !testFragmentSource_;
  // Comes after the location queries, as the lens programs are bound to the same locations, and
  // before CreateTextures, which sets their samplers.
  if (stitched && !testVertexSource_ && !testFragmentSource_) BuildLensPrograms(planar);

  CreateTextures();
  initialised_ = true;
  return kShadersReady;
}

void COpenglRender::CreateTextures() {
  // The default minifying filter expects mipmaps; these textures have a single level and would be
  // incomplete without GL_LINEAR.
  auto create = [](unsigned* texture) {
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  };
  create(&texture_);
  if (!planarProgram_) return;
  create(&chromaTexture_);
  glBindTexture(GL_TEXTURE_2D, 0);
  SetSamplerUnits(static_cast<unsigned>(program_));
  for (const LensProgram& lens : lensPrograms_)
    if (lens.program != -1) SetSamplerUnits(static_cast<unsigned>(lens.program));
}

// The samplers' texture units never change; the colour uniforms are set
// at each draw, as the source's matrix may be set after the program.
void COpenglRender::SetSamplerUnits(unsigned program) {
  // glUniform1i acts on the program in use, and each program keeps its own sampler values, so this
  // runs once for each program.
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "sTextureY"), 0);
  glUniform1i(glGetUniformLocation(program, "sTextureCbCr"), 1);
}

// The programs for lens A and lens B alone. They read the vertex arrays at
// the main program's attribute locations. One that cannot be built leaves
// the whole mesh to the main program.
void COpenglRender::BuildLensPrograms(bool planar) {
  const char* fragments[2] = {planar ? shaders::kPlanarLensAFragment : shaders::kLensAFragment,
                              planar ? shaders::kPlanarLensBFragment : shaders::kLensBFragment};
  const char* prelude = planar ? shaders::kPlanarSampling : nullptr;
  for (int lens = 0; lens < 2; ++lens) {
    LensProgram& built = lensPrograms_[lens];
    // The null label keeps InitShader from releasing the main program when an optional lens shader
    // fails.
    if (!InitShader(GL_VERTEX_SHADER, nullptr, shaders::kStitchedVertex, nullptr,
                    &built.vertexShader) ||
        !InitShader(GL_FRAGMENT_SHADER, prelude, fragments[lens], nullptr, &built.fragmentShader))
      break;
    const GLuint program = glCreateProgram();
    built.program = static_cast<int>(program);
    glAttachShader(program, static_cast<GLuint>(built.vertexShader));
    glAttachShader(program, static_cast<GLuint>(built.fragmentShader));
    // Attribute locations are fixed at link time, so these calls must precede glLinkProgram. With
    // equal locations, one set of bound arrays serves all three programs.
    auto bindLocation = [program](int location, const char* name) {
      if (location >= 0) glBindAttribLocation(program, static_cast<GLuint>(location), name);
    };
    bindLocation(positionLocation_, "a_Position");
    bindLocation(uvLocation_, "a_UV");
    bindLocation(uvBLocation_, "a_UVB");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) break;
  }
  // Keeps both lens programs or neither. The loop stops at the first failure, so checking B's link
  // is enough: if A fails to link, B was never created and linked stays GL_FALSE, which releases A
  // as well.
  GLint linked = GL_FALSE;
  if (lensPrograms_[1].program != -1)
    glGetProgramiv(static_cast<GLuint>(lensPrograms_[1].program), GL_LINK_STATUS, &linked);
  if (lensPrograms_[0].program == -1 || linked != GL_TRUE) ReleaseLensPrograms();
}

void COpenglRender::ReleaseLensPrograms() {
  for (LensProgram& lens : lensPrograms_) {
    // GL frees a deleted shader only when no program holds it; deleting the program first lets
    // both shaders go at once.
    if (lens.program != -1) glDeleteProgram(static_cast<GLuint>(lens.program));
    if (lens.vertexShader != -1) glDeleteShader(static_cast<GLuint>(lens.vertexShader));
    if (lens.fragmentShader != -1) glDeleteShader(static_cast<GLuint>(lens.fragmentShader));
    lens = {};
  }
  partitioned_ = false;
}

bool COpenglRender::InitShader(unsigned type, const char* prelude, const char* source,
                               const char* label, int* shader) {
  // The name is stored before compiling so that the release after a failure can find and delete
  // it.
  GLuint name = glCreateShader(type);
  *shader = static_cast<int>(name);
  // GL joins the two texts into one source, the prelude first; null lengths mean that each is
  // zero-terminated.
  const char* texts[2] = {prelude, source};
  if (prelude)
    glShaderSource(name, 2, texts, nullptr);
  else
    glShaderSource(name, 1, &source, nullptr);
  glCompileShader(name);
  GLint compiled = GL_FALSE;
  glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return true;
  // A lens program is optional: its failure is its caller's to handle.
  if (!label) return false;
  char log[kInfoLogBytes] = {};
  glGetShaderInfoLog(name, kInfoLogBytes - 1, nullptr, log);
  platform::Trace("COpenglRender::InitShader[%s]:%s\n", label, log);
  // Also drops the context, so the caller must make no further GL calls and return.
  ReleaseShadersLocked();
  return false;
}

void COpenglRender::ReleaseShaders() {
  std::lock_guard lock(drawLock);
  ReleaseShadersLocked();
}

void COpenglRender::ReleaseShadersLocked() {
  // GL names exist only while the context that made them is current here.
  levelGuides_.Release(context_->IsCreated());
  // GLEW's function pointers are null until glewInit has loaded them, and the destructor may come
  // here without any InitShaders.
  if (context_->IsCreated() && glDeleteProgram) {
    ReleaseLensPrograms();
    if (program_ != -1) {
      auto program = static_cast<GLuint>(program_);
      if (vertexShader_ != -1) glDetachShader(program, static_cast<GLuint>(vertexShader_));
      if (fragmentShader_ != -1) glDetachShader(program, static_cast<GLuint>(fragmentShader_));
      glDeleteProgram(program);
    }
    if (vertexShader_ != -1) glDeleteShader(static_cast<GLuint>(vertexShader_));
    if (fragmentShader_ != -1) glDeleteShader(static_cast<GLuint>(fragmentShader_));
  }
  // Reset even when there was no context to delete from: a number left over could name some other
  // object in the next context.
  program_ = vertexShader_ = fragmentShader_ = -1;
  for (LensProgram& lens : lensPrograms_) lens = {};
  partitioned_ = false;
  texture_ = 0;  // goes with the context
  chromaTexture_ = 0;
  planarProgram_ = false;
  stillUploaded_ = false;
  // Must follow the deletions above, which need the context.
  ReleaseContext();
  scene_.ForgetAppliedMode();
}

void COpenglRender::SetViewMode(int mode) {
  std::lock_guard lock(drawLock);
  scene_.SetViewMode(mode);
}

void COpenglRender::SetUpsideDown(bool flag) {
  std::lock_guard lock(drawLock);
  scene_.SetUpsideDown(flag);
}

void COpenglRender::SetTurn(const stitch::ViewAngles& turn) {
  std::lock_guard lock(drawLock);
  scene_.SetTurn(turn);
}

stitch::ViewAngles COpenglRender::Turn() const {
  std::lock_guard lock(drawLock);
  return scene_.Turn();
}

void COpenglRender::FaceForward() {
  std::lock_guard lock(drawLock);
  scene_.FaceForward();
}

void COpenglRender::ShowLevelGuides(bool show) {
  std::lock_guard lock(drawLock);
  scene_.ShowLevelGuides(show);
}

int COpenglRender::LoadImageFile(const std::string& utf8Path) {
  if (utf8Path.empty()) return kImageNoPath;
  // Decoding runs without the lock, so a large file does not hold up drawing. On failure the
  // current picture and source stay as they were.
  BgrImage image;
  try {
    if (!DecodeBgrImage(utf8Path, &image)) {
      platform::Trace("load file[%s] failed.\n", utf8Path.c_str());
      return kImageLoadFailed;
    }
  } catch (const std::bad_alloc&) {
    return kImageOutOfMemory;
  }
  std::lock_guard lock(drawLock);
  imageWidth_ = image.width;
  imageHeight_ = image.height;
  videoSource_ = false;
  imagePixels_ = std::move(image.pixels);
  // No GL call is made here; the flags have the next draw upload the new picture.
  fullUploadPending_ = true;
  stillUploaded_ = false;
  return kImageLoaded;
}

void COpenglRender::SetSourceMatrix(YuvMatrix matrix) {
  std::lock_guard lock(drawLock);
  // DrawWith reads the matrix at each draw, so no program has to be rebuilt.
  sourceMatrix_ = matrix;
}

void COpenglRender::SetPlanarFramesAllowed(bool allowed) {
  std::lock_guard lock(drawLock);
  planarFramesAllowed_ = allowed;
}

bool COpenglRender::PlanarFramesAllowed() const {
  std::lock_guard lock(drawLock);
  return planarFramesAllowed_;
}

void COpenglRender::SetFrameLayout(FrameLayout layout) {
  std::lock_guard lock(drawLock);
  // Row lengths and the colour range may change without a reallocation, as they are passed anew
  // with each upload or draw. A change of pixel kind also needs other programs, and DrawLocked
  // draws no video until they match.
  if (layout.width != frameLayout_.width || layout.height != frameLayout_.height ||
      layout.pixels != frameLayout_.pixels)
    fullUploadPending_ = true;  // the textures are reallocated at the new size
  frameLayout_ = layout;
}

void COpenglRender::DrawFrame(const std::uint8_t* frame) {
  VideoFrame planes;
  planes.planes[0] = frame;
  DrawFrame(planes);
}

void COpenglRender::DrawFrame(const VideoFrame& frame) {
  if (glMajorVersion_ < 2) return;
  const std::uint64_t cpuAtStart = ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  // Both clocks start before the lock is requested and stop after the swap, so the wall time
  // includes waiting while the CPU time covers only this thread's own work.
  const std::uint64_t wallAtStart = ClockNanoseconds(CLOCK_MONOTONIC);
  bool viewDrawn = false;
  {
    std::lock_guard lock(drawLock);
    // Returning here skips the swap, the count and the message, so the window keeps its last
    // picture.
    if (!DrawLocked(frame, &viewDrawn)) return;
  }
  // Outside the lock: a software renderer rasterises during the swap, and
  // the window thread applying navigation need not wait for that.
  context_->SwapBuffers();
  {
    std::lock_guard lock(drawLock);
    ++statistics_.framesDrawn;
    statistics_.drawCpuNanoseconds += ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpuAtStart;
    statistics_.drawWallNanoseconds += ClockNanoseconds(CLOCK_MONOTONIC) - wallAtStart;
  }
  // Posted, never sent, and only now: the window thread answers it with
  // navigation that needs the lock.
  if (viewDrawn) platform::PostWindowMessage(videoWindow_, render::UM_FRAME_DRAWN, 0, 0);
}

bool COpenglRender::DrawLocked(const VideoFrame& frame, bool* viewDrawn) {
  // Without a program (no context, GLEW or shader failure) nothing is drawn,
  // nor with one made for other pixels than the frames now have.
  if (!initialised_) return false;
  if (videoSource_ && planarProgram_ != (frameLayout_.pixels == FramePixels::kPlanar420))
    return false;
  context_->MakeCurrent();
  int width = 0, height = 0;
  context_->DrawableSize(&width, &height);

  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  // Must precede the upload, which writes a packed or still picture into whichever texture is
  // bound.
  BindTextures();
  const std::uint64_t uploadAtStart = ClockNanoseconds(CLOCK_MONOTONIC);
  UploadTexture(frame);
  statistics_.uploadWallNanoseconds += ClockNanoseconds(CLOCK_MONOTONIC) - uploadAtStart;

  glUseProgram(static_cast<GLuint>(program_));
  // Must run before UpdateMatrices: binding a model points a_UV at the model's own coordinates,
  // and UpdateMatrices may then point it at the turned layer's.
  ApplyViewMode();
  if (scene_.CurrentModel()) UpdateMatrices();
  *viewDrawn = scene_.CurrentModel() != nullptr;
  SetViewport(width, height);
  // The grid triangles are counter-clockwise seen from outside, which GL takes as front by
  // default. Culling the front leaves the inside of the sphere visible.
  glCullFace(GL_FRONT);
  glEnable(GL_CULL_FACE);
  DrawMesh();
  // Drawn after the mesh so that the lines lie over the picture. It leaves no program in use,
  // which is why each frame selects its own again.
  DrawLevelGuides();
  // Counts down so that unit 0 is the active one at the end: BindTextures relies on that for
  // pictures with a single texture.
  for (int unit = planarProgram_ ? 1 : 0; unit >= 0; --unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  if (afterDraw_) afterDraw_(StateLocked());
  // No glFinish after the swap: with a software renderer it makes the
  // engine's video thread wait for rasterising that otherwise overlaps the
  // decoding of the next frame (a third of the frames were dropped).
  return true;
}

// Texture unit 0 holds the picture (Y' of a planar frame), 1 the planar
// frame's Cb and Cr.
void COpenglRender::BindTextures() {
  if (planarProgram_) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, chromaTexture_);
    glActiveTexture(GL_TEXTURE0);
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
}

// The current model's triangles: outside the seam band with the lens
// programs, the rest (or all) with the main one, which stays in use.
void COpenglRender::DrawMesh() {
  if (!indexSource_ || indexCountInUse_ <= 0) return;
  // The three index lists share the bound vertex arrays, so only the program and its uniforms
  // change between the draws.
  if (partitioned_) {
    DrawWith(lensPrograms_[0].program, seamPartition_.lensA);
    DrawWith(lensPrograms_[1].program, seamPartition_.lensB);
    DrawWith(program_, seamPartition_.seam);
    return;
  }
  DrawWith(program_, {});
}

// Draws indices (the whole mesh when empty and the program is the main
// one) with program and this frame's uniforms.
void COpenglRender::DrawLevelGuides() {
  if (!scene_.LevelGuidesShown() || !scene_.CanShowTurn() || !scene_.CurrentModel()) return;
  levelGuides_.Draw(render::BuildLevelGuideLines(scene_.Axes(), scene_.NavigationMatrix()),
                    scene_.NavigationMatrix(), scene_.ProjectionMatrix());
}

// Draws one index list with the given program, or the whole mesh when the main program is used
// without a partition.
void COpenglRender::DrawWith(int programName, const std::vector<std::uint16_t>& indices) {
  // The partition test matters for an empty seam list: without it the main program would draw the
  // whole mesh over both lenses.
  const bool whole = programName == program_ && !partitioned_;
  if (!whole && indices.empty()) return;
  const auto program = static_cast<GLuint>(programName);
  glUseProgram(program);
  if (scene_.CurrentModel()) {
    // Uniforms belong to a program, so each of the three needs the matrices. Mat4 is column-major
    // already, hence no transposing.
    glUniformMatrix4fv(glGetUniformLocation(program, "u_MMatrix"), 1, GL_FALSE,
                       scene_.ModelMatrix().data());
    glUniformMatrix4fv(glGetUniformLocation(program, "u_PMatrix"), 1, GL_FALSE,
                       scene_.ProjectionMatrix().data());
  }
  if (planarProgram_) {
    const YuvToRgb colour = YuvToRgbUniforms({sourceMatrix_, frameLayout_.fullRange});
    glUniformMatrix3fv(glGetUniformLocation(program, "u_YuvToRgb"), 1, GL_FALSE,
                       colour.toRgb.data());
    glUniform3fv(glGetUniformLocation(program, "u_YuvOffset"), 1, colour.offset.data());
  }
  if (whole)
    glDrawElements(GL_TRIANGLES, indexCountInUse_, GL_UNSIGNED_SHORT, indexSource_);
  else
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT,
                   indices.data());
}

void COpenglRender::UploadTexture(const VideoFrame& frame) {
  if (!videoSource_) {
    // A still image does not change between redraws: it is uploaded once
    // per context (a 5376 x 2688 photo is 43 MB).
    if (stillUploaded_ || imagePixels_.empty()) return;
    // A padded video frame may have left another row length behind; 0 means rows as wide as the
    // image. With the unpack alignment of 4, a BGR row 5 pixels wide is read as 16 bytes, not 15.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, imageWidth_, imageHeight_, 0, GL_BGR,
                 GL_UNSIGNED_BYTE, imagePixels_.data());
    ++statistics_.textureUploads;
    fullUploadPending_ = false;
    stillUploaded_ = true;
    return;
  }
  if (!frame.planes[0] || frameLayout_.width <= 0 || frameLayout_.height <= 0) return;
  if (planarProgram_) {
    UploadPlanes(frame);
    return;
  }
  // The stride is in pixels: with 1920 a row and a width of 1918, GL skips the last 2 of each row.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, frameLayout_.rowPixels);
  // The first frame after a new context or layout allocates the storage; later ones only replace
  // its contents, which requires the same size.
  if (fullUploadPending_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameLayout_.width, frameLayout_.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, frame.planes[0]);
    fullUploadPending_ = false;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameLayout_.width, frameLayout_.height, GL_BGRA,
                    GL_UNSIGNED_BYTE, frame.planes[0]);
  }
  ++statistics_.textureUploads;
}

// A planar frame's Y' plane into its texture, Cb and Cr woven into theirs;
// counts as one upload.
void COpenglRender::UploadPlanes(const VideoFrame& frame) {
  // Without both chroma planes nothing is sent, and the textures keep the previous frame.
  if (!frame.planes[1] || !frame.planes[2]) return;
  // Rounded up so that an odd last column or row keeps its colour: a width of 1919 gives 960
  // chroma samples.
  const int chromaWidth = (frameLayout_.width + 1) / 2;
  const int chromaHeight = (frameLayout_.height + 1) / 2;
  chromaPairs_.resize(static_cast<std::size_t>(chromaWidth) * chromaHeight * 2);
  render::InterleaveChroma(frame.planes[1], frame.planes[2], frameLayout_.chromaRowPixels,
                           chromaWidth, chromaHeight, chromaPairs_.data());
  struct Plane {
    unsigned texture;
    GLenum unit;
    GLint internalFormat;
    GLenum format;
    int width, height, rowPixels;
    const std::uint8_t* pixels;
  };
  // In the shader the first byte of a chroma pair reads as luminance and the second as alpha. The
  // woven pairs have no padding, so their row length is their width. Y' comes last, which leaves
  // unit 0 active.
  const Plane planes[2] = {
      {chromaTexture_, GL_TEXTURE1, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, chromaWidth,
       chromaHeight, chromaWidth, chromaPairs_.data()},
      {texture_, GL_TEXTURE0, GL_LUMINANCE8, GL_LUMINANCE, frameLayout_.width,
       frameLayout_.height, frameLayout_.rowPixels, frame.planes[0]}};
  // Rows of one- and two-byte samples need not start on four-byte
  // boundaries.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const Plane& plane : planes) {
    glActiveTexture(plane.unit);
    glBindTexture(GL_TEXTURE_2D, plane.texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, plane.rowPixels);
    if (fullUploadPending_)
      glTexImage2D(GL_TEXTURE_2D, 0, plane.internalFormat, plane.width, plane.height, 0,
                   plane.format, GL_UNSIGNED_BYTE, plane.pixels);
    else
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, plane.width, plane.height, plane.format,
                      GL_UNSIGNED_BYTE, plane.pixels);
  }
  // Back to GL's default, which the packed and still uploads count on.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Cleared only after both planes, as each texture needs its own allocation.
  fullUploadPending_ = false;
  ++statistics_.textureUploads;
}

// A newly applied mode's model: its arrays are bound and its triangles
// drawn from now on (a rebuilt mesh takes effect here).
void COpenglRender::ApplyViewMode() {
  if (const CShapeModel* model = scene_.ApplyViewMode()) BindVertexArrays(*model);
}

// Binds client memory, not buffer objects: GL reads the model's vectors at each draw, so they must
// stay in place while the model is in use.
void COpenglRender::BindVertexArrays(const CShapeModel& m) {
  auto bind = [](int location, int size, const float* data) {
    if (location < 0) return;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    if (data) glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, 0, data);
  };
  bind(uvLocation_, 2, m.uvA.data());
  const bool stitchedView = scene_.ShowsStitchedSphere();
  if (scene_.ShowsSphere()) bind(uvBLocation_, 2, stitchedView ? m.uvB.data() : nullptr);
  bind(positionLocation_, 3, m.positions.data());
  indexSource_ = m.indices.data();
  indexCountInUse_ = m.indexCount;
  // Testing the first lens program is enough, because BuildLensPrograms keeps both or neither.
  partitioned_ = stitchedView && lensPrograms_[0].program != -1;
  // The split is worked out once for each applied mesh and reused by the frames that follow.
  seamPartition_ = partitioned_ ? render::PartitionAtSeam(m.indices, m.indexCount, m.positions)
                                : render::SeamPartition{};
}

// The scene ticks the model and works out the matrices (DrawWith uploads
// them); the layer's texture coordinates move when it turns.
void COpenglRender::UpdateMatrices() {
  // When the scene reports a change, a_UV is pointed at the layer's coordinates in place of those
  // BindVertexArrays set.
  if (!scene_.UpdateMatrices() || uvLocation_ < 0) return;
  glEnableVertexAttribArray(static_cast<GLuint>(uvLocation_));
  glVertexAttribPointer(static_cast<GLuint>(uvLocation_), 2, GL_FLOAT, GL_FALSE, 0,
                        scene_.LayerModel().uvA.data());
}

void COpenglRender::SetViewport(int w, int h) {
  const render::Viewport viewport = scene_.ViewportFor(w, h);
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}
