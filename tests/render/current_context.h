#pragma once
// The GL context current on this thread (null for none). Kept in its own
// file because the GLX headers do not mix with Qt's.
const void* CurrentGlContext();
