#include "platform/graphics_warmup.h"

// Nothing is loaded ahead of the window on Windows (its drivers' load has not been measured).
namespace platform {

struct GraphicsWarmup::Private
{
};

bool GraphicsWarmup::windowUsesGlx()
{
    return false;
}

GraphicsWarmup::GraphicsWarmup() : d(std::make_unique<Private>()) {}

GraphicsWarmup::~GraphicsWarmup() = default;

void GraphicsWarmup::wait() {}

bool GraphicsWarmup::threadedRenderingChecked()
{
    return false;
}

} // namespace platform
