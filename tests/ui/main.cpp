// The UI's Qt Quick Test executable: every tst_*.qml in this folder, run against the module
// Velkarn with the launcher's real back-end objects as context properties, pointed at a
// temporary test checkout. Settings and data go to a temporary home.
#include "card_image.h"
#include "checkout.h"
#include "installer_backend.h"

#include <QSignalSpy>
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"
#include "session_diagnostics.h"
#include "platform/platform.h"
#include "pila_fallo.h"
#include "private_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

// Lets a test case lay out files of the test checkout (mods, profiles, the mod tool's
// misbehaviour) and read back what the stand-in mod tool wrote.
class ArchivosPrueba : public QObject
{
    Q_OBJECT

public:
    explicit ArchivosPrueba(TestCheckout *checkout) : m_checkout(checkout) {}

    Q_INVOKABLE QString escribir(const QString &relativa, const QString &texto)
    {
        return m_checkout->write(relativa, texto.toUtf8());
    }
    Q_INVOKABLE QString leer(const QString &relativa) const
    {
        QFile f(m_checkout->path(relativa));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A blank PS2 memory card, as the card reader reads one; its path.
    Q_INVOKABLE QString escribirTarjeta(const QString &relativa)
    {
        const std::vector<std::uint8_t> imagen = CardImage().image(true);
        return m_checkout->write(relativa, QByteArray(reinterpret_cast<const char *>(imagen.data()),
                                                      qsizetype(imagen.size())));
    }
    Q_INVOKABLE bool borrar(const QString &relativa)
    {
        const QString p = m_checkout->path(relativa);
        return QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p);
    }

    // A finished session in the session root `registros` (the data folder's), with a runtime
    // log of the given text; its folder. Removed again with quitarSesiones.
    Q_INVOKABLE QString sesion(const QString &registros, const QString &registro)
    {
        const QString carpeta = SessionDiagnostics::create(registros, {});
        QJsonObject datos = SessionDiagnostics::readJson(carpeta + QStringLiteral("/session.json"));
        datos.insert(QStringLiteral("state"), QStringLiteral("completed"));
        datos.insert(QStringLiteral("exit_code"), 0);
        SessionDiagnostics::saveJson(carpeta + QStringLiteral("/session.json"), datos);
        SessionDiagnostics::saveBytes(carpeta + QStringLiteral("/runtime.log"), registro.toUtf8());
        return carpeta;
    }
    Q_INVOKABLE bool quitarSesiones(const QString &registros)
    {
        return QDir(registros).removeRecursively() && QDir().mkpath(registros);
    }

private:
    TestCheckout *m_checkout;
};

// What the tests wait on instead of TestCase's waitForRendering(): in Qt 6.4 that waits with a
// QSignalSpy on the window's frameSwapped, which the threaded render loop emits on its own
// thread, so the spy is written there while it is read and destroyed here. The layout walk,
// which waits twice on every page, crashed in it about once in twelve runs. Here the frame is
// counted on this thread, from a queued signal.
class Cuadros : public QObject
{
    Q_OBJECT

public:
    // True once `item`'s window has shown a new frame, false after `ms` milliseconds without.
    Q_INVOKABLE bool esperar(QQuickItem *item, int ms = 5000)
    {
        QQuickWindow *ventana = item ? item->window() : nullptr;
        if (!ventana)
            return false;
        QObject contexto;
        bool visto = false;
        QObject::connect(ventana, &QQuickWindow::frameSwapped, &contexto, [&visto] { visto = true; },
                         Qt::QueuedConnection);
        ventana->update();
        return QTest::qWaitFor([&visto] { return visto; }, ms);
    }

    // The folder the layout check saves a picture of each case to (KAL_CAPTURA_MAQUETACION;
    // scripts/capture-dialogs.sh), or "" for none.
    Q_INVOKABLE QString carpetaCapturas() const { return qEnvironmentVariable("KAL_CAPTURA_MAQUETACION"); }
    // Saves what `item`'s window shows to the PNG file `archivo`.
    Q_INVOKABLE bool guardar(QQuickItem *item, const QString &archivo)
    {
        QQuickWindow *ventana = item ? item->window() : nullptr;
        return ventana && ventana->grabWindow().save(archivo);
    }
};

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup()
    {
        mostrarPilaAlFallar();
        // A run that makes its window the active one (the on-screen keyboard's cases) takes an X
        // server of its own: on the display it shares, another test's window may take the focus.
        if (qEnvironmentVariableIsSet("KAL_PANTALLA_PROPIA"))
            startPrivateDisplay();
        // Before the application object exists, so nothing reads the real settings.
        const QString home = casa.path();
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
        qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home.toLocal8Bit());
        // The sources' folder, for tests that read the module's files.
        qputenv("KAL_SOURCE_DIR", QByteArrayLiteral(KAL_SOURCE_DIR));
    }

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        if (!lanzador) {
            checkout = std::make_unique<TestCheckout>();
            checkout->addGameToml();
            // The stand-in mod tool, so the Mods page runs against a real tool.
            QFile herramienta(QStringLiteral(KAL_TEST_SUPPORT_DIR "/standins/kal_mods_cli.py"));
            if (!herramienta.open(QIODevice::ReadOnly))
                qFatal("the stand-in mod tool is missing");
            checkout->write(QStringLiteral("tools/mods/kal_mods_cli.py"), herramienta.readAll());
            archivos = std::make_unique<ArchivosPrueba>(checkout.get());
            // The back-end looks for the checkout from where it runs.
            QDir::setCurrent(checkout->root());
            lanzador = std::make_unique<Lanzador>();
            installer = std::make_unique<InstallerBackend>(checkout->root(), nullptr);
            modeloMods = std::make_unique<ModsModel>(installer->checkout());
            mando = std::make_unique<Mando>();
            // The build's state, as the window has it once its first frame is shown.
            QSignalSpy leido(installer.get(), &InstallerBackend::buildStateRead);
            installer->refreshState();
            if (!leido.wait(30000))
                qFatal("the build's state was not read");
        }
        QQmlContext *contexto = engine->rootContext();
        contexto->setContextProperty(QStringLiteral("lanzador"), lanzador.get());
        contexto->setContextProperty(QStringLiteral("installer"), installer.get());
        contexto->setContextProperty(QStringLiteral("modeloMods"), modeloMods.get());
        contexto->setContextProperty(QStringLiteral("mando"), mando.get());
        contexto->setContextProperty(QStringLiteral("archivosPrueba"), archivos.get());
        contexto->setContextProperty(QStringLiteral("cuadros"), &cuadros);
        contexto->setContextProperty(QStringLiteral("fuenteTitulo"), platform::titleFontFamily());
        contexto->setContextProperty(QStringLiteral("pestanaInicial"), 0);
        contexto->setContextProperty(QStringLiteral("idiomaCaptura"), QString());
    }

    void cleanupTestCase()
    {
        mando.reset();
        modeloMods.reset();
        archivos.reset();
        installer.reset();
        lanzador.reset();
        checkout.reset();
    }

private:
    QTemporaryDir casa;
    Cuadros cuadros;
    std::unique_ptr<TestCheckout> checkout;
    std::unique_ptr<ArchivosPrueba> archivos;
    std::unique_ptr<Lanzador> lanzador;
    std::unique_ptr<InstallerBackend> installer;
    std::unique_ptr<ModsModel> modeloMods;
    std::unique_ptr<Mando> mando;
};

QUICK_TEST_MAIN_WITH_SETUP(velkarn_ui, Setup)

#include "main.moc"
