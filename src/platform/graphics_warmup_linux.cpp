#include "platform/graphics_warmup.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <qguiapplication_platform.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace platform {

struct GraphicsWarmup::Private
{
    std::thread thread;
    std::atomic<bool> threadedChecked{false};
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

// Whether Qt's GLX integration would let this display's driver render on a thread of its own.
// Qt answers that with a throwaway OpenGL context made on the GUI thread when the first window is
// made; for Mesa the same answer is in GLX's renderer query, which needs no context: Qt refuses
// Mesa before version 10 (the query came with 10.0), the "nouveau" vendor and a "Chromium"
// renderer. Other drivers are left to Qt's own check.
bool threadedRenderingPasses(Display *display, int screen)
{
    const char *glxVendor = glXGetClientString(display, GLX_VENDOR);
    const char *extensions = glXQueryExtensionsString(display, screen);
    if (!glxVendor || !std::strstr(glxVendor, "Mesa Project") || !extensions
        || !std::strstr(extensions, "GLX_MESA_query_renderer"))
        return false;
    using QueryRendererString = const char *(*)(Display *, int, int, int);
    const auto query = reinterpret_cast<QueryRendererString>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXQueryRendererStringMESA")));
    if (!query)
        return false;
    const char *vendor = query(display, screen, 0, GLX_RENDERER_VENDOR_ID_MESA);
    const char *device = query(display, screen, 0, GLX_RENDERER_DEVICE_ID_MESA);
    return vendor && device && !std::strstr(vendor, "nouveau") && !std::strstr(device, "Chromium");
}

} // namespace

bool GraphicsWarmup::windowUsesGlx()
{
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = platformName.isEmpty()
                         ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY")
                         : platformName == "xcb" || platformName.startsWith("xcb:");
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    return x11 && (integration.isEmpty() || integration == "xcb_glx");
}

GraphicsWarmup::GraphicsWarmup() : d(std::make_unique<Private>())
{
    Display *display = glxDisplay();
    if (!display)
        return;
    // The first query Qt's GLX integration makes: GLX loads the driver and keeps what it learnt
    // of the display, which Qt's own calls on the same display then find. Xlib takes the
    // display's lock for each thread's requests, as for Qt's render thread, which makes GLX calls
    // on this display too.
    d->thread = std::thread([display, p = d.get()] {
        const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, None};
        int count = 0;
        if (GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count))
            XFree(configs);
        p->threadedChecked = threadedRenderingPasses(display, DefaultScreen(display));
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

bool GraphicsWarmup::threadedRenderingChecked()
{
    wait();
    return d->threadedChecked;
}

} // namespace platform
