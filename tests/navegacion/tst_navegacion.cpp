// The launcher without a pointer, end to end: the real window on a demo checkout whose game has
// a memory card with saves, on a private X server. The same journey twice, once with a virtual
// controller read through SDL by the real Mando, once with real key presses (xdotool): from
// Home to Graphics, a new graphics profile chosen in its drop-down, back to the sidebar, on to
// Saves, a save loaded through its confirmation, and the play starts. No pointer event reaches
// the window on the way. After every key the focus is where a player needs it (foco_sano.h).
// Then what takes the focus away from under the player: a copy deleted, a dialog closed over
// a page that changed, the Controls page's jump to its keyboard keys, a confirmation before
// the defaults are restored.
#include "card_image.h"
#include "entrada_real.h"
#include "esperar.h"
#include "foco_sano.h"
#include "private_display.h"
#include "ventana_prueba.h"
#include "virtual_pad.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;

const char kJuego[] = "BASLUS-21000KAL";

// What reaches the window: the keys it has handled (a key's release arrives after its press
// has been handled) and every pointer event.
class Testigo : public QObject
{
public:
    explicit Testigo(QObject *ventana) : ventana(ventana) { qApp->installEventFilter(this); }
    ~Testigo() override { qApp->removeEventFilter(this); }
    int soltadas = 0;
    int puntero = 0;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (objeto != ventana)
            return false;
        switch (evento->type()) {
        case QEvent::KeyRelease:
            ++soltadas;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            ++puntero;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QObject *ventana;
};

// Runs a step of the journey and stops the journey at the first failure.
#define SEGUIR(paso)                                                                               \
    do {                                                                                           \
        paso;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

enum class Paso { Arriba, Abajo, Izquierda, Derecha, Aceptar, Atras };

} // namespace

class PruebaNavegacion : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // As the launcher does on a desktop without an input method of its own.
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
        qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", "1");
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
    }

private:
    VentanaPrueba v;
    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Testigo> testigo;
    std::unique_ptr<VirtualPad> pad;

    // The demo checkout with a card of two saves beside its game, and the window on Home.
    void abrirVentana()
    {
        carpeta = std::make_unique<QTemporaryDir>();
        const QString raiz = carpeta->filePath(QStringLiteral("demo"));
        QProcess demo;
        demo.start(QStringLiteral(KAL_BIN_DIR "/kal-demo-checkout"), {QStringLiteral("--scripted"), raiz});
        QVERIFY(demo.waitForStarted(10000));
        ESPERAR(demo.state() == QProcess::NotRunning, 60000);
        QCOMPARE(demo.exitCode(), 0);
        QDir::setCurrent(raiz);

        VentanaPrueba::ajustesIniciales({{QStringLiteral("minimizarAlJugar"), false}});
        v.abrir(raiz, 0, QStringLiteral("en"), true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(v.installer()->languages().size(), 1);
        const QString elf = v.installer()->languages().constFirst().toMap().value(QStringLiteral("elf")).toString();
        QVERIFY2(QFileInfo::exists(elf), qPrintable(elf));
        const QString juego = QFileInfo(elf).absolutePath();

        CardImage tarjeta;
        std::vector<CardImage::Save> partidas;
        for (int i : {0, 1}) {
            CardImage::Save s;
            s.record = i;
            s.file = i;
            s.number = i + 1;
            s.seconds = 600.0f * (i + 1);
            s.label = i ? "dos" : "uno";
            s.modified = CardImage::stamp(2026, 11, 20 + i, 18, 0, 0);
            partidas.push_back(s);
        }
        tarjeta.addGame(kJuego, partidas);
        QVERIFY(tarjeta.save((juego + QStringLiteral("/Mcd001.ps2")).toStdString(), true));
        QVERIFY(escribirArchivo(juego + QStringLiteral("/.kal-save-slots/directory"), QByteArray(kJuego) + "\n"));
        QVERIFY(escribirArchivo(juego + QStringLiteral("/.kal-save-slots/1.name"), "The Gate of Ashes\n"));

        testigo = std::make_unique<Testigo>(v.ventana());
        dibujado();

        // The only edition's language is the chosen one before any play: Home shows it chosen.
        const QString idioma = v.installer()->languages().constFirst().toMap().value(QStringLiteral("language")).toString();
        QQuickItem *pastilla = v.item(QStringLiteral("pastilla_") + idioma);
        QVERIFY(pastilla);
        ESPERAR(pastilla->property("elegida").toBool(), 15000);
    }

    // A virtual controller plugged in, then the window, navigating once the controller is seen.
    void abrirConMando()
    {
        pad = std::make_unique<VirtualPad>("Pad de prueba");
        QVERIFY(pad->valid());
        abrirVentana();
        if (QTest::currentTestFailed())
            return;
        ESPERAR(v.mando()->conectado() && v.mando()->navegar(), 15000);
    }

    void dibujado() { QVERIFY2(::dibujado(v.ventana()), "the window prepared no frames"); }

    QQuickItem *enfocado() const { return v.ventana()->activeFocusItem(); }
    QString nombreEnfocado() const { return enfocado() ? enfocado()->objectName() : QStringLiteral("(none)"); }

    // One step of the journey, by controller or by keyboard; returns once the window has handled it.
    void paso(Paso p)
    {
        const int antes = testigo->soltadas;
        if (pad) {
            static const QHash<Paso, SDL_GameControllerButton> botones = {
                {Paso::Arriba, SDL_CONTROLLER_BUTTON_DPAD_UP},
                {Paso::Abajo, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                {Paso::Izquierda, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                {Paso::Derecha, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                {Paso::Aceptar, SDL_CONTROLLER_BUTTON_A},
                {Paso::Atras, SDL_CONTROLLER_BUTTON_B},
            };
            // The window's own polling (every 16 ms while it navigates) picks the press up.
            pad->press(botones.value(p));
            ESPERAR(testigo->soltadas > antes, 15000);
            pad->release(botones.value(p));
            v.mando()->leer();
        } else {
            static const QHash<Paso, QString> teclas = {
                {Paso::Arriba, QStringLiteral("Up")},         {Paso::Abajo, QStringLiteral("Down")},
                {Paso::Izquierda, QStringLiteral("Left")},    {Paso::Derecha, QStringLiteral("Right")},
                {Paso::Aceptar, QStringLiteral("Return")},    {Paso::Atras, QStringLiteral("Escape")},
            };
            v.xdotool({QStringLiteral("key"), teclas.value(p)});
            ESPERAR(testigo->soltadas > antes, 15000);
        }
        dibujado();
        focoSano();
    }

    // After a key: the focus on a shown, enabled item inside the window and the top-most layer,
    // the ring around it.
    void focoSano()
    {
        QString fallo;
        if (!QTest::qWaitFor([&] { return (fallo = foco_sano::fallo(v.ventana())).isEmpty(); }, 5000))
            QFAIL(qPrintable(fallo));
        QVERIFY2(foco_sano::anilloAlrededor(v.ventana(), v.item(QStringLiteral("anilloFoco"))),
                 qPrintable(QStringLiteral("no ring around ") + foco_sano::nombre(enfocado())));
    }

    // `item` focused as the keyboard would leave it, and checked like after a key.
    void enfocarConTeclado(QQuickItem *item)
    {
        QVERIFY(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(item->hasActiveFocus());
    }

    void pasos(Paso p, int veces)
    {
        for (int i = 0; i < veces && !QTest::currentTestFailed(); ++i)
            paso(p);
    }

    void enfocadoEs(const QString &nombre)
    {
        if (!QTest::qWaitFor([&] { return enfocado() && enfocado()->objectName() == nombre; }, 15000))
            QFAIL(qPrintable(QStringLiteral("the focus is on \"%1\" (%2), not on \"%3\"")
                                 .arg(nombreEnfocado(),
                                      enfocado() ? QString::fromLatin1(enfocado()->metaObject()->className())
                                                 : QString(),
                                      nombre)));
    }

    // The focus ring shows around `item`.
    void anilloEn(QQuickItem *item)
    {
        QQuickItem *anillo = v.item(QStringLiteral("anilloFoco"));
        QVERIFY(anillo);
        ESPERAR(anillo->isVisible(), 15000);
        const QRectF r = anillo->mapRectToScene(QRectF(0, 0, anillo->width(), anillo->height()));
        const QRectF i = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(r.contains(i) && r.adjusted(6, 6, -6, -6).width() <= i.width(),
                 qPrintable(QStringLiteral("ring %1,%2 %3x%4 around %5,%6 %7x%8")
                                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                .arg(i.x()).arg(i.y()).arg(i.width()).arg(i.height())));
    }

    // The journey itself, the same for both inputs.
    void recorrido()
    {
        // The first step lands on the sidebar's entry for Home; two more reach Graphics.
        SEGUIR(paso(Paso::Abajo));
        SEGUIR(enfocadoEs(QStringLiteral("nav0")));
        SEGUIR(anilloEn(enfocado()));
        SEGUIR(pasos(Paso::Abajo, 2));
        SEGUIR(enfocadoEs(QStringLiteral("nav2")));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(v.pagina() == 2, 15000);

        // Into the page: its first control is the graphics profile's drop-down.
        SEGUIR(paso(Paso::Derecha));
        SEGUIR(enfocadoEs(QStringLiteral("selectorPerfil")));
        QQuickItem *selector = enfocado();
        QQuickItem *grafico = selector->parentItem();
        while (grafico && !grafico->property("perfil").isValid())
            grafico = grafico->parentItem();
        QVERIFY(grafico);
        const QString antes = grafico->property("perfil").toString();
        auto *lista = qvariant_cast<QObject *>(selector->property("popup"));
        QVERIFY(lista);
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(lista->property("opened").toBool(), 15000);
        // One up from the current profile, and chosen.
        SEGUIR(paso(Paso::Arriba));
        const int elegido = selector->property("highlightedIndex").toInt();
        const QVariantList opciones = selector->property("opciones").toList();
        QVERIFY(elegido >= 0 && elegido < opciones.size());
        const QString esperado = opciones.at(elegido).toMap().value(QStringLiteral("valor")).toString();
        QVERIFY2(esperado != antes, qPrintable(esperado));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(!lista->property("visible").toBool(), 15000);
        QCOMPARE(grafico->property("perfil").toString(), esperado);
        QCOMPARE(nombreEnfocado(), QStringLiteral("selectorPerfil"));

        // Back: the focus returns to the sidebar; five down is Saves.
        SEGUIR(paso(Paso::Atras));
        SEGUIR(enfocadoEs(QStringLiteral("nav2")));
        SEGUIR(pasos(Paso::Abajo, 5));
        SEGUIR(enfocadoEs(QStringLiteral("nav7")));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(v.pagina() == 7, 15000);

        // The first save's Load, its confirmation (Cancel has the focus), OK, and the play.
        SEGUIR(paso(Paso::Derecha));
        SEGUIR(enfocadoEs(QStringLiteral("cargar_0")));
        SEGUIR(paso(Paso::Aceptar));
        SEGUIR(enfocadoEs(QStringLiteral("cancelarCarga")));
        SEGUIR(anilloEn(enfocado()));
        SEGUIR(paso(Paso::Derecha));
        SEGUIR(enfocadoEs(QStringLiteral("aceptarCarga")));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(v.lanzador()->jugando(), 30000);
        // The stand-in game read the load request of the first save.
        ESPERAR(leerArchivo(v.lanzador()->rutaRegistro()).contains("load.request 0\n"), 30000);

        QCOMPARE(testigo->puntero, 0);
    }

    QQuickItem *teclado() const { return v.item(QStringLiteral("tecladoPantalla")); }

    // The row of the copy named `nombre` holds the focused item.
    bool enCopia(const QString &nombre) const
    {
        QQuickItem *fila = v.item(QStringLiteral("copia_") + nombre);
        return fila && enfocado() && foco_sano::dentroDe(enfocado(), fila);
    }

private slots:
    void initTestCase()
    {
        VentanaPrueba::identidad();
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(VirtualPad::initialiseSdl());
        if (!VirtualPad::noOtherDevices())
            QSKIP("this machine has joysticks of its own");
    }

    void cleanup()
    {
        pad.reset();
        testigo.reset();
        v.cerrar();
        carpeta.reset();
        qunsetenv("FAKE_RUNNER_COMMANDS");
    }

    void cleanupTestCase()
    {
        if (servidorX) {
            servidorX->terminate();
            servidorX->waitForFinished(5000);
        }
        delete hogar;
    }

    void conMando()
    {
        qputenv("FAKE_RUNNER_COMMANDS", "load 10000\nsleep 20000\nexit 0");
        abrirConMando();
        if (QTest::currentTestFailed())
            return;
        recorrido();
        if (QTest::currentTestFailed())
            return;
        // With the game running the launcher lets the controller be.
        QVERIFY(!v.mando()->navegar());
    }

    void conTeclado()
    {
        qputenv("FAKE_RUNNER_COMMANDS", "load 10000\nsleep 20000\nexit 0");
        abrirVentana();
        if (QTest::currentTestFailed())
            return;
        recorrido();
        if (QTest::currentTestFailed())
            return;
        // Ctrl+Tab and Ctrl+Shift+Tab walk the pages, also while the game runs.
        v.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
        ESPERAR(v.pagina() == 8, 15000);
        v.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+Tab"), QStringLiteral("ctrl+shift+Tab")});
        ESPERAR(v.pagina() == 6, 15000);
        enfocadoEs(QStringLiteral("nav6"));
        QCOMPARE(testigo->puntero, 0);

        // The pointer's use hides the ring; the focus stays where it was.
        QQuickItem *anillo = v.item(QStringLiteral("anilloFoco"));
        QVERIFY(anillo && anillo->isVisible());
        v.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(v.ventana()->winId()),
                   QStringLiteral("600"), QStringLiteral("300"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                   QStringLiteral("mousemove_relative"), QStringLiteral("40"), QStringLiteral("40")});
        ESPERAR(!anillo->isVisible(), 15000);
        QCOMPARE(nombreEnfocado(), QStringLiteral("nav6"));
    }

    // What takes the focus from under the player, by keyboard: it goes to the nearest item.
    void focoTrasCambios()
    {
        abrirVentana();
        if (QTest::currentTestFailed())
            return;
        // Two copies of the card, the newer one listed first.
        const QString carpeta = v.ventana()->property("carpetaPartidas").toString();
        const QString elf = v.installer()->languages().constFirst().toMap().value(QStringLiteral("elf")).toString();
        QVERIFY(!v.lanzador()->guardarPartida(carpeta, elf, QStringLiteral("uno")).isEmpty());
        QTest::qWait(1100);
        QVERIFY(!v.lanzador()->guardarPartida(carpeta, elf, QStringLiteral("dos")).isEmpty());
        const QVariantList copias = v.lanzador()->partidas(carpeta);
        QCOMPARE(copias.size(), 2);
        const QString primera = copias.at(0).toMap().value(QStringLiteral("nombre")).toString();
        const QString segunda = copias.at(1).toMap().value(QStringLiteral("nombre")).toString();

        SEGUIR(pasos(Paso::Abajo, 8));
        SEGUIR(enfocadoEs(QStringLiteral("nav7")));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(v.pagina() == 7, 15000);
        ESPERAR(v.item(QStringLiteral("copia_") + primera), 15000);

        // The first copy deleted through its confirmation: the focus goes to the next copy.
        SEGUIR(enfocarConTeclado(v.dentro(QStringLiteral("copia_") + primera, QStringLiteral("borrar"))));
        SEGUIR(paso(Paso::Aceptar));
        SEGUIR(enfocadoEs(QStringLiteral("cancelar")));
        SEGUIR(paso(Paso::Derecha));
        SEGUIR(enfocadoEs(QStringLiteral("aceptar")));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(v.lanzador()->partidas(carpeta).size() == 1, 15000);
        ESPERAR(enCopia(segunda), 15000);
        SEGUIR(focoSano());

        // An error shown while the page changes behind it (as a failed preparation of the mods
        // does): closed, the focus goes to the page shown, not nowhere.
        emit v.lanzador()->error(QStringLiteral("errorArranque"), QString());
        ESPERAR(!foco_sano::dialogosAbiertos(v.ventana()).isEmpty(), 15000);
        v.ventana()->setProperty("pagina", 9);
        SEGUIR(paso(Paso::Atras));
        ESPERAR(foco_sano::dialogosAbiertos(v.ventana()).isEmpty(), 15000);
        SEGUIR(focoSano());
        QVERIFY2(foco_sano::dentroDe(enfocado(), v.item(QStringLiteral("paginas"))), qPrintable(nombreEnfocado()));

        // Controls: "Keyboard keys" takes the focus down with the view.
        v.ventana()->setProperty("pagina", 4);
        QQuickItem *atajo = nullptr;
        ESPERAR((atajo = v.item(QStringLiteral("tecladoAtajoBoton"))) && atajo->isVisible(), 15000);
        SEGUIR(enfocarConTeclado(atajo));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(enfocado() != atajo, 15000);
        SEGUIR(focoSano());
        QVERIFY(foco_sano::dentroDe(enfocado(), v.item(QStringLiteral("seccionTeclado"))->parentItem()));

        // Other: Restore defaults asks first with Cancel focused; Escape keeps the settings, and
        // the focus returns to the button. Confirmed, it restores and says so.
        QObject *ajustes = qvariant_cast<QObject *>(v.ventana()->property("ajustesGuardados"));
        QVERIFY(ajustes);
        // A graphics setting away from its default (off).
        ajustes->setProperty("saltarVideos", true);
        const bool cambiado = true;
        v.ventana()->setProperty("pagina", 6);
        QQuickItem *restablecer = nullptr;
        ESPERAR((restablecer = v.item(QStringLiteral("botonRestablecer"))) && restablecer->isVisible(), 15000);
        SEGUIR(enfocarConTeclado(restablecer));
        SEGUIR(paso(Paso::Aceptar));
        SEGUIR(enfocadoEs(QStringLiteral("cancelar")));
        SEGUIR(paso(Paso::Atras));
        SEGUIR(enfocadoEs(QStringLiteral("botonRestablecer")));
        QCOMPARE(ajustes->property("saltarVideos").toBool(), cambiado);
        SEGUIR(paso(Paso::Aceptar));
        SEGUIR(enfocadoEs(QStringLiteral("cancelar")));
        SEGUIR(paso(Paso::Derecha));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(ajustes->property("saltarVideos").toBool() != cambiado, 15000);
        ESPERAR(v.item(QStringLiteral("tostada"))->property("texto").toString()
                    == QStringLiteral("Graphics and performance settings restored to their defaults"), 15000);
        SEGUIR(enfocadoEs(QStringLiteral("botonRestablecer")));
        QCOMPARE(testigo->puntero, 0);
    }

    // A text field focused from the controller brings up the on-screen keyboard, which the
    // D-pad and A type with; a key on the real keyboard puts it away.
    void textoConMando()
    {
        abrirConMando();
        if (QTest::currentTestFailed())
            return;
        SEGUIR(pasos(Paso::Abajo, 8));
        SEGUIR(enfocadoEs(QStringLiteral("nav7")));
        SEGUIR(paso(Paso::Aceptar));
        ESPERAR(v.pagina() == 7, 15000);
        // Down the right-hand column of buttons to Save, then left to its label field.
        SEGUIR(paso(Paso::Derecha));
        SEGUIR(enfocadoEs(QStringLiteral("cargar_0")));
        SEGUIR(pasos(Paso::Abajo, 2));
        SEGUIR(enfocadoEs(QStringLiteral("botonGuardar")));
        SEGUIR(paso(Paso::Izquierda));
        SEGUIR(enfocadoEs(QStringLiteral("campoEtiqueta")));
        ESPERAR(teclado() && teclado()->property("mostrado").toBool() && teclado()->isVisible(), 15000);
        QQuickItem *campo = enfocado();
        // The first press shows the highlight on the first key (q); right, right is e.
        SEGUIR(paso(Paso::Derecha));
        QQuickItem *elegida = qvariant_cast<QQuickItem *>(teclado()->property("elegida"));
        QVERIFY(elegida);
        QCOMPARE(elegida->property("text").toString(), QStringLiteral("q"));
        SEGUIR(pasos(Paso::Derecha, 2));
        SEGUIR(paso(Paso::Aceptar));
        // Down one row from e, and pressed.
        SEGUIR(paso(Paso::Abajo));
        const QString abajo = qvariant_cast<QQuickItem *>(teclado()->property("elegida"))->property("text").toString();
        SEGUIR(paso(Paso::Aceptar));
        // (The keyboard capitalises the field's first letter.)
        ESPERAR(campo->property("text").toString() == QStringLiteral("E") + abajo, 15000);
        QVERIFY2(abajo == QStringLiteral("s") || abajo == QStringLiteral("d"), qPrintable(abajo));
        QCOMPARE(nombreEnfocado(), QStringLiteral("campoEtiqueta"));

        // A key on the real keyboard types as usual and puts the on-screen keyboard away.
        v.xdotool({QStringLiteral("key"), QStringLiteral("x")});
        ESPERAR(campo->property("text").toString().endsWith(QLatin1Char('x')), 15000);
        ESPERAR(!teclado()->property("mostrado").toBool(), 15000);
        QCOMPARE(testigo->puntero, 0);
    }

    // The shoulder buttons switch pages with the focus on the page's entry, Start plays from any
    // page, and while the game runs the controller moves nothing in the launcher.
    void hombrosYStart()
    {
        qputenv("FAKE_RUNNER_COMMANDS", "sleep 20000\nexit 0");
        abrirConMando();
        if (QTest::currentTestFailed())
            return;
        auto boton = [this](SDL_GameControllerButton b) {
            pad->press(b);
            v.mando()->leer();
            pad->release(b);
            v.mando()->leer();
            dibujado();
        };
        boton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        ESPERAR(v.pagina() == 1, 15000);
        enfocadoEs(QStringLiteral("nav1"));
        boton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        boton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        ESPERAR(v.pagina() == 9, 15000);
        enfocadoEs(QStringLiteral("nav9"));

        boton(SDL_CONTROLLER_BUTTON_START);
        ESPERAR(v.lanzador()->jugando(), 30000);
        QVERIFY(!v.mando()->navegar());
        boton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        boton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        QCOMPARE(v.pagina(), 9);
        QCOMPARE(nombreEnfocado(), QStringLiteral("nav9"));
        QCOMPARE(testigo->puntero, 0);
    }
};

QTEST_MAIN(PruebaNavegacion)
#include "tst_navegacion.moc"
