// kal-launcher's entry: identity, the command-line modes, one window per data folder, the icon
// and the Qt Quick engine.
#include "avisos_escritorio.h"
#include "build_config.h"
#include "installer_backend.h"
#include "primer_cuadro.h"
#include "ritmo_cuadros.h"
#include "superficie_ventana.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"
#include "platform/graphics_warmup.h"
#include "platform/platform.h"
#include "platform/single_instance.h"

#include <QDir>
#include <QLocale>
#include <QQmlProperty>
#include <QTranslator>
#include <QElapsedTimer>
#include <QFont>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QThreadPool>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

void escribirJson(const QVariantList &lista)
{
    const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(lista)).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    std::fflush(stdout);
}

// The application icon: a crimson rounded square with a dark diagonal band and a white omega.
QImage dibujarIcono(const QString &familia)
{
    QImage imagen(256, 256, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QPainterPath fondo;
    fondo.addRoundedRect(QRectF(8, 8, 240, 240), 52, 52);
    QLinearGradient degradado(QPointF(0, 8), QPointF(0, 248));
    degradado.setColorAt(0, QColor(0xE0, 0x35, 0x2A));
    degradado.setColorAt(1, QColor(0x7A, 0x16, 0x10));
    p.fillPath(fondo, degradado);

    QPainterPath banda;
    banda.moveTo(150, 8);
    banda.lineTo(205, 8);
    banda.lineTo(110, 248);
    banda.lineTo(55, 248);
    banda.closeSubpath();
    p.fillPath(banda.intersected(fondo), QColor(0, 0, 0, 55));

    QFont fuente(familia);
    fuente.setPixelSize(170);
    fuente.setWeight(QFont::Black);
    QPainterPath glifo;
    glifo.addText(0, 0, fuente, QString(QChar(0x03A9)));
    const QPointF centro = glifo.boundingRect().center();
    glifo.translate(QPointF(128, 130) - centro);

    p.fillPath(glifo.translated(0, 5), QColor(0, 0, 0, 90));
    p.fillPath(glifo, Qt::white);
    p.end();
    return imagen;
}

const char uso[] =
    "Usage: kal-launcher                      open the launcher window\n"
    "       kal-launcher --jugar              open the window and play at once\n"
    "       kal-launcher --inspect-installation\n"
    "                                         print the installed languages as JSON and exit\n"
    "       kal-launcher --identify-discs <path>...\n"
    "                                         identify disc images, print them as JSON and exit\n"
    "       kal-launcher --help | --version\n"
    "\n"
    "VELKARN_CAPTURA=<picture> opens the window, saves a picture of it after three seconds and\n"
    "exits (VELKARN_CAPTURA_PESTANA: first page, VELKARN_CAPTURA_IDIOMA: language,\n"
    "VELKARN_CAPTURA_ALTO: window height).\n"
    "Exit code: 0 after a normal close, a capture or a command-line mode; 1 when the window\n"
    "could not be created; 2 for wrong arguments (the usage is then printed on standard error).\n";

// --help and --version are answered before anything else starts: no display, no back-end,
// no single-instance socket.
bool pide(int argc, char *argv[], const char *opcion)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], opcion) == 0)
            return true;
    return false;
}

// Qt's own options, which QGuiApplication takes off the command line ("-platform xcb", also
// written with two dashes): those after which the next argument is their value, then the rest.
bool opcionDeQt(const char *argumento, bool &conValor)
{
    static const char *const conValorQt[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                             "qwindowgeometry", "qwindowtitle", "qwindowicon", "session",
                                             "display", "geometry", "name", "title", "visual"};
    static const char *const solasQt[] = {"reverse", "nograb", "dograb", "sync"};
    if (argumento[0] != '-')
        return false;
    const char *nombre = argumento + (argumento[1] == '-' ? 2 : 1);
    if (std::strncmp(nombre, "qmljsdebugger=", 14) == 0) {
        conValor = false;
        return true;
    }
    for (const char *opcion : conValorQt)
        if (std::strcmp(nombre, opcion) == 0)
            return conValor = true;
    for (const char *opcion : solasQt)
        if (std::strcmp(nombre, opcion) == 0) {
            conValor = false;
            return true;
        }
    return false;
}

// Whether the command line is one the usage describes: its options, Qt's own, and after
// --identify-discs at least one path (any argument that is not one of the options).
bool argumentosValidos(int argc, char *argv[])
{
    bool identificar = false;
    int rutas = 0;
    for (int i = 1; i < argc; ++i) {
        const char *argumento = argv[i];
        bool conValor = false;
        if (std::strcmp(argumento, "--jugar") == 0 || std::strcmp(argumento, "--inspect-installation") == 0
            || std::strcmp(argumento, "--help") == 0 || std::strcmp(argumento, "--version") == 0)
            continue;
        if (std::strcmp(argumento, "--identify-discs") == 0) {
            identificar = true;
            continue;
        }
        if (identificar) {
            ++rutas;
            continue;
        }
        if (opcionDeQt(argumento, conValor)) {
            if (conValor && ++i >= argc)
                return false;
            continue;
        }
        return false;
    }
    return !identificar || rutas > 0;
}

// Qt's own texts and formats in the window's language: the file dialog's buttons, labels,
// sizes and dates. The window's `idiomaInterfaz` (one of the nine codes) picks Qt's
// translations from the system (Debian: qt6-translations-l10n; without them Qt's texts stay in
// English) and the default locale, and follows it as the player changes it.
void seguirIdiomaQt(QQmlApplicationEngine &engine, QObject *ventana)
{
    auto *traductor = new QTranslator(&engine);
    const auto aplicar = [&engine, ventana, traductor]() {
        static const QHash<QString, QString> regiones = {
            {QStringLiteral("pt"), QStringLiteral("pt_BR")}, {QStringLiteral("zh"), QStringLiteral("zh_CN")}};
        const QString idioma = ventana->property("idiomaInterfaz").toString();
        const QLocale locale(regiones.value(idioma, idioma));
        QLocale::setDefault(locale);
        QCoreApplication::removeTranslator(traductor);
        if (traductor->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(traductor);
        engine.retranslate();
    };
    aplicar();
    // The property's change starts a zero-time timer whose timeout applies the language.
    auto *cambio = new QTimer(&engine);
    cambio->setSingleShot(true);
    cambio->setInterval(0);
    QObject::connect(cambio, &QTimer::timeout, &engine, aplicar);
    QQmlProperty(ventana, QStringLiteral("idiomaInterfaz")).connectNotifySignal(cambio, SLOT(start()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (pide(argc, argv, "--help")) {
        std::fputs(uso, stdout);
        return 0;
    }
    if (pide(argc, argv, "--version")) {
        std::printf("kal-launcher %s\n", KAL_VERSION);
        return 0;
    }
    if (!argumentosValidos(argc, argv)) {
        std::fputs(uso, stderr);
        return 2;
    }

    // Text entry from a controller: Qt's on-screen keyboard as the input method, unless the
    // desktop has one of its own (a player typing Chinese through ibus or fcitx keeps it). The
    // window shows the keyboard itself; the input method's own desktop window stays off.
    if (qEnvironmentVariableIsEmpty("QT_IM_MODULE")
        && QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                             + QStringLiteral("/platforminputcontexts/libqtvirtualkeyboardplugin.so"))) {
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
        qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", "1");
    }

    // Qt's GLX integration checks, when the first window is made, whether the driver may render
    // on a thread of its own, with a throwaway OpenGL context on the GUI thread; the graphics
    // warm-up answers that for Mesa on a thread of its own (below). The variable that skips Qt's
    // check is set here, before any thread runs, where the window will draw through GLX: setting
    // a variable while other threads read the environment is not safe. It is taken back when the
    // warm-up cannot answer, before the window, and otherwise once the window is made, so the
    // programs the launcher starts never see it; being the last one set, taking it back only
    // clears the environment's last entry.
    bool sinComprobacionGlx = !pide(argc, argv, "--inspect-installation") && !pide(argc, argv, "--identify-discs")
                              && platform::GraphicsWarmup::windowUsesGlx()
                              && !qEnvironmentVariableIsSet("QT_OPENGL_NO_SANITY_CHECK");
    if (sinComprobacionGlx)
        qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");

    QGuiApplication app(argc, argv);
    ajustarRitmoCuadros();
    // Start-up measurement (bench/arranque): the time each phase before the first frame took.
    QElapsedTimer relojArranque;
    relojArranque.start();
    const bool medirArranque = qEnvironmentVariableIsSet("VELKARN_MEDIR_ARRANQUE");
    const auto fase = [&](const char *nombre) {
        if (medirArranque)
            std::fprintf(stderr, "phase %s %lld\n", nombre, static_cast<long long>(relojArranque.elapsed()));
    };
    QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kaldrith \u2014 Native PC"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("kal-native-pc"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QString fuenteTitulo = platform::titleFontFamily();

    // The checkout is found once, here, and handed to every back-end that works in it.
    const Checkout checkout = Checkout::find(QCoreApplication::applicationDirPath());
    Lanzador lanzador(checkout);
    InstallerBackend installer(checkout);
    ModsModel modeloMods(checkout);

    const QStringList argumentos = QCoreApplication::arguments();
    if (argumentos.contains(QStringLiteral("--inspect-installation"))) {
        // Each entry also carries the word fold of the executable it names ("elfFold", eight
        // upper-case hex digits), the value KAL_EXPECTED_ELF_FOLD is configured with.
        QVariantList entradas = installer.languages();
        for (QVariant &entrada : entradas) {
            QVariantMap mapa = entrada.toMap();
            const QString elf = mapa.value(QStringLiteral("elf")).toString();
            if (elf.isEmpty())
                continue;
            mapa.insert(QStringLiteral("elfFold"), lanzador.comprobarJuego(elf).value(QStringLiteral("crc")));
            entrada = mapa;
        }
        escribirJson(entradas);
        return 0;
    }
    // --identify-discs <paths…>: the identified discs as one JSON array, then the end.
    const qsizetype identificar = argumentos.indexOf(QStringLiteral("--identify-discs"));
    if (identificar >= 0) {
        QObject::connect(&installer, &InstallerBackend::identified, &app, [](const QVariantList &discos) {
            escribirJson(discos);
            QCoreApplication::quit();
        });
        installer.identify(argumentos.mid(identificar + 1));
        return QCoreApplication::exec();
    }

    // One window per data folder: a second launcher shows the first one's window and ends.
    // The capture mode (a picture of the window, then the end) stands apart from it.
    const QString captura = QString::fromLocal8Bit(qgetenv("VELKARN_CAPTURA"));
    const bool modoCaptura = !captura.isEmpty();
    platform::SingleInstance instancia(lanzador.carpetaDatos());
    if (!modoCaptura) {
        if (instancia.activateRunning())
            return 0;
        // Another launcher may have come up meanwhile: it answers now, or this one runs alone.
        if (!instancia.listen() && instancia.activateRunning())
            return 0;
    }

    fase("back-ends");
    // The graphics driver loads on a thread of its own while the window's QML types are read
    // (below), after the plugins of the modules the window imports, which reading it would load.
    cargarPluginsQml({QStringLiteral("QtQml.WorkerScript"), QStringLiteral("QtQuick.Window"),
                      QStringLiteral("QtQuick.Templates"), QStringLiteral("QtQuick.Controls.impl"),
                      QStringLiteral("QtQuick.Controls.Basic"), QStringLiteral("QtQuick.Layouts"),
                      QStringLiteral("Qt.labs.settings")});
    platform::GraphicsWarmup calentamiento;
    Mando mando;
    // Pipeline runs tell the desktop their progress and their end (see avisos_escritorio.h).
    AvisosEscritorio avisos(lanzador.rutaIcono());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ventanaSinProfundidad(engine);
    QQmlContext *contexto = engine.rootContext();
    contexto->setContextProperty(QStringLiteral("lanzador"), &lanzador);
    contexto->setContextProperty(QStringLiteral("installer"), &installer);
    contexto->setContextProperty(QStringLiteral("modeloMods"), &modeloMods);
    contexto->setContextProperty(QStringLiteral("mando"), &mando);
    contexto->setContextProperty(QStringLiteral("fuenteTitulo"), fuenteTitulo);
    contexto->setContextProperty(QStringLiteral("avisos"), &avisos);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     []() { QCoreApplication::exit(1); }, Qt::QueuedConnection);

    bool pestanaOk = false;
    const int pestana = qEnvironmentVariable("VELKARN_CAPTURA_PESTANA").toInt(&pestanaOk, 10);
    contexto->setContextProperty(QStringLiteral("pestanaInicial"), pestanaOk ? pestana : 0);
    contexto->setContextProperty(QStringLiteral("idiomaCaptura"),
                                 modoCaptura ? qEnvironmentVariable("VELKARN_CAPTURA_IDIOMA") : QString());

    const QUrl principal(QStringLiteral("qrc:/qt/qml/Velkarn/Main.qml"));
    // The window's types, read into the engine meanwhile; the window is made once the driver is in.
    const QQmlComponent tipos(&engine, principal);
    fase("types-read");
    calentamiento.wait();
    if (sinComprobacionGlx && !calentamiento.threadedRenderingChecked()) {
        qunsetenv("QT_OPENGL_NO_SANITY_CHECK");
        sinComprobacionGlx = false;
    }
    fase("driver-ready");
    engine.load(principal);
    if (sinComprobacionGlx)
        qunsetenv("QT_OPENGL_NO_SANITY_CHECK");
    fase("window-loaded");

    if (!engine.rootObjects().isEmpty()) {
        auto *ventana = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        avisos.setVentana(ventana);
        seguirIdiomaQt(engine, ventana);
        // The first frame waits for nothing it does not show: the build's state (file reads and
        // fingerprints) and the Python probe start after it, off the GUI thread, and so do the
        // window's icon (drawn, and saved for the desktop's notices, shortcuts and plays) and the
        // first look for controllers.
        trasPrimerCuadro(ventana, [&installer, &lanzador, &mando, fuenteTitulo]() {
            const QImage icono = dibujarIcono(fuenteTitulo);
            QDir().mkpath(lanzador.carpetaDatos());
            icono.save(lanzador.rutaIcono(), "PNG");
            QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(icono)));
            installer.refreshState();
            QThreadPool::globalInstance()->start([] { Checkout::probePython(); });
            mando.leer();
        });
    }

    QObject::connect(&instancia, &platform::SingleInstance::activationRequested, &app, [&engine]() {
        const QList<QObject *> raices = engine.rootObjects();
        if (auto *ventana = raices.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(raices.first()))
            AvisosEscritorio::traerAlFrente(ventana);
    });

    // Start-up measurement (bench/arranque): the first frame's time and memory, then the end.
    if (qEnvironmentVariableIsSet("VELKARN_MEDIR_ARRANQUE") && !engine.rootObjects().isEmpty())
        informarPrimerCuadro(qobject_cast<QQuickWindow *>(engine.rootObjects().first()));

    if (modoCaptura) {
        const int alto = qEnvironmentVariable("VELKARN_CAPTURA_ALTO").toInt();
        if (alto > 0 && !engine.rootObjects().isEmpty())
            engine.rootObjects().first()->setProperty("height", alto);
        // The picture shows the window as the player sees it once the installation's state is
        // known (it is read after the first frame), and its transitions have settled.
        QObject::connect(&installer, &InstallerBackend::buildStateRead, &app, [&app, &engine, captura]() {
            QTimer::singleShot(3000, &app, [&engine, captura]() {
                const QList<QObject *> raices = engine.rootObjects();
                if (!raices.isEmpty()) {
                    if (auto *ventana = qobject_cast<QQuickWindow *>(raices.first()))
                        ventana->grabWindow().save(captura);
                }
                QCoreApplication::quit();
            });
        }, Qt::SingleShotConnection);
    }

    return QCoreApplication::exec();
}
