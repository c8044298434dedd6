#include "platform/graphics_warmup.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <qguiapplication_platform.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <thread>

namespace platform {

struct GraphicsWarmup::Private
{
    std::thread thread;
};

namespace {

// The X display Qt draws on with GLX, or null: another platform, EGL chosen on X11, or a scene
// graph without OpenGL.
Display *glxDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    if (!integration.isEmpty() && integration != "xcb_glx")
        return nullptr;
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

GraphicsWarmup::GraphicsWarmup() : d(std::make_unique<Private>())
{
    Display *display = glxDisplay();
    if (!display)
        return;
    // The first query Qt's GLX integration makes: GLX loads the driver and keeps what it learnt
    // of the display, which Qt's own calls on the same display then find. Xlib takes the
    // display's lock for each thread's requests, as for Qt's render thread, which makes GLX calls
    // on this display too.
    d->thread = std::thread([display] {
        const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, None};
        int count = 0;
        if (GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count))
            XFree(configs);
    });
}

GraphicsWarmup::~GraphicsWarmup()
{
    wait();
}

void GraphicsWarmup::wait()
{
    if (d->thread.joinable())
        d->thread.join();
}

} // namespace platform
