// Game controllers as four numbered users, the way XInput presents them: each connected
// controller holds a user index (0..3) for as long as it stays connected.
// On Windows this is XInput itself; elsewhere SDL2's game-controller API, where the first
// four game controllers take the free indices in the order they appear.
// GUI thread only: one poll is a refresh() followed by state() for the indices wanted.
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace platform {

// One reading of a controller: the button word with XInput's bit values, the two analogue
// triggers as bytes (0 released .. 255 fully pressed), and the left stick as XInput gives it
// (-32768..32767 each way, up and right positive).
struct ControllerState
{
    enum Button : quint16 {
        DpadUp = 0x0001,
        DpadDown = 0x0002,
        DpadLeft = 0x0004,
        DpadRight = 0x0008,
        Start = 0x0010,
        Back = 0x0020,
        LeftThumb = 0x0040,
        RightThumb = 0x0080,
        LeftShoulder = 0x0100,
        RightShoulder = 0x0200,
        A = 0x1000,
        B = 0x2000,
        X = 0x4000,
        Y = 0x8000,
    };

    quint16 buttons = 0;
    quint8 leftTrigger = 0;
    quint8 rightTrigger = 0;
    qint16 leftX = 0;
    qint16 leftY = 0;
};

class Controllers
{
public:
    static constexpr int userCount = 4;

    // Never fails: where the controller API is missing or cannot start, no index ever answers.
    // The API itself starts at the first available() or refresh().
    Controllers();
    ~Controllers();
    Controllers(const Controllers &) = delete;
    Controllers &operator=(const Controllers &) = delete;

    // True when the controller API is usable in this process.
    bool available() const;

    // Brings the set of connected controllers and their readings up to date.
    void refresh();

    // The reading of the controller at userIndex (SDL: as of the last refresh(); XInput: asked
    // now); nothing when no controller answers there, or for an index outside 0..3.
    std::optional<ControllerState> state(int userIndex) const;

    // The name shown for the controller at userIndex: "XInput <index + 1>" on Windows, the
    // controller's own name elsewhere; empty when no controller is there.
    QString name(int userIndex) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
