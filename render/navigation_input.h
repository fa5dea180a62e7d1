#pragma once
// One frame's worth of queued mouse input for the current view: at most one
// zoom, one drag and one release speed, and the window diagonal they are
// scaled by. The player core queues it; the renderer applies it under its
// lock.

struct NavigationInput {
  bool zoomPending = false;
  float zoomTarget = 0.0f;  // field of view to set (clamped by the model)
  bool dragPending = false;
  float dragX = 0.0f;  // pixels x 5, since the last frame
  float dragY = 0.0f;
  bool flingPending = false;
  float flingX = 0.0f;  // pixels per second at release
  float flingY = 0.0f;
  float windowDiagonal = 0.0f;  // of the video window, in pixels
};
