/*
 * Creates SDL virtual joysticks and drives them for the tests. The constructor attaches a device
 * with SDL_JoystickAttachVirtualEx, opens it, and keeps both the joystick handle and its instance
 * id. A device's index can change as others are detached, so deviceIndex() looks the device up
 * again by id whenever detaching or opening a controller needs an index. press, setAxis and wiggle
 * write raw virtual state, which SDL picks up on its next update, while setTrigger runs that
 * update itself during its search. unplug detaches and closes the device once, and the destructor
 * calls it.
 */
#include "virtual_pad.h"

// name is a member because desc.name points into its buffer, which must stay valid through the
// attach call.
VirtualPad::VirtualPad(const QByteArray &name, Kind kind) : name(name)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (kind == Kind::GameController) {
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // Sized to SDL's full axis and button enumerations, so every controller axis and button
        // has a raw counterpart.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    } else {
        // A plain device of 2 axes and 4 buttons, not typed as a game controller.
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 2;
        desc.nbuttons = 4;
    }
    desc.name = this->name.constData();
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    // On failure joystick stays null, so valid() is false and unplug() does nothing.
    if (device < 0)
        return;
    joystick = SDL_JoystickOpen(device);
    id = SDL_JoystickGetDeviceInstanceID(device);
    if (joystick && kind == Kind::GameController) {
        // Virtual axes start at 0, which a trigger reads as half pressed.
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
}

VirtualPad::~VirtualPad()
{
    unplug();
}

int VirtualPad::deviceIndex() const
{
    // Searches SDL's current list by instance id and returns -1 once the device is no longer
    // listed.
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        if (SDL_JoystickGetDeviceInstanceID(device) == id)
            return device;
    }
    return -1;
}

void VirtualPad::unplug()
{
    if (!joystick)
        return;
    const int device = deviceIndex();
    if (device >= 0)
        SDL_JoystickDetachVirtual(device);
    // The handle is closed even when the device was already gone; clearing it makes a second
    // unplug(), such as the destructor's after an explicit one, do nothing.
    SDL_JoystickClose(joystick);
    joystick = nullptr;
}

void VirtualPad::press(SDL_GameControllerButton button, bool down)
{
    // The virtual game controller's mapping numbers its buttons as SDL's enumeration does.
    SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
}

int VirtualPad::setTrigger(SDL_GameControllerAxis trigger, int value)
{
    // SDL scales the raw axis (-32768..32767) onto the trigger range; find the raw value that
    // reads as wanted by asking SDL itself.
    // Opening an open controller only adds a reference to it.
    SDL_GameController *controller = SDL_GameControllerOpen(deviceIndex());
    if (!controller)
        return -1;
    // Each probe writes the raw value and forces a controller update, so SDL's reading reflects it
    // at once.
    auto read = [&](int raw) {
        SDL_JoystickSetVirtualAxis(joystick, trigger, Sint16(raw));
        SDL_GameControllerUpdate();
        return int(SDL_GameControllerGetAxis(controller, trigger));
    };
    int low = -32768;
    int high = 32767;
    // Binary search for the smallest raw value whose reading is at least value, assuming readings
    // grow with the raw value; about 16 probes cover all 65536 raw values.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (read(middle) < value)
            low = middle + 1;
        else
            high = middle;
    }
    // Reading again leaves the axis at the value found; if no raw value reads that high, low ends
    // at 32767 and the return shows what SDL actually reads.
    const int result = read(low);
    SDL_GameControllerClose(controller);
    return result;
}

void VirtualPad::setAxis(SDL_GameControllerAxis axis, int value)
{
    SDL_JoystickSetVirtualAxis(joystick, axis, Sint16(value));
}

void VirtualPad::wiggle()
{
    // XOR with 0x4000 always changes each axis's value, so SDL sees motion on every axis.
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
        SDL_JoystickSetVirtualAxis(joystick, axis, Sint16(SDL_JoystickGetAxis(joystick, axis) ^ 0x4000));
}

bool VirtualPad::noOtherDevices()
{
    // Updating first makes the count include devices SDL has only just seen.
    SDL_JoystickUpdate();
    return SDL_NumJoysticks() == 0;
}

bool VirtualPad::initialiseSdl()
{
    // Keeps SDL from installing its own signal handlers in the test process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL_InitSubSystem returns 0 on success.
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}
