// The SDL platform layer: which controller holds which user index, and how its buttons and
// triggers read.
#include "platform/controllers.h"
#include "virtual_pad.h"

#include <QTest>

#include <memory>

using platform::ControllerState;
using platform::Controllers;

// Each test creates its own Controllers and drives virtual SDL pads; refresh() must run before
// state() or name() reflect a plug, unplug or press.
class TestControllers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void noController();
    void nameAndIndex();
    void indicesStayWhileConnected();
    void plainJoystickTakesNoIndex();
    void buttons_data();
    void buttons();
    void triggers_data();
    void triggers();
    void eventQueueDrained();
};

// Joysticks already on the machine would be counted next to the virtual pads and shift the
// expected indices and names, so the whole run is skipped.
void TestControllers::initTestCase()
{
    QVERIFY(VirtualPad::initialiseSdl());
    if (!VirtualPad::noOtherDevices())
        QSKIP("this machine has joysticks of its own");
}

// available() is true even with no device. The loop checks -1 and userCount, one past each end of
// 0..userCount-1, along with every valid index.
void TestControllers::noController()
{
    Controllers controllers;
    QVERIFY(controllers.available());
    controllers.refresh();
    for (int i = -1; i <= Controllers::userCount; ++i) {
        QVERIFY(!controllers.state(i));
        QVERIFY(controllers.name(i).isEmpty());
    }
}

// A single pad takes index 0; after unplug, a refresh frees that index.
void TestControllers::nameAndIndex()
{
    VirtualPad pad("Pad Uno");
    QVERIFY(pad.valid());
    Controllers controllers;
    controllers.refresh();
    QVERIFY(controllers.state(0));
    QCOMPARE(controllers.name(0), QStringLiteral("Pad Uno"));
    for (int i : {-1, 1, 2, 3, 4}) {
        QVERIFY(!controllers.state(i));
        QVERIFY(controllers.name(i).isEmpty());
    }

    pad.unplug();
    controllers.refresh();
    QVERIFY(!controllers.state(0));
    QVERIFY(controllers.name(0).isEmpty());
}

// Like XInput's user indices: a controller keeps its index while it stays connected, a new one
// takes the lowest free index, and a fifth waits for a free one.
void TestControllers::indicesStayWhileConnected()
{
    Controllers controllers;
    auto names = [&] {
        QStringList list;
        for (int i = 0; i < Controllers::userCount; ++i) {
            const QString name = controllers.name(i);
            // A reading without a name or a name without a reading shows up as a mismatch.
            if (bool(controllers.state(i)) == name.isEmpty())
                list << QStringLiteral("<%1 mismatched>").arg(name);
            else
                list << name;
        }
        return list;
    };
    // A, B and C take indices 0, 1 and 2, leaving 3 empty.
    auto a = std::make_unique<VirtualPad>("A");
    auto b = std::make_unique<VirtualPad>("B");
    auto c = std::make_unique<VirtualPad>("C");
    controllers.refresh();
    QCOMPARE(names(), QStringList({"A", "B", "C", ""}));

    // Removing A frees index 0, and B and C keep 1 and 2 instead of moving down.
    a->unplug();
    controllers.refresh();
    QCOMPARE(names(), QStringList({"", "B", "C", ""}));

    // D takes the free index 0 and E takes 3. F finds all four taken and gets none.
    VirtualPad d("D");
    VirtualPad e("E");
    VirtualPad f("F");
    controllers.refresh();
    QCOMPARE(names(), QStringList({"D", "B", "C", "E"}));

    // C's index 2 frees up and the waiting F takes it.
    c->unplug();
    controllers.refresh();
    QCOMPARE(names(), QStringList({"D", "B", "F", "E"}));

    // Unplugged and replaced between two refreshes: the newcomer gets the freed index.
    b->unplug();
    VirtualPad g("G");
    controllers.refresh();
    QCOMPARE(names(), QStringList({"D", "G", "F", "E"}));
}

// The plain joystick is created first but takes no index, so the pad still gets 0 and index 1
// stays empty.
void TestControllers::plainJoystickTakesNoIndex()
{
    VirtualPad stick("Palanca", VirtualPad::Kind::PlainJoystick);
    VirtualPad pad("Pad");
    QVERIFY(stick.valid());
    Controllers controllers;
    controllers.refresh();
    QCOMPARE(controllers.name(0), QStringLiteral("Pad"));
    QVERIFY(!controllers.state(1));
}

// Each SDL button is paired with the ControllerState bit it must set; the last three rows must set
// no bit at all.
void TestControllers::buttons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    const struct
    {
        const char *tag;
        SDL_GameControllerButton button;
        int expected;
    } rows[] = {
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, ControllerState::DpadUp},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, ControllerState::DpadDown},
        {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, ControllerState::DpadLeft},
        {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ControllerState::DpadRight},
        {"start", SDL_CONTROLLER_BUTTON_START, ControllerState::Start},
        {"back", SDL_CONTROLLER_BUTTON_BACK, ControllerState::Back},
        {"left stick", SDL_CONTROLLER_BUTTON_LEFTSTICK, ControllerState::LeftThumb},
        {"right stick", SDL_CONTROLLER_BUTTON_RIGHTSTICK, ControllerState::RightThumb},
        {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ControllerState::LeftShoulder},
        {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ControllerState::RightShoulder},
        {"a", SDL_CONTROLLER_BUTTON_A, ControllerState::A},
        {"b", SDL_CONTROLLER_BUTTON_B, ControllerState::B},
        {"x", SDL_CONTROLLER_BUTTON_X, ControllerState::X},
        {"y", SDL_CONTROLLER_BUTTON_Y, ControllerState::Y},
        // Buttons XInput's state has no bit for.
        {"guide", SDL_CONTROLLER_BUTTON_GUIDE, 0},
        {"misc", SDL_CONTROLLER_BUTTON_MISC1, 0},
        {"paddle", SDL_CONTROLLER_BUTTON_PADDLE1, 0},
    };
    for (const auto &row : rows)
        QTest::newRow(row.tag) << int(row.button) << row.expected;
}

// Starts from no bits set, presses one button, adds A, then releases both and expects no bits
// again.
void TestControllers::buttons()
{
    QFETCH(int, button);
    QFETCH(int, expected);
    VirtualPad pad("Pad");
    Controllers controllers;
    controllers.refresh();
    QCOMPARE(int(controllers.state(0)->buttons), 0);

    pad.press(SDL_GameControllerButton(button));
    controllers.refresh();
    QCOMPARE(int(controllers.state(0)->buttons), expected);

    // Held together with A: both bits, nothing else.
    pad.press(SDL_CONTROLLER_BUTTON_A);
    controllers.refresh();
    // For the row "a", A is pressed twice, so the expected value is just the A bit.
    QCOMPARE(int(controllers.state(0)->buttons), expected | ControllerState::A);

    pad.release(SDL_GameControllerButton(button));
    pad.release(SDL_CONTROLLER_BUTTON_A);
    controllers.refresh();
    QCOMPARE(int(controllers.state(0)->buttons), 0);
}

void TestControllers::triggers_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("byte");
    // The byte is SDL's 0..32767 scaled to 0..255 with rounding: 8288 is 64.499, 8289 64.507.
    for (const auto &[name, axis] : {std::pair{"left", SDL_CONTROLLER_AXIS_TRIGGERLEFT},
                                     std::pair{"right", SDL_CONTROLLER_AXIS_TRIGGERRIGHT}}) {
        // Rows are tagged as the trigger name plus the case, for example "left one half".
        const auto row = [&](const char *what, int value, int byte) {
            QTest::addRow("%s %s", name, what) << int(axis) << value << byte;
        };
        row("released", 0, 0);
        row("one step", 1, 0);
        row("just below one half", 64, 0);
        // 64 × 255 / 32767 is 0.498, which rounds to 0; 65 gives 0.506, which rounds to 1.
        row("one half", 65, 1);
        row("64", 8288, 64);
        row("65", 8289, 65);
        // 16383 × 255 / 32767 is 127.496, which rounds to 127.
        row("middle", 16383, 127);
        row("full", 32767, 255);
    }
}

void TestControllers::triggers()
{
    QFETCH(int, axis);
    QFETCH(int, value);
    QFETCH(int, byte);
    VirtualPad pad("Pad");
    // setTrigger returns the value the pad took, so a row cannot pass on a trigger that was never
    // moved.
    QCOMPARE(pad.setTrigger(SDL_GameControllerAxis(axis), value), value);
    Controllers controllers;
    controllers.refresh();
    const ControllerState state = *controllers.state(0);
    const bool left = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    QCOMPARE(int(left ? state.leftTrigger : state.rightTrigger), byte);
    // A trigger must change only its own byte, with the other trigger at 0 and no button bits set.
    QCOMPARE(int(left ? state.rightTrigger : state.leftTrigger), 0);
    QCOMPARE(int(state.buttons), 0);
}

// Nothing in the program takes SDL's events; a poll must leave the queue empty or it grows for
// as long as the program runs.
void TestControllers::eventQueueDrained()
{
    VirtualPad pad("Pad");
    Controllers controllers;
    for (int round = 0; round < 3; ++round) {
        pad.wiggle();
        // Alternates press and release of A across the rounds, so button events of both kinds are
        // queued before each refresh.
        pad.press(SDL_CONTROLLER_BUTTON_A, round % 2 == 0);
        controllers.refresh();
        QCOMPARE(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
    }
    // Plugged and unplugged with no refresh between, so both the device-added and device-removed
    // events wait for the next refresh.
    VirtualPad other("Other");
    other.unplug();
    controllers.refresh();
    QCOMPARE(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

QTEST_GUILESS_MAIN(TestControllers)
#include "tst_controllers.moc"
