#pragma once
// The Qt platform a benchmark draws on, chosen before its application is
// made, so that no benchmark needs a display to run.

#include <cstdlib>

// Qt's offscreen platform, unless QT_QPA_PLATFORM names another: drawing
// into images and files gives the same figures whatever display the caller
// happens to have, or none.
inline void UseOffscreenPlatform() { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }

// For a benchmark measuring a shown window: the X display named by DISPLAY
// when there is one (the figure a user's machine sees), else as above.
inline void UseDisplayOrOffscreenPlatform() {
    if (!std::getenv("DISPLAY")) UseOffscreenPlatform();
}
