// Mando against SDL's real game-controller layer, fed by virtual controllers.
#include "mando.h"
#include "virtual_pad.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// Each slot builds its own Mando and VirtualPads and mostly drives polling by calling leer()
// directly; timer() is the one slot that relies on the timer firing.
class TestMando : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every other slot, and a skip here skips the whole suite.
    void initTestCase();

    // Slots from here to timer() cover detection and boton reports under escuchar(); the rest
    // cover setNavegar().
    void withoutController();
    void connecting();
    void secondTakesOver();
    void replacedBetweenPolls();
    void codes_data();
    void codes();
    void onlySmallestNewPress();
    void heldWhenListeningStarts();
    void silentWhileNotListening();
    void timer();

    void navigationKeys_data();
    void navigationKeys();
    void stick_data();
    void stick();
    void heldDirectionRepeats();
    void heldWhenNavigationStarts();
    void listeningTakesPrecedence();
    void navigationTimer();
};

namespace {

// Collects the first argument of each recorded boton emission in order, so one comparison covers
// the whole history.
QList<int> codesOf(const QSignalSpy &spy)
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : spy)
        codes << arguments.at(0).toInt();
    return codes;
}

// The keys a navigating Mando asked for, as (key, modifiers, repeated).
struct Pulsada
{
    int tecla;
    int modificadores;
    bool repetida;
    // QCOMPARE on a QList<Pulsada> compares element by element through this.
    bool operator==(const Pulsada &o) const
    {
        return tecla == o.tecla && modificadores == o.modificadores && repetida == o.repetida;
    }
};

// Argument positions follow the tecla signal's order of key, modifiers and repeated.
QList<Pulsada> keysOf(const QSignalSpy &spy)
{
    QList<Pulsada> keys;
    for (const QList<QVariant> &a : spy)
        keys << Pulsada{a.at(0).toInt(), a.at(1).toInt(), a.at(2).toBool()};
    return keys;
}

// QTest finds this overload through argument-dependent lookup and uses it to print a Pulsada when
// a comparison fails; Qt::Key_Down with no modifiers prints as key 0x1000015 mods 0x0.
char *toString(const Pulsada &p)
{
    return QTest::toString(QStringLiteral("key 0x%1 mods 0x%2%3")
                               .arg(p.tecla, 0, 16)
                               .arg(p.modificadores, 0, 16)
                               .arg(p.repetida ? QStringLiteral(" repeated") : QString()));
}

} // namespace

// Registers Pulsada with Qt's meta-type system so that a QVariant can hold it.
Q_DECLARE_METATYPE(Pulsada)

void TestMando::initTestCase()
{
    // No VirtualPad can attach unless SDL's game-controller subsystem starts.
    QVERIFY(VirtualPad::initialiseSdl());
    // A real device would take an index ahead of the virtual pads, and the name checks below would
    // fail.
    if (!VirtualPad::noOtherDevices())
        QSKIP("this machine has joysticks of its own");
}

void TestMando::withoutController()
{
    Mando mando;
    QSignalSpy cambios(&mando, &Mando::conectadoChanged);
    QSignalSpy botones(&mando, &Mando::boton);
    QVERIFY(!mando.conectado());
    QVERIFY(mando.nombre().isEmpty());
    // Listening and polling with no device must neither report a press nor emit conectadoChanged.
    mando.escuchar(true);
    mando.leer();
    QVERIFY(!mando.conectado());
    QCOMPARE(cambios.count(), 0);
    QCOMPARE(botones.count(), 0);
}

void TestMando::connecting()
{
    Mando mando;
    QSignalSpy cambios(&mando, &Mando::conectadoChanged);
    // The pad attaches after Mando is built, and Mando notices it only when leer() polls.
    VirtualPad pad("Pad Uno");
    mando.leer();
    QVERIFY(mando.conectado());
    QCOMPARE(mando.nombre(), QStringLiteral("Pad Uno"));
    QCOMPARE(mando.property("conectado").toBool(), true);
    QCOMPARE(mando.property("nombre").toString(), QStringLiteral("Pad Uno"));
    QCOMPARE(cambios.count(), 1);

    // A poll that finds the same device emits nothing, so conectadoChanged marks only transitions.
    mando.leer();
    QCOMPARE(cambios.count(), 1);

    pad.unplug();
    // A single further signal covers both conectado and nombre being cleared.
    mando.leer();
    QVERIFY(!mando.conectado());
    QVERIFY(mando.nombre().isEmpty());
    QCOMPARE(cambios.count(), 2);
}

void TestMando::secondTakesOver()
{
    auto first = std::make_unique<VirtualPad>("Primero");
    VirtualPad second("Segundo");
    Mando mando;
    // With two pads attached, Mando takes the one SDL lists first.
    mando.leer();
    QCOMPARE(mando.nombre(), QStringLiteral("Primero"));
    // The spy is created after the first poll, so only the takeover is counted.
    QSignalSpy cambios(&mando, &Mando::conectadoChanged);

    first->unplug();
    // Losing the pad in use switches Mando to the remaining one with one change, not a disconnect
    // followed by a reconnect.
    mando.leer();
    QVERIFY(mando.conectado());
    QCOMPARE(mando.nombre(), QStringLiteral("Segundo"));
    QCOMPARE(cambios.count(), 1);

    // The second keeps its index: plugging the first back in makes it the one in use again.
    VirtualPad again("Primero otra vez");
    // The switch back counts as a second change even though conectado stays true.
    mando.leer();
    QCOMPARE(mando.nombre(), QStringLiteral("Primero otra vez"));
    QCOMPARE(cambios.count(), 2);
}

// Another controller in the same index between two polls is a change the UI must hear of.
void TestMando::replacedBetweenPolls()
{
    auto first = std::make_unique<VirtualPad>("Primero");
    Mando mando;
    QSignalSpy cambios(&mando, &Mando::conectadoChanged);
    // The pad is unplugged and replaced with no leer() in between, so Mando never sees that index
    // empty.
    first->unplug();
    VirtualPad other("Otro");
    mando.leer();
    QVERIFY(mando.conectado());
    QCOMPARE(mando.nombre(), QStringLiteral("Otro"));
    QCOMPARE(cambios.count(), 1);
}

// Each row works one input on a fresh pad and names the code Mando must report.
void TestMando::codes_data()
{
    QTest::addColumn<int>("button");  // an SDL button, or -1 / -2 for the left / right trigger
    QTest::addColumn<int>("trigger"); // the trigger's value on SDL's 0..32767 scale
    QTest::addColumn<int>("code");    // 0: no press reported
    const struct
    {
        const char *tag;
        int button;
        int trigger;
        int code;
    } rows[] = {
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 1},
        {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 2},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, 3},
        {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 4},
        {"y", SDL_CONTROLLER_BUTTON_Y, 0, 5},
        {"b", SDL_CONTROLLER_BUTTON_B, 0, 6},
        {"a", SDL_CONTROLLER_BUTTON_A, 0, 7},
        {"x", SDL_CONTROLLER_BUTTON_X, 0, 8},
        {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 9},
        {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, 11},
        {"back", SDL_CONTROLLER_BUTTON_BACK, 0, 13},
        {"start", SDL_CONTROLLER_BUTTON_START, 0, 15},
        {"left stick", SDL_CONTROLLER_BUTTON_LEFTSTICK, 0, 16},
        {"right stick", SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0, 17},
        {"guide", SDL_CONTROLLER_BUTTON_GUIDE, 0, 0},
        // 8288 scales to the byte 64, 8289 to 65; pressed means above 64.
        {"left trigger at 64", -1, 8288, 0},
        {"left trigger at 65", -1, 8289, 10},
        {"left trigger full", -1, 32767, 10},
        {"right trigger at 64", -2, 8288, 0},
        {"right trigger at 65", -2, 8289, 12},
        {"right trigger full", -2, 32767, 12},
    };
    // Each row's tag becomes the name QTest prints for that row.
    for (const auto &row : rows)
        QTest::newRow(row.tag) << row.button << row.trigger << row.code;
}

void TestMando::codes()
{
    QFETCH(int, button);
    QFETCH(int, trigger);
    QFETCH(int, code);
    VirtualPad pad("Pad");
    Mando mando;
    QSignalSpy botones(&mando, &Mando::boton);
    // Listening is on before the press, so the press counts as new.
    mando.escuchar(true);

    if (button >= 0) {
        pad.press(SDL_GameControllerButton(button));
    } else {
        const auto axis = button == -1 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT
                                       : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        // Checking the return makes sure SDL reads exactly the row's value, so the 8288/8289 rows
        // test Mando's threshold and not SDL's rounding.
        QCOMPARE(pad.setTrigger(axis, trigger), trigger);
    }
    mando.leer();
    // A code of 0 means an empty history, not a report of the value 0.
    QCOMPARE(codesOf(botones), code ? QList<int>{code} : QList<int>{});

    // Still held: no second report.
    mando.leer();
    QCOMPARE(botones.count(), code ? 1 : 0);
}

void TestMando::onlySmallestNewPress()
{
    VirtualPad pad("Pad");
    Mando mando;
    QSignalSpy botones(&mando, &Mando::boton);
    mando.escuchar(true);

    pad.press(SDL_CONTROLLER_BUTTON_X);
    // X (8) and A (7) go down in the same poll; only the smaller code, 7, is reported.
    pad.press(SDL_CONTROLLER_BUTTON_A);
    mando.leer();
    QCOMPARE(codesOf(botones), QList<int>{7});

    // X stays held while A is let go: X was already down, so nothing new.
    pad.release(SDL_CONTROLLER_BUTTON_A);
    mando.leer();
    QCOMPARE(codesOf(botones), QList<int>{7});

    // X released and then pressed again over two polls is a new press, so 8 follows 7.
    pad.release(SDL_CONTROLLER_BUTTON_X);
    mando.leer();
    pad.press(SDL_CONTROLLER_BUTTON_X);
    mando.leer();
    QCOMPARE(codesOf(botones), QList<int>({7, 8}));
}

void TestMando::heldWhenListeningStarts()
{
    VirtualPad pad("Pad");
    Mando mando;
    QSignalSpy botones(&mando, &Mando::boton);
    pad.press(SDL_CONTROLLER_BUTTON_B);
    // This poll records B as held before listening starts.
    mando.leer();

    // A button already down when listening begins is not reported.
    mando.escuchar(true);
    mando.leer();
    QCOMPARE(botones.count(), 0);

    // A press of another button while B stays held is reported.
    pad.press(SDL_CONTROLLER_BUTTON_Y);
    mando.leer();
    QCOMPARE(codesOf(botones), QList<int>{5});

    // B must be released and pressed again to count; its code 6 then follows Y's 5.
    pad.release(SDL_CONTROLLER_BUTTON_B);
    mando.leer();
    QCOMPARE(codesOf(botones), QList<int>{5});
    pad.press(SDL_CONTROLLER_BUTTON_B);
    mando.leer();
    QCOMPARE(codesOf(botones), QList<int>({5, 6}));
}

void TestMando::silentWhileNotListening()
{
    VirtualPad pad("Pad");
    Mando mando;
    QSignalSpy botones(&mando, &Mando::boton);
    // A press, a release and a press over three polls with listening off: none of these changes is
    // reported.
    for (bool down : {true, false, true}) {
        pad.press(SDL_CONTROLLER_BUTTON_A, down);
        mando.leer();
    }
    QCOMPARE(botones.count(), 0);

    // Listening and then not: presses after escuchar(false) are not reported either.
    mando.escuchar(true);
    // A release while listening is not reported either.
    pad.release(SDL_CONTROLLER_BUTTON_A);
    mando.leer();
    mando.escuchar(false);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    mando.leer();
    QCOMPARE(botones.count(), 0);
}

void TestMando::timer()
{
    Mando mando;
    // findChild returns the first QTimer child, which the test takes to be Mando's polling timer.
    auto *temporizador = mando.findChild<QTimer *>();
    QVERIFY(temporizador);
    QVERIFY(temporizador->isActive());
    // When Mando is not listening, it polls once a second.
    QCOMPARE(temporizador->interval(), 1000);

    // Idle polling notices a controller on its own.
    QSignalSpy cambios(&mando, &Mando::conectadoChanged);
    VirtualPad pad("Pad");
    // The wait allows three idle intervals, and only the timer can find the pad here, since leer()
    // is never called.
    QVERIFY(cambios.wait(3000));
    QVERIFY(mando.conectado());

    mando.escuchar(true);
    // The interval switches to 16 ms as soon as escuchar(true) is called, and the timer stays
    // active.
    QCOMPARE(temporizador->interval(), 16);
    QVERIFY(temporizador->isActive());
    QSignalSpy botones(&mando, &Mando::boton);
    pad.press(SDL_CONTROLLER_BUTTON_START);
    QVERIFY(botones.wait(1000));
    QCOMPARE(codesOf(botones), QList<int>{15});

    mando.escuchar(false);
    // Ending listening goes back to the one-second interval.
    QCOMPARE(temporizador->interval(), 1000);
    QVERIFY(temporizador->isActive());
}

void TestMando::navigationKeys_data()
{
    QTest::addColumn<int>("button");
    // A key to press, or -1 for a play request, or 0 for nothing.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Page moves are Ctrl+Tab and Ctrl+Shift+Backtab; the int casts let the flags go into int
    // columns.
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("D-pad up") << int(SDL_CONTROLLER_BUTTON_DPAD_UP) << int(Qt::Key_Up) << 0;
    QTest::newRow("D-pad down") << int(SDL_CONTROLLER_BUTTON_DPAD_DOWN) << int(Qt::Key_Down) << 0;
    QTest::newRow("D-pad left") << int(SDL_CONTROLLER_BUTTON_DPAD_LEFT) << int(Qt::Key_Left) << 0;
    QTest::newRow("D-pad right") << int(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) << int(Qt::Key_Right) << 0;
    QTest::newRow("A activates") << int(SDL_CONTROLLER_BUTTON_A) << int(Qt::Key_Return) << 0;
    QTest::newRow("B goes back") << int(SDL_CONTROLLER_BUTTON_B) << int(Qt::Key_Escape) << 0;
    QTest::newRow("Y context") << int(SDL_CONTROLLER_BUTTON_Y) << int(Qt::Key_Menu) << 0;
    QTest::newRow("LB previous page") << int(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) << int(Qt::Key_Backtab)
                                      << int(ctrl | Qt::ShiftModifier);
    QTest::newRow("RB next page") << int(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) << int(Qt::Key_Tab) << ctrl;
    QTest::newRow("Start plays") << int(SDL_CONTROLLER_BUTTON_START) << -1 << 0;
    QTest::newRow("X does nothing") << int(SDL_CONTROLLER_BUTTON_X) << 0 << 0;
    QTest::newRow("Back does nothing") << int(SDL_CONTROLLER_BUTTON_BACK) << 0 << 0;
}

void TestMando::navigationKeys()
{
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    VirtualPad pad("Pad");
    Mando mando;
    mando.setNavegar(true);
    // One poll before the spies connects the pad and records it at rest, so the press below reads
    // as new.
    mando.leer();
    QSignalSpy teclas(&mando, &Mando::tecla);
    QSignalSpy jugar(&mando, &Mando::jugarPedido);

    pad.press(SDL_GameControllerButton(button));
    mando.leer();
    // Held: a button fires once (directions repeat only after a pause, see heldDirectionRepeats).
    mando.leer();
    pad.release(SDL_GameControllerButton(button));
    mando.leer();

    QList<Pulsada> esperadas;
    // Only a positive key expects a tecla; -1 expects jugarPedido instead, and 0 expects neither.
    if (key > 0)
        esperadas << Pulsada{key, modifiers, false};
    QCOMPARE(keysOf(teclas), esperadas);
    QCOMPARE(jugar.count(), key == -1 ? 1 : 0);

    // Not navigating, the same press asks for nothing.
    mando.setNavegar(false);
    pad.press(SDL_GameControllerButton(button));
    mando.leer();
    QCOMPARE(teclas.count(), esperadas.size());
    QCOMPARE(jugar.count(), key == -1 ? 1 : 0);
}

void TestMando::stick_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("key");

    // SDL's raw axes: Y grows downwards.
    QTest::newRow("up") << 0 << -30000 << int(Qt::Key_Up);
    QTest::newRow("down") << 0 << 30000 << int(Qt::Key_Down);
    QTest::newRow("left") << -30000 << 0 << int(Qt::Key_Left);
    QTest::newRow("right") << 30000 << 0 << int(Qt::Key_Right);
    // The stronger axis wins: 30000 to the right beats 20000 downwards.
    QTest::newRow("diagonal, mostly right") << 30000 << 20000 << int(Qt::Key_Right);
    // 9000 either way stays inside the dead zone, so no key is expected.
    QTest::newRow("resting drift") << 9000 << -9000 << 0;
    // The dead zone ends at half travel (16384 of 32768).
    QTest::newRow("just inside half travel, right") << 16383 << 0 << 0;
    QTest::newRow("half travel, right") << 16384 << 0 << int(Qt::Key_Right);
    QTest::newRow("just inside half travel, left") << -16383 << 0 << 0;
    QTest::newRow("half travel, left") << -16384 << 0 << int(Qt::Key_Left);
}

void TestMando::stick()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, key);

    VirtualPad pad("Pad");
    Mando mando;
    mando.setNavegar(true);
    mando.leer();
    QSignalSpy teclas(&mando, &Mando::tecla);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, x);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, y);
    // Both axes are set before a single poll, so Mando sees the final position and never one axis
    // alone.
    mando.leer();
    QList<Pulsada> esperadas;
    if (key)
        esperadas << Pulsada{key, 0, false};
    QCOMPARE(keysOf(teclas), esperadas);

    // Back to the centre and out again: a second step.
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    mando.leer();
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, x);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, y);
    mando.leer();
    // Each trip out of the dead zone is one step, so two trips double the count, and dead-zone
    // rows stay at zero.
    QCOMPARE(teclas.count(), 2 * esperadas.size());
}

void TestMando::heldDirectionRepeats()
{
    VirtualPad pad("Pad");
    Mando mando;
    mando.setNavegar(true);
    mando.leer();
    QSignalSpy teclas(&mando, &Mando::tecla);

    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    mando.leer();
    // A second poll right away, with the button still held, does not repeat yet.
    mando.leer();
    QCOMPARE(keysOf(teclas), QList<Pulsada>{(Pulsada{Qt::Key_Down, 0, false})});

    // Held past the pause, each poll a repeat interval apart repeats the step.
    QTest::qWait(450);
    mando.leer();
    QTest::qWait(150);
    mando.leer();
    const QList<Pulsada> todas = keysOf(teclas);
    QCOMPARE(todas.size(), 3);
    QCOMPARE(todas.at(1), (Pulsada{Qt::Key_Down, 0, true}));
    QCOMPARE(todas.at(2), (Pulsada{Qt::Key_Down, 0, true}));

    // Turning to another direction steps at once, without a repeat flag.
    pad.release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    mando.leer();
    QCOMPARE(keysOf(teclas).last(), (Pulsada{Qt::Key_Left, 0, false}));
}

void TestMando::heldWhenNavigationStarts()
{
    // The button that brought the window forward (or started a capture) must not act in it.
    VirtualPad pad("Pad");
    Mando mando;
    QSignalSpy teclas(&mando, &Mando::tecla);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    // This poll records A and up as held before navigation begins.
    mando.leer();
    mando.setNavegar(true);
    mando.leer();
    mando.leer();
    QCOMPARE(teclas.count(), 0);

    pad.release(SDL_CONTROLLER_BUTTON_A);
    pad.release(SDL_CONTROLLER_BUTTON_DPAD_UP);
    // After both are released, pressing both in one poll gives both keys, the direction first.
    mando.leer();
    pad.press(SDL_CONTROLLER_BUTTON_A);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    mando.leer();
    QCOMPARE(keysOf(teclas),
             QList<Pulsada>({Pulsada{Qt::Key_Up, 0, false}, Pulsada{Qt::Key_Return, 0, false}}));
}

void TestMando::listeningTakesPrecedence()
{
    VirtualPad pad("Pad");
    Mando mando;
    mando.setNavegar(true);
    mando.escuchar(true);
    QSignalSpy teclas(&mando, &Mando::tecla);
    QSignalSpy botones(&mando, &Mando::boton);
    pad.press(SDL_CONTROLLER_BUTTON_B);
    // With both modes on, the press goes only to boton, as code 6, and yields no key.
    mando.leer();
    QCOMPARE(codesOf(botones), QList<int>{6});
    QCOMPARE(teclas.count(), 0);

    // The capture ends with B still held: B does not go back in the window as well.
    mando.escuchar(false);
    mando.leer();
    pad.release(SDL_CONTROLLER_BUTTON_B);
    // Even B's release, the first change seen after listening ends, produces no tecla.
    mando.leer();
    QCOMPARE(teclas.count(), 0);
}

void TestMando::navigationTimer()
{
    Mando mando;
    auto *temporizador = mando.findChild<QTimer *>();
    QVERIFY(temporizador);
    // Navigating without a controller polls only to notice one.
    mando.setNavegar(true);
    QCOMPARE(temporizador->interval(), 1000);
    VirtualPad pad("Pad");
    // Fast polling begins only after a poll finds the pad.
    mando.leer();
    QCOMPARE(temporizador->interval(), 16);
    // With a pad connected, switching navigation off and on changes the interval at once.
    mando.setNavegar(false);
    QCOMPARE(temporizador->interval(), 1000);
    mando.setNavegar(true);
    QCOMPARE(temporizador->interval(), 16);
    pad.unplug();
    // Losing the pad drops back to idle polling while navigation stays on.
    mando.leer();
    QCOMPARE(temporizador->interval(), 1000);
}

// Runs under a QCoreApplication, which gives QTimer and QSignalSpy::wait an event loop without a
// GUI.
QTEST_GUILESS_MAIN(TestMando)
#include "tst_mando.moc"
