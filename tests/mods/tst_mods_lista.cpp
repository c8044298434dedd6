// The mod list and state: the remembered profile, the refresh and its records, the tool's
// state, enabling mods, operations refused while one runs, and the plan diagnostics.
#include "esperar.h"
#include "mods_checkout.h"
#include "mods_model.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Unlike the bridge helper, this one always sets a severity and has no "mod" key.
QJsonObject diag(const QString &severity, const QString &message)
{
    return QJsonObject{{"severity", severity}, {"message", message}};
}

// Looks a record up by its "key"; the empty map it returns for an unknown key makes later
// `value()` reads give defaults (false, 0, empty).
QVariantMap registro(const ModsModel &model, const QString &key)
{
    for (const QVariant &v : model.mods()) {
        if (v.toMap().value("key").toString() == key)
            return v.toMap();
    }
    return {};
}

// True only when the refresh was accepted and ended with ok; completar's empty map for a refused
// or unfinished refresh gives false.
bool refrescar(ModsModel &model)
{
    return completar(model, [&] { return model.refresh(); }).value("ok").toBool();
}

// No error on the page's message line.
bool sinError(const ModsModel &model)
{
    return mensaje(model.lastError()).vacio();
}

// Gives `n` diagnostics named prefix0 to prefix(n-1), all with the same severity.
QJsonArray varios(const QString &severity, const QString &prefijo, int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(diag(severity, prefijo + QString::number(i)));
    return a;
}

} // namespace

class TestModsLista : public QObject
{
    Q_OBJECT

private slots:
    void activeProfileFile_data();
    void activeProfileFile();
    void constructionRunsNothing();
    void records_data();
    void records();
    void requiresRebuild_data();
    void requiresRebuild();
    void activeFromState_data();
    void activeFromState();
    void refreshFailures_data();
    void refreshFailures();
    void statusFailureIsSilent();
    void refreshWithoutPython();
    void refreshWhileBusyDoesNothing();
    void operationsWhileBusyAreRefused_data();
    void operationsWhileBusyAreRefused();
    void setEnabledOne();
    void setEnabledRefusals();
    void setEnabledBatch();
    void diagnosticsLimit_data();
    void diagnosticsLimit();
};

void TestModsLista::activeProfileFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>": no file
    QTest::addColumn<QString>("profile");

    // Without the file the profile is "launcher"; every rejected name below falls back to it too.
    QTest::newRow("no file") << QByteArray("<none>") << "launcher";
    QTest::newRow("valid name") << QByteArray("beta") << "beta";
    QTest::newRow("valid name and newline") << QByteArray("beta\n") << "beta";
    QTest::newRow("digits, underscore, hyphen") << QByteArray("x_y-9") << "x_y-9";
    QTest::newRow("capital letter") << QByteArray("Beta") << "launcher";
    // 32 characters is the longest name accepted; the 33-character row is rejected.
    QTest::newRow("32 letters") << QByteArray(32, 'a') << QString(32, 'a');
    QTest::newRow("33 letters") << QByteArray(33, 'a') << "launcher";
    QTest::newRow("space inside") << QByteArray("a b") << "launcher";
    QTest::newRow("accented letter") << QByteArray("ação") << "launcher";
    QTest::newRow("path") << QByteArray("../x") << "launcher";
    QTest::newRow("empty") << QByteArray("  \n") << "launcher";
    // One trailing newline is dropped ("beta\n" is accepted), but a second line makes the content
    // invalid.
    QTest::newRow("two lines") << QByteArray("a\nb") << "launcher";
}

void TestModsLista::activeProfileFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, profile);
    ModsCheckout checkout;
    if (content != "<none>")
        checkout.write("data/mods/active-profile.txt", content);
    ModsModel model(ModsCheckout::aqui());
    QCOMPARE(model.profile(), profile);
}

// Building the model runs no tool and leaves the lists empty; they fill only after a refresh.
void TestModsLista::constructionRunsNothing()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(model.mods().isEmpty());
    QVERIFY(model.profiles().isEmpty());
    QVERIFY(checkout.calls().isEmpty());
    QCOMPARE(model.modsDir(), checkout.root() + "/data/mods");
}

void TestModsLista::records_data()
{
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("issueText");
    QTest::addColumn<int>("issueCount");

    QTest::newRow("plain") << QJsonObject{{"name", "Better Fog"}} << "Better Fog" << "" << 0;
    // An empty "name" in the manifest makes the record show the mod id instead.
    QTest::newRow("empty name: identifier") << QJsonObject{{"name", ""}} << "m" << "" << 0;
    // With warnings only, the headline is the first warning's text, and issueCount stays 0 because
    // it counts only issues.
    QTest::newRow("two warnings, no issues")
        << QJsonObject{{"warnings", QJsonArray{diag("warning", "old format"), diag("warning", "W2")}}}
        << "m" << "old format" << 0;
    // issueCount counts every issue (3 here), while the text follows primerError's fallback to the
    // first diagnostic.
    QTest::newRow("first error's message empty")
        << QJsonObject{{"issues", QJsonArray{diag("warning", "A"), diag("error", ""), diag("error", "B")}}}
        << "m" << "A" << 3;
    QTest::newRow("issue preferred over warning")
        << QJsonObject{{"issues", QJsonArray{diag("error", "broken archive")}},
                       {"warnings", QJsonArray{diag("warning", "W")}}}
        << "m" << "broken archive" << 1;
    // Warning texts are shortened like any other headline: 300 'w' become 219 'w' plus U+2026.
    QTest::newRow("warning shortened")
        << QJsonObject{{"warnings", QJsonArray{diag("warning", QString(300, 'w'))}}}
        << "m" << QString(219, 'w') + QChar(0x2026) << 0;
}

void TestModsLista::records()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QString, name);
    QFETCH(QString, issueText);
    QFETCH(int, issueCount);

    ModsCheckout checkout;
    checkout.addMod("m", manifest);
    // The second mod carries keys of its own, to check that the tool's extra record keys reach the
    // model unchanged.
    checkout.addMod("other", QJsonObject{{"author", "Ana"}, {"capabilities", QJsonArray{"vfs"}}});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QSignalSpy modsSpy(&model, &ModsModel::modsChanged);
    const QVariantMap fin = completar(model, [&] { return model.refresh(); });
    QVERIFY(busy.settled());
    // A successful refresh ends with exactly {"ok": true}, with no key or detail, and emits
    // modsChanged once.
    QCOMPARE(fin, (QVariantMap{{"ok", true}}));
    QVERIFY(sinError(model));
    QCOMPARE(modsSpy.count(), 1);
    QCOMPARE(model.mods().size(), 2);

    const QVariantMap r = registro(model, "m");
    QCOMPARE(r.value("key").toString(), QStringLiteral("m"));
    QCOMPARE(r.value("label").toString(), QStringLiteral("m"));
    QCOMPARE(r.value("mod").toString(), QStringLiteral("m"));
    QCOMPARE(r.value("name").toString(), name);
    QCOMPARE(r.value("issueText").toString(), issueText);
    QCOMPARE(r.value("issueCount").toInt(), issueCount);
    // The tool's own keys pass through.
    const QVariantMap otro = registro(model, "other");
    QCOMPARE(otro.value("author").toString(), QStringLiteral("Ana"));
    QCOMPARE(otro.value("capabilities").toStringList(), QStringList{"vfs"});
    // A mod the manifest does not mark invalid is valid, and no mod is enabled until setEnabled
    // stores it in the profile.
    QCOMPARE(otro.value("valid").toBool(), true);
    QCOMPARE(otro.value("enabled").toBool(), false);
    // The profile list came with the refresh.
    QCOMPARE(model.profiles().value(0).toMap().value("name").toString(), QStringLiteral("launcher"));
}

void TestModsLista::requiresRebuild_data()
{
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<bool>("requiresRebuild");
    QTest::addColumn<int>("enabledCount");

    // In these rows requiresRebuild is true exactly when an enabled mod has the "data_patch"
    // capability; enabled mods with "vfs" alone do not require it.
    QTest::newRow("second enabled mod patches data") << QStringList{"a", "p"} << true << 2;
    QTest::newRow("patching mod disabled") << QStringList{"a"} << false << 1;
    QTest::newRow("only the patching mod") << QStringList{"p"} << true << 1;
    QTest::newRow("nothing enabled") << QStringList{} << false << 0;
}

void TestModsLista::requiresRebuild()
{
    QFETCH(QStringList, enabled);
    QFETCH(bool, requiresRebuild);
    QFETCH(int, enabledCount);

    ModsCheckout checkout;
    checkout.addMod("a", QJsonObject{{"capabilities", QJsonArray{"vfs"}}});
    checkout.addMod("p", QJsonObject{{"capabilities", QJsonArray{"vfs", "data_patch"}}});
    checkout.setEnabled("launcher", enabled);
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(refrescar(model));
    QCOMPARE(model.requiresRebuild(), requiresRebuild);
    QCOMPARE(model.enabledCount(), enabledCount);
}

void TestModsLista::activeFromState_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("active");

    // In these rows the model is active only when "activePlan" is present and not null and the
    // state's "profile" matches the model's current profile.
    QTest::newRow("plan of the current profile")
        << QByteArray(R"({"activePlan": {"planId": "x"}, "staging": "/s", "profile": "launcher"})")
        << "launcher" << true;
    QTest::newRow("plan of another profile")
        << QByteArray(R"({"activePlan": {"planId": "x"}, "staging": "/s", "profile": "beta"})")
        << "launcher" << false;
    QTest::newRow("plan of the current, other profile")
        << QByteArray(R"({"activePlan": {"planId": "x"}, "staging": "/s", "profile": "beta"})")
        << "beta" << true;
    QTest::newRow("plan null")
        << QByteArray(R"({"activePlan": null, "staging": "/s", "profile": "launcher"})") << "launcher"
        << false;
    QTest::newRow("plan missing") << QByteArray(R"({"profile": "launcher"})") << "launcher" << false;
    // A false value still counts: only a missing key or null clears it.
    QTest::newRow("plan false is still a plan")
        << QByteArray(R"({"activePlan": false, "profile": "launcher"})") << "launcher" << true;
}

void TestModsLista::activeFromState()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, profile);
    QFETCH(bool, active);

    ModsCheckout checkout;
    // This gives the tool a "beta" profile, so the rows whose current profile is beta refresh
    // against a profile that exists.
    checkout.setEnabled("beta", {});
    checkout.write("data/mods/state.json", state);
    checkout.write("data/mods/active-profile.txt", profile.toUtf8());
    ModsModel model(ModsCheckout::aqui());
    QCOMPARE(model.profile(), profile);
    QVERIFY(refrescar(model));
    QCOMPARE(model.active(), active);
}

void TestModsLista::refreshFailures_data()
{
    QTest::addColumn<QJsonObject>("list");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("detalle"); // "*": any non-empty text (the parser's)

    // The tool's stderr becomes the detail; unreadable output gets the parser's message, and a
    // JSON object instead of an array gets "not an array".
    QTest::newRow("tool error") << QJsonObject{{"stderr", "profile store locked"}, {"exit", 1}}
                                << "modsTextoHerramienta" << "profile store locked";
    QTest::newRow("not JSON") << QJsonObject{{"stdout", "mods: a, b"}} << "modsListaIlegible" << "*";
    QTest::newRow("object instead of array") << QJsonObject{{"stdout", "{\"mods\": []}"}}
                                             << "modsListaIlegible" << "not an array";
}

void TestModsLista::refreshFailures()
{
    QFETCH(QJsonObject, list);
    QFETCH(QString, clave);
    QFETCH(QString, detalle);

    ModsCheckout checkout;
    checkout.addMod("a");
    ModsModel model(ModsCheckout::aqui());
    // The first refresh fills one record, so the failing refresh below can show that the old list
    // is kept.
    QVERIFY(refrescar(model));
    QCOMPARE(model.mods().size(), 1);

    checkout.setControl({{"list", list}});
    BusyWatch busy(model);
    QSignalSpy modsSpy(&model, &ModsModel::modsChanged);
    // A failed refresh emits stateChanged once, for the message line, and never modsChanged.
    QSignalSpy stateSpy(&model, &ModsModel::stateChanged);
    const QVariantMap fin = completar(model, [&] { return model.refresh(); });
    QVERIFY(busy.settled());
    // The failure crosses as a key and a detail, in the result and on the message line alike.
    QCOMPARE(fin.value("ok"), QVariant(false));
    QCOMPARE(mensaje(fin), mensaje(model.lastError()));
    QCOMPARE(mensaje(fin).clave, clave);
    if (detalle == "*")
        QVERIFY(!mensaje(fin).detalle.isEmpty());
    else
        QCOMPARE(mensaje(fin).detalle, detalle);
    QCOMPARE(modsSpy.count(), 0);
    QCOMPARE(stateSpy.count(), 1);
    QCOMPARE(model.mods().size(), 1); // the previous list stays
    // "list" was the last tool run, so after it failed the refresh started no further command.
    QCOMPARE(checkout.commands().last(), QStringLiteral("list"));

    // A refresh that works again clears the error.
    checkout.setControl({});
    QVERIFY(refrescar(model));
    QVERIFY(sinError(model));
}

void TestModsLista::statusFailureIsSilent()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    // "status" reports stale, which the first refresh takes over.
    checkout.setControl({{"status", QJsonObject{{"stdout", R"({"stale": true, "state": {}})"}}}});
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(refrescar(model));
    QVERIFY(model.stale());

    // A failing "status" neither sets an error nor changes stale, and the refresh as a whole still
    // ends with ok.
    checkout.setControl({{"status", QJsonObject{{"stderr", "no state"}, {"exit", 1}}}});
    QVERIFY(refrescar(model));
    QVERIFY(sinError(model));
    QVERIFY(model.stale()); // unchanged
    QCOMPARE(model.mods().size(), 1);

    // Output that is not a status object leaves stale as it was (true).
    checkout.setControl({{"status", QJsonObject{{"stdout", "[]"}}}});
    QVERIFY(refrescar(model));
    QVERIFY(model.stale());
}

void TestModsLista::refreshWithoutPython()
{
    ModsCheckout checkout;
    // PATH is empty only while the model is built and pythonReady is asked; it is restored before
    // the refresh, yet the refresh still reports modsSinPython, so the choice made without PATH
    // stands.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir vacio;
    qputenv("PATH", vacio.path().toLocal8Bit());
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(!model.pythonReady()); // the interpreter is chosen when first needed: here, without one
    qputenv("PATH", path);
    BusyWatch busy(model);
    QSignalSpy stateSpy(&model, &ModsModel::stateChanged);
    const QVariantMap fin = completar(model, [&] { return model.refresh(); });
    // The result carries the key with an empty detail, and no tool run is recorded.
    QCOMPARE(fin, (QVariantMap{{"ok", false}, {"clave", "modsSinPython"}, {"detalle", ""}}));
    QCOMPARE(mensaje(model.lastError()), (ModsModel::Mensaje{"modsSinPython", {}}));
    QCOMPARE(stateSpy.count(), 1);
    QVERIFY(busy.settled());
    QVERIFY(checkout.calls().isEmpty());
}

void TestModsLista::refreshWhileBusyDoesNothing()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    ModsModel model(ModsCheckout::aqui());
    QSignalSpy modsSpy(&model, &ModsModel::modsChanged);
    QSignalSpy stateSpy(&model, &ModsModel::stateChanged);
    int reentradas = 0;
    int signalsDuringInner = -1;
    // A second refresh asked for while the first one holds busy (as a UI binding could).
    QSignalSpy finSpy(&model, &ModsModel::terminado);
    // When busy first turns on, a second refresh is tried from inside the signal; `reentradas`
    // keeps this to that one time.
    connect(&model, &ModsModel::busyChanged, this, [&] {
        if (model.busy() && reentradas++ == 0) {
            const int antes = checkout.calls().size();
            const int senales = modsSpy.count() + stateSpy.count();
            // The nested refresh returns false at once, with no tool run and no modsChanged or
            // stateChanged signal.
            QVERIFY(!model.refresh());
            QCOMPARE(checkout.calls().size(), antes);
            signalsDuringInner = modsSpy.count() + stateSpy.count() - senales;
        }
    });
    QVERIFY(refrescar(model));
    QCOMPARE(signalsDuringInner, 0);
    QVERIFY(entregadoLoPendiente(&model));
    // Only the outer refresh emits terminado, and `list` ran only once.
    QCOMPARE(finSpy.count(), 1); // the refused refresh ends nothing
    QVERIFY(!model.busy());
    QCOMPARE(modsSpy.count(), 1);
    QCOMPARE(checkout.commands().count("list"), 1);
}

// While an operation holds the tool, every other one asked for is refused at once: false, no
// tool run, no end of its own, no change; the launch preparation alone waits for its turn and
// runs when the first has ended.
void TestModsLista::operationsWhileBusyAreRefused_data()
{
    QTest::addColumn<QString>("operacion");
    for (const char *nombre : {"refresh", "setEnabled", "setEnabledBatch", "importarArchivos", "cambiarPerfil",
                               "crearPerfil", "borrarPerfil", "exportar", "analizar", "descartar", "importar",
                               "prepararEntorno"})
        QTest::newRow(nombre) << QString::fromLatin1(nombre);
}

void TestModsLista::operationsWhileBusyAreRefused()
{
    QFETCH(QString, operacion);
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.setEnabled("beta", {});
    // The package and the mod folder lie outside the checkout, so each import call has a real
    // source to refuse.
    QTemporaryDir fuera;
    const QString paquete = checkout.write(fuera.path() + "/drop.zip", "zip");
    // `carpeta` is the folder that holds the mod.json, which is what importar takes.
    const QString carpeta = QFileInfo(checkout.write(fuera.path() + "/m/mod.json", R"({"id": "m"})")).path();
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(refrescar(model));
    // The calls of the setup refresh are dropped, so the checks below see only the analysis and
    // whatever ran inside it.
    checkout.clearCalls();

    const QMap<QString, std::function<bool()>> llamadas{
        {"refresh", [&] { return model.refresh(); }},
        {"setEnabled", [&] { return model.setEnabled("a", true); }},
        {"setEnabledBatch", [&] { return model.setEnabledBatch({"a"}, true); }},
        {"importarArchivos", [&] { return model.importarArchivos({paquete}); }},
        {"cambiarPerfil", [&] { return model.cambiarPerfil("beta"); }},
        {"crearPerfil", [&] { return model.crearPerfil("nuevo", QString()); }},
        {"borrarPerfil", [&] { return model.borrarPerfil("beta"); }},
        {"exportar", [&] { return model.exportar("a"); }},
        {"analizar", [&] { return model.analizar(); }},
        {"descartar", [&] { return model.descartar(); }},
        {"importar", [&] { return model.importar(carpeta, false); }},
        {"prepararEntorno", [&] { return model.prepararEntorno(QString(), "/g/elf", "/g/runner"); }},
    };
    QVERIFY(llamadas.contains(operacion));

    QSignalSpy fines(&model, &ModsModel::terminado);
    int intentos = 0;
    bool aceptada = false;
    int llamadasDentro = -1;
    // This reacts only to the first time busy turns on, the one caused by analizar below, and
    // tries the row's operation then, storing whether it was accepted and how many tool runs had
    // been made at that moment.
    connect(&model, &ModsModel::busyChanged, this, [&] {
        if (!model.busy() || intentos++ > 0)
            return;
        aceptada = llamadas.value(operacion)();
        llamadasDentro = int(checkout.calls().size());
    });
    // analizar is the operation that holds the tool; since the tried operation runs inside
    // busyChanged, exactly one try must have happened by the time analizar returns.
    QVERIFY(model.analizar());
    QCOMPARE(intentos, 1);
    QCOMPARE(llamadasDentro, 0);
    // prepararEntorno is queued and ends on its own, so its row waits for two terminado signals;
    // every other row waits for one.
    QVERIFY(QTest::qWaitFor([&] { return fines.count() >= (operacion == "prepararEntorno" ? 2 : 1); }, 120000));
    QVERIFY(entregadoLoPendiente(&model));
    QCOMPARE(fines.first().at(0).toString(), QStringLiteral("analizar"));
    QVERIFY(!model.busy());
    if (operacion != "prepararEntorno") {
        QVERIFY(!aceptada);
        QCOMPARE(fines.count(), 1);
        // The only tool run is analizar's own plan: the refused operation changed no profile, left
        // beta in place and copied no package.
        QCOMPARE(checkout.calls(), (QList<QStringList>{{"plan", "-p", "launcher", "--json"}}));
        QCOMPARE(model.profile(), QStringLiteral("launcher"));
        QVERIFY(model.profiles().size() == 2); // beta is still there
        QVERIFY(!QFileInfo::exists(checkout.path("data/mods/mods/drop.zip")));
        return;
    }
    // The preparation waited and then ran: its plan after the check's.
    QVERIFY(aceptada);
    QCOMPARE(fines.count(), 2);
    QCOMPARE(fines.at(1).at(0).toString(), QStringLiteral("prepararEntorno"));
    QVERIFY(fines.at(1).at(1).toMap().value("ok").toBool());
    QCOMPARE(checkout.commands(), (QStringList{"plan", "plan"}));
    // The first four arguments of the second run are "plan -p launcher --json"; after them come
    // the chosen ELF and runner.
    QCOMPARE(checkout.calls().at(1).mid(4), (QStringList{"--selected-elf", "/g/elf", "--selected-runner", "/g/runner"}));
    QVERIFY(!model.preparando());
}

void TestModsLista::setEnabledOne()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.addMod("b");
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(refrescar(model));
    checkout.clearCalls();

    BusyWatch busy(model);
    // Enabling ends with exactly {"ok": true}, and the tool gets the profile and then the id.
    QCOMPARE(completar(model, [&] { return model.setEnabled("b", true); }), (QVariantMap{{"ok", true}}));
    QVERIFY(busy.settled());
    QCOMPARE(model.enabledCount(), 1);
    QVERIFY(registro(model, "b").value("enabled").toBool());
    QCOMPARE(checkout.calls().first(), (QStringList{"enable", "-p", "launcher", "b"}));
    // The enable run is followed by a refresh, which starts with "list".
    QCOMPARE(checkout.commands().value(1), QStringLiteral("list")); // the refresh follows

    QVERIFY(completar(model, [&] { return model.setEnabled("b", false); }).value("ok").toBool());
    QCOMPARE(model.enabledCount(), 0);
    QVERIFY(busy.settled());
}

void TestModsLista::setEnabledRefusals()
{
    ModsCheckout checkout;
    checkout.addMod("good");
    checkout.addMod("bad", QJsonObject{{"valid", false}});
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(refrescar(model));
    checkout.clearCalls();

    // Enabling an invalid mod: refused without a tool run, message or end.
    QSignalSpy finSpy(&model, &ModsModel::terminado);
    // An invalid mod cannot be enabled: the call returns false, sets no message and never turns
    // busy on.
    QVERIFY(!model.setEnabled("bad", true));
    QVERIFY(sinError(model));
    QVERIFY(!model.busy());
    // An empty id is refused the same way; afterwards there are still no tool runs and no
    // terminado.
    QVERIFY(!model.setEnabled(QString(), true));
    QVERIFY(entregadoLoPendiente(&model));
    QVERIFY(checkout.calls().isEmpty());
    QCOMPARE(finSpy.count(), 0);
    // Disabling it is allowed.
    QVERIFY(completar(model, [&] { return model.setEnabled("bad", false); }).value("ok").toBool());

    // The tool refuses: its text becomes lastError and the list stays as it was.
    checkout.setControl({{"enable", QJsonObject{{"stderr", "mods folder is read-only"}, {"exit", 1}}}});
    checkout.clearCalls();
    BusyWatch busy(model);
    QSignalSpy modsSpy(&model, &ModsModel::modsChanged);
    const QVariantMap fin = completar(model, [&] { return model.setEnabled("good", true); });
    QVERIFY(busy.settled());
    QCOMPARE(fin, (QVariantMap{{"ok", false}, {"clave", "modsTextoHerramienta"}, {"detalle", "mods folder is read-only"}}));
    QCOMPARE(mensaje(model.lastError()), (ModsModel::Mensaje{"modsTextoHerramienta", "mods folder is read-only"}));
    // After the tool refuses, no refresh replaces the list: modsChanged does not fire, "enable" is
    // the only command and "good" stays disabled.
    QCOMPARE(modsSpy.count(), 0);
    QCOMPARE(checkout.commands(), QStringList{"enable"});
    QVERIFY(!registro(model, "good").value("enabled").toBool());
}

void TestModsLista::setEnabledBatch()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.addMod("b");
    checkout.addMod("c");
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(refrescar(model));
    checkout.clearCalls();

    BusyWatch busy(model);
    QVERIFY(completar(model, [&] { return model.setEnabledBatch({"c", "a", "b"}, true); }).value("ok").toBool());
    // A batch is one "enable" run with every id in the order given.
    QCOMPARE(checkout.calls().first(), (QStringList{"enable", "-p", "launcher", "c", "a", "b"}));
    QCOMPARE(model.enabledCount(), 3);

    // An empty batch is refused at once, so completar is not used for it.
    QVERIFY(!model.setEnabledBatch({}, false));
    const QVariantMap fallo = completar(model, [&] { return model.setEnabledBatch({"a", "ghost"}, false); });
    QCOMPARE(mensaje(fallo), (ModsModel::Mensaje{"modsTextoHerramienta", "error: unknown mod 'ghost'"}));
    QCOMPARE(mensaje(model.lastError()), mensaje(fallo));
    QCOMPARE(model.enabledCount(), 3);
    // Disabling "a" and "b" leaves only "c" enabled, and this success clears the earlier error.
    QVERIFY(completar(model, [&] { return model.setEnabledBatch({"a", "b"}, false); }).value("ok").toBool());
    QCOMPARE(model.enabledCount(), 1);
    QVERIFY(sinError(model));
    QVERIFY(busy.settled());
}

void TestModsLista::diagnosticsLimit_data()
{
    QTest::addColumn<QJsonObject>("extra"); // keys merged into the plan
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("severities");

    // Expected order for the first row: all 10 issues, then the first 6 warnings, since the list
    // stops at 16 entries.
    QStringList diez;
    for (int i = 0; i < 10; ++i)
        diez << "I" + QString::number(i);
    QStringList seis;
    for (int i = 0; i < 6; ++i)
        seis << "W" + QString::number(i);
    QTest::newRow("10 issues, 10 warnings: 10 and 6")
        << QJsonObject{{"issues", varios("info", "I", 10)}, {"warnings", varios("warning", "W", 10)}}
        << diez + seis << QStringList(10, "info") + QStringList(6, "warning");
    // The diagnostics are listed as issues, warnings, conflicts, excluded, whatever order the keys
    // have in the plan.
    QTest::newRow("order issues, warnings, conflicts, excluded")
        << QJsonObject{{"excluded", QJsonArray{diag("warning", "E")}},
                       {"conflicts", QJsonArray{diag("warning", "C")}},
                       {"warnings", QJsonArray{diag("warning", "W")}},
                       {"issues", QJsonArray{diag("info", "I")}}}
        << QStringList{"I", "W", "C", "E"} << QStringList{"info", "warning", "warning", "warning"};
    // A blank message is skipped and does not use up a slot; a missing severity is shown as
    // "warning".
    QTest::newRow("empty messages skipped, severity defaults to warning")
        << QJsonObject{{"warnings", QJsonArray{diag("warning", "  "), QJsonObject{{"message", "bare"}}}}}
        << QStringList{"bare"} << QStringList{"warning"};
    // The 20 conflicts fill all 16 slots, so the excluded entries never appear.
    QTest::newRow("20 conflicts: 16")
        << QJsonObject{{"conflicts", varios("warning", "C", 20)}, {"excluded", varios("warning", "E", 2)}}
        << [] { QStringList l; for (int i = 0; i < 16; ++i) l << "C" + QString::number(i); return l; }()
        << QStringList(16, "warning");
}

void TestModsLista::diagnosticsLimit()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, severities);

    ModsCheckout checkout;
    checkout.setControl({{"plan", QJsonObject{{"extra", extra}}}});
    ModsModel model(ModsCheckout::aqui());
    QSignalSpy spy(&model, &ModsModel::diagnosticsChanged);
    const QVariantMap result = completar(model, [&] { return model.analizar(); });
    QVERIFY2(result.value("ok").toBool(), qPrintable(result.value("clave").toString()));
    // One analysis emits diagnosticsChanged once, however many entries it has.
    QCOMPARE(spy.count(), 1);
    QStringList gotMessages;
    QStringList gotSeverities;
    for (const QVariant &v : model.diagnostics()) {
        gotMessages << v.toMap().value("message").toString();
        gotSeverities << v.toMap().value("severity").toString();
    }
    QCOMPARE(gotMessages, messages);
    QCOMPARE(gotSeverities, severities);
    // The result's "diagnostics" count is the number of entries kept after the limit, not the
    // number in the plan.
    QCOMPARE(result.value("diagnostics").toInt(), messages.size());
}

QTEST_GUILESS_MAIN(TestModsLista)
#include "tst_mods_lista.moc"
