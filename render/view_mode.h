#pragma once
// The view modes of the panorama views, with the two commands that travel
// with them on the floating panel's buttons, and the kinds of source the
// views tell apart. Plain constants: the chrome, the player core and the
// renderer share them without depending on each other.

enum ViewMode : int {
  kViewSphere = 0,
  kViewTile = 1,
  kViewHalfball = 3,
  kViewIndome = 4,
  kViewLayer = 5,
  kViewDirection = 8,
  kViewReset = 9,
};

// The camera type of a source as the views need it: a single-lens or a
// dual-lens camera file (the calibration block's tag-5 values), anything
// else a plain picture drawn on the sphere.
enum SourceCameraType : int {
  kSourcePlain = 0,
  kSourceSingleLens = 1,
  kSourceDualLens = 2,
};
