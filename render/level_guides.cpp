/*
 * Draws the level guides' line segments over the picture with a small shader program of its own.
 * Draw builds that program on first use, then draws the horizon and the centre mark twice in flat
 * colours, from points in mesh space placed by the two matrices it is given. A failed build is
 * remembered, so later calls return at once until Release clears the state. Draw needs a current
 * GL context.
 */
#include "render/level_guides.h"

// GLEW before any other GL header.
#include <GL/glew.h>

namespace render {
namespace {

// Beyond the attributes the picture's programs use, so their arrays are
// never touched.
constexpr GLuint kGuideAttribute = 7;

constexpr float kEdgeWidth = 3.0f;
constexpr float kLineWidth = 1.0f;
constexpr float kEdgeColour[4] = {0.08f, 0.08f, 0.08f, 0.0f};
constexpr float kLineColour[4] = {1.0f, 0.95f, 0.35f, 0.0f};

constexpr const char* kGuideVertex =
    "uniform mat4 u_MMatrix;\n"
    "uniform mat4 u_PMatrix;\n"
    "attribute vec4 a_GuidePosition;\n"
    "void main()\n"
    "{\n"
    "gl_Position = u_PMatrix * u_MMatrix * a_GuidePosition;\n"
    "}\n";

constexpr const char* kGuideFragment =
    "uniform vec4 u_Colour;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = u_Colour;\n"
    "}\n";

GLuint CompiledShader(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  glDeleteShader(shader);
  return 0;
}

// The points are read from the vector's own memory during glDrawArrays, which needs no buffer
// bound to GL_ARRAY_BUFFER. Three floats make a vertex, so one segment of 6 floats gives 2
// vertices.
void DrawLines(const std::vector<float>& points) {
  if (points.empty()) return;
  glVertexAttribPointer(kGuideAttribute, 3, GL_FLOAT, GL_FALSE, 0, points.data());
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(points.size() / 3));
}

}  // namespace

bool LevelGuides::BuildProgram() {
  if (program_ != -1) return true;
  if (failed_) return false;
  const GLuint vertex = CompiledShader(GL_VERTEX_SHADER, kGuideVertex);
  const GLuint fragment = CompiledShader(GL_FRAGMENT_SHADER, kGuideFragment);
  GLint linked = GL_FALSE;
  GLuint program = 0;
  if (vertex && fragment) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations take effect at link time, so this must come before glLinkProgram.
    glBindAttribLocation(program, kGuideAttribute, "a_GuidePosition");
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
  }
  // The program keeps its shaders alive while it is linked.
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
  // Still GL_FALSE when either shader failed to compile, so this one test covers both kinds of
  // failure.
  if (linked != GL_TRUE) {
    if (program) glDeleteProgram(program);
    failed_ = true;
    return false;
  }
  program_ = static_cast<int>(program);
  colourLocation_ = glGetUniformLocation(program, "u_Colour");
  return true;
}

void LevelGuides::Draw(const LevelGuideLines& lines, const Mat4& navigation,
                       const Mat4& projection) {
  if (!BuildProgram()) return;
  const auto program = static_cast<GLuint>(program_);
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "u_MMatrix"), 1, GL_FALSE, navigation.data());
  glUniformMatrix4fv(glGetUniformLocation(program, "u_PMatrix"), 1, GL_FALSE, projection.data());
  glEnableVertexAttribArray(kGuideAttribute);
  const bool culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  struct Pass {
    float width;
    const float* colour;
  };
  // The wide dark pass goes first, so the narrow bright line lands on top and keeps a dark rim of
  // (3 - 1) / 2 = 1 pixel on each side.
  for (const Pass pass : {Pass{kEdgeWidth, kEdgeColour}, Pass{kLineWidth, kLineColour}}) {
    glLineWidth(pass.width);
    glUniform4fv(colourLocation_, 1, pass.colour);
    DrawLines(lines.horizon);
    DrawLines(lines.centreMark);
  }
  glLineWidth(1.0f);
  if (culling) glEnable(GL_CULL_FACE);
  glDisableVertexAttribArray(kGuideAttribute);
  glUseProgram(0);
}

// Without the context current the program is only forgotten, not deleted. GLEW's function pointer
// is null until GLEW is initialised, hence the test before the call.
void LevelGuides::Release(bool contextCurrent) {
  if (contextCurrent && program_ != -1 && glDeleteProgram)
    glDeleteProgram(static_cast<GLuint>(program_));
  program_ = -1;
  failed_ = false;
  colourLocation_ = -1;
}

}  // namespace render
