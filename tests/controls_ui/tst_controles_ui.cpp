// The Controls and Other pages end to end: the real window (module Velkarn) with the real
// back-end objects on a demo checkout, driven by real key presses and pointer clicks (xdotool)
// on a private X server. A captured key reaches the next play's environment, a virtual
// controller's button is captured through SDL, the interface language changes every page title
// at once, and "Mark now" during a play writes a player marker into the session.
#include "installer_backend.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"
#include "platform/platform.h"
#include "private_display.h"
#include "session_diagnostics.h"
#include "virtual_pad.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "entrada_real.h"
#include "esperar.h"
#include "ventana_prueba.h"

#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;

// Notes the keys released on a window. Once a key's release has arrived, the window has handled
// its press: the sign to wait for before checking that the press changed nothing.
class TeclasSoltadas : public QObject
{
public:
    explicit TeclasSoltadas(QObject *ventana) { ventana->installEventFilter(this); }
    QList<int> teclas;

protected:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(evento)->isAutoRepeat())
            teclas << static_cast<QKeyEvent *>(evento)->key();
        return false;
    }
};

} // namespace

class PruebaControlesUi : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
    }

private:
    // The demo checkout (the stand-in game), a fresh settings store holding `ajustes`, and the
    // window on page `pestana`.
    void abrirVentana(int pestana, const QVariantMap &ajustes = {})
    {
        carpeta = std::make_unique<QTemporaryDir>();
        const QString raiz = carpeta->filePath(QStringLiteral("demo"));
        QProcess demo;
        demo.start(QStringLiteral(KAL_BIN_DIR "/kal-demo-checkout"), {QStringLiteral("--scripted"), raiz});
        QVERIFY(demo.waitForStarted(10000));
        ESPERAR(demo.state() == QProcess::NotRunning, 60000);
        QCOMPARE(demo.exitCode(), 0);
        QDir::setCurrent(raiz);

        VentanaPrueba::ajustesIniciales(ajustes);
        v.abrir(raiz, pestana, QString(), true);
        if (QTest::currentTestFailed())
            return;
        ESPERAR(v.pagina() == pestana, 15000);
        QVERIFY2(v.installer()->languages().size() == 1, "the demo checkout has one prepared language");
    }

    // One of the window's pages, by object name.
    QQuickItem *pagina(const char *nombre) const
    {
        const QString n = QLatin1String(nombre);
        if (auto *p = v.ventana()->findChild<QQuickItem *>(n))
            return p;
        return buscarVisual(v.ventana()->contentItem(), n);
    }

    // An item of a page, by object name.
    QQuickItem *enPagina(const char *nombrePagina, const QString &nombre) const
    {
        QQuickItem *p = pagina(nombrePagina);
        if (!p)
            return nullptr;
        if (auto *hallado = p->findChild<QQuickItem *>(nombre))
            return hallado;
        return buscarVisual(p, nombre);
    }

    QObject *ajustes() const { return v.ajustes(); }

    QJsonObject mapaGuardado(const char *clave) const
    {
        return QJsonDocument::fromJson(ajustes()->property(clave).toString().toUtf8()).object();
    }

    // Scrolls the page's list so that the item sits well inside the view.
    void mostrar(const char *nombrePagina, QQuickItem *destino)
    {
        QVERIFY(destino);
        QQuickItem *desplazable = enPagina(nombrePagina, QStringLiteral("desplazable"));
        QVERIFY(desplazable);
        auto *contenido = qvariant_cast<QQuickItem *>(desplazable->property("contentItem"));
        QVERIFY(contenido);
        const qreal y = destino->mapToItem(contenido, QPointF(0, 0)).y();
        const qreal maximo = desplazable->property("contentHeight").toReal() - desplazable->height();
        desplazable->setProperty("contentY", qBound<qreal>(0, y - 120, qMax<qreal>(0, maximo)));
        dibujado();
        // The item's middle lies inside the view.
        QVERIFY(desplazable->contains(destino->mapToItem(
            desplazable, QPointF(destino->width() / 2, destino->height() / 2))));
    }

    // Waits until the window has prepared two more frames: layouts of a page that was hidden
    // are placed when it is polished for a frame, not when it is shown.
    void dibujado() { QVERIFY2(::dibujado(v.ventana()), "the window prepared no frames"); }

    void xdotool(const QStringList &args)
    {
        const QString fallo = ejecutarXdotool(args);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    }

    // A real click in the middle of an item.
    void clic(QQuickItem *destino)
    {
        QVERIFY(destino);
        ESPERAR(destino->isVisible() && destino->width() > 0, 15000);
        dibujado();
        xdotool(clicXdotool(destino));
    }

    // Waits until the capture layer is open and holds the keyboard focus.
    void capturaLista()
    {
        QObject *capa = pagina("paginaControles")->findChild<QObject *>(QStringLiteral("captura"));
        QVERIFY(capa);
        ESPERAR(capa->property("opened").toBool(), 15000);
        QQuickItem *receptor =
            buscarVisual(qvariant_cast<QQuickItem *>(capa->property("contentItem")), QStringLiteral("receptor"));
        QVERIFY(receptor);
        ESPERAR(receptor->hasActiveFocus(), 15000);
    }

    // A real key press on the focused window.
    void tecla(const char *nombre) { xdotool({QStringLiteral("key"), QLatin1String(nombre)}); }

    // A click on the sidebar entry of page `indice`.
    void irA(int indice)
    {
        clic(buscarVisual(v.ventana()->contentItem(), QStringLiteral("nav%1").arg(indice)));
        ESPERAR(v.ventana()->property("pagina").toInt() == indice, 15000);
    }

    // A click on Play on the home page, which starts the stand-in game through kal-session.
    void jugarConClic()
    {
        irA(0);
        clic(enPagina("paginaInicio", QStringLiteral("botonJugar")));
    }

    QString sesionActual() const
    {
        return SessionDiagnostics::latest(v.lanzador()->carpetaDatos() + QStringLiteral("/registros"));
    }

private slots:
    void initTestCase()
    {
        VentanaPrueba::identidad();
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/kal-session")));
        QVERIFY(VirtualPad::initialiseSdl());
    }

    void cleanup()
    {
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

    // A click on the empty first slot of the left-stick click; Escape closes the capture without
    // binding anything; a second click and the P key bind P, and the next play started with the
    // Play button gives the runner l3=80 in VELKARN_TECLAS.
    void teclaCapturadaLlegaAlJuego()
    {
        abrirVentana(4, {{QStringLiteral("minimizarAlJugar"), false}});
        QQuickItem *controles = pagina("paginaControles");
        QVERIFY(controles);
        QQuickItem *fila = enPagina("paginaControles", QStringLiteral("tecla_l3"));
        QVERIFY(fila);
        mostrar("paginaControles", fila);
        QQuickItem *hueco = buscarVisual(fila, QStringLiteral("slot0"));
        QVERIFY(hueco);
        QCOMPARE(hueco->property("codigo").toInt(), 0);

        clic(hueco);
        ESPERAR(controles->property("capturando").toBool(), 15000);
        QVERIFY(hueco->property("capturando").toBool());
        capturaLista();
        tecla("Escape");
        ESPERAR(!controles->property("capturando").toBool(), 15000);
        QCOMPARE(ajustes()->property("teclas").toString(), QString());

        clic(hueco);
        ESPERAR(controles->property("capturando").toBool(), 15000);
        capturaLista();
        tecla("p");
        ESPERAR(!controles->property("capturando").toBool(), 15000);
        QCOMPARE(mapaGuardado("teclas").value(QStringLiteral("l3")).toVariant().toList(), QVariantList{80});
        QCOMPARE(hueco->property("codigo").toInt(), 80);

        qputenv("FAKE_RUNNER_COMMANDS", "env VELKARN_TECLAS\nexit 0");
        QSignalSpy fin(v.lanzador(), &Lanzador::juegoTerminado);
        jugarConClic();
        ESPERAR(fin.size() == 1, 30000);
        const QByteArray registro = leerArchivo(sesionActual() + QStringLiteral("/runtime.log"));
        const int inicio = registro.indexOf("VELKARN_TECLAS=");
        QVERIFY2(inicio >= 0, registro.constData());
        const QByteArray linea = registro.mid(inicio, registro.indexOf('\n', inicio) - inicio);
        QVERIFY2(linea.contains(";l3=80"), linea.constData());
        // The rest of the map is the default one.
        QVERIFY2(linea.contains("cross=32"), linea.constData());
    }

    // A virtual controller's Y button captured for the empty second slot of cross: cross holds
    // A and Y, and both slots holding Y show the clash.
    void botonDeMandoVirtual()
    {
        if (!VirtualPad::noOtherDevices())
            QSKIP("this machine has joysticks of its own");
        VirtualPad pad("Pad");
        QVERIFY(pad.valid());
        abrirVentana(4);
        ESPERAR(v.mando()->conectado(), 10000);
        QQuickItem *controles = pagina("paginaControles");
        QVERIFY(controles);
        QQuickItem *fila = enPagina("paginaControles", QStringLiteral("mando_cross"));
        QVERIFY(fila);
        mostrar("paginaControles", fila);
        QQuickItem *segundo = buscarVisual(fila, QStringLiteral("slot1"));
        QVERIFY(segundo);
        clic(segundo);
        ESPERAR(controles->property("capturaMando").toBool(), 15000);
        capturaLista();
        // Keys are ignored while a controller button is awaited: once the window has the key's
        // release, it has handled the press, and the capture still waits.
        TeclasSoltadas soltadas(v.ventana());
        tecla("p");
        ESPERAR(soltadas.teclas.contains(Qt::Key_P), 15000);
        QVERIFY(controles->property("capturando").toBool());
        pad.press(SDL_CONTROLLER_BUTTON_Y);
        ESPERAR(!controles->property("capturando").toBool(), 10000);
        pad.release(SDL_CONTROLLER_BUTTON_Y);
        QCOMPARE(mapaGuardado("mando").value(QStringLiteral("cross")).toVariant().toList(), (QVariantList{7, 5}));
        QVERIFY(mapaGuardado("teclas").isEmpty());
        ESPERAR(segundo->property("conflicto").toBool(), 15000);
        QQuickItem *cuadrado = buscarVisual(enPagina("paginaControles", QStringLiteral("mando_square")),
                                            QStringLiteral("slot0"));
        QVERIFY(cuadrado);
        QVERIFY(cuadrado->property("conflicto").toBool());
    }

    // The language chosen on the Other page with the pointer: every page title changes at once.
    void idiomaCambiaLosTitulos()
    {
        abrirVentana(6);
        QQuickItem *fila = enPagina("paginaOtros", QStringLiteral("idioma"));
        QVERIFY(fila);
        QQuickItem *selector = buscarVisual(fila, QStringLiteral("selector"));
        QVERIFY(selector);
        mostrar("paginaOtros", selector);
        clic(selector);
        auto *lista = qvariant_cast<QObject *>(selector->property("popup"));
        QVERIFY(lista);
        ESPERAR(lista->property("opened").toBool(), 15000);
        // The list's entries, in the order of the languages: Español is the third.
        auto *vista = qvariant_cast<QQuickItem *>(lista->property("contentItem"));
        QVERIFY(vista);
        QQuickItem *espanol = nullptr;
        ESPERAR(QMetaObject::invokeMethod(vista, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, espanol),
                                              Q_ARG(int, 2))
                    && espanol, 15000);
        QCOMPARE(espanol->property("modelData").toMap().value(QStringLiteral("texto")).toString(),
                 QStringLiteral("Español"));
        clic(espanol);
        ESPERAR(ajustes()->property("idioma").toString() == QStringLiteral("es"), 15000);

        // Pages 1 to 9 sit in frames whose title is the page's name.
        QQuickItem *paginas = buscarVisual(v.ventana()->contentItem(), QStringLiteral("paginas"));
        QVERIFY(paginas);
        QStringList titulos;
        for (QQuickItem *marco : paginas->childItems()) {
            const QVariant titulo = marco->property("titulo");
            if (titulo.isValid())
                titulos << titulo.toString();
        }
        QCOMPARE(titulos.size(), 9);
        QCOMPARE(titulos,
                 (QStringList{QStringLiteral("Instalar"), QStringLiteral("Gráficos"), QStringLiteral("Rendimiento"),
                              QStringLiteral("Controles"), QStringLiteral("Trucos"), QStringLiteral("Otros"),
                              QStringLiteral("Partidas"), QStringLiteral("Accesibilidad"),
                              QStringLiteral("Mods / Texturas")}));
        // The sidebar too.
        QQuickItem *nav = buscarVisual(v.ventana()->contentItem(), QStringLiteral("nav4"));
        QVERIFY(nav);
        QCOMPARE(nav->property("text").toString(), QStringLiteral("Controles"));
    }

    // "Mark now" with a typed note while the stand-in game runs: the session records a player
    // marker with the note, and the field is emptied.
    void marcarDuranteElJuego()
    {
        abrirVentana(6, {{QStringLiteral("minimizarAlJugar"), false}});
        QQuickItem *boton = enPagina("paginaOtros", QStringLiteral("diagnosticsMark"));
        QQuickItem *nota = enPagina("paginaOtros", QStringLiteral("diagnosticsNote"));
        QVERIFY(boton);
        QVERIFY(nota);
        QVERIFY(!boton->isEnabled());
        QVERIFY(!nota->isEnabled());

        qputenv("FAKE_RUNNER_COMMANDS", "print started\nsleep 20000\nexit 0");
        jugarConClic();
        ESPERAR(v.lanzador()->jugando(), 20000);
        irA(6);
        ESPERAR(boton->isEnabled(), 15000);
        mostrar("paginaOtros", nota);
        clic(nota);
        ESPERAR(nota->hasActiveFocus(), 15000);
        xdotool({QStringLiteral("type"), QStringLiteral("sound stopped")});
        ESPERAR(nota->property("text").toString() == QStringLiteral("sound stopped"), 15000);
        clic(boton);
        ESPERAR(nota->property("text").toString() == QString(), 15000);
        const QString sesion = sesionActual();
        QVERIFY(!sesion.isEmpty());
        ESPERAR(leerArchivo(sesion + QStringLiteral("/events.jsonl")).contains("player_marker"), 15000);
        QVERIFY(leerArchivo(sesion + QStringLiteral("/events.jsonl")).contains("sound stopped"));
        v.lanzador()->detener();
        ESPERAR(!v.lanzador()->jugando(), 20000);
    }

private:
    std::unique_ptr<QTemporaryDir> carpeta;
    VentanaPrueba v;
};

QTEST_MAIN(PruebaControlesUi)
#include "tst_controles_ui.moc"
