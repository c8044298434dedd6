// Controllers through SDL2's game-controller API, for every system but Windows (which has
// controllers_win.cpp). Without SDL2 at build time no controller is ever found.
#include "platform/controllers.h"

#ifndef Q_OS_WIN

#include <array>

#ifdef KAL_HAVE_SDL2
#include <SDL.h>
#endif

namespace platform {

#ifdef KAL_HAVE_SDL2

namespace {

// SDL gives a trigger as 0..32767; XInput as a byte. Scale with rounding so that the press
// threshold ("above 64") falls where it does on XInput.
quint8 triggerByte(Sint16 value)
{
    if (value <= 0)
        return 0;
    return quint8((int(value) * 255 + 32767 / 2) / 32767);
}

} // namespace

struct Controllers::Private
{
    struct Slot
    {
        SDL_GameController *controller = nullptr;
        SDL_JoystickID id = -1;
        QString name;
        ControllerState state;
    };

    bool started = false;
    bool tried = false;
    std::array<Slot, Controllers::userCount> users;

    // SDL's controller layer starts at the first use, not with the object: starting it opens the
    // input devices and reads their mappings, which a window's start need not wait for.
    bool start()
    {
        if (!tried) {
            tried = true;
            // Qt owns the process's signals; SDL must not install its SIGINT/SIGTERM handlers.
            SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
            started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        }
        return started;
    }

    bool holds(SDL_JoystickID id) const
    {
        for (const Slot &slot : users) {
            if (slot.controller && slot.id == id)
                return true;
        }
        return false;
    }

    Slot *freeSlot()
    {
        for (Slot &slot : users) {
            if (!slot.controller)
                return &slot;
        }
        return nullptr;
    }

    void release(Slot &slot)
    {
        if (slot.controller)
            SDL_GameControllerClose(slot.controller);
        slot = Slot();
    }

    void releaseUnplugged()
    {
        for (Slot &slot : users) {
            if (slot.controller && !SDL_GameControllerGetAttached(slot.controller))
                release(slot);
        }
    }

    // Gives each newly seen game controller the lowest free index; returns whether any was
    // opened. Controllers beyond the fourth wait until an index frees up.
    bool openNew()
    {
        bool opened = false;
        const int count = SDL_NumJoysticks();
        for (int device = 0; device < count; ++device) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
            if (id < 0 || holds(id) || !SDL_IsGameController(device))
                continue;
            Slot *slot = freeSlot();
            if (!slot)
                break;
            SDL_GameController *controller = SDL_GameControllerOpen(device);
            if (!controller)
                continue;
            slot->controller = controller;
            slot->id = id;
            slot->name = QString::fromUtf8(SDL_GameControllerName(controller));
            opened = true;
        }
        return opened;
    }

    static ControllerState read(SDL_GameController *controller)
    {
        struct Mapping
        {
            SDL_GameControllerButton sdl;
            quint16 bit;
        };
        static constexpr Mapping mappings[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, ControllerState::DpadUp},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ControllerState::DpadDown},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ControllerState::DpadLeft},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ControllerState::DpadRight},
            {SDL_CONTROLLER_BUTTON_START, ControllerState::Start},
            {SDL_CONTROLLER_BUTTON_BACK, ControllerState::Back},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, ControllerState::LeftThumb},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, ControllerState::RightThumb},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ControllerState::LeftShoulder},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ControllerState::RightShoulder},
            {SDL_CONTROLLER_BUTTON_A, ControllerState::A},
            {SDL_CONTROLLER_BUTTON_B, ControllerState::B},
            {SDL_CONTROLLER_BUTTON_X, ControllerState::X},
            {SDL_CONTROLLER_BUTTON_Y, ControllerState::Y},
        };
        ControllerState state;
        for (const Mapping &mapping : mappings) {
            if (SDL_GameControllerGetButton(controller, mapping.sdl))
                state.buttons |= mapping.bit;
        }
        state.leftTrigger =
            triggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        state.rightTrigger =
            triggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        // SDL's stick points down for positive Y; XInput's up.
        state.leftX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
        state.leftY = qint16(-1 - SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
        return state;
    }
};

Controllers::Controllers() : d(std::make_unique<Private>()) {}

Controllers::~Controllers()
{
    if (!d->started)
        return;
    for (Private::Slot &slot : d->users)
        d->release(slot);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Controllers::available() const
{
    return d->start();
}

void Controllers::refresh()
{
    if (!d->start())
        return;
    // Detects plugged and unplugged devices and reads the open ones.
    SDL_GameControllerUpdate();
    d->releaseUnplugged();
    if (d->openNew()) {
        // A controller opened just now has no reading yet.
        SDL_GameControllerUpdate();
        d->releaseUnplugged();
    }
    for (Private::Slot &slot : d->users)
        slot.state = slot.controller ? Private::read(slot.controller) : ControllerState();
    // Nobody else takes SDL's events in this process: without this the queue only grows.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::optional<ControllerState> Controllers::state(int userIndex) const
{
    if (userIndex < 0 || userIndex >= userCount || !d->users[userIndex].controller)
        return std::nullopt;
    return d->users[userIndex].state;
}

QString Controllers::name(int userIndex) const
{
    if (userIndex < 0 || userIndex >= userCount || !d->users[userIndex].controller)
        return QString();
    const QString &name = d->users[userIndex].name;
    return name.isEmpty() ? QStringLiteral("Controller %1").arg(userIndex + 1) : name;
}

#else // no SDL2: no controllers

struct Controllers::Private
{
};

Controllers::Controllers() : d(std::make_unique<Private>()) {}

Controllers::~Controllers() = default;

bool Controllers::available() const
{
    return false;
}

void Controllers::refresh() {}

std::optional<ControllerState> Controllers::state(int) const
{
    return std::nullopt;
}

QString Controllers::name(int) const
{
    return QString();
}

#endif

} // namespace platform

#endif // !Q_OS_WIN
