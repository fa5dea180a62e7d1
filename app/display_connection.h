#pragma once
// Ends the player cleanly when its X server goes away (see
// platform/display_loss.h): every Xlib connection of the process (the
// renderer's OpenGL contexts, the toolkit's) and the toolkit's own check
// of its connection lead to the one ending instead of each calling exit().
// Called once, after the application object exists.
void EndCleanlyWhenTheDisplayGoes();

// Whether the X display the toolkit would open can be reached; when it
// cannot, the toolkit aborts (with a core) rather than fail, so main asks
// first. True when the toolkit will not use X (another platform is chosen,
// or a Wayland session).
bool XDisplayReachable();
