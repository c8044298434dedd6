// The runner's environment built from launch requests: defaults, clamps, removals, inherited
// variables, the regional build, the mod environment, and the boot snapshot.
#include "runner_environment.h"
#include "runner_environment_mods.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Marks a variable that must be absent from the environment.
const QVariant kAusente;

// Splits each "NAME=value" at its first '='. The value keeps any later '=', and a name may hold a
// line feed, as in "KAL_Y\nKAL_MC0=/elsewhere".
QProcessEnvironment entornoDe(const QStringList &pares)
{
    QProcessEnvironment e;
    for (const QString &par : pares) {
        const qsizetype igual = par.indexOf(QLatin1Char('='));
        e.insert(par.left(igual), par.mid(igual + 1));
    }
    return e;
}

} // namespace

class TestEntorno : public QObject
{
    Q_OBJECT

private:
    // All files and folders of the suite live here for the whole run. initTestCase must succeed
    // first.
    QTemporaryDir tmp;
    QString elf;        // game executable in a folder with a disc image
    QString elfExtraido; // game executable beside ".disc_layout" and a disc image
    QString datos;

    // Assembles one build input from a request, mod variables, inherited "NAME=value" pairs and a
    // regional flag. The request's own elf entry is kept if it has one.
    RunnerEnvironment::Inputs entradas(const QVariantMap &peticion, const QVariantMap &mods,
                                       const QStringList &heredadas, bool regional) const
    {
        RunnerEnvironment::Inputs in;
        in.request = peticion;
        if (!in.request.contains(QStringLiteral("elf")))
            in.request.insert(QStringLiteral("elf"), elf);
        in.mods = mods;
        in.inherited = entornoDe(heredadas);
        // The regional record has fixed runner, frame address, saves and card values that the
        // regional rows expect verbatim.
        if (regional) {
            in.regional = {
                {QStringLiteral("runner"), tmp.filePath(QStringLiteral("eu/ps2EntryRunner"))},
                {QStringLiteral("framePc"), QStringLiteral("0x1FFFFC")},
                {QStringLiteral("saves"), QStringLiteral("/data/eu/saves")},
                {QStringLiteral("card"), QStringLiteral("/data/eu/Mcd001.ps2")},
            };
            in.cardPath = QStringLiteral("/data/eu/Mcd001.ps2");
        } else {
            // Outside a regional build, the card is Mcd001.ps2 next to the ELF.
            in.cardPath = QFileInfo(in.request.value(QStringLiteral("elf")).toString()).absolutePath()
                + QStringLiteral("/Mcd001.ps2");
        }
        in.dataFolder = datos;
        in.iconPath = datos + QStringLiteral("/icono.png");
        return in;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QDir raiz(tmp.path());
        QVERIFY(raiz.mkpath(QStringLiteral("game")));
        QVERIFY(raiz.mkpath(QStringLiteral("extraido")));
        QVERIFY(raiz.mkpath(QStringLiteral("datos")));
        QVERIFY(raiz.mkpath(QStringLiteral("texturas")));
        elf = tmp.filePath(QStringLiteral("game/SCUS_904.21"));
        elfExtraido = tmp.filePath(QStringLiteral("extraido/SCUS_904.21"));
        datos = tmp.filePath(QStringLiteral("datos"));
        // Every file is created empty. game holds two images, b.iso and a.ISO, and the default
        // KAL_ISO is expected to be game/a.ISO, so an upper-case extension still counts as an
        // image. extraido pairs disc.iso with .disc_layout.
        for (const QString &f : {elf, elfExtraido, tmp.filePath(QStringLiteral("game/b.iso")),
                                 tmp.filePath(QStringLiteral("game/a.ISO")),
                                 tmp.filePath(QStringLiteral("extraido/disc.iso")),
                                 tmp.filePath(QStringLiteral("extraido/.disc_layout")),
                                 datos + QStringLiteral("/icono.png")}) {
            QFile archivo(f);
            QVERIFY(archivo.open(QIODevice::WriteOnly));
        }
        // This folder, holding a file named directory, is what the defaults expect in
        // KAL_SAVE_ASSETS.
        QVERIFY(raiz.mkpath(QStringLiteral("game/.kal-save-slots")));
        QFile directorio(tmp.filePath(QStringLiteral("game/.kal-save-slots/directory")));
        QVERIFY(directorio.open(QIODevice::WriteOnly));
    }

    // A request with no keys at all: every row's default.
    void valoresPorDefecto()
    {
        const QProcessEnvironment e = RunnerEnvironment::build(entradas({}, {}, {}, false));
        // These values are expected when the request is empty and nothing is inherited.
        const QMap<QString, QString> esperado = {
            {"KAL_AUDIO_DEVICE", "default"}, {"VELKARN_DOV5_CONTROLS", "0"}, {"VELKARN_ESC_SALIR", "0"},
            {"KAL_CANCELAR", "1"}, {"VELKARN_IDIOMA", "en"}, {"KAL_VU1_CAPTURE_MISSES", "1"},
            {"KAL_VU1X_INLINE", "1"}, {"KAL_GS_EARLY_FINISH", "1"}, {"KAL_VU1_FAST", "0"},
            {"VELKARN_PANTALLA", "ventana"}, {"VELKARN_ANCHO", "0"}, {"VELKARN_ALTO", "0"},
            {"VELKARN_TITULO", "Kaldrith"}, {"VELKARN_PANEL", "0"}, {"VELKARN_ICONO", datos + "/icono.png"},
            {"KAL_PROGRESIVO", "1"}, {"VELKARN_ASPECTO", "auto"}, {"VE2R_GS_DIRECT_PRESENT", "1"},
            {"KAL_AUDIO_VOLUME", "100"}, {"KAL_SCALER", "sharp"}, {"KAL_SHARPEN", "0.40"},
            {"VE2R_GS_HW_SCALE", "2"}, {"VE2R_GS_RENDERER", "hw"}, {"KAL_GS_STATE_CACHE", "1"},
            {"KAL_GS_TEXREUSE", "1"}, {"KAL_GS_HW_RING", "1"}, {"KAL_GS_DEPTH_PER_ZBP", "1"},
            {"VE2R_GS_RUN", "1"}, {"VE2R_GS_RUN_STATE_FAST", "1"}, {"VE2R_GS_COMPACT_QUEUE", "1"},
            {"VE2R_GS_WORKER", "1"}, {"VE2R_GS_PIPELINE", "1"}, {"KAL_GS_FINISH_ASINCRONO", "1"},
            {"VELKARN_VENTANA_FPS", "120"}, {"KAL_ISO", tmp.filePath("game/a.ISO")},
            {"KAL_PERF_DIAG", "frames"}, {"KAL_FRAME_DIAG", "1"},
            {"KAL_MC0", tmp.filePath("game/Mcd001.ps2")},
            {"KAL_SAVE_ASSETS", tmp.filePath("game/.kal-save-slots")},
        };
        // Comparing "NAME=value" strings puts the variable's name in any failure message, and a
        // missing variable shows as <absent>.
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            QCOMPARE(qPrintable(it.key() + "=" + e.value(it.key(), "<absent>")), qPrintable(it.key() + "=" + it.value()));
        // None of these variables may appear when the request asks for nothing.
        for (const char *ausente : {"KAL_SKIP_FMV", "KAL_FAST_BOOT", "KAL_QTE_HOLD", "KAL_QTE_HOLD_HZ", "KAL_QTE_AUTO",
                                    "KAL_QTE_STICK", "VELKARN_TECLAS", "VELKARN_MANDO", "VELKARN_TRUCOS",
                                    "KAL_VU1_CAPTURA", "KAL_VU1X_ONLY", "KAL_TEXTURE_PACK", "KAL_TEXTURE_PACK_MB",
                                    "KAL_TEXTURE_PACK_STATS", "KAL_TEX_PCSX2_NAMES", "KAL_GS_HW_TEXDUMP",
                                    "KAL_VU1N_X64", "VELKARN_PANORAMICO", "KAL_GL_MAX_MINOR", "KAL_AUDIO_MUTE",
                                    "VELKARN_FXAA", "KAL_ANISO", "KAL_FX_NO_SHADOWS", "KAL_GS_ASYNC_SUBMIT",
                                    "VE2R_GS_QUEUE_CHUNKS", "KAL_GS_HW_STATS", "VELKARN_VSYNC", "VELKARN_FPS_GOSTER",
                                    "KAL_AUDIO_STATS", "KAL_SYNC_DIAG", "KAL_PERF_FRAME_PC", "KAL_SAVES_DIR",
                                    "KAL_MENU_SETTINGS"})
            QVERIFY2(!e.contains(QString::fromLatin1(ausente)), ausente);
    }

    void filas_data()
    {
        QTest::addColumn<QVariantMap>("peticion");
        QTest::addColumn<QVariantMap>("mods");
        QTest::addColumn<QStringList>("heredadas");
        QTest::addColumn<bool>("regional");
        QTest::addColumn<QVariantMap>("esperado"); // name -> value, or kAusente

        using M = QVariantMap;
        // This folder does not exist yet, and the capture row expects the build to create it.
        const QString captura = tmp.filePath(QStringLiteral("captura/vu1"));
        const QString partidas = tmp.filePath(QStringLiteral("partidas"));
        // A path below a regular file can never be created, which exercises the folder-creation
        // failure.
        const QString bloqueada = tmp.filePath(QStringLiteral("game/SCUS_904.21/sub")); // below a file
        auto fila = [](const char *nombre, M p, M m, QStringList h, bool r, M esperado) {
            QTest::newRow(nombre) << p << m << h << r << esperado;
        };

        fila("audio device inherited kept", {}, {}, {"KAL_AUDIO_DEVICE=hw:1"}, false, {{"KAL_AUDIO_DEVICE", "hw:1"}});
        // A setting that is off removes the variable even when it was inherited.
        fila("form A off drops inherited", {{"saltarVideos", false}}, {}, {"KAL_SKIP_FMV=1", "KAL_FAST_BOOT=1"}, false,
             {{"KAL_SKIP_FMV", kAusente}, {"KAL_FAST_BOOT", kAusente}});
        // The string "true" and the number 1 count as on, while the string "0" counts as off.
        fila("form A on, string truth", {{"saltarVideos", "true"}, {"arranqueRapido", 1}, {"audioMute", "0"}}, {}, {}, false,
             {{"KAL_SKIP_FMV", "1"}, {"KAL_FAST_BOOT", "1"}, {"KAL_AUDIO_MUTE", kAusente}});
        fila("form B off", {{"cancelarAnimaciones", false}, {"controlesDov5", true}, {"jitInline", "false"}}, {}, {}, false,
             {{"KAL_CANCELAR", "0"}, {"VELKARN_DOV5_CONTROLS", "1"}, {"KAL_VU1X_INLINE", "0"}});
        // "face" expands to the four face buttons, then the chosen shoulders are appended. The
        // rate defaults to 10.
        fila("qte hold face L2 R1", {{"qteHold", true}, {"qteHoldButtons", "face"}, {"qteHoldL2", true}, {"qteHoldR1", true}},
             {}, {}, false, {{"KAL_QTE_HOLD", "circle,cross,square,triangle,l2,r1"}, {"KAL_QTE_HOLD_HZ", "10"}});
        // Any other group, "cross" here, contributes circle alone before the shoulders.
        fila("qte hold other group all shoulders", {{"qteHold", true}, {"qteHoldButtons", "cross"}, {"qteHoldL1", true},
             {"qteHoldL2", true}, {"qteHoldR1", true}, {"qteHoldR2", true}}, {}, {}, false,
             {{"KAL_QTE_HOLD", "circle,l1,l2,r1,r2"}});
        // The hold rate is clamped to the range 2 to 20.
        fila("qte rate 1 clamps to 2", {{"qteHold", true}, {"qteHoldRate", 1}}, {}, {}, false, {{"KAL_QTE_HOLD_HZ", "2"}});
        fila("qte rate 50 clamps to 20", {{"qteHold", true}, {"qteHoldRate", 50}}, {}, {}, false, {{"KAL_QTE_HOLD_HZ", "20"}});
        // With the hold off, the rate request is ignored and both inherited variables are removed.
        fila("qte hold off drops inherited", {{"qteHold", false}, {"qteHoldRate", 50}}, {},
             {"KAL_QTE_HOLD=circle", "KAL_QTE_HOLD_HZ=9"}, false, {{"KAL_QTE_HOLD", kAusente}, {"KAL_QTE_HOLD_HZ", kAusente}});
        fila("qte stick rotate", {{"qteStickMode", "rotate"}}, {}, {}, false, {{"KAL_QTE_STICK", "rotate"}});
        // The stick mode is matched exactly. "Shake" is unknown, so even the inherited "shake" is
        // removed.
        fila("qte stick unknown", {{"qteStickMode", "Shake"}}, {}, {"KAL_QTE_STICK=shake"}, false, {{"KAL_QTE_STICK", kAusente}});
        // An empty text removes its variable. Non-empty texts are passed through as written.
        fila("texts set or removed", {{"teclas", "{\"cross\":[32]}"}, {"mando", ""}, {"trucos", "magia,orbes"}}, {},
             {"VELKARN_MANDO=old"}, false,
             {{"VELKARN_TECLAS", "{\"cross\":[32]}"}, {"VELKARN_MANDO", kAusente}, {"VELKARN_TRUCOS", "magia,orbes"}});
        // An explicitly empty language stays empty rather than falling back to "en".
        fila("language explicitly empty", {{"idioma", ""}}, {}, {}, false, {{"VELKARN_IDIOMA", ""}});
        fila("capture folder created", {{"capturaVu1", captura}}, {}, {}, false, {{"KAL_VU1_CAPTURA", captura}});
        fila("capture folder impossible", {{"capturaVu1", bloqueada}}, {}, {"KAL_VU1_CAPTURA=/x"}, false,
             {{"KAL_VU1_CAPTURA", kAusente}});
        fila("vu1x only always removed", {}, {}, {"KAL_VU1X_ONLY=1"}, false, {{"KAL_VU1X_ONLY", kAusente}});
        fila("texture pack folder", {{"pacoteTexturas", tmp.filePath("texturas")}}, {}, {}, false,
             {{"KAL_TEXTURE_PACK", tmp.filePath("texturas")}});
        fila("texture pack missing", {{"pacoteTexturas", tmp.filePath("nada")}}, {}, {"KAL_TEXTURE_PACK=/t"}, false,
             {{"KAL_TEXTURE_PACK", kAusente}});
        // A budget of 1024 removes the variable. Otherwise the value is truncated and clamped to
        // 64..8192, so 32 gives 64, 9000 gives 8192 and 2048.9 gives 2048.
        fila("texture budget 1024 removed", {{"texPresupuestoMb", 1024}}, {}, {"KAL_TEXTURE_PACK_MB=5"}, false,
             {{"KAL_TEXTURE_PACK_MB", kAusente}});
        fila("texture budget 32", {{"texPresupuestoMb", 32}}, {}, {}, false, {{"KAL_TEXTURE_PACK_MB", "64"}});
        fila("texture budget 9000", {{"texPresupuestoMb", 9000}}, {}, {}, false, {{"KAL_TEXTURE_PACK_MB", "8192"}});
        fila("texture budget truncated", {{"texPresupuestoMb", 2048.9}}, {}, {}, false, {{"KAL_TEXTURE_PACK_MB", "2048"}});
        fila("texture names", {{"texNombres", true}}, {}, {}, false,
             {{"KAL_TEX_PCSX2_NAMES", datos + "/registros/kal-texture-names.txt"}});
        // A dump count of 0 removes the variable, and large counts are capped at 256.
        fila("texture dump 0", {{"texVolcado", 0}}, {}, {"KAL_GS_HW_TEXDUMP=3"}, false, {{"KAL_GS_HW_TEXDUMP", kAusente}});
        fila("texture dump 999", {{"texVolcado", 999}}, {}, {}, false, {{"KAL_GS_HW_TEXDUMP", "256"}});
        fila("jit data present", {{"datosJit", "/jit"}}, {}, {}, false, {{"KAL_VU1N_X64", "1"}});
        fila("screen mode window", {{"modoPantalla", "window"}}, {}, {}, false, {{"VELKARN_PANTALLA", "ventana"}});
        // Width and height are passed on as text without range checks, so -5 stays -5.
        fila("screen mode borderless", {{"modoPantalla", "sin_bordes"}, {"ancho", "1280"}, {"alto", -5}}, {}, {}, false,
             {{"VELKARN_PANTALLA", "sin_bordes"}, {"VELKARN_ANCHO", "1280"}, {"VELKARN_ALTO", "-5"}});
        fila("icon replaces inherited", {}, {}, {"VELKARN_ICONO=/mine.png"}, false, {{"VELKARN_ICONO", datos + "/icono.png"}});
        // 4:3 removes the widescreen variable, including an inherited one.
        fila("aspect 4:3 removed", {{"aspecto", "4:3"}}, {}, {"VELKARN_PANORAMICO=16:9"}, false,
             {{"VELKARN_PANORAMICO", kAusente}});
        fila("aspect 16:9", {{"aspecto", "16:9"}}, {}, {}, false, {{"VELKARN_PANORAMICO", "16:9"}});
        fila("presentation stretch", {{"presentacion", "stretch"}}, {}, {}, false, {{"VELKARN_ASPECTO", "auto"}});
        fila("presentation 21:9", {{"presentacion", "21:9"}}, {}, {}, false, {{"VELKARN_ASPECTO", "21:9"}});
        // The GL minor version is removed at 6 or above, even when inherited, and raised to 3 at
        // the low end.
        fila("gl 6 removed", {{"glMenor", 6}}, {}, {"KAL_GL_MAX_MINOR=5"}, false, {{"KAL_GL_MAX_MINOR", kAusente}});
        fila("gl 7 removed", {{"glMenor", 7}}, {}, {}, false, {{"KAL_GL_MAX_MINOR", kAusente}});
        fila("gl 2 raised", {{"glMenor", 2}}, {}, {}, false, {{"KAL_GL_MAX_MINOR", "3"}});
        fila("gl 4", {{"glMenor", 4}}, {}, {}, false, {{"KAL_GL_MAX_MINOR", "4"}});
        // Volume is clamped to 0..100.
        fila("volume clamps", {{"audioVolume", 150}}, {}, {}, false, {{"KAL_AUDIO_VOLUME", "100"}});
        fila("volume negative", {{"audioVolume", -3}}, {}, {}, false, {{"KAL_AUDIO_VOLUME", "0"}});
        // Anisotropy 1 removes the variable. Values are capped at 16 and may come as text or as a
        // number.
        fila("aniso 1 removed", {{"anisotropico", "1"}}, {}, {"KAL_ANISO=4"}, false, {{"KAL_ANISO", kAusente}});
        fila("aniso 32", {{"anisotropico", "32"}}, {}, {}, false, {{"KAL_ANISO", "16"}});
        fila("aniso 8 number", {{"anisotropico", 8}}, {}, {}, false, {{"KAL_ANISO", "8"}});
        // Bilinear forces sharpening to a bare "0". With "fsr" the scaler becomes "sharp" and
        // sharpening is clamped to 0..0.50 with two decimals, so 1.7 gives "0.50" and -1 gives
        // "0.00".
        fila("bilinear", {{"filtro", "bilineal"}, {"nitidez", 1.0}}, {}, {}, false,
             {{"KAL_SCALER", "bilinear"}, {"KAL_SHARPEN", "0"}});
        fila("fsr sharpen 1.7", {{"filtro", "fsr"}, {"nitidez", 1.7}}, {}, {}, false,
             {{"KAL_SCALER", "sharp"}, {"KAL_SHARPEN", "0.50"}});
        fila("fsr sharpen -1", {{"filtro", "fsr"}, {"nitidez", -1}}, {}, {}, false, {{"KAL_SHARPEN", "0.00"}});
        // Scale is clamped to 0.25..4 and written with at most two decimals and no trailing zeros:
        // 10 gives "4", 1.5 stays "1.5" and 10/3 gives "3.33".
        fila("scale 0.1", {{"escala", 0.1}}, {}, {}, false, {{"VE2R_GS_HW_SCALE", "0.25"}});
        fila("scale 10", {{"escala", 10}}, {}, {}, false, {{"VE2R_GS_HW_SCALE", "4"}});
        fila("scale 1.5", {{"escala", 1.5}}, {}, {}, false, {{"VE2R_GS_HW_SCALE", "1.5"}});
        fila("scale 10/3", {{"escala", 10.0 / 3.0}}, {}, {}, false, {{"VE2R_GS_HW_SCALE", "3.33"}});
        fila("software renderer", {{"dibujoHardware", false}}, {}, {}, false, {{"VE2R_GS_RENDERER", "sw"}});
        // These retired variables are removed whenever they are inherited.
        fila("old variables removed", {}, {},
             {"VE2R_GS_ESCALA=2", "VE2R_GS_NITIDO=1", "VE2R_GS_ESCALA_DINAMICA=1", "VELKARN_FILTRO=x",
              "VELKARN_NITIDEZ=1", "VE2R_GS_SHADER_CACHE_DIR=/c"}, false,
             {{"VE2R_GS_ESCALA", kAusente}, {"VE2R_GS_NITIDO", kAusente}, {"VE2R_GS_ESCALA_DINAMICA", kAusente},
              {"VELKARN_FILTRO", kAusente}, {"VELKARN_NITIDEZ", kAusente}, {"VE2R_GS_SHADER_CACHE_DIR", kAusente}});
        fila("renderer switches off", {{"gsHiloWorker", false}, {"gsEnvioAsincrono", true}}, {}, {}, false,
             {{"VE2R_GS_WORKER", "0"}, {"KAL_GS_ASYNC_SUBMIT", "1"}});
        // A queue-chunk count of 0 removes the variable, and 100 is capped at 64.
        fila("queue chunks 0", {{"gsBloquesCola", 0}}, {}, {"VE2R_GS_QUEUE_CHUNKS=4"}, false,
             {{"VE2R_GS_QUEUE_CHUNKS", kAusente}});
        fila("queue chunks 100", {{"gsBloquesCola", 100}}, {}, {}, false, {{"VE2R_GS_QUEUE_CHUNKS", "64"}});
        fila("frame limit unchecked", {{"fpsLimite", 0}, {"vsync", true}, {"mostrarFps", true}}, {}, {}, false,
             {{"VELKARN_VENTANA_FPS", "0"}, {"VELKARN_VSYNC", "1"}, {"VELKARN_FPS_GOSTER", "1"}});
        fila("iso given", {{"iso", "/discs/k.iso"}}, {}, {}, false, {{"KAL_ISO", "/discs/k.iso"}});
        // An ELF beside .disc_layout gets no disc image, and an inherited KAL_ISO is removed.
        fila("extracted disc has no iso", {{"elf", elfExtraido}}, {}, {"KAL_ISO=/old.iso"}, false, {{"KAL_ISO", kAusente}});
        // Diagnostics on sets the whole diagnostic group and copies the request's frame address.
        fila("diagnostics on", {{"diagnostics", true}, {"framePc", "0x123450"}}, {}, {}, false,
             {{"KAL_PERF_DIAG", "1"}, {"KAL_AUDIO_STATS", "1"}, {"KAL_IOP_DRIFT", "1"}, {"KAL_VU1N_DIAG", "1"},
              {"KAL_SYNC_DIAG", "1"}, {"KAL_PERF_FRAME_PC", "0x123450"}});
        // With diagnostics off, KAL_PERF_DIAG returns to "frames" and KAL_SYNC_DIAG is removed,
        // but an inherited KAL_PERF_FRAME_PC survives.
        fila("diagnostics off drops inherited", {{"diagnostics", false}}, {},
             {"KAL_SYNC_DIAG=1", "KAL_PERF_FRAME_PC=0x200000"}, false,
             {{"KAL_PERF_DIAG", "frames"}, {"KAL_SYNC_DIAG", kAusente}, {"KAL_PERF_FRAME_PC", "0x200000"}});
        fila("saves folder", {{"partidas", partidas}}, {}, {}, false, {{"KAL_SAVES_DIR", partidas}});
        fila("saves folder impossible", {{"partidas", bloqueada}}, {}, {"KAL_SAVES_DIR=/s"}, false,
             {{"KAL_SAVES_DIR", kAusente}});
        // Outside a regional build, an inherited card wins over the card beside the ELF.
        fila("card inherited kept", {}, {}, {"KAL_MC0=/cards/mine.ps2"}, false, {{"KAL_MC0", "/cards/mine.ps2"}});
        fila("mods cleared", {}, {}, {"KAL_ACTIVE_MODS=a", "KAL_MOD_VFS_TABLE=/t", "KAL_MOD_VFS_LOG=/l"}, false,
             {{"KAL_ACTIVE_MODS", kAusente}, {"KAL_MOD_VFS_TABLE", kAusente}, {"KAL_MOD_VFS_LOG", kAusente}});
        // The mod's values for launcher-owned names lose to the player's settings. Its
        // KAL_ACTIVE_MODS is kept even though inherited mod variables are cleared. An empty mod
        // value removes that mod's own variable, and KAL_MOD_VFS_STATS with an empty value stays
        // absent.
        fila("mod hooks applied, the player's settings kept", {{"anisotropico", 4}, {"vsync", true}},
             {{"KAL_ANISO", "8"}, {"VELKARN_VSYNC", ""}, {"KAL_ACTIVE_MODS", "hd,voces"}, {"KAL_MOD_VFS_STATS", ""},
              {"KAL_HUD_SCALE", "2"}, {"KAL_HUD_OLD", ""}},
             {"KAL_HUD_OLD=1"}, false,
             {{"KAL_ANISO", "4"}, {"VELKARN_VSYNC", "1"}, {"KAL_ACTIVE_MODS", "hd,voces"},
              {"KAL_MOD_VFS_STATS", kAusente}, {"KAL_HUD_SCALE", "2"}, {"KAL_HUD_OLD", kAusente}});
        fila("menu settings always removed", {}, {}, {"KAL_MENU_SETTINGS=/old"}, false, {{"KAL_MENU_SETTINGS", kAusente}});
        fila("unrelated inherited kept", {}, {}, {"PATH=/usr/bin", "KAL_OTHER=7"}, false,
             {{"PATH", "/usr/bin"}, {"KAL_OTHER", "7"}});
        // The regional record overrides the request's saves and frame address and any inherited
        // card. Capture, widescreen, KAL_WARP and the save assets are dropped, and
        // KAL_VU1_CAPTURE_MISSES becomes 0.
        fila("regional build", {{"capturaVu1", captura}, {"aspecto", "16:9"}, {"framePc", "0x111110"},
             {"partidas", partidas}}, {}, {"KAL_WARP=1", "KAL_MC0=/cards/mine.ps2"}, true,
             {{"KAL_VU1_CAPTURA", kAusente}, {"VELKARN_PANORAMICO", kAusente}, {"KAL_VU1_CAPTURE_MISSES", "0"},
              {"KAL_SAVES_DIR", "/data/eu/saves"}, {"KAL_PERF_FRAME_PC", "0x1FFFFC"}, {"KAL_WARP", kAusente},
              {"KAL_MC0", "/data/eu/Mcd001.ps2"}, {"KAL_SAVE_ASSETS", kAusente}});
        fila("regional: a mod still tunes the game", {}, {{"KAL_HUD_SCALE", "4"}}, {}, true, {{"KAL_HUD_SCALE", "4"}});
    }

    void filas()
    {
        QFETCH(QVariantMap, peticion);
        QFETCH(QVariantMap, mods);
        QFETCH(QStringList, heredadas);
        QFETCH(bool, regional);
        QFETCH(QVariantMap, esperado);
        const QProcessEnvironment e = RunnerEnvironment::build(entradas(peticion, mods, heredadas, regional));
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
            // Both sides are reduced to the same text. kAusente is an invalid QVariant, so it
            // reads as "absent".
            const QString real = e.contains(it.key()) ? it.key() + "=" + e.value(it.key()) : it.key() + " absent";
            const QString quiero = it.value().isValid() ? it.key() + "=" + it.value().toString() : it.key() + " absent";
            QCOMPARE(real, quiero);
        }
    }

    // The adapter choice is applied after the disc image and before the diagnostics rows; a mod
    // cannot move it (DRI_PRIME is no runner variable).
    void tarjetaEnSuSitio()
    {
        // The mod's DRI_PRIME must not survive, because only the adapter callback may set it.
        RunnerEnvironment::Inputs in = entradas({{"diagnostics", true}}, {{"DRI_PRIME", "pci-0000_02_00_0"}}, {}, false);
        QStringList vistas;
        // The callback records KAL_ISO and KAL_PERF_DIAG at the moment it runs, which reveals
        // where it sits in the build order.
        in.applyAdapter = [&vistas](QProcessEnvironment &e) {
            vistas << e.value("KAL_ISO") << e.value("KAL_PERF_DIAG", "<absent>");
            e.insert("DRI_PRIME", "pci-0000_01_00_0");
            // This value is overwritten afterwards by the diagnostics rows, which set "1".
            e.insert("KAL_PERF_DIAG", "ignored");
        };
        const QProcessEnvironment e = RunnerEnvironment::build(in);
        QCOMPARE(vistas, QStringList({tmp.filePath("game/a.ISO"), "<absent>"}));
        QCOMPARE(e.value("KAL_PERF_DIAG"), QStringLiteral("1"));
        QCOMPARE(e.value("DRI_PRIME"), QStringLiteral("pci-0000_01_00_0"));
    }

    // What a mod may set: runner variables (KAL_, VE2R_, VELKARN_ and upper-case letters,
    // digits, "_") that the launcher does not own: none it sets from the player's settings,
    // removes on purpose or derives from the installation. Anything else is left out, and the
    // launcher's value (or the inherited one) stands; nothing of a refused name reaches the boot
    // snapshot.
    void variablesDeMods_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado"); // the runner's value; "<absent>" when not set

        // This is the default card next to the ELF, which a mod cannot replace.
        const QString tarjeta = QFileInfo(elf).absolutePath() + QStringLiteral("/Mcd001.ps2");
        const auto fila = [](const char *caso, const QString &nombre, const QString &valor, const QString &esperado) {
            QTest::newRow(caso) << nombre << valor << esperado;
        };
        fila("a variable of its own", "KAL_HUD_SCALE_2", "1.5", "1.5");
        // KAL_HUD_OLD is inherited as 7, and the mod's empty value removes it.
        fila("removes an inherited variable of its own", "KAL_HUD_OLD", "", "<absent>");
        fila("a renderer variable of its own", "VE2R_GS_HUD_TINT", "3", "3");
        fila("a graphics setting", "KAL_ANISO", "8", "<absent>");
        fila("a setting removed", "VELKARN_FPS_GOSTER", "1", "<absent>");
        fila("a renderer setting", "VE2R_GS_QUEUE_CHUNKS", "12", "<absent>");
        // The mod's "1" is refused, so the default "frames" stands.
        fila("the diagnostics switch", "KAL_PERF_DIAG", "1", "frames");
        fila("the shader cache the launcher removes", "VE2R_GS_SHADER_CACHE_DIR", "/elsewhere/cache", "<absent>");
        fila("a retired variable", "VELKARN_FILTRO", "nearest", "<absent>");
        fila("native code into the game", "LD_PRELOAD", "/tmp/evil.so", "<absent>");
        // The mod is refused, and the inherited values of LD_LIBRARY_PATH and PATH stay.
        fila("library path", "LD_LIBRARY_PATH", "/tmp/evil", "/usr/lib/inherited");
        fila("program path", "PATH", "/tmp/evil", "/usr/bin");
        fila("the memory card", "KAL_MC0", "/elsewhere/Mcd001.ps2", tarjeta);
        // Even an empty value, which would otherwise remove a variable, cannot clear the card.
        fila("the memory card, emptied", "KAL_MC0", "", tarjeta);
        fila("the saves folder", "KAL_SAVES_DIR", "/elsewhere/saves", "<absent>");
        fila("the menu-settings folder", "KAL_MENU_SETTINGS", "/elsewhere/menu", "<absent>");
        fila("the session's texture-name list", "KAL_TEX_PCSX2_NAMES", "/elsewhere/names.txt", "<absent>");
        fila("the capture folder", "KAL_VU1_CAPTURA", "/elsewhere/vu1", "<absent>");
        fila("the icon", "VELKARN_ICONO", "/elsewhere/icon.png", datos + QStringLiteral("/icono.png"));
        fila("the disc image", "KAL_ISO", "/elsewhere/other.iso", tmp.filePath(QStringLiteral("game/a.ISO")));
        fila("the save-slot assets", "KAL_SAVE_ASSETS", "/elsewhere/slots",
             tmp.filePath(QStringLiteral("game/.kal-save-slots")));
        fila("lower case", "kal_aniso", "8", "<absent>");
        fila("prefix only", "KAL_", "1", "<absent>");
        fila("another prefix", "KALX_ANISO", "8", "<absent>");
        // A name holding a line feed or an '=' is refused outright.
        fila("a line feed in the name", "KAL_X\nKAL_MC0", "/elsewhere", "<absent>");
        fila("an equals sign in the name", "KAL_A=B", "1", "<absent>");
    }

    void variablesDeMods()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        // The icon row expects the launcher's icon, which requires this file to exist.
        QVERIFY(QFile::exists(datos + QStringLiteral("/icono.png")));
        const QProcessEnvironment e = RunnerEnvironment::build(entradas(
            {}, {{nombre, valor}}, {"LD_LIBRARY_PATH=/usr/lib/inherited", "PATH=/usr/bin", "KAL_HUD_OLD=7"}, false));
        // For "KAL_A=B" only the text before '=' can appear as a name, so that is the name
        // checked.
        const QString visible = nombre.section(QLatin1Char('='), 0, 0);
        QCOMPARE(e.value(visible, QStringLiteral("<absent>")), esperado);

        // One line per runner variable after the two header lines, each a well-formed name.
        const QByteArray boot = RunnerEnvironment::bootSnapshot(elf, e);
        const QStringList nombres = e.keys();
        // Only prefixed variables whose values hold no line break are expected in the snapshot.
        const auto variables = std::count_if(nombres.cbegin(), nombres.cend(), [&e](const QString &n) {
            return (n.startsWith("KAL_") || n.startsWith("VE2R_") || n.startsWith("VELKARN_"))
                && !e.value(n).contains('\n') && !e.value(n).contains('\r');
        });
        // Two header lines, then one line per counted variable, each line ending in a line feed.
        QCOMPARE(boot.count('\n'), 2 + qsizetype(variables));
        static const QRegularExpression linea(QStringLiteral("^(KAL|VE2R|VELKARN)_[A-Z0-9_]+="));
        // Dropping the final line feed before splitting avoids an empty last element, and mid(2)
        // skips the two header lines.
        for (const QByteArray &texto : boot.chopped(1).split('\n').mid(2))
            QVERIFY2(linea.match(QString::fromUtf8(texto)).hasMatch(), texto.constData());
        // No text from a refused name or value reaches the snapshot.
        QVERIFY(!boot.contains("/elsewhere"));
        QVERIFY(!boot.contains("evil"));
    }

    // Every runner variable the launcher sets, removes or derives is its own: no mod can set it.
    // Each name the environment's builder writes is listed as launcher-owned, and a build with
    // settings both ways changes no runner variable outside that list.
    void variablesDelLanzador()
    {
        // Reads the builder's own source at KAL_SOURCE_DIR to collect every runner-variable
        // literal it contains.
        QFile fuente(QStringLiteral(KAL_SOURCE_DIR "/src/runner_environment.cpp"));
        QVERIFY(fuente.open(QIODevice::ReadOnly));
        // Names must end in a letter or digit, so prefix-only literals such as "KAL_" are not
        // collected.
        static const QRegularExpression nombre(QStringLiteral("\"((?:KAL|VE2R|VELKARN)_[A-Z0-9_]*[A-Z0-9])\""));
        QStringList nombrados;
        for (auto it = nombre.globalMatch(QString::fromUtf8(fuente.readAll())); it.hasNext();)
            nombrados << it.next().captured(1);
        // More than 80 names guards against the file or the pattern silently matching nothing.
        QVERIFY(nombrados.size() > 80);
        // Every name the builder mentions must be launcher-owned and must also be refused for
        // mods.
        for (const QString &n : std::as_const(nombrados))
            QVERIFY2(modvariables::launcherOwned().contains(n) && !modvariables::accepted(n), qPrintable(n));
        QVERIFY(!modvariables::accepted(QStringLiteral("KAL_MENU_SETTINGS")));

        // This request switches on every setting, so the builder writes as many variables as it
        // can.
        const QVariantMap todo = {
            {"saltarVideos", true}, {"arranqueRapido", true}, {"controlesDov5", true}, {"escSalir", true},
            {"qteHold", true}, {"qteAuto", true}, {"qteStickMode", "shake"}, {"teclas", "x"}, {"mando", "x"},
            {"trucos", "x"}, {"capturaVu1", tmp.filePath("vu1")}, {"pacoteTexturas", tmp.filePath("texturas")},
            {"texPresupuestoMb", 64}, {"texEstadisticas", true}, {"texNombres", true}, {"texVolcado", 3},
            {"vuRapida", true}, {"datosJit", "x"}, {"aspecto", "16:9"}, {"glMenor", 3}, {"audioMute", true},
            {"fxaa", true}, {"anisotropico", 8}, {"filtro", "bilinear"}, {"fxSinSombras", true},
            {"fxSinAditivos", true}, {"fxSinFiltrado", true}, {"gsEnvioAsincrono", true}, {"gsBloquesCola", 4},
            {"gsEstadisticas", true}, {"gsPerfilGpu", true}, {"vsync", true}, {"mostrarFps", true},
            {"diagnostics", true}, {"framePc", "0x1"}, {"partidas", tmp.filePath("partidas")}, {"iso", "/x.iso"}};
        // Four builds in total: with and without a regional build, each with an empty request and
        // with the full one.
        for (const bool regional : {false, true}) {
            for (const QVariantMap &peticion : {QVariantMap(), todo}) {
                const RunnerEnvironment::Inputs in = entradas(peticion, {}, {"KAL_WARP=1"}, regional);
                const QProcessEnvironment e = RunnerEnvironment::build(in);
                for (const QString &n : e.keys()) {
                    // Any runner variable whose value differs from the inherited one was written
                    // by the launcher, so it must be on the owned list.
                    if (modvariables::isRunnerVariable(n) && in.inherited.value(n) != e.value(n))
                        QVERIFY2(modvariables::launcherOwned().contains(n), qPrintable(n));
                }
                // Any inherited variable that went missing was removed by the launcher, so it too
                // must be owned. KAL_WARP is the case that regional builds cover.
                for (const QString &n : in.inherited.keys()) {
                    if (!e.contains(n))
                        QVERIFY2(modvariables::launcherOwned().contains(n), qPrintable(n));
                }
            }
        }
    }

    void iconoAusente()
    {
        // When the icon file is missing, the inherited icon is kept.
        RunnerEnvironment::Inputs in = entradas({}, {}, {"VELKARN_ICONO=/mine.png"}, false);
        in.iconPath = datos + QStringLiteral("/no-icon.png");
        QCOMPARE(RunnerEnvironment::build(in).value("VELKARN_ICONO"), QStringLiteral("/mine.png"));
        in.inherited = {};
        // With no icon file and nothing inherited, the variable stays unset.
        QVERIFY(!RunnerEnvironment::build(in).contains("VELKARN_ICONO"));
    }

    void instantanea()
    {
        RunnerEnvironment::Inputs in = entradas({{"teclas", "{\"cross\":\n[32]}"}, {"trucos", "magia"}}, {},
                                                {"PATH=/bin", "KAL_ZZ=last", "VE2R_X=r\rn", "kal_lower=1",
                                                 "KAL_Y\nKAL_MC0=/elsewhere"},
                                                false);
        const QProcessEnvironment e = RunnerEnvironment::build(in);
        // The environment itself keeps the line feed inside the key map value.
        QCOMPARE(e.value("VELKARN_TECLAS"), QStringLiteral("{\"cross\":\n[32]}"));

        const QString runner = tmp.filePath(QStringLiteral("build/ps2EntryRunner"));
        QVERIFY(QDir().mkpath(QFileInfo(runner).path()));
        // The snapshot file is named kal-native.boot and is written in the runner's folder.
        QVERIFY(RunnerEnvironment::writeBootSnapshot(runner, elf, e));
        QFile archivo(tmp.filePath(QStringLiteral("build/kal-native.boot")));
        QVERIFY(archivo.open(QIODevice::ReadOnly));
        const QByteArray contenido = archivo.readAll();
        QVERIFY(contenido.endsWith('\n'));
        const QList<QByteArray> lineas = contenido.chopped(1).split('\n');
        // The first line is a fixed format tag and the second is the ELF path.
        QCOMPARE(lineas.at(0), QByteArray("KAL_NATIVE_BOOT_V1"));
        QCOMPARE(lineas.at(1), elf.toUtf8());
        QStringList nombres;
        for (qsizetype i = 2; i < lineas.size(); ++i) {
            const QString linea = QString::fromUtf8(lineas.at(i));
            const QString nombre = linea.section(QLatin1Char('='), 0, 0);
            // Each value is the text after the first '=' and must match the environment exactly.
            QCOMPARE(linea.mid(nombre.size() + 1), e.value(nombre));
            nombres << nombre;
        }
        QVERIFY(nombres.contains("VELKARN_TRUCOS"));
        QVERIFY(nombres.contains("KAL_ZZ"));
        QVERIFY(!nombres.contains("VELKARN_TECLAS")); // line feed in the value
        QVERIFY(!nombres.contains("VE2R_X"));         // carriage return in the value
        QVERIFY(!nombres.contains("PATH"));
        QVERIFY(!nombres.contains("kal_lower"));
        QVERIFY(!contenido.contains("/elsewhere")); // a line feed in an inherited name
        // The variable lines are written in sorted name order.
        QStringList ordenados = nombres;
        ordenados.sort();
        QCOMPARE(nombres, ordenados);
        int conPrefijo = 0;
        for (const QString &n : e.keys()) {
            if ((n.startsWith("KAL_") || n.startsWith("VELKARN_") || n.startsWith("VE2R_")) && !e.value(n).contains('\n')
                && !e.value(n).contains('\r') && !n.contains('\n'))
                ++conPrefijo;
        }
        // The count confirms that no eligible variable was left out and nothing else was added,
        // with names holding a line feed also excluded.
        QCOMPARE(nombres.size(), conPrefijo);
    }
};

QTEST_GUILESS_MAIN(TestEntorno)
#include "tst_entorno.moc"
