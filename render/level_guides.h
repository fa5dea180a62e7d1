#pragma once
// The level guides drawn over the picture with GL (the surface is a native
// GL window, so no widget can be laid over it): the lines of
// render/level_guide_path.h, each drawn light on a dark edge so that it
// shows on any picture. The guides have their own small program, made in
// the current context on first use and gone with that context; they use a
// vertex attribute of their own, so the picture's bound arrays stay as
// they are.
#include "render/level_guide_path.h"
#include "render/mat4.h"

namespace render {

class LevelGuides {
 public:
  // Draws lines with the frame's matrices into the current viewport. The
  // program in use afterwards is none (0).
  void Draw(const LevelGuideLines& lines, const Mat4& navigation, const Mat4& projection);
  // The context is going: its names are deleted when current, forgotten
  // in any case.
  void Release(bool contextCurrent);

 private:
  bool BuildProgram();

  int program_ = -1;
  bool failed_ = false;  // a program that cannot be built is not retried
  int colourLocation_ = -1;
};

}  // namespace render
