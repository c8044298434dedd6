// Lanzador's play: the launch request turned into the runner's environment, the play started
// under kal-session, its end reported from the session, stop, marks and the diagnostics
// export; the graphics adapter choice and the in-game menu exchange.
#include "lanzador.h"

#include "copias_partidas.h"
#include "lanzador_partidas.h"
#include "menu_settings.h"
#include "platform/files.h"
#include "platform/graphics_adapters.h"
#include "platform/platform.h"
#include "regional_installations.h"
#include "runner_environment.h"
#include "session_diagnostics.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

const QString kClaveDiagnostico = QStringLiteral("diagnosticsError");
const QString kTarjetaOcupada = QStringLiteral("Another play is using this memory card.");

// kal-session lives beside the launcher program.
QString programaSesion()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + platform::programFile(QStringLiteral("kal-session"));
}

bool contieneFallo(const QString &linea)
{
    return linea.contains(QLatin1String("error"), Qt::CaseInsensitive)
        || linea.contains(QLatin1String("fatal"), Qt::CaseInsensitive)
        || linea.contains(QLatin1String("failed"), Qt::CaseInsensitive);
}

// The lines a failed play is summarised by: the last six that mention an error, in file order,
// or else the last four lines; each cut to 200 characters.
QString resumenDeFallo(const QString &registro)
{
    QFile archivo(registro);
    if (!archivo.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lineas = QString::fromUtf8(archivo.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList elegidas;
    for (qsizetype i = lineas.size() - 1; i >= 0 && elegidas.size() < 6; --i) {
        if (contieneFallo(lineas.at(i)))
            elegidas.prepend(lineas.at(i).left(200));
    }
    if (elegidas.isEmpty()) {
        for (qsizetype i = std::max<qsizetype>(0, lineas.size() - 4); i < lineas.size(); ++i)
            elegidas.append(lineas.at(i).left(200));
    }
    return elegidas.join(QLatin1Char('\n'));
}

} // namespace

bool Lanzador::juegoPropio() const
{
    return proceso && proceso->state() != QProcess::NotRunning;
}

bool Lanzador::jugando() const
{
    return juegoPropio() || jugadaAjena;
}

bool Lanzador::jugandoAhora()
{
    return juegoPropio() || seguirJugadaAjena();
}

bool Lanzador::tarjetaEnJuego(const QString &elf) const
{
    return SessionDiagnostics::cardInPlay(rutaTarjeta(elf)).has_value();
}

bool Lanzador::seguirJugadaAjena()
{
    if (juegoPropio()) {
        // Its own kal-session holds the lock now; nothing else can run.
        vigilancia.stop();
        jugadaAjena = false;
        return false;
    }
    const QString registros = carpetaDatos() + QStringLiteral("/registros");
    const std::optional<QJsonObject> jugada = SessionDiagnostics::runningPlay(registros);
    const bool antes = jugadaAjena;
    jugadaAjena = jugada.has_value();
    if (!jugadaAjena) {
        vigilancia.stop();
        if (antes)
            emit jugandoCambiado();
        return false;
    }

    // The record names a session of this root and a menu folder of this data folder, or it
    // is not used: a stop or a mark must never land anywhere else.
    const QString id = jugada->value(QLatin1String("id")).toString();
    const QString carpeta = QDir(registros).absoluteFilePath(QStringLiteral("sessions/") + id);
    if (nombreValido(id) && SessionDiagnostics::validSession(carpeta)) {
        if (carpeta != sesion) {
            sesion = carpeta;
            const QFileInfo menu(jugada->value(QLatin1String("menu")).toString());
            const bool menuPropio = !menu.filePath().isEmpty() && menu.isDir() && !menu.isSymLink()
                && QDir::cleanPath(menu.absolutePath()) == QDir::cleanPath(carpetaDatos() + QStringLiteral("/menu-settings"));
            carpetaMenu = menuPropio ? menu.absoluteFilePath() : QString();
            elfActual = QFileInfo(jugada->value(QLatin1String("elf")).toString()).canonicalFilePath();
        }
    } else if (!antes) {
        // Running, but not readable yet (its recorder is writing the record): until it is,
        // nothing goes to the last play's session or menu folder.
        sesion.clear();
        carpetaMenu.clear();
    }
    if (!vigilancia.isActive())
        vigilancia.start();
    if (!antes)
        emit jugandoCambiado();
    return true;
}

void Lanzador::limpiarSesiones(const QString &registros, const QString &nueva)
{
    // One clean-up at a time: a play started while one still runs leaves its sessions to the next.
    if (limpiezaSesiones.isRunning())
        return;
    limpiezaSesiones = QtConcurrent::run([this, registros, nueva] {
        SessionDiagnostics::cleanUp(registros, nueva, &detenerLimpieza);
    });
}

// A running play outlives the launcher: the process object is let go instead of destroyed
// (destroying it would kill kal-session and with it the game), and nothing reaches this
// object any more.
Lanzador::~Lanzador()
{
    detenerLimpieza = true;
    limpiezaSesiones.waitForFinished();
    if (juegoPropio()) {
        proceso->disconnect(this);
        (void)proceso.release();
    }
}

QVariantList Lanzador::tarjetasGraficas() const
{
    QVariantList lista;
    const QList<platform::GraphicsAdapter> adaptadores = platform::graphicsAdapters();
    for (const platform::GraphicsAdapter &a : adaptadores) {
        lista.append(QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("tipo"), a.tipo},
            {QStringLiteral("nombre"), a.nombre},
            {QStringLiteral("fabricante"), a.fabricante},
        });
    }
    return lista;
}

void Lanzador::aplicarTarjeta(const QString &tarjeta, const QString &runner, QProcessEnvironment &entorno) const
{
    platform::applyGraphicsAdapter(tarjeta, runner, entorno);
}

bool Lanzador::iniciar(const QVariantMap &ajustes, const QVariantMap &entornoMods)
{
    // A play that another launcher started and that still runs counts as well: one game at a
    // time on one card and one menu folder.
    if (jugandoAhora())
        return false;

    const QString ejecutable = RunnerEnvironment::readText(ajustes, QStringLiteral("ejecutable"));
    const QString elf = RunnerEnvironment::readText(ajustes, QStringLiteral("elf"));
    if (!comprobarEjecutable(ejecutable).value(QStringLiteral("ejecutable")).toBool()) {
        emit error(QStringLiteral("errorEjecutable"), ejecutable);
        return false;
    }
    if (elf.isEmpty() || !QFileInfo(elf).isFile()) {
        emit error(QStringLiteral("errorElf"), elf);
        return false;
    }
    // A play of a launcher with another data folder, on this same card: this launcher does not
    // follow it, but must not start a second game on its card.
    if (tarjetaEnJuego(elf)) {
        emit error(QStringLiteral("errorArranque"), kTarjetaOcupada);
        return false;
    }
    const QVariantMap regional = RegionalInstallations::forElf(checkout, elf);
    if (!regional.isEmpty()
        && !RegionalInstallations::samePath(regional.value(QStringLiteral("runner")).toString(), ejecutable)) {
        emit error(QStringLiteral("errorEjecutable"), ejecutable);
        return false;
    }

    RunnerEnvironment::Inputs entrada;
    entrada.request = ajustes;
    entrada.mods = entornoMods;
    entrada.inherited = QProcessEnvironment::systemEnvironment();
    entrada.regional = regional;
    entrada.dataFolder = carpetaDatos();
    entrada.iconPath = rutaIcono();
    entrada.cardPath = rutaTarjeta(elf);
    const QString gpu = RunnerEnvironment::readText(ajustes, QStringLiteral("gpu"));
    entrada.applyAdapter = [this, &gpu, &ejecutable](QProcessEnvironment &e) { aplicarTarjeta(gpu, ejecutable, e); };
    QProcessEnvironment entorno = RunnerEnvironment::build(entrada);
    RunnerEnvironment::writeBootSnapshot(ejecutable, elf, entorno);
    // The card as it is now, kept in the saves folder the game is given, before anything of
    // the play can touch it.
    copiaAntesDeJugar(entorno.value(QStringLiteral("KAL_SAVES_DIR")), elf);

    const QString registros = carpetaDatos() + QStringLiteral("/registros");
    sesion = SessionDiagnostics::create(registros, ajustes, SessionDiagnostics::CleanUp::Later);
    const QString programa = programaSesion();
    if (sesion.isEmpty() || !QFileInfo::exists(programa)) {
        emit error(kClaveDiagnostico, QStringLiteral("Cannot create the report or find kal-session.exe."));
        return false;
    }
    const QString repositorio = checkout.sessionRepository();

    // The previous process is not running; it is deleted once control is back in the event
    // loop, since this may be called from a handler of its own finished signal.
    if (proceso) {
        proceso->disconnect(this);
        proceso.release()->deleteLater();
    }
    proceso = std::make_unique<QProcess>();
    proceso->setProgram(programa);
    proceso->setArguments({sesion, ejecutable, elf, repositorio});

    // The clean-up of earlier menu folders never takes the folder of a play that runs.
    const QString enUso = SessionDiagnostics::runningPlay(registros)
                              .value_or(QJsonObject())
                              .value(QLatin1String("menu"))
                              .toString();
    const QString jugada = MenuSettings::createPlayFolder(carpetaDatos() + QStringLiteral("/menu-settings"), enUso);
    if (jugada.isEmpty())
        entorno.remove(QStringLiteral("KAL_MENU_SETTINGS"));
    else
        entorno.insert(QStringLiteral("KAL_MENU_SETTINGS"), jugada);
    carpetaMenu = entorno.value(QStringLiteral("KAL_MENU_SETTINGS"));

    const QString canonico = QFileInfo(elf).canonicalFilePath();
    if (slotPendiente >= 0 && canonico != elfActual)
        slotPendiente = -1;
    elfActual = canonico;
    if (slotPendiente >= 0) {
        const int slot = slotPendiente;
        slotPendiente = -1;
        bool escrito = false;
        if (!carpetaMenu.isEmpty())
            escrito = platform::writeFileDurably(carpetaMenu + QStringLiteral("/load.request"),
                                                 QByteArray::number(slot) + '\n');
        if (!escrito) {
            emit error(kClaveDiagnostico, QStringLiteral("Cannot queue the selected save slot."));
            return false;
        }
    }

    proceso->setProcessEnvironment(entorno);
    proceso->setWorkingDirectory(carpetaDatos());
    proceso->setProcessChannelMode(QProcess::MergedChannels);
    proceso->setStandardOutputFile(QProcess::nullDevice());

    QProcess *p = proceso.get();
    connect(p, &QProcess::finished, this, &Lanzador::terminado);
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError fallo) {
        if (fallo != QProcess::FailedToStart)
            return;
        emit error(QStringLiteral("errorArranque"), p->errorString());
        emit jugandoCambiado();
    });

    reloj.start();
    proceso->start(QIODevice::ReadWrite);
    limpiarSesiones(registros, QFileInfo(sesion).fileName());
    emit jugandoCambiado();
    return true;
}

void Lanzador::terminado(int codigoSalida, QProcess::ExitStatus estado)
{
    const QJsonObject metadatos = SessionDiagnostics::sessionMetadata(sesion);
    const int codigo = metadatos.contains(QStringLiteral("exit_code"))
        ? int(metadatos.value(QStringLiteral("exit_code")).toInteger())
        : codigoSalida;
    const bool colgado = metadatos.value(QStringLiteral("state")).toString() == QLatin1String("crashed");
    const int segundos = int(reloj.elapsed() / 1000);
    const bool fallo = codigo != 0 || estado == QProcess::CrashExit || colgado;
    const QString resumen = fallo ? resumenDeFallo(rutaRegistro()) : QString();
    // The last changes the game wrote before it ended.
    intercambiarMenu();
    // A kal-session that found another play recording leaves that play running: the copies are
    // left alone until it ends. Otherwise the card is looked at, and the copies are looked after.
    const AntesDeJugar antes = std::exchange(antesDeJugar, AntesDeJugar{});
    const bool otraJugada = estado == QProcess::NormalExit
        && (codigoSalida == SessionDiagnostics::kExitOtherPlay || codigoSalida == SessionDiagnostics::kExitNoLock);
    bool ilegible = false;
    if (!otraJugada && !antes.carpeta.isEmpty()) {
        ilegible = antes.legible && !antes.copia.isEmpty()
            && !partidas::leerArchivo(antes.tarjeta, directorioJuego(antes.elf)).partidas;
        mantenerCopias(antes.carpeta, ilegible ? antes.copia : QString(), antes.previas);
    }
    emit juegoTerminado(codigo, fallo, segundos, resumen);
    // kal-session could not put the play's final state on the disk: say so over the failure.
    if (estado == QProcess::NormalExit && codigoSalida == SessionDiagnostics::kExitNotRecorded)
        emit error(QStringLiteral("sesionNoGuardada"), sesion);
    emit jugandoCambiado();
    if (ilegible)
        emit tarjetaIlegible(antes.carpeta, antes.copia, antes.elf);
    // A kal-session that found another play recording (it started nothing) leaves that play
    // running: follow it from here, or say why nothing started when it is another data
    // folder's play on this card.
    if (estado == QProcess::NormalExit && codigoSalida == SessionDiagnostics::kExitOtherPlay
        && !seguirJugadaAjena())
        emit error(QStringLiteral("errorArranque"), kTarjetaOcupada);
    if (estado == QProcess::NormalExit && codigoSalida == SessionDiagnostics::kExitNoLock)
        emit error(QStringLiteral("errorArranque"),
                   QStringLiteral("The play could not be locked against a second one; the game was not started."));
}

QString Lanzador::rutaRegistro() const
{
    if (!sesion.isEmpty())
        return sesion + QStringLiteral("/runtime.log");
    const QString registros = carpetaDatos() + QStringLiteral("/registros");
    const QString ultima = SessionDiagnostics::latest(registros);
    if (!ultima.isEmpty())
        return ultima + QStringLiteral("/runtime.log");
    return registros + QStringLiteral("/ultimo.log");
}

void Lanzador::detener()
{
    if (!jugandoAhora() || sesion.isEmpty())
        return;
    QFile peticion(sesion + QStringLiteral("/stop.request"));
    if (peticion.open(QIODevice::WriteOnly | QIODevice::Truncate))
        peticion.write("stop\n");
}

bool Lanzador::markDiagnostic(const QString &note)
{
    return jugandoAhora() && SessionDiagnostics::mark(sesion, note);
}

QString Lanzador::carpetaInforme()
{
    return sesion.isEmpty() ? SessionDiagnostics::latest(carpetaDatos() + QStringLiteral("/registros"))
                            : sesion;
}

void Lanzador::prepararInforme()
{
    const QString carpeta = carpetaInforme();
    if (carpeta.isEmpty()) {
        emit error(QStringLiteral("diagnosticsSinSesion"), QString());
        return;
    }
    informePrevio.abrir(carpeta);
    emit informeAbierto();
}

void Lanzador::exportDiagnostics()
{
    const QString carpeta = carpetaInforme();
    QString mensaje;
    QString carpetaLlena;
    const QString archivo = SessionDiagnostics::exportZip(carpeta, &mensaje, &carpetaLlena);
    if (archivo.isEmpty()) {
        if (carpetaLlena.isEmpty())
            emit error(kClaveDiagnostico, mensaje);
        else
            emit error(QStringLiteral("diagnosticsDiskFull"), carpetaLlena);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(archivo).absolutePath()));
    emit diagnosticsExported(archivo);
}

QVariantMap Lanzador::sincronizarMenu()
{
    return MenuSettings::consume(carpetaDatos() + QStringLiteral("/menu-settings"));
}

void Lanzador::intercambiarMenu()
{
    const QVariantMap cambios = sincronizarMenu();
    if (!cambios.isEmpty())
        emit cambiosMenu(cambios);
}
