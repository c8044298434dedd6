// Loading the graphics driver ahead of the window. The window's first OpenGL call loads the
// driver on the GUI thread, in the middle of making the window: with Mesa that takes 70 to 90 ms,
// its LLVM above all (software rendering, and AMD's hardware driver). A warm-up started before
// the window's QML is read loads it on a thread of its own meanwhile, through the application's
// own X display, so that the window's call finds the driver loaded and the display's GLX state
// made. It applies on X11 when the scene graph will use OpenGL through GLX; elsewhere nothing is
// started.
//
// Loading a library holds up every other library being loaded meanwhile: load the libraries
// the GUI thread will need in that time (the window's QML plugins) before starting the warm-up.
#pragma once

#include <memory>

namespace platform {

class GraphicsWarmup
{
public:
    // Before the application object: whether the environment makes Qt's windows draw on X11
    // through GLX (the platform named xcb, or none named on a desktop with an X display and no
    // Wayland one; no other OpenGL integration asked for). False when unsure.
    static bool windowUsesGlx();

    // Starts the warm-up where it applies. Needs the application object.
    GraphicsWarmup();
    // Waits for the warm-up.
    ~GraphicsWarmup();
    GraphicsWarmup(const GraphicsWarmup &) = delete;
    GraphicsWarmup &operator=(const GraphicsWarmup &) = delete;

    // Returns once the driver is loaded; at once when nothing was started.
    void wait();
    // After the wait: whether the warm-up found the driver fit for rendering on a thread of its
    // own by the rules Qt's GLX integration checks with a throwaway context when the first window
    // is made (QT_OPENGL_NO_SANITY_CHECK skips that check). False when it could not tell.
    bool threadedRenderingChecked();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
