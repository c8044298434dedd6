// Launch preparation (waiting for its turn, cancelled), plan analysis and restoring the
// original files, against the stand-in mod tool's real staging.
#include "mods_checkout.h"
#include "mods_model.h"
#include "platform/pipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The seven variable names every preparation result carries under "env", in the sorted order that
// QVariantMap::keys() returns. Tests compare a key list against this one directly. On a failure,
// and when nothing is enabled, all seven are present with empty values.
const QStringList kSiete{"KAL_ACTIVE_MODS",   "KAL_MOD_PATCH_LOG", "KAL_MOD_PATCH_TABLE",
                         "KAL_MOD_VFS_LOG",   "KAL_MOD_VFS_STATS", "KAL_MOD_VFS_TABLE",
                         "KAL_MOD_VFS_TRACE"};

// Fixed executable and runner paths passed to every preparation. The tests check that both reach
// the tool as --selected-elf and --selected-runner on both "plan" and "apply".
const QString kElf = QStringLiteral("/games/kal/SCUS_904.21");
const QString kRunner = QStringLiteral("/build/ve2rRuntime/ps2EntryRunner");

// Starts a preparation with the given texture pack (empty by default) and the fixed paths, and
// returns the result map that completar hands back for it.
QVariantMap preparar(ModsModel &model, const QString &pacote = {})
{
    return completar(model, [&] { return model.prepararEntorno(pacote, kElf, kRunner); });
}

// Same as preparar, for a plan check through analizar. No executable or runner is passed.
QVariantMap comprobar(ModsModel &model)
{
    return completar(model, [&] { return model.analizar(); });
}

// Reads the tool's state.json from the checkout. A missing or unparsable file yields an empty
// object, so later value() lookups give undefined instead of failing the helper.
QJsonObject estado(const ModsCheckout &checkout)
{
    QFile f(checkout.path("data/mods/state.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The plan id in hooks/plan.json; undefined when there is none.
QJsonValue planEscrito(const ModsCheckout &checkout)
{
    QFile f(checkout.path("data/mods/hooks/plan.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(f.readAll()).object().value("planId");
}

// Builds one manifest diagnostic that always names mod "a". refusedVariables shows the model
// keeping that "a" even when the entry sits in another mod's manifest.
QJsonObject diag(const QString &severity, const QString &message)
{
    return QJsonObject{{"severity", severity}, {"message", message}, {"mod", "a"}};
}

} // namespace

// Each private slot is one QtTest case, and each _data slot supplies the rows of the slot with the
// same name without the suffix. Every case builds its own ModsCheckout and one or more models on
// it.
class TestModsPreparacion : public QObject
{
    Q_OBJECT

private slots:
    void nothingEnabled();
    void nothingEnabledRemovesTheProfilesPlan_data();
    void nothingEnabledRemovesTheProfilesPlan();
    void stagesTheEnabledMods();
    void labels_data();
    void labels();
    void environmentFromThePlan();
    void refusedVariables();
    void launcherOwnedVariables();
    void environmentTooLarge_data();
    void environmentTooLarge();
    void texturePack();
    void failures_data();
    void failures();
    void waitsForItsTurnOrWithoutPython();
    void cancel_data();
    void cancel();
    void analizar();
    void analizarFailures_data();
    void analizarFailures();
    void descartar();
    void descartarClearsAnotherProfilesPlan();
    void descartarFailureStaysVisible();
};

void TestModsPreparacion::nothingEnabled()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    // The checkout holds mod "a" but enables none, so the "launcher" profile has an empty
    // selection.
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = preparar(model);
    QVERIFY(busy.settled());
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    QCOMPARE(r.value("applied").toInt(), 0);
    // Neither "warnings" nor "clave" appears on a clean, empty preparation. A later check that
    // these keys are present therefore signals something real.
    QVERIFY(!r.contains("warnings"));
    QVERIFY(!r.contains("clave"));
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.keys(), kSiete);
    for (const QVariant &v : env)
        QVERIFY(v.toString().isEmpty());
    QCOMPARE(mensaje(model.notice()), (ModsModel::Mensaje{"modsNingunoActivo", {}}));
    // Only the plan step runs, because with no mod selected there is nothing to apply. The
    // recorded arguments show the profile "-p launcher", the --json flag and both selected paths.
    QCOMPARE(checkout.commands(), QStringList{"plan"});
    QCOMPARE(checkout.calls().first(),
             (QStringList{"plan", "-p", "launcher", "--json", "--selected-elf", kElf, "--selected-runner", kRunner}));
}

void TestModsPreparacion::nothingEnabledRemovesTheProfilesPlan_data()
{
    // The profile whose plan gets staged first. "deactivates" says whether the second, empty
    // preparation should remove that staging.
    QTest::addColumn<QString>("stagedBy");
    QTest::addColumn<bool>("deactivates");

    QTest::newRow("this profile's plan staged") << "launcher" << true;
    QTest::newRow("another profile's plan staged") << "beta" << false;
}

// A first model stages mod "a" for stagedBy, which is made the active profile. Then every
// selection is emptied and "launcher" is made active again. The second preparation deactivates
// only a staging that belongs to "launcher" and leaves another profile's staging alone.
void TestModsPreparacion::nothingEnabledRemovesTheProfilesPlan()
{
    QFETCH(QString, stagedBy);
    QFETCH(bool, deactivates);

    ModsCheckout checkout;
    checkout.addMod("a", QJsonObject{{"files", QJsonObject{{"x.bin", "1"}}}});
    checkout.setEnabled(stagedBy, {"a"});
    checkout.write("data/mods/active-profile.txt", stagedBy.toUtf8());
    {
        // The block destroys the first model before the second one is built, so the two never
        // overlap on the checkout.
        ModsModel first(ModsCheckout::aqui());
        QVERIFY(preparar(first).value("ok").toBool());
    }
    // Confirms the staging was recorded under stagedBy, which is the premise of both rows.
    QCOMPARE(estado(checkout).value("profile").toString(), stagedBy);
    checkout.write("data/mods/active-profile.txt", "launcher");
    checkout.setEnabled(stagedBy, {});
    checkout.setEnabled("launcher", {});
    // Only the second preparation's calls are compared below.
    checkout.clearCalls();

    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = preparar(model);
    QVERIFY(busy.settled());
    QVERIFY(r.value("ok").toBool());
    QCOMPARE(r.value("applied").toInt(), 0);
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.keys(), kSiete);
    if (deactivates) {
        // For its own profile's plan, "deactivate" follows the plan with the reason "launcher-ui".
        QCOMPARE(checkout.calls(), (QList<QStringList>{
                     {"plan", "-p", "launcher", "--json", "--selected-elf", kElf, "--selected-runner", kRunner},
                     {"deactivate", "--reason", "launcher-ui"}}));
        // The deactivation nulls activePlan and removes the written plan.json.
        QVERIFY(estado(checkout).value("activePlan").isNull());
        QVERIFY(!QFileInfo::exists(checkout.path("data/mods/hooks/plan.json")));
    } else {
        QCOMPARE(checkout.commands(), QStringList{"plan"});
        // The "beta" staging survives an empty "launcher" preparation untouched.
        QVERIFY(estado(checkout).value("activePlan").isObject());
    }
}

void TestModsPreparacion::stagesTheEnabledMods()
{
    ModsCheckout checkout;
    // "hud" replaces one file. "fix" carries a data patch, a priority and one manifest warning.
    checkout.addMod("hud", QJsonObject{{"version", "2.1"}, {"files", QJsonObject{{"ui/hud.bin", "H"}}}});
    checkout.addMod("fix", QJsonObject{{"version", "1.0"},
                                       {"capabilities", QJsonArray{"data_patch"}},
                                       {"priority", 5},
                                       {"patches", QJsonArray{QJsonObject{{"file", "a.dat"}, {"offset", 4}}}},
                                       {"warnings", QJsonArray{diag("warning", "old format")}}});
    checkout.setEnabled("launcher", {"hud", "fix"});
    ModsModel model(ModsCheckout::aqui());
    // A refresh first establishes stale() as false before anything is staged. Clearing the calls
    // afterwards keeps the refresh's commands out of the comparison.
    QVERIFY(completar(model, [&] { return model.refresh(); }).value("ok").toBool());
    QVERIFY(model.stale() == false);
    checkout.clearCalls();

    BusyWatch busy(model);
    QSignalSpy diagSpy(&model, &ModsModel::diagnosticsChanged);
    QSignalSpy preparandoSpy(&model, &ModsModel::preparandoChanged);
    const QVariantMap r = preparar(model);
    QVERIFY(busy.settled());
    QCOMPARE(preparandoSpy.count(), 2); // pending from the call to its end
    QVERIFY(!model.preparando());
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    QCOMPARE(r.value("applied").toInt(), 2);
    // The single manifest warning is counted in "warnings" and also becomes the only diagnostic,
    // announced by exactly one diagnosticsChanged.
    QCOMPARE(r.value("warnings").toInt(), 1);
    QCOMPARE(diagSpy.count(), 1);
    QCOMPARE(model.diagnostics().value(0).toMap().value("message").toString(), QStringLiteral("old format"));
    // "apply" gets the same profile and paths as "plan" but no --json.
    QCOMPARE(checkout.calls(), (QList<QStringList>{
                 {"plan", "-p", "launcher", "--json", "--selected-elf", kElf, "--selected-runner", kRunner},
                 {"apply", "-p", "launcher", "--selected-elf", kElf, "--selected-runner", kRunner}}));

    const QString mods = checkout.path("data/mods");
    const QVariantMap env = r.value("env").toMap();
    // Labels are "id @ version" joined with ';' in selection order. For these mods that gives "hud
    // @ 2.1;fix @ 1.0".
    QCOMPARE(env.value("KAL_ACTIVE_MODS").toString(), QStringLiteral("hud @ 2.1;fix @ 1.0"));
    // The table and stats paths point into the checkout's data/mods and use native separators.
    QCOMPARE(env.value("KAL_MOD_PATCH_TABLE").toString(), QDir::toNativeSeparators(mods + "/hooks/data-patches.tsv"));
    QCOMPARE(env.value("KAL_MOD_VFS_TABLE").toString(), QDir::toNativeSeparators(mods + "/hooks/vfs-overrides.tsv"));
    QCOMPARE(env.value("KAL_MOD_VFS_STATS").toString(), QDir::toNativeSeparators(mods + "/last-vfs-stats.json"));
    // The trace and the patch log stay empty. No texture pack variable appears, because none was
    // staged.
    QVERIFY(env.value("KAL_MOD_VFS_TRACE").toString().isEmpty());
    QVERIFY(env.value("KAL_MOD_PATCH_LOG").toString().isEmpty());
    QVERIFY(!env.contains("KAL_TEXTURE_PACK"));
    QVERIFY(QFileInfo::exists(mods + "/hooks/vfs-overrides.tsv"));
    QVERIFY(model.requiresRebuild());
    // The notice's detail is the applied count, "2".
    QCOMPARE(mensaje(model.notice()), (ModsModel::Mensaje{"modsPreparados", "2"}));
    QVERIFY(!model.stale());

    // The staged plan belongs to this profile: the refresh shows it active.
    QVERIFY(completar(model, [&] { return model.refresh(); }).value("ok").toBool());
    QVERIFY(model.active());
    QVERIFY(!model.stale());
    // The selection changes: the tool reports the staged plan as stale.
    checkout.setEnabled("launcher", {"hud"});
    QVERIFY(completar(model, [&] { return model.refresh(); }).value("ok").toBool());
    QVERIFY(model.stale());
    QVERIFY(preparar(model).value("ok").toBool());
    QVERIFY(!model.stale());
}

void TestModsPreparacion::labels_data()
{
    // Rows give the number of mods, the version each one declares, how many labels KAL_ACTIVE_MODS
    // should hold, and the expected first label.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("labels");
    QTest::addColumn<QString>("firstLabel");

    // Forty mods are all applied, but only the first 32 get a label, m00 to m31.
    QTest::newRow("forty mods: 32 labels") << 40 << "1.0" << 32 << "m00 @ 1.0";
    // The ';' and the tab each become one space, and "\r\n" becomes two spaces. That gives "m00 @
    // 1.0 beta x  y", and the ';' join stays unambiguous.
    QTest::newRow("semicolon, tab and newline become spaces") << 1 << "1.0;beta\tx\r\ny" << 1
                                                              << "m00 @ 1.0 beta x  y";
    // A 200-character version is cut so the whole label is 120 characters: "m00 @ " is 6, plus 114
    // nines.
    QTest::newRow("label cut at 120") << 1 << QString(200, '9') << 1 << "m00 @ " + QString(114, '9');
}

void TestModsPreparacion::labels()
{
    QFETCH(int, count);
    QFETCH(QString, version);
    QFETCH(int, labels);
    QFETCH(QString, firstLabel);

    ModsCheckout checkout;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        // Ids are zero-padded to two digits, m00 to m39, so the expected first and last labels are
        // fixed strings.
        const QString id = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
        checkout.addMod(id, QJsonObject{{"version", version}});
        ids << id;
    }
    checkout.setEnabled("launcher", ids);
    ModsModel model(ModsCheckout::aqui());
    const QVariantMap r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    // "applied" counts every mod, even when the labels are capped.
    QCOMPARE(r.value("applied").toInt(), count);
    const QStringList got = r.value("env").toMap().value("KAL_ACTIVE_MODS").toString().split(';');
    QCOMPARE(got.size(), labels);
    QCOMPARE(got.first(), firstLabel);
    if (count == 40)
        QCOMPARE(got.last(), QStringLiteral("m31 @ 1.0"));
}

void TestModsPreparacion::environmentFromThePlan()
{
    ModsCheckout checkout;
    // One mod sets a mix of variables: three the launcher owns, one wrapped as {"value": …}, a
    // number, an empty string, a name that only starts like a launcher variable, and a texture
    // pack.
    checkout.addMod("a", QJsonObject{
                             {"env", QJsonObject{{"KAL_MOD_VFS_LOG", "1"},
                                                 {"KAL_MOD_VFS_TABLE", "/elsewhere/table.tsv"},
                                                 {"KAL_MOD_PATCH_LOG", "1"},
                                                 {"KAL_HUD_SCALE", QJsonObject{{"value", "1.5"}}},
                                                 {"KAL_NUMBER", 3},
                                                 {"KAL_EMPTY", ""},
                                                 {"KAL_MOD_VFSEXTRA", "kept"},
                                                 {"KAL_TEXTURE_PACK", "/mine"}}}});
    checkout.setEnabled("launcher", {"a"});
    ModsModel model(ModsCheckout::aqui());
    const QVariantMap r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    const QVariantMap env = r.value("env").toMap();
    // The mod's "1" for the VFS log does not reach the environment.
    QVERIFY(env.value("KAL_MOD_VFS_LOG").toString().isEmpty());
    QVERIFY(env.value("KAL_MOD_VFS_TABLE").toString().isEmpty()); // no file overrides in the plan
    QVERIFY(env.value("KAL_MOD_PATCH_LOG").toString().isEmpty()); // the launcher's hook
    // A value wrapped in an object with "value" is unwrapped to its string.
    QCOMPARE(env.value("KAL_HUD_SCALE").toString(), QStringLiteral("1.5"));
    // KAL_MOD_VFSEXTRA is not one of the seven, so it passes through even though its name begins
    // like KAL_MOD_VFS_*.
    QCOMPARE(env.value("KAL_MOD_VFSEXTRA").toString(), QStringLiteral("kept"));
    QVERIFY(!env.contains("KAL_TEXTURE_PACK")); // the launcher's setting, no texture pack staged
    // A number value and an empty string are both dropped rather than converted or kept.
    QVERIFY(!env.contains("KAL_NUMBER"));
    QVERIFY(!env.contains("KAL_EMPTY"));
}

// Variables a mod may not set are left out of the prepared environment, lead the plan checks as
// warnings naming the mod and the variable (the mod that the plan names, else the plan's only
// mod), and reach the launcher's log once however often the plan is checked.
void TestModsPreparacion::refusedVariables()
{
    ModsCheckout checkout;
    checkout.addMod("hud", QJsonObject{{"env", QJsonObject{{"KAL_HUD_SCALE", "1.5"},
                                                           {"KAL_MC0", QJsonObject{{"value", "/elsewhere/Mcd001.ps2"}}},
                                                           {"PATH", "/tmp/evil"}}},
                                       {"warnings", QJsonArray{diag("warning", "old format")}}});
    checkout.addMod("voces", QJsonObject{{"env", QJsonObject{{"LD_PRELOAD", QJsonObject{{"value", "/tmp/evil.so"}}}}}});
    checkout.setEnabled("launcher", {"hud", "voces"});
    ModsModel model(ModsCheckout::aqui());

    // Only PATH comes without a mod name while both mods are enabled. The other two are attributed
    // to their mods.
    const QStringList esperados = {
        QStringLiteral("The mod \"hud\" may not set KAL_MC0; the variable was left out."),
        QStringLiteral("The mod \"voces\" may not set LD_PRELOAD; the variable was left out."),
        QStringLiteral("A mod may not set PATH; the variable was left out."),
    };
    // Formats each diagnostic as "mod | severity | message", so order and attribution are compared
    // as one list.
    const auto comprobaciones = [&model] {
        QStringList mensajes;
        for (const QVariant &d : model.diagnostics())
            mensajes << d.toMap().value("mod").toString() + " | " + d.toMap().value("severity").toString() + " | "
                    + d.toMap().value("message").toString();
        return mensajes;
    };
    // The three refusals come first. The manifest's "old format" warning follows them, named "a"
    // as diag() wrote it.
    const QStringList lista = {"hud | warning | " + esperados.at(0), "voces | warning | " + esperados.at(1),
                               " | warning | " + esperados.at(2), "a | warning | old format"};

    const QVariantMap analisis = comprobar(model);
    QVERIFY2(analisis.value("ok").toBool(), qPrintable(analisis.value("clave").toString()));
    // analizar counts the three refusals plus the manifest warning.
    QCOMPARE(analisis.value("diagnostics").toInt(), 4);
    QCOMPARE(comprobaciones(), lista);

    const QVariantMap r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.value("KAL_HUD_SCALE").toString(), QStringLiteral("1.5"));
    for (const char *nombre : {"KAL_MC0", "PATH", "LD_PRELOAD"})
        QVERIFY2(!env.contains(QLatin1String(nombre)), nombre);
    // After a preparation the diagnostics are the same four, with no refusal repeated.
    QCOMPARE(comprobaciones(), lista);
    // A second preparation feeds the log check below, which expects no repeated line.
    QVERIFY(preparar(model).value("ok").toBool());

    // One mod alone is named even where the plan does not say.
    checkout.setEnabled("launcher", {"hud"});
    QVERIFY(comprobar(model).value("ok").toBool());
    QCOMPARE(model.diagnostics().value(1).toMap().value("message").toString(),
             QStringLiteral("The mod \"hud\" may not set PATH; the variable was left out."));

    // The log was fed by two checks and two preparations.
    QFile log(checkout.path("data/kal1/logs/launcher.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList escritos;
    for (const QByteArray &linea : log.readAll().split('\n')) {
        if (!linea.isEmpty())
            escritos << QString::fromUtf8(linea).section(QStringLiteral("  "), 1);
    }
    // Each of the three first messages is logged once. The "hud" PATH message is new text, so it
    // is logged once more.
    QCOMPARE(escritos, esperados + QStringList{QStringLiteral("The mod \"hud\" may not set PATH; the variable was left out.")});
}

// Every variable the launcher sets, removes or derives is its own: a mod's plan that sets one
// (the patch hooks, a variable removed on purpose, a diagnostics switch, a graphics setting) is
// refused with a warning naming the mod, and the prepared environment keeps the launcher's value.
void TestModsPreparacion::launcherOwnedVariables()
{
    ModsCheckout checkout;
    const QString tarjeta = QStringLiteral("/games/kal/Mcd001.ps2");
    // The five launcher-owned names this mod tries to set. KAL_HUD_SCALE is the only ordinary
    // variable and passes.
    const QStringList propias = {"KAL_ANISO", "KAL_MOD_PATCH_LOG", "KAL_MOD_PATCH_TABLE", "KAL_PERF_DIAG",
                                 "VE2R_GS_SHADER_CACHE_DIR"};
    checkout.addMod("parche", QJsonObject{
                                  {"capabilities", QJsonArray{"data_patch"}},
                                  {"patches", QJsonArray{QJsonObject{{"file", "a.dat"}, {"offset", 4}}}},
                                  {"env", QJsonObject{{"KAL_MOD_PATCH_LOG", tarjeta},
                                                      {"KAL_MOD_PATCH_TABLE", "/elsewhere/patches.tsv"},
                                                      {"VE2R_GS_SHADER_CACHE_DIR", "/elsewhere/cache"},
                                                      {"KAL_PERF_DIAG", "1"},
                                                      {"KAL_ANISO", "16"},
                                                      {"KAL_HUD_SCALE", "2"}}}});
    checkout.setEnabled("launcher", {"parche"});
    ModsModel model(ModsCheckout::aqui());
    const QVariantMap r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.value("KAL_HUD_SCALE").toString(), QStringLiteral("2"));
    // The patch table keeps the launcher's own path under data/mods, because the mod stages a data
    // patch. The mod's memory-card path for the patch log is dropped, leaving it empty.
    QCOMPARE(env.value("KAL_MOD_PATCH_TABLE").toString(),
             QDir::toNativeSeparators(checkout.path("data/mods") + "/hooks/data-patches.tsv"));
    QCOMPARE(env.value("KAL_MOD_PATCH_LOG").toString(), QString());
    // These three are launcher-owned but absent from the prepared environment altogether.
    for (const char *nombre : {"VE2R_GS_SHADER_CACHE_DIR", "KAL_PERF_DIAG", "KAL_ANISO"})
        QVERIFY2(!env.contains(QLatin1String(nombre)), nombre);
    QStringList avisos;
    for (const QVariant &d : model.diagnostics())
        avisos << d.toMap().value("message").toString();
    // Every refused name gets its own warning naming "parche". On failure the message prints the
    // full list.
    for (const QString &nombre : propias)
        QVERIFY2(avisos.contains("The mod \"parche\" may not set " + nombre + "; the variable was left out."),
                 qPrintable(avisos.join('\n')));
}

// A mod value the runner could not be started with (one entry beyond the system's limit, which
// made execve fail, or all of them together beyond the environment's room) ends the
// preparation before anything is staged, naming the mod and the variable.
void TestModsPreparacion::environmentTooLarge_data()
{
    QTest::addColumn<int>("valores");   // how many variables the mod sets; 0: enough to pass the total
    QTest::addColumn<int>("bytes");     // the size of each value
    QTest::addColumn<bool>("rechazado");

    // One value of 131072 bytes is refused.
    QTest::newRow("128 KiB in one value") << 1 << 128 * 1024 << true;
    // One value of 131040 bytes passes, 32 bytes under the refused size.
    QTest::newRow("just under the entry limit") << 1 << 128 * 1024 - 32 << false;
    // Each value is 102400 bytes, below the single-entry size that passes. The count is set in the
    // test so the values together exceed the platform's total.
    QTest::newRow("many values together") << 0 << 100 * 1024 << true;
}

void TestModsPreparacion::environmentTooLarge()
{
    QFETCH(int, valores);
    QFETCH(int, bytes);
    QFETCH(bool, rechazado);
    if (valores == 0)
        valores = int(platform::environmentLimits().totalBytes / bytes) + 1;
    ModsCheckout checkout;
    QJsonObject env;
    for (int i = 0; i < valores; ++i)
        env.insert(QStringLiteral("KAL_GRANDE_%1").arg(i, 2, 10, QLatin1Char('0')), QString(bytes, 'v'));
    checkout.addMod("enorme", QJsonObject{{"env", env}});
    checkout.setEnabled("launcher", {"enorme"});
    ModsModel model(ModsCheckout::aqui());
    const QVariantMap r = preparar(model);
    if (!rechazado) {
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
        return;
    }
    QVERIFY(!r.value("ok").toBool());
    QCOMPARE(mensaje(r).clave, QStringLiteral("modsEntornoGrande"));
    // The detail names the mod in quotes and the offending variable in parentheses after it.
    QVERIFY2(mensaje(r).detalle.startsWith("\"enorme\" (KAL_GRANDE_"), qPrintable(mensaje(r).detalle));
    // The refusal comes before "apply", and the environment handed back names no active mods.
    QVERIFY(!checkout.commands().contains("apply"));
    QVERIFY(r.value("env").toMap().value("KAL_ACTIVE_MODS").toString().isEmpty());
}

void TestModsPreparacion::texturePack()
{
    ModsCheckout checkout;
    // A texture-pack mod that also sets KAL_TEXTURE_PACK to its own path.
    checkout.addMod("tex", QJsonObject{{"type", "texture-pack"},
                                       {"env", QJsonObject{{"KAL_TEXTURE_PACK", "/elsewhere"}}}});
    checkout.setEnabled("launcher", {"tex"});
    ModsModel model(ModsCheckout::aqui());

    // Together with the launcher's own texture pack: refused before anything is staged.
    BusyWatch busy(model);
    // Passing the launcher's own pack as well gives two texture sources. The preparation is
    // refused with modsTexturasDobles before "apply".
    QVariantMap r = preparar(model, "/home/me/textures");
    QVERIFY(busy.settled());
    QVERIFY(!r.value("ok").toBool());
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsTexturasDobles", {}}));
    QVERIFY(!checkout.commands().contains("apply"));

    // Without the launcher's pack the same model prepares fine. This also shows the refusal above
    // left it usable.
    r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    const QString staging = estado(checkout).value("staging").toString();
    QVERIFY(!staging.isEmpty());
    // KAL_TEXTURE_PACK points to the textures folder inside the staging dir named by state.json,
    // not to the mod's "/elsewhere".
    QCOMPARE(r.value("env").toMap().value("KAL_TEXTURE_PACK").toString(),
             QDir::toNativeSeparators(staging + "/textures"));
    QVERIFY(QFileInfo(staging + "/textures").isDir());
}

void TestModsPreparacion::failures_data()
{
    QTest::addColumn<QJsonObject>("manifest"); // of the one enabled mod "a"
    // The tool's behaviour per command, keyed by the command's name.
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("detalle");     // "*": any non-empty text (the parser's)
    QTest::addColumn<bool>("applied");        // whether "apply" ran

    const QString herramienta = QStringLiteral("modsTextoHerramienta");
    // A failing plan's stderr becomes the detail under modsTextoHerramienta.
    QTest::newRow("plan fails") << QJsonObject{}
                                << QJsonObject{{"plan", QJsonObject{{"stderr", "no such build"}, {"exit", 2}}}}
                                << herramienta << "no such build" << false;
    // A non-zero exit with only JSON on stdout and nothing on stderr gives modsFalloSinMensaje
    // with an empty detail.
    QTest::newRow("plan prints only JSON and fails")
        << QJsonObject{} << QJsonObject{{"plan", QJsonObject{{"stdout", "{}"}, {"exit", 2}}}}
        << "modsFalloSinMensaje" << "" << false;
    // Text that is not JSON gives modsPlanIlegible, with the parser's message as the detail.
    QTest::newRow("plan unreadable") << QJsonObject{} << QJsonObject{{"plan", QJsonObject{{"stdout", "plan: ok"}}}}
                                     << "modsPlanIlegible" << "*" << false;
    QTest::newRow("plan not an object") << QJsonObject{} << QJsonObject{{"plan", QJsonObject{{"stdout", "[]"}}}}
                                        << "modsPlanIlegible" << "not an object" << false;
    // A plan that exits cleanly is still refused for an error issue. Its message is trimmed and
    // inner runs of spaces collapse, so "  hooks   missing " becomes "hooks missing". The warning
    // before it does not cause the refusal.
    QTest::newRow("error issue")
        << QJsonObject{{"issues", QJsonArray{diag("warning", "W"), diag("error", "  hooks   missing ")}}}
        << QJsonObject{} << herramienta << "hooks missing" << false;
    // When the one enabled mod is excluded, the exclusion text is the detail.
    QTest::newRow("the only mod excluded")
        << QJsonObject{{"exclude", "needs the Japanese build"}} << QJsonObject{} << herramienta
        << "needs the Japanese build" << false;
    // No included mods and one exclusion with an empty message give modsTodosExcluidos with no
    // detail.
    QTest::newRow("excluded without a message")
        << QJsonObject{}
        << QJsonObject{{"plan", QJsonObject{{"extra", QJsonObject{{"mods", QJsonArray{}},
                                                                  {"excluded", QJsonArray{diag("warning", "")}}}}}}}
        << "modsTodosExcluidos" << "" << false;
    QTest::newRow("apply fails") << QJsonObject{}
                                 << QJsonObject{{"apply", QJsonObject{{"stderr", "disk full"}, {"exit", 1}}}}
                                 << herramienta << "disk full" << true;
    // "apply" succeeds but leaves no staging behind.
    QTest::newRow("no staging after apply") << QJsonObject{}
                                            << QJsonObject{{"apply", QJsonObject{{"noStaging", true}}}}
                                            << "modsSinStaging" << "" << true;
    // "apply" stages a plan id different from the one planned, whether as another string or as a
    // number.
    QTest::newRow("plan id changed") << QJsonObject{} << QJsonObject{{"apply", QJsonObject{{"planId", "other"}}}}
                                     << "modsPlanCambiado" << "" << true;
    QTest::newRow("plan id of another type")
        << QJsonObject{} << QJsonObject{{"apply", QJsonObject{{"planId", 7}}}}
        << "modsPlanCambiado" << "" << true;
}

void TestModsPreparacion::failures()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QJsonObject, control);
    QFETCH(QString, clave);
    QFETCH(QString, detalle);
    QFETCH(bool, applied);

    ModsCheckout checkout;
    checkout.addMod("a", manifest);
    checkout.setEnabled("launcher", {"a"});
    checkout.setControl(control);
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = preparar(model);
    QVERIFY(busy.settled());
    // Every row fails, and its key and detail are compared. A "*" detail only needs to be
    // non-empty.
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(mensaje(r).clave, clave);
    if (detalle == "*")
        QVERIFY(!mensaje(r).detalle.isEmpty());
    else
        QCOMPARE(mensaje(r).detalle, detalle);
    // "apply" ran only in the rows that fail at or after it.
    QCOMPARE(checkout.commands().contains("apply"), applied);
    // A failed result never carries "applied".
    QVERIFY(!r.contains("applied"));
    // A failed preparation still hands back the seven empty variables.
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.keys(), kSiete);
    if (manifest.contains("issues")) // the diagnostics were updated before the refusal
        QCOMPARE(model.diagnostics().size(), 2);
}

// A preparation asked for while another operation runs waits for it and then runs; a second
// one while the first is pending is refused. Without an interpreter it fails at once.
void TestModsPreparacion::waitsForItsTurnOrWithoutPython()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.setEnabled("launcher", {"a"});
    {
        ModsModel model(ModsCheckout::aqui());
        QSignalSpy fines(&model, &ModsModel::terminado);
        bool primera = false;
        bool segunda = true;
        // Runs when busy turns on for analizar. The first prepararEntorno is accepted and queued.
        // The second is refused because one is already pending. Once preparando is set, later
        // busyChanged signals return early, so the handler queues only once.
        connect(&model, &ModsModel::busyChanged, this, [&] {
            if (!model.busy() || model.preparando())
                return;
            primera = model.prepararEntorno(QString(), kElf, kRunner);
            segunda = model.prepararEntorno(QString(), kElf, kRunner);
        });
        // The handler has already run inside this call, which is why primera and segunda can be
        // checked right after.
        QVERIFY(model.analizar());
        QVERIFY(primera);
        QVERIFY(!segunda);
        QVERIFY(model.preparando());
        // terminado fires first for analizar and then for the waiting preparation. Its result map
        // is the signal's second argument.
        QVERIFY(QTest::qWaitFor([&] { return fines.count() == 2; }, 120000));
        QCOMPARE(fines.at(0).at(0).toString(), QStringLiteral("analizar"));
        QCOMPARE(fines.at(1).at(0).toString(), QStringLiteral("prepararEntorno"));
        const QVariantMap r = fines.at(1).at(1).toMap();
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
        QCOMPARE(r.value("applied").toInt(), 1);
        QVERIFY(!model.busy());
        QVERIFY(!model.preparando());
        // One plan comes from analizar. The preparation adds its own plan and then apply.
        QCOMPARE(checkout.commands(), (QStringList{"plan", "plan", "apply"}));
    }
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir vacio;
    // PATH is emptied only while the model is built and pythonReady() is asked, then restored.
    qputenv("PATH", vacio.path().toLocal8Bit());
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(!model.pythonReady()); // the interpreter is chosen when first needed: here, without one
    qputenv("PATH", path);
    BusyWatch busy(model);
    const QVariantMap r = preparar(model);
    // Even with PATH restored, the preparation fails at once with modsSinPython, and so does a
    // check. The seven empty variables still come back.
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsSinPython", {}}));
    QCOMPARE(r.value("env").toMap().keys(), kSiete);
    QCOMPARE(mensaje(comprobar(model)), (ModsModel::Mensaje{"modsSinPython", {}}));
    QVERIFY(busy.settled());
}

// Cancelling a preparation: the tool's process is killed (its id is gone), the preparation ends
// with "modsCancelado" and the seven empty variables, and nothing half-staged stays: a staging
// that had begun is removed by a deactivation; a plan, which changes nothing, is not followed
// by one. A preparation still waiting for its turn ends without running anything.
void TestModsPreparacion::cancel_data()
{
    QTest::addColumn<QString>("when"); // "planning", "staging", "waiting"
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("while planning") << "planning" << QStringList{"plan"};
    QTest::newRow("while staging") << "staging" << QStringList{"plan", "apply", "deactivate"};
    QTest::newRow("waiting for its turn") << "waiting" << QStringList{"plan"};
}

void TestModsPreparacion::cancel()
{
    QFETCH(QString, when);
    QFETCH(QStringList, commands);

    ModsCheckout checkout;
    checkout.addMod("hud", QJsonObject{{"files", QJsonObject{{"ui/hud.bin", "H"}}}});
    checkout.setEnabled("launcher", {"hud"});
    // An earlier start's plan (for another executable) is staged; a cancelled staging must not
    // leave a mixture of the two behind.
    {
        ModsModel antes(ModsCheckout::aqui());
        // An earlier start staged a plan for a different executable path, which gives it a plan id
        // the new plan must differ from.
        QVERIFY(completar(antes, [&] { return antes.prepararEntorno(QString(), "/games/old/SCUS_904.21", kRunner); })
                    .value("ok").toBool());
    }
    const QJsonValue planViejo = planEscrito(checkout);
    QVERIFY(planViejo.isString());
    checkout.clearCalls();
    // The control keeps the plan or the apply step running long enough to cancel it. In the
    // waiting row the sleeping plan belongs to the check started below.
    if (when == "planning")
        checkout.setControl({{"plan", QJsonObject{{"sleep", 600}}}});
    else if (when == "staging")
        checkout.setControl({{"apply", QJsonObject{{"pause", 600}}}});
    else
        checkout.setControl({{"plan", QJsonObject{{"sleep", 600}}}});

    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QSignalSpy fines(&model, &ModsModel::terminado);
    if (when == "waiting")
        QVERIFY(model.analizar()); // holds the tool, sleeping in its plan
    QVERIFY(model.prepararEntorno(QString(), kElf, kRunner));
    QVERIFY(model.preparando());

    qint64 pid = 0;
    if (when == "staging") {
        // The tool is halfway: the new plan's hooks are written, state.json still names the old one.
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonValue escrito = planEscrito(checkout);
            return escrito.isString() && escrito != planViejo;
        }, 120000));
        QCOMPARE(estado(checkout).value("activePlan").toObject().value("planId"), planViejo);
    } else {
        // Planning and waiting only need the first tool call to have started.
        QVERIFY(QTest::qWaitFor([&] { return !checkout.calls().isEmpty(); }, 120000));
    }
    // In the waiting row this is the check's process, not the preparation's.
    pid = model.pidHerramienta();
    QVERIFY(procesoVivo(pid));
    QCOMPARE(fines.count(), 0);

    // Cancelling succeeds while a preparation is pending, whether it is running or queued.
    QVERIFY(model.cancelarPreparacion());
    // Waits for the preparation's own terminado. In the waiting row the check is still running and
    // has not finished.
    QVERIFY(QTest::qWaitFor([&] {
        return std::any_of(fines.cbegin(), fines.cend(), [](const QList<QVariant> &f) {
            return f.at(0).toString() == QLatin1String("prepararEntorno");
        });
    }, 120000));
    QVariantMap r;
    // Takes the result map from the prepararEntorno entry and ignores any other.
    for (const QList<QVariant> &f : std::as_const(fines)) {
        if (f.at(0).toString() == QLatin1String("prepararEntorno"))
            r = f.at(1).toMap();
    }
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsCancelado", {}}));
    QCOMPARE(r.value("env").toMap().keys(), kSiete);
    QVERIFY(!model.preparando());
    if (when == "waiting") {
        // The check that held the tool goes on; the preparation never ran.
        QVERIFY(model.busy());
        QVERIFY(procesoVivo(pid));
        QVERIFY(!model.cancelarPreparacion());
        QCOMPARE(checkout.commands(), commands);
        return; // the model's end kills the sleeping check
    }
    // The killed tool process is gone, and the model is no longer busy.
    QVERIFY(!procesoVivo(pid));
    QVERIFY(busy.settled());
    QCOMPARE(checkout.commands(), commands);
    if (when == "staging") {
        // The deactivation after a cancelled apply nulls activePlan and removes both the hooks and
        // the staging folders.
        QVERIFY(estado(checkout).value("activePlan").isNull());
        QVERIFY(!QFileInfo::exists(checkout.path("data/mods/hooks")));
        QVERIFY(!QFileInfo::exists(checkout.path("data/mods/staging")));
        QVERIFY(!model.active());
    } else {
        // A cancelled plan touched nothing: the earlier start's staging is still whole.
        QCOMPARE(estado(checkout).value("activePlan").toObject().value("planId"), planViejo);
        QCOMPARE(planEscrito(checkout), planViejo);
    }
    // Nothing is pending any more, so a second cancel is refused.
    QVERIFY(!model.cancelarPreparacion());
    // The model is free again.
    checkout.setControl({});
    QVERIFY(preparar(model).value("ok").toBool());
}

void TestModsPreparacion::analizar()
{
    ModsCheckout checkout;
    checkout.addMod("a", QJsonObject{{"files", QJsonObject{{"x.bin", "1"}}}});
    // "a" and "b" both replace x.bin. "c" is excluded for its region.
    checkout.addMod("b", QJsonObject{{"files", QJsonObject{{"x.bin", "2"}}}, {"capabilities", QJsonArray{"data_patch"}}});
    checkout.addMod("c", QJsonObject{{"exclude", "wrong region"}});
    checkout.setEnabled("launcher", {"a", "b", "c"});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = comprobar(model);
    QVERIFY(busy.settled());
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("clave").toString()));
    // Two mods are included, one is excluded, and the diagnostics are the conflict and the
    // exclusion.
    QCOMPARE(r.value("mods").toInt(), 2);
    QCOMPARE(r.value("excluded").toInt(), 1);
    QCOMPARE(r.value("diagnostics").toInt(), 2); // the conflict and the exclusion
    QCOMPARE(model.diagnostics().value(0).toMap().value("message").toString(),
             QStringLiteral("a and b both replace x.bin; b wins"));
    QCOMPARE(model.diagnostics().value(1).toMap().value("message").toString(), QStringLiteral("wrong region"));
    // The exclusion is attributed to "c".
    QCOMPARE(model.diagnostics().value(1).toMap().value("mod").toString(), QStringLiteral("c"));
    QVERIFY(model.requiresRebuild());
    // A check calls "plan" with only the profile and --json, with no executable or runner.
    QCOMPARE(checkout.calls(), (QList<QStringList>{{"plan", "-p", "launcher", "--json"}}));
    QVERIFY(!QFileInfo::exists(checkout.path("data/mods/hooks"))); // nothing staged
}

void TestModsPreparacion::analizarFailures_data()
{
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("detalle");     // "*": any non-empty text (the parser's)
    // Whether the failure is also stored as the model's lastError.
    QTest::addColumn<bool>("setsLastError");

    // Only a failing tool sets lastError.
    QTest::newRow("tool failure") << QJsonObject{{"plan", QJsonObject{{"stderr", "broken store"}, {"exit", 1}}}}
                                  << "modsTextoHerramienta" << "broken store" << true;
    QTest::newRow("not an object") << QJsonObject{{"plan", QJsonObject{{"stdout", "[1]"}}}}
                                   << "modsPlanIlegible" << "not an object" << false;
    QTest::newRow("not JSON") << QJsonObject{{"plan", QJsonObject{{"stdout", "fine"}}}}
                              << "modsPlanIlegible" << "*" << false;
    // "extra" makes the plan report an error issue together with requiresRebuild.
    QTest::newRow("error issue")
        << QJsonObject{{"plan", QJsonObject{{"extra", QJsonObject{{"issues", QJsonArray{diag("error", "bad hook")}},
                                                                 {"requiresRebuild", true}}}}}}
        << "modsTextoHerramienta" << "bad hook" << false;
}

void TestModsPreparacion::analizarFailures()
{
    QFETCH(QJsonObject, control);
    QFETCH(QString, clave);
    QFETCH(QString, detalle);
    QFETCH(bool, setsLastError);

    ModsCheckout checkout;
    checkout.setControl(control);
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = comprobar(model);
    QVERIFY(busy.settled());
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(mensaje(r).clave, clave);
    if (detalle == "*")
        QVERIFY(!mensaje(r).detalle.isEmpty());
    else
        QCOMPARE(mensaje(r).detalle, detalle);
    // A plan that cannot be read or that holds an error issue leaves lastError empty.
    QCOMPARE(mensaje(model.lastError()), setsLastError ? mensaje(r) : ModsModel::Mensaje{});
    QVERIFY(!r.contains("mods"));
    // The error-issue row still updates requiresRebuild and the diagnostics before the check is
    // refused.
    if (detalle == "bad hook") {
        QVERIFY(model.requiresRebuild());
        QCOMPARE(model.diagnostics().size(), 1);
    }
}

void TestModsPreparacion::descartar()
{
    ModsCheckout checkout;
    checkout.addMod("a", QJsonObject{{"files", QJsonObject{{"x.bin", "1"}}}});
    checkout.setEnabled("launcher", {"a"});
    ModsModel model(ModsCheckout::aqui());
    // Staging and then refreshing makes active() true, so there is something to restore.
    QVERIFY(preparar(model).value("ok").toBool());
    QVERIFY(completar(model, [&] { return model.refresh(); }).value("ok").toBool());
    QVERIFY(model.active());
    checkout.clearCalls();

    BusyWatch busy(model);
    // A successful restore returns exactly {"ok": true}.
    QCOMPARE(completar(model, [&] { return model.descartar(); }), (QVariantMap{{"ok", true}}));
    QVERIFY(busy.settled());
    QCOMPARE(checkout.calls().value(0), (QStringList{"deactivate", "--reason", "launcher-ui"}));
    // The model refreshes after the deactivation, starting with "list".
    QCOMPARE(checkout.commands().value(1), QStringLiteral("list")); // the refresh
    QVERIFY(!model.active());
    QVERIFY(!QFileInfo::exists(checkout.path("data/mods/hooks/plan.json")));
    // The refresh does not wipe what the page shows about the restore.
    QCOMPARE(mensaje(model.notice()), (ModsModel::Mensaje{"modsRestaurado", {}}));
    QVERIFY(mensaje(model.lastError()).vacio());
}

void TestModsPreparacion::descartarClearsAnotherProfilesPlan()
{
    ModsCheckout checkout;
    // No mods exist, and state.json names a staged plan of profile "beta".
    checkout.setEnabled("beta", {});
    checkout.write("data/mods/state.json",
                   R"({"activePlan": {"planId": "p"}, "staging": "/s", "profile": "beta"})");
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    // The restore deactivates whatever is staged, even for a profile other than the model's.
    QVERIFY(completar(model, [&] { return model.descartar(); }).value("ok").toBool());
    QVERIFY(busy.settled());
    QCOMPARE(checkout.calls().value(0), (QStringList{"deactivate", "--reason", "launcher-ui"}));
    QFile stateFile(checkout.path("data/mods/state.json"));
    QVERIFY(stateFile.open(QIODevice::ReadOnly));
    QVERIFY(QJsonDocument::fromJson(stateFile.readAll()).object().value("activePlan").isNull());
    QVERIFY(mensaje(model.lastError()).vacio());
    // The model's own profile stays "launcher".
    QCOMPARE(model.profile(), QStringLiteral("launcher"));
}

void TestModsPreparacion::descartarFailureStaysVisible()
{
    ModsCheckout checkout;
    // The deactivation fails with a stderr message and exit code 1.
    checkout.setControl({{"deactivate", QJsonObject{{"stderr", "staging folder in use"}, {"exit", 1}}}});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = completar(model, [&] { return model.descartar(); });
    QVERIFY(busy.settled());
    // The result holds the tool's key and the stderr text as its detail.
    QCOMPARE(r, (QVariantMap{{"ok", false}, {"clave", "modsTextoHerramienta"}, {"detalle", "staging folder in use"}}));
    // The refresh after the failed deactivation still runs list, status and profiles.
    QCOMPARE(checkout.commands(), (QStringList{"deactivate", "list", "status", "profiles"}));
    // The failure is kept as lastError, and no restore notice is set.
    QCOMPARE(mensaje(model.lastError()), mensaje(r));
    QVERIFY(mensaje(model.notice()).vacio());
}

// Runs the tests on a QCoreApplication without a GUI. Its event loop drives the model's signals
// and the qWaitFor calls.
QTEST_GUILESS_MAIN(TestModsPreparacion)
#include "tst_mods_preparacion.moc"
