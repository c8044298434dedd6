// Installs from the launcher's window, end to end: the real window (module Velkarn) with the
// real back-end objects on a checkout whose pipeline is the stand-in build.ps1 run by the
// stand-in pwsh, driven by a real pointer and keyboard (xdotool) on a private X server. A
// newcomer's checkout gets its disc image through the file dialog, its tools, its install
// with the page and the loading screen following the run, and PLAY starts the stand-in game;
// a repair runs without the screen; a cancelled run and a run whose script disappears end in
// the failed state. The loading screen driven by the keyboard holds the focus while it shows.
#include "checkout.h"
#include "foco_sano.h"
#include "installer_backend.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"
#include "platform/platform.h"
#include "private_display.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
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

// Bounded waits whose failure message shows what the page and the loading screen show.
#undef ESPERAR
#define ESPERAR(expr, ms) ESPERAR2(expr, ms, mostrado())

// A helper that can fail (it uses QVERIFY): stop the test case when it did.
#define HECHO(llamada) \
    do { \
        llamada; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;

const QString kAyudaScript =
    QStringLiteral("A file of the build pipeline disappeared while it ran, usually quarantined by an antivirus "
                   "program. Restore it, add an exclusion for the installation folder and try again.");

} // namespace

class PruebaInstalar : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
        // The stand-in pwsh runs the checkout's stand-in build.ps1.
        qputenv("PATH", (TestCheckout::standinBinDir() + QLatin1Char(':')).toUtf8() + qgetenv("PATH"));
    }

private:
    // A checkout with the game's profile and the checkout's own scripts (the stand-in pipeline,
    // disc identifier and mod tool, and a demo disc image "demo-discs/Kaldrith (USA).iso"), but
    // no tools, no runtime, no disc and no build: what a newcomer starts from. The stand-in
    // build leaves the stand-in game as the runner.
    void checkoutVacio(const QJsonObject &build)
    {
        carpeta = std::make_unique<QTemporaryDir>();
        raiz = carpeta->filePath(QStringLiteral("nuevo"));
        TestCheckout checkout(raiz);
        checkout.addGameToml("\n[diagnostics]\nframe_pc = \"0x1000a0\"\n");
        QCOMPARE(QProcess::execute(QStringLiteral("bash"),
                                   {QStringLiteral(KAL_TEST_SUPPORT_DIR "/standins/install_standins.sh"), raiz}),
                 0);
        QJsonObject conJuego = build;
        conJuego.insert(QStringLiteral("runner"), QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"));
        checkout.setStandinConfig({{QStringLiteral("build"), conJuego}});
    }

    // The demo checkout (tools, runtime, the English disc and a build of the stand-in game).
    void checkoutDemo(const QJsonObject &build)
    {
        carpeta = std::make_unique<QTemporaryDir>();
        raiz = carpeta->filePath(QStringLiteral("demo"));
        QProcess demo;
        demo.start(QStringLiteral(KAL_BIN_DIR "/kal-demo-checkout"), {QStringLiteral("--scripted"), raiz});
        QVERIFY(demo.waitForFinished(60000));
        QCOMPARE(demo.exitCode(), 0);
        TestCheckout checkout(raiz);
        QVERIFY(QFile::exists(checkout.path(QStringLiteral("tools/pipeline/build.ps1"))));
        checkout.setStandinConfig({{QStringLiteral("build"), build}});
    }

    // The window on the checkout at `raiz`, with a fresh settings store, showing the Install
    // page (opened with a click on the sidebar) and holding the keyboard focus.
    void abrirVentana()
    {
        QDir::setCurrent(raiz);
        VentanaPrueba::ajustesIniciales();
        HECHO(v.abrir(raiz, 0, QStringLiteral("en"), true));
        HECHO(clic(dentro("barraLateral", "nav1")));
        ESPERAR(v.pagina() == 1, 15000);
        QVERIFY(pagina());
    }

    QObject *objeto(const char *nombre) const { return v.objeto(QLatin1String(nombre)); }
    QQuickItem *pagina() const { return qobject_cast<QQuickItem *>(objeto("paginaInstalar")); }
    QQuickItem *carga() const { return qobject_cast<QQuickItem *>(objeto("pantallaCarga")); }

    QQuickItem *dentro(const char *parte, const char *nombre) const
    {
        return v.dentro(QLatin1String(parte), QLatin1String(nombre));
    }

    QString texto(const char *parte, const char *nombre) const
    {
        QQuickItem *t = dentro(parte, nombre);
        return t ? t->property("text").toString() : QString();
    }

    QString estado() const { return carga() ? carga()->property("estado").toString() : QString(); }

    QStringList lista(QObject *o, const char *propiedad) const
    {
        return o ? o->property(propiedad).toStringList() : QStringList();
    }

    // What the window shows, for failure messages: the page's step line, the loading screen's
    // state and title, the error dialog and the last log lines.
    QString mostrado() const
    {
        if (!v.ventana())
            return QString();
        QObject *d = objeto("dialogoError");
        return QStringLiteral("page step: '%1'; screen: '%2' '%3'; dialog: '%4'; log: %5")
            .arg(texto("paginaInstalar", "lineaPaso"), estado(), texto("pantallaCarga", "tituloCarga"),
                 d && d->property("visible").toBool() ? d->property("texto").toString() : QString(),
                 lista(pagina(), "log").mid(qMax(0, int(lista(pagina(), "log").size()) - 3)).join(QLatin1String(" | ")));
    }

    // With KAL_CAPTURA_INSTALAR set (scripts/capture-install.sh), the window as it is now is
    // saved there as <nombre>.png.
    void guardar(const char *nombre)
    {
        const QString carpetaCaptura = qEnvironmentVariable("KAL_CAPTURA_INSTALAR");
        if (carpetaCaptura.isEmpty())
            return;
        QTest::qWait(800); // the bars' and the fades' animations settle
        QVERIFY(v.ventana()->grabWindow().save(carpetaCaptura + QLatin1Char('/') + QLatin1String(nombre) + ".png"));
    }

    void xdotool(const QStringList &args) { v.xdotool(args); }

    // A real click in the middle of an item: the pointer moves there and presses.
    void clic(QQuickItem *destino)
    {
        QVERIFY(destino);
        ESPERAR(destino->isVisible() && destino->width() > 0 && destino->isEnabled(), 15000);
        // A part just shown or folded open moves its neighbours at the next polish.
        QVERIFY2(dibujado(v.ventana()), "the window prepared no frames");
        const QPoint punto = destino->mapToGlobal(QPointF(destino->width() / 2, destino->height() / 2)).toPoint();
        QVERIFY2(QRect(QPoint(0, 0), v.ventana()->size()).contains(v.ventana()->mapFromGlobal(punto)),
                 "the item lies outside the window");
        xdotool(clicXdotool(destino));
    }

    QQuickItem *enfocado() const { return v.ventana()->activeFocusItem(); }

    // A key through the X server, and the window's frames after it.
    void tecla(const char *nombre)
    {
        HECHO(xdotool({QStringLiteral("key"), QLatin1String(nombre)}));
        QTest::qWait(150);
        QVERIFY2(dibujado(v.ventana()), "the window prepared no frames");
    }

    // The focus as a player without a pointer needs it (foco_sano.h), on `nombre` when given.
    void focoSano(const char *nombre = nullptr)
    {
        QString fallo;
        const bool bien = QTest::qWaitFor([&] {
            fallo = foco_sano::fallo(v.ventana());
            if (fallo.isEmpty() && nombre && enfocado()->objectName() != QLatin1String(nombre))
                fallo = foco_sano::nombre(enfocado()) + QStringLiteral(" has the focus, not ") + QLatin1String(nombre);
            return fallo.isEmpty();
        }, 10000);
        QVERIFY2(bien, qPrintable(fallo));
        QVERIFY2(foco_sano::anilloAlrededor(v.ventana(), v.item(QStringLiteral("anilloFoco"))),
                 qPrintable(QStringLiteral("no ring around ") + foco_sano::nombre(enfocado())));
    }

    // The wheel turned over the page until it shows its end.
    void desplazarAlFinal()
    {
        QQuickItem *desplazable = dentro("paginaInstalar", "desplazable");
        QVERIFY(desplazable);
        ESPERAR(desplazable->property("contentHeight").toDouble() > desplazable->height(), 15000);
        const QPoint centro =
            desplazable->mapToGlobal(QPointF(desplazable->width() / 2, desplazable->height() / 2)).toPoint();
        xdotool({QStringLiteral("mousemove"), QString::number(centro.x()), QString::number(centro.y()),
                 QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("25"), QStringLiteral("--delay"),
                 QStringLiteral("20"), QStringLiteral("5")});
        // At the end, and the wheel's flick come to rest.
        ESPERAR(desplazable->property("atYEnd").toBool() && !desplazable->property("moving").toBool(), 15000);
    }

    // Whether an item lies wholly inside the window, where the player can see it.
    bool aLaVista(QQuickItem *item) const
    {
        const QRectF r(item->mapToScene(QPointF(0, 0)), item->size());
        return item->isVisible() && QRectF(QPointF(0, 0), v.ventana()->size()).contains(r);
    }

    // The file dialog's path field (Ctrl+L) when it is open and holds the keyboard focus.
    QQuickItem *campoDeRuta() const
    {
        QList<QQuickItem *> pendientes{v.ventana()->contentItem()};
        while (!pendientes.isEmpty()) {
            QQuickItem *item = pendientes.takeLast();
            if (item->inherits("QQuickTextField") && item->parentItem()
                && item->parentItem()->inherits("QQuickFolderBreadcrumbBar"))
                return item->isVisible() && item->hasActiveFocus() ? item : nullptr;
            pendientes += item->childItems();
        }
        return nullptr;
    }

    // The arguments of the last pipeline run, as the stand-in recorded them.
    QStringList ultimaEjecucion() const
    {
        QFile f(raiz + QStringLiteral("/tools/pipeline/last-run.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("argv")).toArray())
            r << v.toString();
        return r;
    }

private slots:
    void initTestCase()
    {
        VentanaPrueba::identidad();
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(QStandardPaths::findExecutable(QStringLiteral("pwsh")).startsWith(TestCheckout::standinBinDir()));
    }

    void cleanup()
    {
        if (v.installer() && v.installer()->running()) {
            v.installer()->cancel();
            (void)QTest::qWaitFor([&] { return !v.installer()->running(); }, 15000);
        }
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
    }

    // A newcomer's install: the disc image picked in the file dialog waits for the tools, is
    // identified and installed; the page and the loading screen show the steps, the
    // percentages and the log; the end says "Ready! Click PLAY" and PLAY starts the stand-in
    // game.
    void instalarYJugar()
    {
        HECHO(checkoutVacio({{QStringLiteral("pace"), 0.15}}));
        HECHO(abrirVentana());
        QCOMPARE(estado(), QString());
        QVERIFY(dentro("paginaInstalar", "botonHerramientas")->isVisible());
        QVERIFY(!dentro("paginaInstalar", "botonInstalar")->isEnabled()); // nothing to install yet
        guardar("instalar-inicio");

        // Add ISO / CHD…: the dialog takes a typed path (Ctrl+L, the path, Enter).
        const QString disco = raiz + QStringLiteral("/demo-discs/Kaldrith (USA).iso");
        QObject *dialogo = pagina()->findChild<QObject *>(QStringLiteral("dialogoIso"));
        QVERIFY(dialogo);
        HECHO(clic(dentro("paginaInstalar", "botonAnadirIso")));
        ESPERAR(dialogo->property("visible").toBool(), 15000);
        QQuickItem *campoRuta = nullptr;
        for (int intento = 0; intento < 3 && !campoRuta; ++intento) {
            HECHO(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+l")}));
            (void)QTest::qWaitFor([&] { return (campoRuta = campoDeRuta()) != nullptr; }, 5000);
        }
        QVERIFY2(campoRuta, "Ctrl+L did not open the dialog's path field");
        HECHO(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), disco}));
        ESPERAR(campoRuta->property("text").toString() == disco, 15000);
        HECHO(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

        // Without tools the image waits behind a "tools" run, which shows no loading screen.
        ESPERAR(v.installer()->stages() == QLatin1String("tools"), 15000);
        QVERIFY(!dialogo->property("visible").toBool());
        // The focus is back on the page, not lost with the dialog.
        HECHO(focoSano());
        QVERIFY(foco_sano::dentroDe(enfocado(), pagina()));
        QCOMPARE(pagina()->property("pendingIsos").toStringList(), QStringList{disco});
        QVERIFY(dentro("paginaInstalar", "esperaHerramientas")->isVisible());
        QCOMPARE(estado(), QString());
        ESPERAR(!v.installer()->running() && !v.installer()->identifying()
                    && texto("paginaInstalar", "etiquetaDisco") == QStringLiteral("Kaldrith (USA)"),
                30000);
        QCOMPARE(texto("paginaInstalar", "marcaDisco"), QStringLiteral("✔  "));
        QCOMPARE(texto("paginaInstalar", "detalleDisco"), disco);
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), QStringLiteral("Finished"));
        QVERIFY(!dentro("paginaInstalar", "botonHerramientas")->isVisible());
        QVERIFY(pagina()->property("pendingIsos").toStringList().isEmpty());
        // The loading screen is made by the first long run.
        QVERIFY(!carga() || !carga()->isVisible());
        guardar("instalar-disco");

        // Install and build.
        QSignalSpy fin(v.installer(), &InstallerBackend::finished);
        HECHO(clic(dentro("paginaInstalar", "botonInstalar")));
        ESPERAR(v.installer()->running(), 15000);
        QCOMPARE(v.installer()->stages(), QStringLiteral("tools,fetch,discs,configure,recomp,sync,build"));
        // The stand-in records its arguments once it runs: the tools run's record may still stand.
        QStringList argumentos;
        ESPERAR((argumentos = ultimaEjecucion()).contains(QStringLiteral("-Discs")), 15000);
        QCOMPARE(argumentos.value(argumentos.indexOf(QStringLiteral("-Discs")) + 1), disco);

        // The loading screen covers the pages and follows the run.
        ESPERAR(estado() == QLatin1String("running") && carga()->isVisible(), 15000);
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), QStringLiteral("Preparing the game…"));
        // During the build, with a count: the page shows the step's percentage, the screen the
        // step's name, the plan's percentage (below 100 until the end) and the time left.
        QString paso, porcentaje, restante;
        const auto enBuild = [&] {
            paso = texto("paginaInstalar", "lineaPaso");
            porcentaje = texto("pantallaCarga", "porcentaje");
            restante = texto("pantallaCarga", "restante");
            return texto("pantallaCarga", "tituloPaso") == QStringLiteral("Compiling the game")
                && paso.startsWith(QStringLiteral("Compiling the game  —  ")) && v.installer()->running();
        };
        ESPERAR(enBuild(), 40000);
        QVERIFY2(paso.endsWith(QLatin1Char('%')), qPrintable(paso));
        const int valor = porcentaje.chopped(1).toInt();
        QVERIFY2(porcentaje.endsWith(QLatin1Char('%')) && valor >= 40 && valor <= 99, qPrintable(porcentaje));
        QVERIFY2(restante.endsWith(QLatin1String("left")), qPrintable(restante));
        QVERIFY(texto("pantallaCarga", "transcurrido").startsWith(QStringLiteral("Elapsed 0:")));
        QVERIFY(lista(pagina(), "log").contains(QStringLiteral("— build the game")));
        QVERIFY(lista(carga(), "registro").contains(QStringLiteral("— build the game")));
        QVERIFY(lista(carga(), "registro").contains(QStringLiteral("recomp: item 6 of 6")));
        guardar("carga-en-curso");

        ESPERAR(fin.size() == 1, 60000);
        QCOMPARE(fin.at(0).at(0).toBool(), true);
        ESPERAR(estado() == QLatin1String("done"), 15000);
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), QStringLiteral("Ready! Click PLAY"));
        QCOMPARE(texto("pantallaCarga", "descripcionCarga"), QStringLiteral("The game is built and ready to play."));
        ESPERAR(dentro("pantallaCarga", "rellenoCarga")->width() == dentro("pantallaCarga", "barraCarga")->width(), 15000);
        QVERIFY(!dentro("pantallaCarga", "botonCancelarCarga")->isVisible());
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), QStringLiteral("Finished"));
        QCOMPARE(texto("pasoInstalar", "tituloPaso"), QStringLiteral("Game installed"));
        const QStringList log = lista(pagina(), "log");
        QVERIFY(log.contains(QStringLiteral("— build tools")));
        QVERIFY(log.contains(QStringLiteral("— discs: preparing the game data")));
        QVERIFY(log.contains(QStringLiteral("build: item 8 of 8")));
        guardar("carga-lista");

        // The log folds open on the screen.
        QVERIFY(!dentro("pantallaCarga", "registroCarga")->isVisible());
        HECHO(clic(dentro("pantallaCarga", "botonRegistro")));
        ESPERAR(dentro("pantallaCarga", "registroCarga")->isVisible(), 15000);

        // PLAY: the screen goes, Home shows and the stand-in game runs through kal-session.
        qputenv("FAKE_RUNNER_COMMANDS", "print hello from the game\nsleep 1500\nexit 0");
        QSignalSpy terminado(v.lanzador(), &Lanzador::juegoTerminado);
        HECHO(clic(dentro("pantallaCarga", "botonJugarCarga")));
        ESPERAR(v.lanzador()->jugando(), 15000);
        QCOMPARE(estado(), QString());
        QCOMPARE(v.ventana()->property("pagina").toInt(), 0);
        ESPERAR(terminado.size() == 1, 30000);
        QCOMPARE(terminado.at(0).at(0).toInt(), 0);
        QCOMPARE(terminado.at(0).at(1).toBool(), false);
    }

    // The runtime repair under More options runs "tools,fetch": the page shows the steps with
    // their percentages, the loading screen never shows.
    void reparacionSinPantalla()
    {
        HECHO(checkoutDemo({{QStringLiteral("pace"), 0.15}}));
        HECHO(abrirVentana());
        HECHO(clic(dentro("paginaInstalar", "botonMas")));
        // The folded rows open below the fold: the wheel scrolls the page to its end.
        HECHO(desplazarAlFinal());
        QSignalSpy fin(v.installer(), &InstallerBackend::finished);
        HECHO(clic(dentro("paginaInstalar", "botonReparar")));
        ESPERAR(v.installer()->running(), 15000);
        QCOMPARE(v.installer()->stages(), QStringLiteral("tools,fetch"));
        QString paso;
        ESPERAR((paso = texto("paginaInstalar", "lineaPaso")).startsWith(QStringLiteral("Downloading the runtime  —  ")), 30000);
        QVERIFY(paso.endsWith(QLatin1Char('%')));
        QVERIFY(dentro("paginaInstalar", "relleno")->isVisible());
        QVERIFY(!dentro("paginaInstalar", "barrido")->isVisible());
        // The loading screen is made by the first long run.
        QVERIFY(!carga() || !carga()->isVisible());
        guardar("instalar-en-curso");
        ESPERAR(fin.size() == 1, 30000);
        QCOMPARE(fin.at(0).at(0).toBool(), true);
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), QStringLiteral("Finished"));
        QVERIFY(lista(pagina(), "log").contains(QStringLiteral("— runtime sources (PS2Recomp)")));
        QCOMPARE(estado(), QString());
        // The loading screen is made by the first long run.
        QVERIFY(!carga() || !carga()->isVisible());
    }

    // Cancel on the loading screen, which shows the player's own loading picture: the run ends
    // through finished, the screen shows the failure with its code and the log, the page its
    // failure line; Close empties the screen.
    void cancelar()
    {
        HECHO(checkoutDemo({{QStringLiteral("pace"), 0.4}}));
        QImage arte(640, 360, QImage::Format_RGB32);
        arte.fill(QColor(QStringLiteral("#6a3b2a")));
        QVERIFY(QDir().mkpath(raiz + QStringLiteral("/data/kal1/loading")));
        QVERIFY(arte.save(raiz + QStringLiteral("/data/kal1/loading/arte.png")));
        HECHO(abrirVentana());
        QSignalSpy fin(v.installer(), &InstallerBackend::finished);
        HECHO(clic(dentro("paginaInstalar", "botonInstalar")));
        ESPERAR(estado() == QLatin1String("running"), 15000);
        // The picture is the front layer.
        QQuickItem *capa = dentro("pantallaCarga", "capaA");
        QVERIFY(capa->property("source").toUrl().toLocalFile().endsWith(QStringLiteral("/data/kal1/loading/arte.png")));
        ESPERAR(capa->property("status").toInt() == 1 /* Image.Ready */ && capa->opacity() > 0.8, 15000);
        ESPERAR(!lista(carga(), "registro").isEmpty() && texto("pantallaCarga", "tituloPaso") != QString(), 20000);
        guardar("carga-en-curso-foto");
        HECHO(clic(dentro("pantallaCarga", "botonCancelarCarga")));
        ESPERAR(fin.size() == 1, 20000);
        QCOMPARE(fin.at(0).at(0).toBool(), false);
        const int codigo = fin.at(0).at(1).toInt();
        QVERIFY(codigo != 0 && codigo != -2);
        // A cancel the player asked for reads as one: no failure, no log unfolded.
        QCOMPARE(estado(), QStringLiteral("cancelled"));
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), QStringLiteral("Cancelled"));
        QVERIFY(!carga()->property("verRegistro").toBool());
        QVERIFY(dentro("pantallaCarga", "botonCerrarCarga")->isVisible());
        QVERIFY(!dentro("pantallaCarga", "botonJugarCarga")->isVisible());
        QVERIFY(!dentro("pantallaCarga", "botonCancelarCarga")->isVisible());
        QVERIFY(dentro("pantallaCarga", "rellenoCarga")->width() < dentro("pantallaCarga", "barraCarga")->width());
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), QStringLiteral("Cancelled"));
        QVERIFY(pagina()->property("lastOk").toBool()); // shown in the neutral colour
        QVERIFY(!pagina()->property("showLog").toBool());
        guardar("carga-cancelada");

        HECHO(clic(dentro("pantallaCarga", "botonCerrarCarga")));
        ESPERAR(!carga()->isVisible(), 15000);
        QCOMPARE(estado(), QString());
        // The page keeps the cancel, the log the run wrote and an enabled install button.
        QVERIFY(dentro("paginaInstalar", "botonInstalar")->isEnabled());
        QVERIFY(lista(pagina(), "log").contains(QStringLiteral("— build tools")));
        guardar("instalar-cancelada");
    }

    // The loading screen by keyboard: it takes the focus on its own button; Tab and the arrows
    // stay on its buttons; Escape while it runs only moves to Cancel; Enter there ends the run
    // and Close takes the focus; Escape closes the screen and the focus is back on Install. A run
    // to its end gives PLAY the focus.
    void cargaConTeclado()
    {
        HECHO(checkoutDemo({{QStringLiteral("pace"), 0.4}}));
        HECHO(abrirVentana());
        QQuickItem *instalar = dentro("paginaInstalar", "botonInstalar");
        ESPERAR(instalar->isVisible() && instalar->isEnabled(), 15000);
        instalar->forceActiveFocus(Qt::TabFocusReason);
        HECHO(tecla("Return"));
        ESPERAR(estado() == QLatin1String("running"), 15000);
        HECHO(focoSano("botonRegistro"));
        for (const char *k : {"Tab", "Tab", "Tab", "shift+Tab", "Right", "Right", "Down", "Left", "Up", "Left"}) {
            HECHO(tecla(k));
            HECHO(focoSano());
        }
        HECHO(tecla("Escape"));
        HECHO(focoSano("botonCancelarCarga"));
        QVERIFY(v.installer()->running());
        HECHO(tecla("Return"));
        ESPERAR(estado() == QLatin1String("cancelled"), 20000);
        HECHO(focoSano("botonCerrarCarga"));
        HECHO(tecla("Escape"));
        ESPERAR(estado().isEmpty(), 15000);
        HECHO(focoSano("botonInstalar"));

        TestCheckout(raiz).setStandinConfig({{QStringLiteral("build"), QJsonObject{{QStringLiteral("pace"), 0.02}}}});
        HECHO(tecla("Return"));
        ESPERAR(estado() == QLatin1String("done"), 60000);
        HECHO(focoSano("botonJugarCarga"));
        HECHO(tecla("Escape"));
        ESPERAR(estado().isEmpty(), 15000);
        HECHO(focoSano("botonInstalar"));
    }

    // The script disappears while it runs: exit code -2, its own text and the help line, on
    // the screen and on the page.
    void scriptDesaparecido()
    {
        HECHO(checkoutDemo({{QStringLiteral("deleteSelf"), true}, {QStringLiteral("exit"), 1}}));
        HECHO(abrirVentana());
        QSignalSpy fin(v.installer(), &InstallerBackend::finished);
        HECHO(clic(dentro("paginaInstalar", "botonInstalar")));
        ESPERAR(fin.size() == 1, 30000);
        QCOMPARE(fin.at(0).at(1).toInt(), -2);
        QVERIFY(!QFile::exists(raiz + QStringLiteral("/tools/pipeline/build.ps1")));
        const QString gone = QStringLiteral("Failed: a file of the installation was removed");
        ESPERAR(estado() == QLatin1String("failed"), 15000);
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), gone);
        const QStringList registro = lista(carga(), "registro");
        QVERIFY(!registro.isEmpty());
        QCOMPARE(registro.last(), kAyudaScript);
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), gone);
        const QStringList log = lista(pagina(), "log");
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last(), kAyudaScript);
    }

private:
    std::unique_ptr<QTemporaryDir> carpeta;
    QString raiz;
    VentanaPrueba v;
};

QTEST_MAIN(PruebaInstalar)

#include "tst_instalar_ui.moc"
