// Launch preparation, plan analysis and restoring the original files, against the stand-in
// mod tool's real staging.
#include "mods_checkout.h"
#include "mods_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kSiete{"KAL_ACTIVE_MODS",   "KAL_MOD_PATCH_LOG", "KAL_MOD_PATCH_TABLE",
                         "KAL_MOD_VFS_LOG",   "KAL_MOD_VFS_STATS", "KAL_MOD_VFS_TABLE",
                         "KAL_MOD_VFS_TRACE"};

const QString kElf = QStringLiteral("/games/kal/SCUS_904.21");
const QString kRunner = QStringLiteral("/build/ve2rRuntime/ps2EntryRunner");

QVariantMap preparar(ModsModel &model, const QString &pacote = {})
{
    return model.prepararEntorno(pacote, kElf, kRunner);
}

QJsonObject estado(const ModsCheckout &checkout)
{
    QFile f(checkout.path("data/mods/state.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QJsonObject diag(const QString &severity, const QString &message)
{
    return QJsonObject{{"severity", severity}, {"message", message}, {"mod", "a"}};
}

} // namespace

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
    void texturePack();
    void failures_data();
    void failures();
    void refusedWhileBusyOrWithoutPython();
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
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = preparar(model);
    QVERIFY(busy.settled());
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
    QCOMPARE(r.value("applied").toInt(), 0);
    QVERIFY(!r.contains("warnings"));
    QVERIFY(!r.contains("error"));
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.keys(), kSiete);
    for (const QVariant &v : env)
        QVERIFY(v.toString().isEmpty());
    QCOMPARE(model.notice(), QStringLiteral("No mods enabled; the original game is used."));
    QCOMPARE(checkout.commands(), QStringList{"plan"});
    QCOMPARE(checkout.calls().first(),
             (QStringList{"plan", "-p", "launcher", "--json", "--selected-elf", kElf, "--selected-runner", kRunner}));
}

void TestModsPreparacion::nothingEnabledRemovesTheProfilesPlan_data()
{
    QTest::addColumn<QString>("stagedBy");
    QTest::addColumn<bool>("deactivates");

    QTest::newRow("this profile's plan staged") << "launcher" << true;
    QTest::newRow("another profile's plan staged") << "beta" << false;
}

void TestModsPreparacion::nothingEnabledRemovesTheProfilesPlan()
{
    QFETCH(QString, stagedBy);
    QFETCH(bool, deactivates);

    ModsCheckout checkout;
    checkout.addMod("a", QJsonObject{{"files", QJsonObject{{"x.bin", "1"}}}});
    checkout.setEnabled(stagedBy, {"a"});
    checkout.write("data/mods/active-profile.txt", stagedBy.toUtf8());
    {
        ModsModel first(ModsCheckout::aqui());
        QVERIFY(preparar(first).value("ok").toBool());
    }
    QCOMPARE(estado(checkout).value("profile").toString(), stagedBy);
    checkout.write("data/mods/active-profile.txt", "launcher");
    checkout.setEnabled(stagedBy, {});
    checkout.setEnabled("launcher", {});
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
        QCOMPARE(checkout.calls(), (QList<QStringList>{
                     {"plan", "-p", "launcher", "--json", "--selected-elf", kElf, "--selected-runner", kRunner},
                     {"deactivate", "--reason", "launcher-ui"}}));
        QVERIFY(estado(checkout).value("activePlan").isNull());
        QVERIFY(!QFileInfo::exists(checkout.path("data/mods/hooks/plan.json")));
    } else {
        QCOMPARE(checkout.commands(), QStringList{"plan"});
        QVERIFY(estado(checkout).value("activePlan").isObject());
    }
}

void TestModsPreparacion::stagesTheEnabledMods()
{
    ModsCheckout checkout;
    checkout.addMod("hud", QJsonObject{{"version", "2.1"}, {"files", QJsonObject{{"ui/hud.bin", "H"}}}});
    checkout.addMod("fix", QJsonObject{{"version", "1.0"},
                                       {"capabilities", QJsonArray{"data_patch"}},
                                       {"priority", 5},
                                       {"patches", QJsonArray{QJsonObject{{"file", "a.dat"}, {"offset", 4}}}},
                                       {"warnings", QJsonArray{diag("warning", "old format")}}});
    checkout.setEnabled("launcher", {"hud", "fix"});
    ModsModel model(ModsCheckout::aqui());
    model.refresh();
    QVERIFY(model.stale() == false);
    checkout.clearCalls();

    BusyWatch busy(model);
    QSignalSpy diagSpy(&model, &ModsModel::diagnosticsChanged);
    const QVariantMap r = preparar(model);
    QVERIFY(busy.settled());
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
    QCOMPARE(r.value("applied").toInt(), 2);
    QCOMPARE(r.value("warnings").toInt(), 1);
    QCOMPARE(diagSpy.count(), 1);
    QCOMPARE(model.diagnostics().value(0).toMap().value("message").toString(), QStringLiteral("old format"));
    QCOMPARE(checkout.calls(), (QList<QStringList>{
                 {"plan", "-p", "launcher", "--json", "--selected-elf", kElf, "--selected-runner", kRunner},
                 {"apply", "-p", "launcher", "--selected-elf", kElf, "--selected-runner", kRunner}}));

    const QString mods = checkout.path("data/mods");
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.value("KAL_ACTIVE_MODS").toString(), QStringLiteral("hud @ 2.1;fix @ 1.0"));
    QCOMPARE(env.value("KAL_MOD_PATCH_TABLE").toString(), QDir::toNativeSeparators(mods + "/hooks/data-patches.tsv"));
    QCOMPARE(env.value("KAL_MOD_VFS_TABLE").toString(), QDir::toNativeSeparators(mods + "/hooks/vfs-overrides.tsv"));
    QCOMPARE(env.value("KAL_MOD_VFS_STATS").toString(), QDir::toNativeSeparators(mods + "/last-vfs-stats.json"));
    QVERIFY(env.value("KAL_MOD_VFS_TRACE").toString().isEmpty());
    QVERIFY(env.value("KAL_MOD_PATCH_LOG").toString().isEmpty());
    QVERIFY(!env.contains("KAL_TEXTURE_PACK"));
    QVERIFY(QFileInfo::exists(mods + "/hooks/vfs-overrides.tsv"));
    QVERIFY(model.requiresRebuild());
    QCOMPARE(model.notice(), QStringLiteral("2 mod(s) staged for the next launch"));
    QVERIFY(!model.stale());

    // The staged plan belongs to this profile: the refresh shows it active.
    model.refresh();
    QVERIFY(model.active());
    QVERIFY(!model.stale());
    // The selection changes: the tool reports the staged plan as stale.
    checkout.setEnabled("launcher", {"hud"});
    model.refresh();
    QVERIFY(model.stale());
    QVERIFY(preparar(model).value("ok").toBool());
    QVERIFY(!model.stale());
}

void TestModsPreparacion::labels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("labels");
    QTest::addColumn<QString>("firstLabel");

    QTest::newRow("forty mods: 32 labels") << 40 << "1.0" << 32 << "m00 @ 1.0";
    QTest::newRow("semicolon, tab and newline become spaces") << 1 << "1.0;beta\tx\r\ny" << 1
                                                              << "m00 @ 1.0 beta x  y";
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
        const QString id = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
        checkout.addMod(id, QJsonObject{{"version", version}});
        ids << id;
    }
    checkout.setEnabled("launcher", ids);
    ModsModel model(ModsCheckout::aqui());
    const QVariantMap r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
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
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
    const QVariantMap env = r.value("env").toMap();
    QVERIFY(env.value("KAL_MOD_VFS_LOG").toString().isEmpty());
    QVERIFY(env.value("KAL_MOD_VFS_TABLE").toString().isEmpty()); // no file overrides in the plan
    QCOMPARE(env.value("KAL_MOD_PATCH_LOG").toString(), QStringLiteral("1"));
    QCOMPARE(env.value("KAL_HUD_SCALE").toString(), QStringLiteral("1.5"));
    QCOMPARE(env.value("KAL_MOD_VFSEXTRA").toString(), QStringLiteral("kept"));
    QCOMPARE(env.value("KAL_TEXTURE_PACK").toString(), QStringLiteral("/mine")); // no texture pack staged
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

    const QStringList esperados = {
        QStringLiteral("The mod \"hud\" may not set KAL_MC0; the variable was left out."),
        QStringLiteral("The mod \"voces\" may not set LD_PRELOAD; the variable was left out."),
        QStringLiteral("A mod may not set PATH; the variable was left out."),
    };
    const auto comprobaciones = [&model] {
        QStringList mensajes;
        for (const QVariant &d : model.diagnostics())
            mensajes << d.toMap().value("mod").toString() + " | " + d.toMap().value("severity").toString() + " | "
                    + d.toMap().value("message").toString();
        return mensajes;
    };
    const QStringList lista = {"hud | warning | " + esperados.at(0), "voces | warning | " + esperados.at(1),
                               " | warning | " + esperados.at(2), "a | warning | old format"};

    const QVariantMap analisis = model.analizar();
    QVERIFY2(analisis.value("ok").toBool(), qPrintable(analisis.value("error").toString()));
    QCOMPARE(analisis.value("diagnostics").toInt(), 4);
    QCOMPARE(comprobaciones(), lista);

    const QVariantMap r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.value("KAL_HUD_SCALE").toString(), QStringLiteral("1.5"));
    for (const char *nombre : {"KAL_MC0", "PATH", "LD_PRELOAD"})
        QVERIFY2(!env.contains(QLatin1String(nombre)), nombre);
    QCOMPARE(comprobaciones(), lista);
    QVERIFY(preparar(model).value("ok").toBool());

    // One mod alone is named even where the plan does not say.
    checkout.setEnabled("launcher", {"hud"});
    QVERIFY(model.analizar().value("ok").toBool());
    QCOMPARE(model.diagnostics().value(1).toMap().value("message").toString(),
             QStringLiteral("The mod \"hud\" may not set PATH; the variable was left out."));

    QFile log(checkout.path("data/kal1/logs/launcher.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList escritos;
    for (const QByteArray &linea : log.readAll().split('\n')) {
        if (!linea.isEmpty())
            escritos << QString::fromUtf8(linea).section(QStringLiteral("  "), 1);
    }
    QCOMPARE(escritos, esperados + QStringList{QStringLiteral("The mod \"hud\" may not set PATH; the variable was left out.")});
}

void TestModsPreparacion::texturePack()
{
    ModsCheckout checkout;
    checkout.addMod("tex", QJsonObject{{"type", "texture-pack"},
                                       {"env", QJsonObject{{"KAL_TEXTURE_PACK", "/elsewhere"}}}});
    checkout.setEnabled("launcher", {"tex"});
    ModsModel model(ModsCheckout::aqui());

    // Together with the launcher's own texture pack: refused before anything is staged.
    BusyWatch busy(model);
    QVariantMap r = preparar(model, "/home/me/textures");
    QVERIFY(busy.settled());
    QVERIFY(!r.value("ok").toBool());
    QCOMPARE(r.value("error").toString(),
             QStringLiteral("A texture-pack mod and the launcher's texture pack are both selected. Disable one of them."));
    QVERIFY(!checkout.commands().contains("apply"));

    r = preparar(model);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
    const QString staging = estado(checkout).value("staging").toString();
    QVERIFY(!staging.isEmpty());
    QCOMPARE(r.value("env").toMap().value("KAL_TEXTURE_PACK").toString(),
             QDir::toNativeSeparators(staging + "/textures"));
    QVERIFY(QFileInfo(staging + "/textures").isDir());
}

void TestModsPreparacion::failures_data()
{
    QTest::addColumn<QJsonObject>("manifest"); // of the one enabled mod "a"
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("applied");        // whether "apply" ran

    QTest::newRow("plan fails") << QJsonObject{}
                                << QJsonObject{{"plan", QJsonObject{{"stderr", "no such build"}, {"exit", 2}}}}
                                << "no such build" << false;
    QTest::newRow("plan prints only JSON and fails")
        << QJsonObject{} << QJsonObject{{"plan", QJsonObject{{"stdout", "{}"}, {"exit", 2}}}}
        << "The mod manager failed without a diagnostic message." << false;
    QTest::newRow("plan unreadable") << QJsonObject{} << QJsonObject{{"plan", QJsonObject{{"stdout", "plan: ok"}}}}
                                     << "Could not read the mod plan: " << false;
    QTest::newRow("plan not an object") << QJsonObject{} << QJsonObject{{"plan", QJsonObject{{"stdout", "[]"}}}}
                                        << "Could not read the mod plan: " << false;
    QTest::newRow("error issue")
        << QJsonObject{{"issues", QJsonArray{diag("warning", "W"), diag("error", "  hooks   missing ")}}}
        << QJsonObject{} << "hooks missing" << false;
    QTest::newRow("the only mod excluded")
        << QJsonObject{{"exclude", "needs the Japanese build"}} << QJsonObject{} << "needs the Japanese build"
        << false;
    QTest::newRow("excluded without a message")
        << QJsonObject{}
        << QJsonObject{{"plan", QJsonObject{{"extra", QJsonObject{{"mods", QJsonArray{}},
                                                                  {"excluded", QJsonArray{diag("warning", "")}}}}}}}
        << "Every enabled mod was excluded." << false;
    QTest::newRow("apply fails") << QJsonObject{}
                                 << QJsonObject{{"apply", QJsonObject{{"stderr", "disk full"}, {"exit", 1}}}}
                                 << "disk full" << true;
    QTest::newRow("no staging after apply") << QJsonObject{}
                                            << QJsonObject{{"apply", QJsonObject{{"noStaging", true}}}}
                                            << "The mod activation did not produce a staging folder." << true;
    QTest::newRow("plan id changed") << QJsonObject{} << QJsonObject{{"apply", QJsonObject{{"planId", "other"}}}}
                                     << "The selected build or mods changed during preparation. Try again." << true;
    QTest::newRow("plan id of another type")
        << QJsonObject{} << QJsonObject{{"apply", QJsonObject{{"planId", 7}}}}
        << "The selected build or mods changed during preparation. Try again." << true;
}

void TestModsPreparacion::failures()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QJsonObject, control);
    QFETCH(QString, error);
    QFETCH(bool, applied);

    ModsCheckout checkout;
    checkout.addMod("a", manifest);
    checkout.setEnabled("launcher", {"a"});
    checkout.setControl(control);
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = preparar(model);
    QVERIFY(busy.settled());
    QCOMPARE(r.value("ok").toBool(), false);
    QVERIFY2(r.value("error").toString().startsWith(error), qPrintable(r.value("error").toString()));
    if (error.endsWith(": "))
        QVERIFY(r.value("error").toString().size() > error.size());
    QCOMPARE(checkout.commands().contains("apply"), applied);
    QVERIFY(!r.contains("applied"));
    // A failed preparation still hands back the seven empty variables.
    const QVariantMap env = r.value("env").toMap();
    QCOMPARE(env.keys(), kSiete);
    if (manifest.contains("issues")) // the diagnostics were updated before the refusal
        QCOMPARE(model.diagnostics().size(), 2);
}

void TestModsPreparacion::refusedWhileBusyOrWithoutPython()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.setEnabled("launcher", {"a"});
    {
        ModsModel model(ModsCheckout::aqui());
        QVariantMap dentroPreparar;
        QVariantMap dentroAnalizar;
        bool dentroDescartar = true;
        connect(&model, &ModsModel::busyChanged, this, [&] {
            if (!model.busy() || !dentroPreparar.isEmpty())
                return;
            dentroPreparar = preparar(model);
            dentroAnalizar = model.analizar();
            dentroDescartar = model.descartar();
        });
        QVERIFY(model.analizar().value("ok").toBool());
        QCOMPARE(dentroPreparar.value("ok").toBool(), false);
        QCOMPARE(dentroPreparar.value("error").toString(), QStringLiteral("The mod manager is busy."));
        QCOMPARE(dentroPreparar.value("env").toMap().keys(), kSiete);
        QCOMPARE(dentroAnalizar.value("error").toString(), QStringLiteral("The mod manager is busy."));
        QVERIFY(!dentroDescartar);
        QVERIFY(!model.busy());
        QCOMPARE(checkout.commands(), QStringList{"plan"});
    }
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir vacio;
    qputenv("PATH", vacio.path().toLocal8Bit());
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(!model.pythonReady()); // the interpreter is chosen when first needed: here, without one
    qputenv("PATH", path);
    BusyWatch busy(model);
    QCOMPARE(preparar(model).value("error").toString(), QStringLiteral("Python 3.11+ was not found."));
    QCOMPARE(model.analizar().value("error").toString(), QStringLiteral("Python 3.11+ was not found."));
    QVERIFY(busy.settled());
}

void TestModsPreparacion::analizar()
{
    ModsCheckout checkout;
    checkout.addMod("a", QJsonObject{{"files", QJsonObject{{"x.bin", "1"}}}});
    checkout.addMod("b", QJsonObject{{"files", QJsonObject{{"x.bin", "2"}}}, {"capabilities", QJsonArray{"data_patch"}}});
    checkout.addMod("c", QJsonObject{{"exclude", "wrong region"}});
    checkout.setEnabled("launcher", {"a", "b", "c"});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = model.analizar();
    QVERIFY(busy.settled());
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
    QCOMPARE(r.value("mods").toInt(), 2);
    QCOMPARE(r.value("excluded").toInt(), 1);
    QCOMPARE(r.value("diagnostics").toInt(), 2); // the conflict and the exclusion
    QCOMPARE(model.diagnostics().value(0).toMap().value("message").toString(),
             QStringLiteral("a and b both replace x.bin; b wins"));
    QCOMPARE(model.diagnostics().value(1).toMap().value("message").toString(), QStringLiteral("wrong region"));
    QCOMPARE(model.diagnostics().value(1).toMap().value("mod").toString(), QStringLiteral("c"));
    QVERIFY(model.requiresRebuild());
    QCOMPARE(checkout.calls(), (QList<QStringList>{{"plan", "-p", "launcher", "--json"}}));
    QVERIFY(!QFileInfo::exists(checkout.path("data/mods/hooks"))); // nothing staged
}

void TestModsPreparacion::analizarFailures_data()
{
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("setsLastError");

    QTest::newRow("tool failure") << QJsonObject{{"plan", QJsonObject{{"stderr", "broken store"}, {"exit", 1}}}}
                                  << "broken store" << true;
    QTest::newRow("not an object") << QJsonObject{{"plan", QJsonObject{{"stdout", "[1]"}}}}
                                   << "Could not read the mod plan." << false;
    QTest::newRow("not JSON") << QJsonObject{{"plan", QJsonObject{{"stdout", "fine"}}}}
                              << "Could not read the mod plan." << false;
    QTest::newRow("error issue")
        << QJsonObject{{"plan", QJsonObject{{"extra", QJsonObject{{"issues", QJsonArray{diag("error", "bad hook")}},
                                                                 {"requiresRebuild", true}}}}}}
        << "bad hook" << false;
}

void TestModsPreparacion::analizarFailures()
{
    QFETCH(QJsonObject, control);
    QFETCH(QString, error);
    QFETCH(bool, setsLastError);

    ModsCheckout checkout;
    checkout.setControl(control);
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = model.analizar();
    QVERIFY(busy.settled());
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("error").toString(), error);
    QCOMPARE(model.lastError(), setsLastError ? error : QString());
    QVERIFY(!r.contains("mods"));
    if (error == "bad hook") {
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
    QVERIFY(preparar(model).value("ok").toBool());
    model.refresh();
    QVERIFY(model.active());
    checkout.clearCalls();

    BusyWatch busy(model);
    QVERIFY(model.descartar());
    QVERIFY(busy.settled());
    QCOMPARE(checkout.calls().value(0), (QStringList{"deactivate", "--reason", "launcher-ui"}));
    QCOMPARE(checkout.commands().value(1), QStringLiteral("list")); // the refresh
    QVERIFY(!model.active());
    QVERIFY(!QFileInfo::exists(checkout.path("data/mods/hooks/plan.json")));
    // The refresh does not wipe what the page shows about the restore.
    QCOMPARE(model.notice(), QStringLiteral("Original files restored; the staged mods were removed."));
    QVERIFY(model.lastError().isEmpty());
}

void TestModsPreparacion::descartarClearsAnotherProfilesPlan()
{
    ModsCheckout checkout;
    checkout.setEnabled("beta", {});
    checkout.write("data/mods/state.json",
                   R"({"activePlan": {"planId": "p"}, "staging": "/s", "profile": "beta"})");
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QVERIFY(model.descartar());
    QVERIFY(busy.settled());
    QCOMPARE(checkout.calls().value(0), (QStringList{"deactivate", "--reason", "launcher-ui"}));
    QFile stateFile(checkout.path("data/mods/state.json"));
    QVERIFY(stateFile.open(QIODevice::ReadOnly));
    QVERIFY(QJsonDocument::fromJson(stateFile.readAll()).object().value("activePlan").isNull());
    QVERIFY(model.lastError().isEmpty());
    QCOMPARE(model.profile(), QStringLiteral("launcher"));
}

void TestModsPreparacion::descartarFailureStaysVisible()
{
    ModsCheckout checkout;
    checkout.setControl({{"deactivate", QJsonObject{{"stderr", "staging folder in use"}, {"exit", 1}}}});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QVERIFY(!model.descartar());
    QVERIFY(busy.settled());
    QCOMPARE(checkout.commands(), (QStringList{"deactivate", "list", "status", "profiles"}));
    QCOMPARE(model.lastError(), QStringLiteral("staging folder in use"));
    QVERIFY(model.notice().isEmpty());
}

QTEST_GUILESS_MAIN(TestModsPreparacion)
#include "tst_mods_preparacion.moc"
