// Virtual controllers made with SDL's virtual joystick driver, so that the controller code
// runs against SDL's real game-controller layer without hardware.
#pragma once

#include <SDL.h>

#include <QByteArray>

class VirtualPad
{
public:
    enum class Kind { GameController, PlainJoystick };

    // Attaches a device named name; valid() tells whether SDL accepted it.
    explicit VirtualPad(const QByteArray &name, Kind kind = Kind::GameController);
    ~VirtualPad();
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;

    bool valid() const { return joystick != nullptr; }

    // Unplugs the device (also done on destruction).
    void unplug();

    void press(SDL_GameControllerButton button, bool down = true);
    void release(SDL_GameControllerButton button) { press(button, false); }

    // Sets a trigger so that SDL's game-controller layer reads exactly value (0..32767);
    // returns what SDL reads afterwards.
    int setTrigger(SDL_GameControllerAxis trigger, int value);

    // Sets a stick axis to its raw value (-32768..32767; SDL's Y points down).
    void setAxis(SDL_GameControllerAxis axis, int value);

    // Moves every axis, which makes SDL queue events on its next update.
    void wiggle();

    // True when SDL's joystick list holds no device: the tests need a machine without real
    // controllers, or their indices would shift.
    static bool noOtherDevices();

    // The SDL set-up the program under test expects, taken by the test as well so that the
    // virtual devices outlive every object under test.
    static bool initialiseSdl();

private:
    int deviceIndex() const;

    QByteArray name;
    SDL_Joystick *joystick = nullptr;
    SDL_JoystickID id = -1;
};
