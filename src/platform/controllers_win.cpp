// Controllers through XInput, loaded at run time so that a system without it still starts.
#include "platform/controllers.h"

#include <QLibrary>

#include <windows.h>

namespace platform {

namespace {

// The fields must match XInput's gamepad layout, because the loaded XInputGetState writes into
// this struct directly; the right-stick fields are filled but never copied out.
struct XInputGamepad
{
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};

struct XInputState
{
    DWORD dwPacketNumber;
    XInputGamepad Gamepad;
};

using XInputGetStateFunction = DWORD(WINAPI *)(DWORD, XInputState *);

// Looked for once per process (thread-safe static initialisation); the library found is
// never unloaded.
XInputGetStateFunction xinputGetState()
{
    // The DLLs are tried in this order and the first one that exports XInputGetState is used; when
    // none does, the pointer stays null for the whole process.
    static const XInputGetStateFunction function = []() -> XInputGetStateFunction {
        for (const char *library : {"xinput1_4.dll", "xinput9_1_0.dll", "xinput1_3.dll"}) {
            if (QFunctionPointer found =
                    QLibrary::resolve(QString::fromLatin1(library), "XInputGetState"))
                return reinterpret_cast<XInputGetStateFunction>(found);
        }
        return nullptr;
    }();
    return function;
}

} // namespace

struct Controllers::Private
{
    XInputGetStateFunction getState = nullptr;
};

Controllers::Controllers() : d(std::make_unique<Private>()) {}

Controllers::~Controllers() = default;

bool Controllers::available() const
{
    return d->getState != nullptr;
}

void Controllers::refresh()
{
    // The constructor leaves getState null, so available() and state() report nothing until
    // refresh() has run once.
    d->getState = xinputGetState();
}

std::optional<ControllerState> Controllers::state(int userIndex) const
{
    if (!d->getState || userIndex < 0 || userIndex >= userCount)
        return std::nullopt;
    XInputState raw = {};
    // Each call asks XInput at that moment; any result other than success means no controller
    // answers at this index.
    if (d->getState(DWORD(userIndex), &raw) != ERROR_SUCCESS)
        return std::nullopt;
    ControllerState state;
    // The bits are copied unchanged because ControllerState uses XInput's bit values, and leftY
    // needs no sign flip, unlike SDL's.
    state.buttons = raw.Gamepad.wButtons;
    state.leftTrigger = raw.Gamepad.bLeftTrigger;
    state.rightTrigger = raw.Gamepad.bRightTrigger;
    state.leftX = raw.Gamepad.sThumbLX;
    state.leftY = raw.Gamepad.sThumbLY;
    return state;
}

QString Controllers::name(int userIndex) const
{
    // name() asks the controller through state(), so it is empty whenever the controller does not
    // answer right now.
    if (!state(userIndex))
        return QString();
    return QStringLiteral("XInput %1").arg(userIndex + 1);
}

} // namespace platform
