/*
 * Builds the runner process's environment from the launcher's request map and its other inputs. It
 * starts from the inherited environment and, for each numbered variable, either sets a value or
 * removes the name, so values from the launcher's own environment do not reach the runner
 * unchanged. The read* helpers turn loosely typed request values into bools, ints, reals and text,
 * with fallbacks used only for absent keys. A non-empty regional record changes several steps: no
 * VU1 capture, no widescreen, and its own frame address and saves folder. bootSnapshot turns the
 * result into a sorted text file beside the runner.
 */
#include "runner_environment.h"

#include "platform/files.h"
#include "runner_environment_mods.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kUno = QStringLiteral("1");
const QString kCero = QStringLiteral("0");

QString texto(int valor)
{
    return QString::number(valor);
}

// Variables the launcher resolves to a value or to "not set at all"; removal also drops a
// value inherited from the launcher's own environment.
class Entorno
{
public:
    // Holds a reference, so every change lands in the caller's QProcessEnvironment; it must not
    // outlive that environment.
    explicit Entorno(QProcessEnvironment &e) : e(e) {}

    void poner(const QString &nombre, const QString &valor) { e.insert(nombre, valor); }
    void quitar(const QString &nombre) { e.remove(nombre); }
    // Form A: "1" when on, absent when off.
    void formaA(const QString &nombre, bool activo)
    {
        if (activo)
            poner(nombre, kUno);
        else
            quitar(nombre);
    }
    // Form B: "1" when on, "0" when off.
    void formaB(const QString &nombre, bool activo) { poner(nombre, activo ? kUno : kCero); }
    // An empty value removes the variable, so an empty request field also clears a value inherited
    // from the launcher.
    void ponerSiNoVacio(const QString &nombre, const QString &valor)
    {
        if (valor.isEmpty())
            quitar(nombre);
        else
            poner(nombre, valor);
    }

    QProcessEnvironment &e;
};

// True when `carpeta` names a folder that exists or could be created with its parents.
bool carpetaDisponible(const QString &carpeta)
{
    // mkpath creates the folder and its parents as a side effect and returns true when the folder
    // already exists. The isDir check then rejects a path that names something other than a
    // folder.
    return !carpeta.isEmpty() && QDir().mkpath(carpeta) && QFileInfo(carpeta).isDir();
}

QString listaBotonesQte(const QVariantMap &r)
{
    // "face" gives all four face buttons; any other value gives only circle. For example, face
    // with qteHoldR1 set yields "circle,cross,square,triangle,r1", with the shoulders appended in
    // L1, L2, R1, R2 order.
    QString lista = RunnerEnvironment::readText(r, QStringLiteral("qteHoldButtons"), QStringLiteral("circle"))
            == QLatin1String("face")
        ? QStringLiteral("circle,cross,square,triangle")
        : QStringLiteral("circle");
    const std::pair<const char *, const char *> hombros[] = {
        {"qteHoldL1", "l1"}, {"qteHoldL2", "l2"}, {"qteHoldR1", "r1"}, {"qteHoldR2", "r2"}};
    for (const auto &[clave, codigo] : hombros) {
        if (RunnerEnvironment::readBool(r, QString::fromLatin1(clave), false))
            lista += QLatin1Char(',') + QString::fromLatin1(codigo);
    }
    return lista;
}

// The shortest decimal form with at most three significant digits (2, 1.5, 0.25, 3.33).
QString escalaTexto(double escala)
{
    return QString::number(escala, 'g', 3);
}

} // namespace

bool RunnerEnvironment::readBool(const QVariantMap &request, const QString &key, bool fallback)
{
    const auto it = request.constFind(key);
    // QVariant::toBool applies: for instance, the strings "false" and "0" read as false. The
    // fallback applies only when the key is absent.
    return it == request.constEnd() ? fallback : it->toBool();
}

int RunnerEnvironment::readInt(const QVariantMap &request, const QString &key, int fallback)
{
    const auto it = request.constFind(key);
    if (it == request.constEnd())
        return fallback;
    const QVariant &v = *it;
    constexpr double minimo = std::numeric_limits<int>::min();
    constexpr double maximo = std::numeric_limits<int>::max();
    // A key that is present but unreadable yields 0, not the fallback. For example, qteHoldRate
    // "abc" becomes 0, which the caller then clamps to 2.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return 0;
        // Truncates toward zero, then clamps: 2.9 gives 2, -2.9 gives -2, and 1e12 gives INT_MAX.
        // NaN gives 0.
        return int(std::clamp(std::trunc(d), minimo, maximo));
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Integers pass through double so that one clamp covers every width; a ULongLong above
        // INT_MAX gives INT_MAX, and true gives 1.
        return int(std::clamp(v.toDouble(), minimo, maximo));
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Only plain decimal text parses, after trimming: " 42 " gives 42, while "0x10" and "4.5"
        // give 0.
        const int valor = v.toString().trimmed().toInt(&ok, 10);
        return ok ? valor : 0;
    }
    default:
        return 0;
    }
}

double RunnerEnvironment::readReal(const QVariantMap &request, const QString &key, double fallback)
{
    const auto it = request.constFind(key);
    // A present value that is not a number reads as 0.0, which the callers' clamps turn into their
    // lower bounds.
    return it == request.constEnd() ? fallback : it->toDouble();
}

QString RunnerEnvironment::readText(const QVariantMap &request, const QString &key, const QString &fallback)
{
    const auto it = request.constFind(key);
    return it == request.constEnd() ? fallback : it->toString();
}

QProcessEnvironment RunnerEnvironment::build(const Inputs &in)
{
    const QVariantMap &r = in.request;
    const bool regional = !in.regional.isEmpty();
    auto b = [&r](const char *clave, bool defecto) { return readBool(r, QString::fromLatin1(clave), defecto); };
    auto n = [&r](const char *clave, int defecto) { return readInt(r, QString::fromLatin1(clave), defecto); };
    auto t = [&r](const char *clave, const QString &defecto = {}) {
        return readText(r, QString::fromLatin1(clave), defecto);
    };

    // The numbered steps below run in order. A later step that writes the same name overrides an
    // earlier one, which matters for steps 72 to 74.
    QProcessEnvironment resultado = in.inherited;
    Entorno e(resultado);
    const QString elf = t("elf");
    // Empty when the request has no elf. That disables the ISO search (67) and save slots (77).
    const QString carpetaElf = elf.isEmpty() ? QString() : QFileInfo(elf).absolutePath();

    // An audio device inherited from the launcher is kept; otherwise "default" is used.
    if (!in.inherited.contains(QStringLiteral("KAL_AUDIO_DEVICE")))                       // 1
        e.poner(QStringLiteral("KAL_AUDIO_DEVICE"), QStringLiteral("default"));
    e.formaA(QStringLiteral("KAL_SKIP_FMV"), b("saltarVideos", false));                    // 2
    e.formaA(QStringLiteral("KAL_FAST_BOOT"), b("arranqueRapido", false));                 // 3
    e.formaB(QStringLiteral("VELKARN_DOV5_CONTROLS"), b("controlesDov5", false));          // 4
    e.formaB(QStringLiteral("VELKARN_ESC_SALIR"), b("escSalir", false));                   // 5
    e.formaB(QStringLiteral("KAL_CANCELAR"), b("cancelarAnimaciones", true));              // 6
    if (b("qteHold", false)) {                                                              // 7, 8
        e.poner(QStringLiteral("KAL_QTE_HOLD"), listaBotonesQte(r));
        // Default 10 Hz, clamped to 2..20, so 30 gives "20".
        e.poner(QStringLiteral("KAL_QTE_HOLD_HZ"), texto(std::clamp(n("qteHoldRate", 10), 2, 20)));
    } else {
        e.quitar(QStringLiteral("KAL_QTE_HOLD"));
        e.quitar(QStringLiteral("KAL_QTE_HOLD_HZ"));
    }
    e.formaA(QStringLiteral("KAL_QTE_AUTO"), b("qteAuto", false));                         // 9
    const QString palanca = t("qteStickMode", QStringLiteral("off"));                       // 10
    if (palanca == QLatin1String("shake") || palanca == QLatin1String("rotate"))
        e.poner(QStringLiteral("KAL_QTE_STICK"), palanca);
    else
        e.quitar(QStringLiteral("KAL_QTE_STICK"));
    e.ponerSiNoVacio(QStringLiteral("VELKARN_TECLAS"), t("teclas"));                        // 11
    e.ponerSiNoVacio(QStringLiteral("VELKARN_MANDO"), t("mando"));                          // 12
    e.ponerSiNoVacio(QStringLiteral("VELKARN_TRUCOS"), t("trucos"));                        // 13
    e.poner(QStringLiteral("VELKARN_IDIOMA"), t("idioma", QStringLiteral("en")));          // 14

    const QString captura = t("capturaVu1");                                                // 15
    // The capture folder is created here if it can be. A regional build never captures, and step
    // 16 then turns off missed-block capture too.
    if (!regional && carpetaDisponible(captura))
        e.poner(QStringLiteral("KAL_VU1_CAPTURA"), captura);
    else
        e.quitar(QStringLiteral("KAL_VU1_CAPTURA"));
    e.poner(QStringLiteral("KAL_VU1_CAPTURE_MISSES"), regional ? kCero : kUno);            // 16
    e.quitar(QStringLiteral("KAL_VU1X_ONLY"));                                              // 17
    e.formaB(QStringLiteral("KAL_VU1X_INLINE"), b("jitInline", true));                     // 18
    e.formaB(QStringLiteral("KAL_GS_EARLY_FINISH"), b("finAnticipado", true));             // 19

    const QString pacote = t("pacoteTexturas");                                             // 20
    if (!pacote.isEmpty() && QFileInfo(pacote).isDir())
        e.poner(QStringLiteral("KAL_TEXTURE_PACK"), QDir::toNativeSeparators(pacote));
    else
        e.quitar(QStringLiteral("KAL_TEXTURE_PACK"));
    // Exactly 1024 leaves the runner to its own default. Any other value is clamped to 64..8192:
    // 20000 gives "8192" and 10 gives "64".
    const int presupuesto = n("texPresupuestoMb", 1024);                                    // 21
    if (presupuesto == 1024)
        e.quitar(QStringLiteral("KAL_TEXTURE_PACK_MB"));
    else
        e.poner(QStringLiteral("KAL_TEXTURE_PACK_MB"), texto(std::clamp(presupuesto, 64, 8192)));
    e.formaA(QStringLiteral("KAL_TEXTURE_PACK_STATS"), b("texEstadisticas", false));       // 22
    // With no data folder the path stays empty, so carpetaDisponible fails and texture names are
    // never logged.
    const QString registros = in.dataFolder.isEmpty() ? QString()                           // 23
                                                      : in.dataFolder + QStringLiteral("/registros");
    if (b("texNombres", false) && carpetaDisponible(registros))
        e.poner(QStringLiteral("KAL_TEX_PCSX2_NAMES"),
                QDir::toNativeSeparators(registros + QStringLiteral("/kal-texture-names.txt")));
    else
        e.quitar(QStringLiteral("KAL_TEX_PCSX2_NAMES"));
    const int volcado = n("texVolcado", 0);                                                 // 24
    if (volcado < 1)
        e.quitar(QStringLiteral("KAL_GS_HW_TEXDUMP"));
    else
        e.poner(QStringLiteral("KAL_GS_HW_TEXDUMP"), texto(std::min(volcado, 256)));
    e.formaB(QStringLiteral("KAL_VU1_FAST"), b("vuRapida", false));                        // 25
    // Only whether datosJit is set matters here; its value is not passed on.
    e.formaA(QStringLiteral("KAL_VU1N_X64"), !t("datosJit").isEmpty());                    // 26

    const QString modo = t("modoPantalla");                                                 // 27
    // Only "completa" and "sin_bordes" pass through; anything else, including an absent key,
    // becomes "ventana".
    e.poner(QStringLiteral("VELKARN_PANTALLA"),
            modo == QLatin1String("completa") || modo == QLatin1String("sin_bordes") ? modo
                                                                                      : QStringLiteral("ventana"));
    e.poner(QStringLiteral("VELKARN_ANCHO"), texto(n("ancho", 0)));                        // 28
    e.poner(QStringLiteral("VELKARN_ALTO"), texto(n("alto", 0)));                          // 29
    e.poner(QStringLiteral("VELKARN_TITULO"), QStringLiteral("Kaldrith"));                 // 30
    e.poner(QStringLiteral("VELKARN_PANEL"), kCero);                                        // 31
    // When the icon path is empty or missing, the variable is neither set nor removed.
    if (!in.iconPath.isEmpty() && QFileInfo::exists(in.iconPath))                           // 32
        e.poner(QStringLiteral("VELKARN_ICONO"), in.iconPath);
    const QString aspecto = t("aspecto");                                                   // 33
    // Widescreen is removed for regional builds, for 4:3 and when unset; any other value goes
    // through as written.
    if (regional || aspecto.isEmpty() || aspecto == QLatin1String("4:3"))
        e.quitar(QStringLiteral("VELKARN_PANORAMICO"));
    else
        e.poner(QStringLiteral("VELKARN_PANORAMICO"), aspecto);
    e.formaB(QStringLiteral("KAL_PROGRESIVO"), b("progresivo", true));                     // 34
    static const QStringList presentaciones = {
        QStringLiteral("auto"), QStringLiteral("16:9"), QStringLiteral("21:9"), QStringLiteral("32:9"),
        QStringLiteral("estirar"), QStringLiteral("4:3"), QStringLiteral("16:10")};
    const QString presentacion = t("presentacion", QStringLiteral("auto"));                 // 35
    e.poner(QStringLiteral("VELKARN_ASPECTO"),
            presentaciones.contains(presentacion) ? presentacion : QStringLiteral("auto"));
    e.formaB(QStringLiteral("VE2R_GS_DIRECT_PRESENT"), b("presentacionDirecta", true));    // 36
    const int glMenor = n("glMenor", 6);                                                    // 37
    // Only a cap below 6 is passed, floored at 3: 4 gives "4" and 1 gives "3".
    if (glMenor < 6)
        e.poner(QStringLiteral("KAL_GL_MAX_MINOR"), texto(std::max(glMenor, 3)));
    else
        e.quitar(QStringLiteral("KAL_GL_MAX_MINOR"));
    e.poner(QStringLiteral("KAL_AUDIO_VOLUME"), texto(std::clamp(n("audioVolume", 100), 0, 100))); // 38
    e.formaA(QStringLiteral("KAL_AUDIO_MUTE"), b("audioMute", false));                     // 39
    e.formaA(QStringLiteral("VELKARN_FXAA"), b("fxaa", false));                            // 40
    const int aniso = n("anisotropico", 1);                                                 // 41
    if (aniso < 2)
        e.quitar(QStringLiteral("KAL_ANISO"));
    else
        e.poner(QStringLiteral("KAL_ANISO"), texto(std::min(aniso, 16)));
    // Any filter other than "fsr" selects bilinear. Sharpness is halved and written with two
    // decimals: the default 0.8 gives "0.40", 1.0 gives "0.50", and bilinear gets "0".
    const bool fsr = t("filtro", QStringLiteral("fsr")) == QLatin1String("fsr");           // 42, 43
    e.poner(QStringLiteral("KAL_SCALER"), fsr ? QStringLiteral("sharp") : QStringLiteral("bilinear"));
    if (fsr) {
        const double nitidez = std::clamp(readReal(r, QStringLiteral("nitidez"), 0.8), 0.0, 1.0);
        e.poner(QStringLiteral("KAL_SHARPEN"), QString::number(nitidez / 2, 'f', 2));
    } else {
        e.poner(QStringLiteral("KAL_SHARPEN"), kCero);
    }
    // Clamped to 0.25..4; the default 2.0 gives "2" and 1/3 gives "0.333".
    e.poner(QStringLiteral("VE2R_GS_HW_SCALE"),                                             // 44
            escalaTexto(std::clamp(readReal(r, QStringLiteral("escala"), 2.0), 0.25, 4.0)));
    e.formaA(QStringLiteral("KAL_FX_NO_SHADOWS"), b("fxSinSombras", false));               // 45
    e.formaA(QStringLiteral("KAL_FX_NO_ADDITIVE3D"), b("fxSinAditivos", false));           // 46
    e.formaA(QStringLiteral("KAL_FX_NO_TEXTURE_FILTER"), b("fxSinFiltrado", false));       // 47
    e.poner(QStringLiteral("VE2R_GS_RENDERER"),                                             // 48
            b("dibujoHardware", true) ? QStringLiteral("hw") : QStringLiteral("sw"));
    // These names are always removed, so the runner never sees them even when the launcher's own
    // environment carries them.
    for (const char *antigua : {"VE2R_GS_ESCALA", "VE2R_GS_NITIDO", "VE2R_GS_ESCALA_DINAMICA",  // 49
                                "VELKARN_FILTRO", "VELKARN_NITIDEZ", "VE2R_GS_SHADER_CACHE_DIR"})
        e.quitar(QString::fromLatin1(antigua));
    e.formaB(QStringLiteral("KAL_GS_STATE_CACHE"), b("gsCacheEstado", true));              // 50
    e.formaB(QStringLiteral("KAL_GS_TEXREUSE"), b("gsReusoTexturas", true));               // 51
    e.formaB(QStringLiteral("KAL_GS_HW_RING"), b("gsAnilloVertices", true));               // 52
    e.formaB(QStringLiteral("KAL_GS_DEPTH_PER_ZBP"), b("gsProfundidadZbp", true));         // 53
    e.formaB(QStringLiteral("VE2R_GS_RUN"), b("gsAgruparPrimitivas", true));               // 54
    e.formaB(QStringLiteral("VE2R_GS_RUN_STATE_FAST"), b("gsRunRapido", true));            // 55
    e.formaB(QStringLiteral("VE2R_GS_COMPACT_QUEUE"), b("gsColaCompacta", true));          // 56
    e.formaB(QStringLiteral("VE2R_GS_WORKER"), b("gsHiloWorker", true));                   // 57
    e.formaB(QStringLiteral("VE2R_GS_PIPELINE"), b("gsHiloPipeline", true));               // 58
    e.formaB(QStringLiteral("KAL_GS_FINISH_ASINCRONO"), b("gsFinishAsincrono", true));     // 59
    e.formaA(QStringLiteral("KAL_GS_ASYNC_SUBMIT"), b("gsEnvioAsincrono", false));         // 60
    const int bloques = n("gsBloquesCola", 0);                                              // 61
    if (bloques < 1)
        e.quitar(QStringLiteral("VE2R_GS_QUEUE_CHUNKS"));
    else
        e.poner(QStringLiteral("VE2R_GS_QUEUE_CHUNKS"), texto(std::min(bloques, 64)));
    e.formaA(QStringLiteral("KAL_GS_HW_STATS"), b("gsEstadisticas", false));               // 62
    e.formaA(QStringLiteral("KAL_GS_GPU_PROFILE"), b("gsPerfilGpu", false));               // 63
    // Passed unclamped, with a default of 120.
    e.poner(QStringLiteral("VELKARN_VENTANA_FPS"), texto(n("fpsLimite", 120)));            // 64
    e.formaA(QStringLiteral("VELKARN_VSYNC"), b("vsync", false));                          // 65
    e.formaA(QStringLiteral("VELKARN_FPS_GOSTER"), b("mostrarFps", false));                // 66

    // An explicit ISO wins. With no elf, or with a prepared disc (.disc_layout beside the elf),
    // KAL_ISO is removed. Otherwise the first *.iso or *.ISO in the elf's folder in name order is
    // used, or the variable is removed when there is none.
    const QString iso = t("iso");                                                           // 67
    if (!iso.isEmpty()) {
        e.poner(QStringLiteral("KAL_ISO"), iso);
    } else if (carpetaElf.isEmpty() || QFileInfo::exists(carpetaElf + QStringLiteral("/.disc_layout"))) {
        e.quitar(QStringLiteral("KAL_ISO"));
    } else {
        QString primera;
        const QFileInfoList imagenes = QDir(carpetaElf).entryInfoList(
            {QStringLiteral("*.iso"), QStringLiteral("*.ISO")}, QDir::Files, QDir::Name);
        if (!imagenes.isEmpty())
            primera = imagenes.first().absoluteFilePath();
        e.ponerSiNoVacio(QStringLiteral("KAL_ISO"), primera);
    }
    // Runs after steps 1 to 67 and before 68 to 78, so those later steps override anything the
    // adapter sets under their names.
    if (in.applyAdapter)                                                                    // adapter
        in.applyAdapter(resultado);

    const bool diagnostics = b("diagnostics", false);
    // With diagnostics off, KAL_PERF_DIAG is "frames" rather than absent.
    e.poner(QStringLiteral("KAL_PERF_DIAG"), diagnostics ? kUno : QStringLiteral("frames")); // 68
    e.poner(QStringLiteral("KAL_FRAME_DIAG"), kUno);                                        // 69
    for (const char *diag : {"KAL_AUDIO_STATS", "KAL_IOP_DRIFT", "KAL_VU1N_DIAG", "KAL_SYNC_DIAG"}) // 70
        e.formaA(QString::fromLatin1(diag), diagnostics);
    const QString framePc = t("framePc");                                                   // 71
    // Set only when given; for a regional build, step 74 replaces it with the record's own value.
    if (!framePc.isEmpty())
        e.poner(QStringLiteral("KAL_PERF_FRAME_PC"), framePc);
    const QString partidas = t("partidas");                                                 // 72
    // The saves folder is created here if it can be.
    if (carpetaDisponible(partidas))
        e.poner(QStringLiteral("KAL_SAVES_DIR"), partidas);
    else
        e.quitar(QStringLiteral("KAL_SAVES_DIR"));
    // A regional build always uses its own card. Otherwise an inherited KAL_MC0 is kept and
    // cardPath is used only when none is inherited.
    if (regional || !in.inherited.contains(QStringLiteral("KAL_MC0")))                      // 73
        e.poner(QStringLiteral("KAL_MC0"), in.cardPath);
    // These values come after steps 71 and 72, so the regional record's frame address and saves
    // folder replace the request's.
    if (regional) {                                                                         // 74
        e.quitar(QStringLiteral("KAL_WARP"));
        e.poner(QStringLiteral("KAL_PERF_FRAME_PC"), in.regional.value(QStringLiteral("framePc")).toString());
        e.poner(QStringLiteral("KAL_SAVES_DIR"), in.regional.value(QStringLiteral("saves")).toString());
    }
    // All mod variables are cleared first, so only the current mod set reaches the runner.
    for (const char *mod : {"KAL_ACTIVE_MODS", "KAL_MOD_VFS_TABLE", "KAL_MOD_VFS_STATS",  // 75
                            "KAL_MOD_VFS_TRACE", "KAL_MOD_VFS_LOG"})
        e.quitar(QString::fromLatin1(mod));
    // Mod variables come in key order. A mod entry with an empty value removes that variable.
    for (auto it = in.mods.constBegin(); it != in.mods.constEnd(); ++it) {                  // 76 (name order)
        // The preparation's own hooks, then only runner variables the launcher does not own
        // (the mod model has already reported what it refused).
        if (!modvariables::preparationHooks().contains(it.key()) && !modvariables::accepted(it.key()))
            continue;
        e.ponerSiNoVacio(it.key(), it.value().toString());
    }
    // Removed first, then set only for a non-regional build whose save-slot folder holds a
    // "directory" file.
    e.quitar(QStringLiteral("KAL_SAVE_ASSETS"));                                            // 77
    const QString ranuras = carpetaElf.isEmpty() ? QString() : carpetaElf + QStringLiteral("/.kal-save-slots");
    if (!regional && !ranuras.isEmpty() && QFileInfo::exists(ranuras + QStringLiteral("/directory")))
        e.poner(QStringLiteral("KAL_SAVE_ASSETS"), ranuras);
    // Always removed; the launcher never passes menu settings.
    e.quitar(QStringLiteral("KAL_MENU_SETTINGS"));                                          // 78
    return resultado;
}

QByteArray RunnerEnvironment::bootSnapshot(const QString &elf, const QProcessEnvironment &environment)
{
    // The format is a version line, then the absolute elf path, then one NAME=value line per
    // runner variable.
    QByteArray contenido("KAL_NATIVE_BOOT_V1\n");
    contenido += QFileInfo(elf).absoluteFilePath().toUtf8() + '\n';
    QStringList nombres = environment.keys();
    // Sorting makes the same environment always produce the same bytes, whatever order keys()
    // returns.
    std::sort(nombres.begin(), nombres.end());
    for (const QString &nombre : std::as_const(nombres)) {
        // Only names with the VELKARN_, VE2R_ or KAL_ prefix are written; all other inherited
        // variables are left out.
        if (!nombre.startsWith(QLatin1String("VELKARN_")) && !nombre.startsWith(QLatin1String("VE2R_"))
            && !nombre.startsWith(QLatin1String("KAL_")))
            continue;
        const QString valor = environment.value(nombre);
        if (valor.contains(QLatin1Char('\r')) || valor.contains(QLatin1Char('\n'))
            || nombre.contains(QLatin1Char('\r')) || nombre.contains(QLatin1Char('\n')))
            continue; // one variable, one line
        contenido += nombre.toUtf8() + '=' + valor.toUtf8() + '\n';
    }
    return contenido;
}

bool RunnerEnvironment::writeBootSnapshot(const QString &runner, const QString &elf,
                                          const QProcessEnvironment &environment)
{
    // Writes kal-native.boot in the runner's folder and returns writeFileDurably's result.
    return platform::writeFileDurably(QFileInfo(runner).absolutePath() + QStringLiteral("/kal-native.boot"),
                                      bootSnapshot(elf, environment));
}
