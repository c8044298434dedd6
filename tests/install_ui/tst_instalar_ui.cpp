// Installs from the launcher's window, end to end: the real window (module Velkarn) with the
// real back-end objects on a demo checkout whose pipeline is the stand-in build.ps1 run by the
// stand-in pwsh, buttons pressed with a real pointer (xdotool) on a private X server. The page
// and the loading screen follow the run; PLAY starts the stand-in game; a cancelled run and a
// run whose script disappears end in the failed state.
#include "checkout.h"
#include "installer_backend.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "private_display.h"

#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;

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
    // A demo checkout whose stand-in pipeline behaves as `build` says, and the window on it,
    // showing the Install page (opened with a click on the sidebar).
    void abrirVentana(const QJsonObject &build)
    {
        carpeta = std::make_unique<QTemporaryDir>();
        const QString raiz = carpeta->filePath(QStringLiteral("demo"));
        QProcess demo;
        demo.start(QStringLiteral(KAL_BIN_DIR "/kal-demo-checkout"), {raiz});
        QVERIFY(demo.waitForFinished(60000));
        QCOMPARE(demo.exitCode(), 0);
        TestCheckout checkout(raiz);
        QVERIFY(QFile::exists(checkout.path(QStringLiteral("tools/pipeline/build.ps1"))));
        checkout.setStandinConfig({{QStringLiteral("build"), build}});
        QDir::setCurrent(checkout.root());
        rutaScript = checkout.path(QStringLiteral("tools/pipeline/build.ps1"));

        QSettings almacen;
        almacen.remove(QStringLiteral("ajustes"));
        almacen.sync();

        lanzador = std::make_unique<Lanzador>();
        installer = std::make_unique<InstallerBackend>();
        modeloMods = std::make_unique<ModsModel>(installer.get());
        mando = std::make_unique<Mando>();
        motor = std::make_unique<QQmlApplicationEngine>();
        motor->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlContext *contexto = motor->rootContext();
        contexto->setContextProperty(QStringLiteral("lanzador"), lanzador.get());
        contexto->setContextProperty(QStringLiteral("installer"), installer.get());
        contexto->setContextProperty(QStringLiteral("modeloMods"), modeloMods.get());
        contexto->setContextProperty(QStringLiteral("mando"), mando.get());
        contexto->setContextProperty(QStringLiteral("fuenteTitulo"), platform::titleFontFamily());
        contexto->setContextProperty(QStringLiteral("pestanaInicial"), 0);
        contexto->setContextProperty(QStringLiteral("idiomaCaptura"), QStringLiteral("en"));
        motor->load(QUrl(QStringLiteral("qrc:/qt/qml/Velkarn/Main.qml")));
        QVERIFY(!motor->rootObjects().isEmpty());
        ventana = qobject_cast<QQuickWindow *>(motor->rootObjects().first());
        QVERIFY(ventana);
        ventana->setPosition(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(ventana));
        clic(dentro("barraLateral", "nav1"));
        QTRY_COMPARE(ventana->property("pagina").toInt(), 1);
        QVERIFY(pagina());
        QVERIFY(carga());
    }

    // Items made by repeaters, loaders and layouts are children in the visual tree only, so the
    // search walks both trees.
    static QQuickItem *buscar(QQuickItem *raiz, const QString &nombre)
    {
        if (!raiz)
            return nullptr;
        if (raiz->objectName() == nombre)
            return raiz;
        for (QQuickItem *hijo : raiz->childItems()) {
            if (QQuickItem *encontrado = buscar(hijo, nombre))
                return encontrado;
        }
        if (auto *porObjeto = raiz->findChild<QQuickItem *>(nombre, Qt::FindDirectChildrenOnly))
            return buscar(porObjeto, nombre);
        return nullptr;
    }

    QObject *objeto(const char *nombre) const
    {
        if (QQuickItem *item = buscar(ventana->contentItem(), QLatin1String(nombre)))
            return item;
        return ventana->findChild<QObject *>(QLatin1String(nombre));
    }
    QQuickItem *pagina() const { return qobject_cast<QQuickItem *>(objeto("paginaInstalar")); }
    QQuickItem *carga() const { return qobject_cast<QQuickItem *>(objeto("pantallaCarga")); }

    QQuickItem *dentro(const char *parte, const char *nombre) const
    {
        auto *p = qobject_cast<QQuickItem *>(objeto(parte));
        if (!p)
            return nullptr;
        if (QQuickItem *item = buscar(p, QLatin1String(nombre)))
            return item;
        return p->findChild<QQuickItem *>(QLatin1String(nombre));
    }

    QString texto(const char *parte, const char *nombre) const
    {
        QQuickItem *t = dentro(parte, nombre);
        return t ? t->property("text").toString() : QString();
    }

    // With KAL_CAPTURA_INSTALAR set (scripts/capture-install.sh), the window as it is now is
    // saved there as <nombre>.png.
    void guardar(const char *nombre)
    {
        const QString carpetaCaptura = qEnvironmentVariable("KAL_CAPTURA_INSTALAR");
        if (carpetaCaptura.isEmpty())
            return;
        QTest::qWait(700); // the bar's and the fade's animations settle
        QVERIFY(ventana->grabWindow().save(carpetaCaptura + QLatin1Char('/') + QLatin1String(nombre) + ".png"));
    }

    QStringList lista(QObject *o, const char *propiedad) const
    {
        return o->property(propiedad).toStringList();
    }

    // A real click in the middle of an item: the pointer moves there and presses.
    void clic(QQuickItem *destino)
    {
        QVERIFY(destino);
        QTRY_VERIFY(destino->isVisible() && destino->width() > 0);
        const QPoint punto = destino->mapToGlobal(QPointF(destino->width() / 2, destino->height() / 2)).toPoint();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(punto.x()),
                                                 QString::number(punto.y()), QStringLiteral("sleep"),
                                                 QStringLiteral("0.15"), QStringLiteral("click"),
                                                 QStringLiteral("1")});
        QVERIFY(xdotool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(xdotool.state() == QProcess::NotRunning, 10000);
        QCOMPARE(xdotool.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        QCoreApplication::setApplicationVersion(QStringLiteral("0.6.1"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(QStandardPaths::findExecutable(QStringLiteral("pwsh")).startsWith(TestCheckout::standinBinDir()));
    }

    void cleanup()
    {
        if (installer && installer->running()) {
            installer->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(!installer->running(), 15000);
        }
        if (lanzador && lanzador->jugando()) {
            lanzador->detener();
            QTRY_VERIFY_WITH_TIMEOUT(!lanzador->jugando(), 15000);
        }
        motor.reset();
        ventana = nullptr;
        mando.reset();
        modeloMods.reset();
        installer.reset();
        lanzador.reset();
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

    // Install and build: the page and the loading screen show the steps, the percentages and
    // the log; the end says "Ready! Click PLAY" and PLAY starts the stand-in game.
    void instalarYJugar()
    {
        abrirVentana({{QStringLiteral("pace"), 0.12}});
        QCOMPARE(carga()->property("estado").toString(), QString());
        guardar("instalar-inicio");
        QSignalSpy fin(installer.get(), &InstallerBackend::finished);
        clic(dentro("paginaInstalar", "botonInstalar"));
        QTRY_VERIFY(installer->running());
        QCOMPARE(installer->stages(), QStringLiteral("tools,fetch,configure,recomp,sync,build"));

        // The loading screen covers the pages and follows the run.
        QTRY_COMPARE(carga()->property("estado").toString(), QStringLiteral("running"));
        QTRY_VERIFY(carga()->isVisible());
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), QStringLiteral("Preparing the game…"));
        // During the build, with a count: the page shows the step's percentage, the screen the
        // step's name and the plan's percentage (below 100 until the end), and the time left.
        QString paso, porcentaje, restante;
        const auto enBuild = [&] {
            paso = texto("paginaInstalar", "lineaPaso");
            porcentaje = texto("pantallaCarga", "porcentaje");
            restante = texto("pantallaCarga", "restante");
            return texto("pantallaCarga", "tituloPaso") == QStringLiteral("Compiling the game")
                && paso.startsWith(QStringLiteral("Compiling the game  —  ")) && installer->running();
        };
        QTRY_VERIFY_WITH_TIMEOUT(enBuild(), 30000);
        QVERIFY2(paso.endsWith(QLatin1Char('%')), qPrintable(paso));
        const int valor = porcentaje.chopped(1).toInt();
        QVERIFY2(valor >= 40 && valor <= 99, qPrintable(porcentaje));
        QVERIFY(!restante.isEmpty());
        guardar("carga-en-curso");
        QVERIFY(lista(pagina(), "log").contains(QStringLiteral("— build the game")));
        QVERIFY(lista(carga(), "registro").contains(QStringLiteral("— build the game")));

        QTRY_COMPARE_WITH_TIMEOUT(fin.size(), 1, 60000);
        QCOMPARE(fin.at(0).at(0).toBool(), true);
        QTRY_COMPARE(carga()->property("estado").toString(), QStringLiteral("done"));
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), QStringLiteral("Ready! Click PLAY"));
        QCOMPARE(texto("pantallaCarga", "descripcionCarga"), QStringLiteral("The game is built and ready to play."));
        QTRY_COMPARE(dentro("pantallaCarga", "rellenoCarga")->width(), dentro("pantallaCarga", "barraCarga")->width());
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), QStringLiteral("Finished"));
        guardar("carga-lista");
        const QStringList log = lista(pagina(), "log");
        QVERIFY(log.contains(QStringLiteral("— build tools")));
        QVERIFY(log.contains(QStringLiteral("build: item 8 of 8")));
        QVERIFY(log.size() <= 401);

        // The log folds open on the screen.
        clic(dentro("pantallaCarga", "botonRegistro"));
        QTRY_VERIFY(dentro("pantallaCarga", "registroCarga")->isVisible());

        qputenv("FAKE_RUNNER_COMMANDS", "print hello from the game\nsleep 1500\nexit 0");
        clic(dentro("pantallaCarga", "botonJugarCarga"));
        QTRY_VERIFY_WITH_TIMEOUT(lanzador->jugando(), 10000);
        QCOMPARE(carga()->property("estado").toString(), QString());
        QCOMPARE(ventana->property("pagina").toInt(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!lanzador->jugando(), 20000);
    }

    // The runtime repair under More options runs "tools,fetch": the page shows the steps with
    // their percentages and the status, the loading screen never shows.
    void reparacionSinPantalla()
    {
        abrirVentana({{QStringLiteral("pace"), 0.15}});
        clic(dentro("paginaInstalar", "botonMas"));
        // The folded rows open below the fold: scroll the page to its end.
        QObject *desplazable = dentro("paginaInstalar", "desplazable");
        QTRY_VERIFY(desplazable->property("contentHeight").toDouble() > desplazable->property("height").toDouble());
        desplazable->setProperty("contentY", desplazable->property("contentHeight").toDouble()
                                                 - desplazable->property("height").toDouble());
        QSignalSpy fin(installer.get(), &InstallerBackend::finished);
        clic(dentro("paginaInstalar", "botonReparar"));
        QTRY_VERIFY(installer->running());
        QCOMPARE(installer->stages(), QStringLiteral("tools,fetch"));
        QString paso;
        QTRY_VERIFY_WITH_TIMEOUT((paso = texto("paginaInstalar", "lineaPaso"))
                                     .startsWith(QStringLiteral("Downloading the runtime  —  ")), 20000);
        QVERIFY(paso.endsWith(QLatin1Char('%')));
        QVERIFY(dentro("paginaInstalar", "relleno")->isVisible());
        QVERIFY(!dentro("paginaInstalar", "barrido")->isVisible());
        guardar("instalar-en-curso");
        QTRY_COMPARE_WITH_TIMEOUT(fin.size(), 1, 30000);
        QCOMPARE(fin.at(0).at(0).toBool(), true);
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), QStringLiteral("Finished"));
        QVERIFY(lista(pagina(), "log").contains(QStringLiteral("— runtime sources (PS2Recomp)")));
        QCOMPARE(carga()->property("estado").toString(), QString());
        QVERIFY(!carga()->isVisible());
    }

    // Cancel on the loading screen: the run ends through finished, the screen shows the failure
    // with its code and the log, the page its failure line; Close empties the screen.
    void cancelar()
    {
        abrirVentana({{QStringLiteral("pace"), 0.4}});
        QSignalSpy fin(installer.get(), &InstallerBackend::finished);
        clic(dentro("paginaInstalar", "botonInstalar"));
        QTRY_COMPARE(carga()->property("estado").toString(), QStringLiteral("running"));
        QTRY_VERIFY_WITH_TIMEOUT(!lista(carga(), "registro").isEmpty(), 10000);
        clic(dentro("pantallaCarga", "botonCancelarCarga"));
        QTRY_COMPARE_WITH_TIMEOUT(fin.size(), 1, 15000);
        QCOMPARE(fin.at(0).at(0).toBool(), false);
        const int codigo = fin.at(0).at(1).toInt();
        QVERIFY(codigo != -2);
        QCOMPARE(carga()->property("estado").toString(), QStringLiteral("failed"));
        const QString titulo = QStringLiteral("Failed (code %1): see the log").arg(codigo);
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), titulo);
        QVERIFY(carga()->property("verRegistro").toBool());
        QVERIFY(!dentro("pantallaCarga", "botonJugarCarga")->isVisible());
        QVERIFY(dentro("pantallaCarga", "rellenoCarga")->width() < dentro("pantallaCarga", "barraCarga")->width());
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), titulo);
        QVERIFY(pagina()->property("showLog").toBool());
        guardar("carga-fallida");

        clic(dentro("pantallaCarga", "botonCerrarCarga"));
        QTRY_VERIFY(!carga()->isVisible());
        QCOMPARE(carga()->property("estado").toString(), QString());
        guardar("instalar-fallida");
    }

    // The script disappears while it runs: exit code -2, its own text and the help line.
    void scriptDesaparecido()
    {
        abrirVentana({{QStringLiteral("deleteSelf"), true}, {QStringLiteral("exit"), 1}});
        QSignalSpy fin(installer.get(), &InstallerBackend::finished);
        clic(dentro("paginaInstalar", "botonInstalar"));
        QTRY_COMPARE_WITH_TIMEOUT(fin.size(), 1, 20000);
        QCOMPARE(fin.at(0).at(1).toInt(), -2);
        QVERIFY(!QFile::exists(rutaScript));
        const QString gone = QStringLiteral("Failed: a file of the installation was removed");
        const QString ayuda = QStringLiteral("A file of the build pipeline disappeared while it ran, usually quarantined by an antivirus "
                                             "program. Restore it, add an exclusion for the installation folder and try again.");
        QTRY_COMPARE(carga()->property("estado").toString(), QStringLiteral("failed"));
        QCOMPARE(texto("pantallaCarga", "tituloCarga"), gone);
        QCOMPARE(lista(carga(), "registro").last(), ayuda);
        QCOMPARE(texto("paginaInstalar", "lineaPaso"), gone);
        QCOMPARE(lista(pagina(), "log").last(), ayuda);
    }

private:
    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Lanzador> lanzador;
    std::unique_ptr<InstallerBackend> installer;
    std::unique_ptr<ModsModel> modeloMods;
    std::unique_ptr<Mando> mando;
    std::unique_ptr<QQmlApplicationEngine> motor;
    QQuickWindow *ventana = nullptr;
    QString rutaScript;
};

QTEST_MAIN(PruebaInstalar)

#include "tst_instalar_ui.moc"
