// Lanzador: construction and the read-only installation services (data folder, display,
// discovery of runner, game executable and disc image, and the three installation checks).
#include "lanzador.h"

#include "build_config.h"
#include "copias_partidas.h"

#include "platform/pipeline.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>

namespace {

// Builds the launcher back-end and answers the window's read-only questions about the
// installation. The constructor creates the data and log folders, ties the menu exchange timer to
// jugandoCambiado, and looks right away for a play left running by an earlier launcher. Discovery
// climbs from the program's folder to find the game executable, the runner and a disc image.
// comprobarJuego, comprobarDatos and comprobarEjecutable then check what was found or chosen, each
// returning a map of flags, and small helpers convert between QML URLs and local paths.
int redondear(double valor)
{
    return static_cast<int>(std::lround(valor));
}

} // namespace

Lanzador::Lanzador(QObject *parent)
    : Lanzador(Checkout::find(QCoreApplication::applicationDirPath()), parent)
{
}

Lanzador::Lanzador(const Checkout &checkoutElegido, QObject *parent)
    : QObject(parent), checkout(checkoutElegido), copiasPartidas(std::make_unique<CopiasPartidas>(this))
{
    // mkpath also creates the data folder itself, so later writes under carpetaDatos have their
    // parent.
    QDir().mkpath(carpetaDatos() + QStringLiteral("/registros"));
    // The game writes menu changes only while it runs.
    temporizadorMenu.setInterval(500);
    connect(&temporizadorMenu, &QTimer::timeout, this, [this] { intercambiarMenu(); });
    // The menu timer runs only while jugando() holds, started and stopped on each change.
    connect(this, &Lanzador::jugandoCambiado, this, [this] {
        if (jugando())
            temporizadorMenu.start();
        else
            temporizadorMenu.stop();
    });
    // A play left running by an earlier launcher is followed until it ends (the timer runs
    // only while one is known).
    vigilancia.setInterval(1000);
    connect(&vigilancia, &QTimer::timeout, this, [this] { seguirJugadaAjena(); });
    // Looked at once right away, since nothing in this constructor starts vigilancia.
    seguirJugadaAjena();
    connect(&informePrevio, &InformePrevio::exportado, this, [this](const QString &archivo) {
        // A finished export opens the folder that holds the archive, then reports the archive's
        // path.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(archivo).absolutePath()));
        emit diagnosticsExported(archivo);
    });
    connect(&informePrevio, &InformePrevio::fallo, this,
            [this](const QString &clave, const QString &detalle) { emit error(clave, detalle); });
}

QObject *Lanzador::copias() const
{
    return copiasPartidas.get();
}

QString Lanzador::version() const
{
    return QStringLiteral(KAL_VERSION);
}

QString Lanzador::sistema() const
{
    return platform::systemName();
}

QVariantMap Lanzador::capacidades() const
{
    const platform::Capabilities c = platform::capabilities();
    return {
        {QStringLiteral("perfilGuiado"), c.profileGuidedBuild},
        {QStringLiteral("herramientasDelSistema"), c.systemBuildTools},
        {QStringLiteral("tarjetasPorPreferencia"), c.adaptersByPreference},
        {QStringLiteral("codigosXkb"), c.xkbScanCodes},
    };
}

QString Lanzador::carpetaDatos() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString Lanzador::rutaIcono() const
{
    return carpetaDatos() + QStringLiteral("/icono.png");
}

QVariantMap Lanzador::pantalla() const
{
    // Under a plain QCoreApplication there is no screen to ask, so fixed values of 1920×1080 at 60
    // Hz come back.
    QScreen *pantallaPrincipal = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen() : nullptr;
    if (!pantallaPrincipal)
        return {{QStringLiteral("ancho"), 1920}, {QStringLiteral("alto"), 1080}, {QStringLiteral("hz"), 60}};
    // Logical size times devicePixelRatio gives physical pixels: 1280×720 at ratio 1.5 reports
    // 1920×1080.
    const QSize tam = pantallaPrincipal->size();
    const double ratio = pantallaPrincipal->devicePixelRatio();
    return {
        {QStringLiteral("ancho"), redondear(tam.width() * ratio)},
        {QStringLiteral("alto"), redondear(tam.height() * ratio)},
        {QStringLiteral("hz"), redondear(pantallaPrincipal->refreshRate())},
    };
}

QString Lanzador::buscarHaciaArriba(const QString &inicio, const QString &relativa)
{
    QDir carpeta(inicio);
    // The start folder plus at most five ancestors: six tries, stopping early at the root or when
    // cdUp fails.
    for (int i = 0; i < 6; ++i) {
        const QString candidato = carpeta.absoluteFilePath(relativa);
        if (QFileInfo::exists(candidato))
            return QDir::cleanPath(candidato);
        if (carpeta.isRoot() || !carpeta.cdUp())
            break;
    }
    return {};
}

QString Lanzador::primeraIso(const QString &carpeta)
{
    if (carpeta.isEmpty())
        return {};
    const QDir dir(carpeta);
    // Both spellings are listed because name filters here match case-sensitively. Results are
    // sorted by name, and the first one wins.
    const QFileInfoList encontrados = dir.entryInfoList({QStringLiteral("*.iso"), QStringLiteral("*.ISO")},
                                                        QDir::Files, QDir::Name);
    return encontrados.isEmpty() ? QString() : encontrados.first().absoluteFilePath();
}

QVariantMap Lanzador::rutasDetectadas() const
{
    return rutasDetectadasDesde(QCoreApplication::applicationDirPath());
}

QVariantMap Lanzador::rutasDetectadasDesde(const QString &inicio)
{
    // A "game" subfolder is searched at every level first; the bare name is tried only when that
    // whole climb finds nothing.
    QString elf = buscarHaciaArriba(inicio, QStringLiteral("game/SCUS_904.21"));
    if (elf.isEmpty())
        elf = buscarHaciaArriba(inicio, QStringLiteral("SCUS_904.21"));

    const QString nombre = platform::runnerFile();
    const QStringList relativas = {
        nombre,
        QStringLiteral("PS2Recomp/build/ve2rRuntime/") + nombre,
        QStringLiteral("PS2Recomp/build/ve2rRuntime/Release/") + nombre,
        QStringLiteral("build/ve2rRuntime/") + nombre,
    };
    QString ejecutable;
    // Each candidate gets a whole climb before the next is tried, so a runner directly at any
    // level wins over one in a build folder.
    for (const QString &relativa : relativas) {
        ejecutable = buscarHaciaArriba(inicio, relativa);
        if (!ejecutable.isEmpty())
            break;
    }

    const QString iso = elf.isEmpty() ? QString() : primeraIso(QFileInfo(elf).absolutePath());
    return {
        {QStringLiteral("elf"), elf},
        {QStringLiteral("iso"), iso},
        {QStringLiteral("ejecutable"), ejecutable},
    };
}

QVariantMap Lanzador::comprobarJuego(const QString &elf) const
{
    QVariantMap resultado{
        {QStringLiteral("existe"), false},
        {QStringLiteral("valido"), false},
        {QStringLiteral("crc"), QString()},
    };
    if (elf.isEmpty())
        return resultado;
    QFile archivo(elf);
    if (!archivo.open(QIODevice::ReadOnly))
        return resultado;
    resultado[QStringLiteral("existe")] = true;

    const QByteArray datos = archivo.readAll();
    // The exclusive-or of every whole 32-bit little-endian word; 1 to 3 trailing bytes are
    // ignored. Words 0x00000001 and 0x00000003 fold to 0x00000002, shown as "00000002".
    quint32 plegado = 0;
    const qsizetype palabras = datos.size() / 4;
    const uchar *p = reinterpret_cast<const uchar *>(datos.constData());
    for (qsizetype i = 0; i < palabras; ++i)
        plegado ^= qFromLittleEndian<quint32>(p + i * 4);

    resultado[QStringLiteral("crc")] = QStringLiteral("%1").arg(plegado, 8, 16, QLatin1Char('0')).toUpper();
    const bool firmaElf = datos.startsWith(QByteArray("\x7F" "ELF", 4));
    // Validity needs both the expected fold and the ELF magic at the start. A file that opens but
    // fails either check still reports existe and its fold.
    resultado[QStringLiteral("valido")] = plegado == kHuellaEjecutable && firmaElf;
    return resultado;
}

QVariantMap Lanzador::comprobarDatos(const QString &elf, const QString &iso) const
{
    const QString carpeta = elf.isEmpty() ? QString() : QFileInfo(elf).absolutePath();
    QString elegida = iso;
    if (!elegida.isEmpty() && !QFileInfo(elegida).isFile())
        elegida.clear();
    // The automatic search runs only when no image was chosen at all: Kaldrith.iso in the folder
    // above the executable first, else the first image beside it. A chosen image that is missing
    // is not replaced; isoElegidaFalta reports it.
    if (elegida.isEmpty() && iso.isEmpty() && !elf.isEmpty()) {
        const QString junto = QDir::cleanPath(carpeta + QStringLiteral("/../Kaldrith.iso"));
        elegida = QFileInfo(junto).isFile() ? junto : primeraIso(carpeta);
    }
    const QDir dir(carpeta);
    // Extracted data counts only when KALDRITH.TOC and PART1.PAK both sit beside the executable;
    // either this or an image makes ok true.
    const bool extraidos = !elf.isEmpty() && dir.exists(QStringLiteral("KALDRITH.TOC"))
        && dir.exists(QStringLiteral("PART1.PAK"));
    return {
        {QStringLiteral("ok"), !elegida.isEmpty() || extraidos},
        {QStringLiteral("iso"), elegida},
        {QStringLiteral("extraidos"), extraidos},
        {QStringLiteral("isoElegidaFalta"), elegida.isEmpty() && !iso.isEmpty()},
    };
}

QVariantMap Lanzador::comprobarEjecutable(const QString &ruta) const
{
    const QFileInfo info(ruta);
    // isExecutable is asked only when the path is a regular file, so ejecutable implies existe.
    const bool existe = !ruta.isEmpty() && info.isFile();
    return {
        {QStringLiteral("existe"), existe},
        {QStringLiteral("ejecutable"), existe && info.isExecutable()},
    };
}

QString Lanzador::carpetaMemoria(const QString &elf) const
{
    if (elf.isEmpty())
        return {};
    return QFileInfo(elf).absolutePath() + QStringLiteral("/mc0");
}

QString Lanzador::rutaDesdeUrl(const QUrl &url) const
{
    // Local file URLs become cleaned paths with '/' separators; any other URL is returned as its
    // text.
    if (url.isLocalFile())
        return QDir::cleanPath(QDir::fromNativeSeparators(url.toLocalFile()));
    return url.toString();
}

QUrl Lanzador::urlDesdeRuta(const QString &ruta) const
{
    return QUrl::fromLocalFile(ruta);
}
