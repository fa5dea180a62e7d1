#include "render/opengl_render.h"

// GLEW before any other GL header.
#include <GL/glew.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "platform/messages.h"
#include "player/player_messages.h"
#include "render/glx_context.h"
#include "render/image_file.h"
#include "render/shader_sources.h"

namespace {

constexpr float kFarPlane = 100.0f;

std::uint64_t ClockNanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}
constexpr std::size_t kInfoLogBytes = 256;

struct FovLimits {
  float min, max, initial;
};

void ApplyLimits(CShapeModel& model, FovLimits limits) {
  model.minFov = limits.min;
  model.maxFov = limits.max;
  model.defaultFov = limits.initial;
  model.fov = limits.initial;
}

// The leading digit of a GL version string, 0 when there is none.
int MajorVersionOf(const char* version) {
  if (!version || *version < '0' || *version > '9') return 0;
  return *version - '0';
}

// Each product is formed in a temporary and copied back.
void MultiplyInto(Mat4& m, const Mat4& rhs) {
  Mat4 product;
  MultiplyMM(product, m, rhs);
  m = product;
}

}  // namespace

COpenglRender::COpenglRender(QObject* videoWindow, unsigned long xWindow, float diagonal)
    : videoWindow_(videoWindow), xWindow_(xWindow), context_(std::make_unique<GlxContext>()) {
  IdentityM(modelMatrix);
  IdentityM(projectionMatrix);
  if (context_->Create(xWindow_))
    glMajorVersion = MajorVersionOf(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  ReleaseContext();

  sphereModel = std::make_unique<CBallModel>(diagonal);
  tileModel = std::make_unique<CBallModel>(diagonal);
  tileModel->pitchLimited = true;
  halfBallModel = std::make_unique<CHalfBallModel>(diagonal);
  indomeModel = std::make_unique<CIndomeModel>(diagonal);
  layerModel = std::make_unique<CLayerModel>(diagonal);
}

COpenglRender::~COpenglRender() { ReleaseShaders(); }

void COpenglRender::CreateContext() { context_->Create(xWindow_); }

void COpenglRender::ReleaseContext() {
  context_->Release();
  initialised = false;
}

void COpenglRender::ConfigureForSource(int type, int width, int height, const float* mapA,
                                       const float* mapB) {
  std::lock_guard lock(drawLock);
  constexpr int kMapFloats = 18824;
  sourceType = type;
  stitchedSource = type == 1 || type == 2;
  sourceWidth = width;
  sourceHeight = height;
  if (type == 1) {
    for (CShapeModel* dome : {static_cast<CShapeModel*>(halfBallModel.get()),
                              static_cast<CShapeModel*>(indomeModel.get()),
                              static_cast<CShapeModel*>(layerModel.get())})
      dome->BuildMesh(mapA, kMapFloats, width, height, nullptr);
    ApplyLimits(*halfBallModel, {60, 134, 122});
    ApplyLimits(*indomeModel, {60, 70, 65});
    ApplyLimits(*layerModel, {60, 90, 85});
  } else if (type == 2) {
    sphereModel->BuildMesh(mapA, kMapFloats, width, height, mapB);
    tileModel->BuildMesh(mapA, kMapFloats, width, height, mapB);
    ApplyLimits(*sphereModel, {70, 136, 136});
    ApplyLimits(*tileModel, {90, 90, 90});
  } else if (width == 2 * height) {
    sphereModel->BuildMesh(nullptr, 0, width, height, nullptr);
    tileModel->BuildMesh(nullptr, 0, width, height, nullptr);
    ApplyLimits(*sphereModel, {65, 126, 126});
    ApplyLimits(*tileModel, {80, 80, 80});
  }
}

CShapeModel* COpenglRender::ModelForMode(int mode) {
  switch (mode) {
    case kViewSphere: return sphereModel.get();
    case kViewTile: return tileModel.get();
    case kViewHalfball: return halfBallModel.get();
    case kViewIndome: return indomeModel.get();
    case kViewLayer: return layerModel.get();
    default: return nullptr;
  }
}

float COpenglRender::CurrentFov() const {
  return currentModel ? currentModel->fov : defaultViewFov;
}

void COpenglRender::SetShaderSourcesForTesting(const char* vertex, const char* fragment) {
  testVertexSource_ = vertex;
  testFragmentSource_ = fragment;
}

int COpenglRender::InitShaders() {
  if (initialised) return kShadersReady;
  if (glMajorVersion < 2) return kShadersNoGl2;

  fullUploadPending = true;
  CreateContext();
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  std::printf("Status: Using GL %s\n", version ? version : "");
  GLenum glewResult = context_->IsCreated() ? glewInit() : GLenum{GLEW_ERROR_NO_GL_VERSION};
  if (glewResult != GLEW_OK) {
    std::printf("Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
    std::fflush(stdout);
    ReleaseContext();
    return kShadersGlewFailed;
  }
  std::printf("Status: Using GLEW %s\n", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));

  const bool stitched = sourceType == 2 && stitchedSource;
  const char* vertexSource = stitched ? shaders::kStitchedVertex : shaders::kPlainVertex;
  const char* fragmentSource = stitched ? shaders::kStitchedFragment : shaders::kPlainFragment;
  if (testVertexSource_) vertexSource = testVertexSource_;
  if (testFragmentSource_) fragmentSource = testFragmentSource_;
  if (!InitShader(GL_VERTEX_SHADER, vertexSource, "Vertex",
                  &vertexShader_) ||
      !InitShader(GL_FRAGMENT_SHADER, fragmentSource, "Fragment",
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
    std::printf("COpenglRender::InitShaders[Program]:%s\n", log);
    std::fflush(stdout);
    ReleaseShaders();
    return kShadersBuildFailed;
  }

  positionLocation_ = glGetAttribLocation(program, "a_Position");
  uvLocation_ = glGetAttribLocation(program, "a_UV");
  uvBLocation_ = glGetAttribLocation(program, "a_UVB");
  modelMatrixLocation_ = glGetUniformLocation(program, "u_MMatrix");
  projectionMatrixLocation_ = glGetUniformLocation(program, "u_PMatrix");

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  std::fflush(stdout);
  initialised = true;
  return kShadersReady;
}

bool COpenglRender::InitShader(unsigned type, const char* source, const char* label,
                               int* shader) {
  GLuint name = glCreateShader(type);
  *shader = static_cast<int>(name);
  glShaderSource(name, 1, &source, nullptr);
  glCompileShader(name);
  GLint compiled = GL_FALSE;
  glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return true;
  char log[kInfoLogBytes] = {};
  glGetShaderInfoLog(name, kInfoLogBytes - 1, nullptr, log);
  std::printf("COpenglRender::InitShader[%s]:%s\n", label, log);
  std::fflush(stdout);
  ReleaseShaders();
  return false;
}

void COpenglRender::ReleaseShaders() {
  // GL names exist only while the context that made them is current here.
  if (context_->IsCreated() && glDeleteProgram) {
    if (program_ != -1) {
      auto program = static_cast<GLuint>(program_);
      if (vertexShader_ != -1) glDetachShader(program, static_cast<GLuint>(vertexShader_));
      if (fragmentShader_ != -1) glDetachShader(program, static_cast<GLuint>(fragmentShader_));
      glDeleteProgram(program);
    }
    if (vertexShader_ != -1) glDeleteShader(static_cast<GLuint>(vertexShader_));
    if (fragmentShader_ != -1) glDeleteShader(static_cast<GLuint>(fragmentShader_));
  }
  program_ = vertexShader_ = fragmentShader_ = -1;
  texture_ = 0;  // goes with the context
  ReleaseContext();
  appliedMode = -1;
}

void COpenglRender::SetViewMode(int mode) {
  std::lock_guard lock(drawLock);
  requestedMode = mode;
  if (appliedMode == -1) {
    if (CShapeModel* model = ModelForMode(mode)) currentModel = model;
  }
}

void COpenglRender::SetUpsideDown(bool flag) {
  std::lock_guard lock(drawLock);
  upsideDown = flag;
  const float turn = flag ? 180.0f : -180.0f;
  sphereModel->upsideDown = flag;
  sphereModel->pitch += turn;
  tileModel->upsideDown = flag;
  tileModel->pitch += turn;
  halfBallModel->upsideDown = flag;
  halfBallModel->pitch += turn;
  indomeModel->upsideDown = flag;
  indomeModel->pitch = flag ? 180.0f : 0.0f;
}

int COpenglRender::LoadImageFile(const std::string& utf8Path) {
  if (utf8Path.empty()) return kImageNoPath;
  BgrImage image;
  try {
    if (!DecodeBgrImage(utf8Path, &image)) {
      std::printf("load file[%s] failed.\n", utf8Path.c_str());
      std::fflush(stdout);
      return kImageLoadFailed;
    }
  } catch (const std::bad_alloc&) {
    return kImageOutOfMemory;
  }
  std::lock_guard lock(drawLock);
  textureWidth = image.width;
  textureHeight = image.height;
  videoSource = false;
  imagePixels_ = std::move(image.pixels);
  fullUploadPending = true;
  return kImageLoaded;
}

void COpenglRender::DrawFrame(const std::uint8_t* frame) {
  if (glMajorVersion < 2) return;
  std::lock_guard lock(drawLock);
  // Without a program (no context, GLEW or shader failure) nothing is drawn.
  if (!initialised) return;
  const std::uint64_t cpuAtStart = ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  const std::uint64_t wallAtStart = ClockNanoseconds(CLOCK_MONOTONIC);
  context_->MakeCurrent();
  int width = 0, height = 0;
  context_->DrawableSize(&width, &height);

  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  const std::uint64_t uploadAtStart = ClockNanoseconds(CLOCK_MONOTONIC);
  UploadTexture(frame);
  drawStatistics.uploadWallNanoseconds += ClockNanoseconds(CLOCK_MONOTONIC) - uploadAtStart;

  glUseProgram(static_cast<GLuint>(program_));
  ApplyViewMode();
  if (currentModel) UpdateMatrices();
  SetViewport(width, height);
  glCullFace(GL_FRONT);
  glEnable(GL_CULL_FACE);
  if (indexSource_ && indexCountInUse_ > 0)
    glDrawElements(GL_TRIANGLES, indexCountInUse_, GL_UNSIGNED_SHORT, indexSource_);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (afterDraw) afterDraw(*this);
  // No glFinish after the swap: with a software renderer it makes the
  // engine's video thread wait for rasterising that otherwise overlaps the
  // decoding of the next frame (a third of the frames were dropped).
  context_->SwapBuffers();
  ++drawStatistics.framesDrawn;
  drawStatistics.drawCpuNanoseconds += ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpuAtStart;
  drawStatistics.drawWallNanoseconds += ClockNanoseconds(CLOCK_MONOTONIC) - wallAtStart;
}

void COpenglRender::UploadTexture(const std::uint8_t* frame) {
  const void* pixels = videoSource ? static_cast<const void*>(frame) : imagePixels_.data();
  if (!pixels || (!videoSource && imagePixels_.empty())) return;
  const GLenum format = videoSource ? GL_BGRA : GL_BGR;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, videoSource ? frameRowPixels : 0);
  if (fullUploadPending) {
    const GLint internalFormat = videoSource ? GL_RGBA8 : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, textureWidth, textureHeight, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    fullUploadPending = false;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth, textureHeight, format,
                    GL_UNSIGNED_BYTE, pixels);
  }
}

void COpenglRender::ApplyViewMode() {
  if (requestedMode == appliedMode) return;
  CShapeModel* model = ModelForMode(requestedMode);
  if (!model) return;
  currentModel = model;
  BindVertexArrays();
  if (requestedMode == kViewIndome) {
    indomeModel->upsideDown = upsideDown;
    indomeModel->pitch = upsideDown ? 180.0f : 0.0f;
  }
  appliedMode = requestedMode;
}

void COpenglRender::BindVertexArrays() {
  CShapeModel& m = *currentModel;
  auto bind = [](int location, int size, const float* data) {
    if (location < 0) return;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    if (data) glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, 0, data);
  };
  bind(uvLocation_, 2, m.uvA.data());
  if (requestedMode == kViewSphere || requestedMode == kViewTile) {
    const bool stitched = sourceType == 2 && stitchedSource && !m.uvB.empty();
    bind(uvBLocation_, 2, stitched ? m.uvB.data() : nullptr);
  }
  bind(positionLocation_, 3, m.positions.data());
  indexSource_ = m.indices.data();
  indexCountInUse_ = m.indexCount;
}

void COpenglRender::UpdateMatrices() {
  CShapeModel& m = *currentModel;
  m.Tick(upsideDown);
  if (appliedMode == kViewLayer && layerModel->uvDirty) {
    if (uvLocation_ >= 0) {
      glEnableVertexAttribArray(static_cast<GLuint>(uvLocation_));
      glVertexAttribPointer(static_cast<GLuint>(uvLocation_), 2, GL_FLOAT, GL_FALSE, 0,
                            layerModel->uvA.data());
    }
    layerModel->uvDirty = false;
  }

  IdentityM(projectionMatrix);
  PerspectiveM(projectionMatrix, m.fov, 1.0f, m.nearPlane, kFarPlane);

  IdentityM(modelMatrix);
  MultiplyLookAtM(modelMatrix, 0, 0, m.eyeZ, 0, 0, 0, 0, 1, 0);
  Mat4 rotation;
  RotateM(rotation, m.GetPitch(), 1, 0, 0);
  MultiplyInto(modelMatrix, rotation);
  RotateM(rotation, upsideDown ? -m.GetYaw() : m.GetYaw(), 0, 1, 0);
  MultiplyInto(modelMatrix, rotation);

  glUniformMatrix4fv(modelMatrixLocation_, 1, GL_FALSE, modelMatrix.data());
  glUniformMatrix4fv(projectionMatrixLocation_, 1, GL_FALSE, projectionMatrix.data());
  platform::PostWindowMessage(videoWindow_, player::UM_FRAME_DRAWN, 0, 0);
}

void COpenglRender::SetViewport(int w, int h) {
  if (appliedMode == kViewIndome) {
    glViewport(0, upsideDown ? 0 : -h, w, 2 * h);
  } else if (h > w) {
    glViewport((w - h) / 2, 0, h, h);
  } else {
    glViewport(0, (h - w) / 2, w, w);
  }
}
