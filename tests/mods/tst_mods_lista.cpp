// The mod list and state: the remembered profile, the refresh and its records, the tool's
// state, enabling mods, and the plan diagnostics.
#include "mods_checkout.h"
#include "mods_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject diag(const QString &severity, const QString &message)
{
    return QJsonObject{{"severity", severity}, {"message", message}};
}

QVariantMap registro(const ModsModel &model, const QString &key)
{
    for (const QVariant &v : model.mods()) {
        if (v.toMap().value("key").toString() == key)
            return v.toMap();
    }
    return {};
}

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

    QTest::newRow("no file") << QByteArray("<none>") << "launcher";
    QTest::newRow("valid name") << QByteArray("beta") << "beta";
    QTest::newRow("valid name and newline") << QByteArray("beta\n") << "beta";
    QTest::newRow("digits, underscore, hyphen") << QByteArray("x_y-9") << "x_y-9";
    QTest::newRow("capital letter") << QByteArray("Beta") << "launcher";
    QTest::newRow("32 letters") << QByteArray(32, 'a') << QString(32, 'a');
    QTest::newRow("33 letters") << QByteArray(33, 'a') << "launcher";
    QTest::newRow("space inside") << QByteArray("a b") << "launcher";
    QTest::newRow("accented letter") << QByteArray("ação") << "launcher";
    QTest::newRow("path") << QByteArray("../x") << "launcher";
    QTest::newRow("empty") << QByteArray("  \n") << "launcher";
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
    QTest::newRow("empty name: identifier") << QJsonObject{{"name", ""}} << "m" << "" << 0;
    QTest::newRow("two warnings, no issues")
        << QJsonObject{{"warnings", QJsonArray{diag("warning", "old format"), diag("warning", "W2")}}}
        << "m" << "old format" << 0;
    QTest::newRow("first error's message empty")
        << QJsonObject{{"issues", QJsonArray{diag("warning", "A"), diag("error", ""), diag("error", "B")}}}
        << "m" << "A" << 3;
    QTest::newRow("issue preferred over warning")
        << QJsonObject{{"issues", QJsonArray{diag("error", "broken archive")}},
                       {"warnings", QJsonArray{diag("warning", "W")}}}
        << "m" << "broken archive" << 1;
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
    checkout.addMod("other", QJsonObject{{"author", "Ana"}, {"capabilities", QJsonArray{"vfs"}}});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QSignalSpy modsSpy(&model, &ModsModel::modsChanged);
    model.refresh();
    QVERIFY(busy.settled());
    QVERIFY2(model.lastError().isEmpty(), qPrintable(model.lastError()));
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
    model.refresh();
    QCOMPARE(model.requiresRebuild(), requiresRebuild);
    QCOMPARE(model.enabledCount(), enabledCount);
}

void TestModsLista::activeFromState_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("active");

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
    QTest::newRow("plan false is still a plan")
        << QByteArray(R"({"activePlan": false, "profile": "launcher"})") << "launcher" << true;
}

void TestModsLista::activeFromState()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, profile);
    QFETCH(bool, active);

    ModsCheckout checkout;
    checkout.setEnabled("beta", {});
    checkout.write("data/mods/state.json", state);
    checkout.write("data/mods/active-profile.txt", profile.toUtf8());
    ModsModel model(ModsCheckout::aqui());
    QCOMPARE(model.profile(), profile);
    model.refresh();
    QVERIFY2(model.lastError().isEmpty(), qPrintable(model.lastError()));
    QCOMPARE(model.active(), active);
}

void TestModsLista::refreshFailures_data()
{
    QTest::addColumn<QJsonObject>("list");
    QTest::addColumn<QString>("lastError");

    QTest::newRow("tool error") << QJsonObject{{"stderr", "profile store locked"}, {"exit", 1}}
                                << "profile store locked";
    QTest::newRow("not JSON") << QJsonObject{{"stdout", "mods: a, b"}}
                              << "Could not read the mod list: ";
    QTest::newRow("object instead of array") << QJsonObject{{"stdout", "{\"mods\": []}"}}
                                             << "Could not read the mod list: ";
}

void TestModsLista::refreshFailures()
{
    QFETCH(QJsonObject, list);
    QFETCH(QString, lastError);

    ModsCheckout checkout;
    checkout.addMod("a");
    ModsModel model(ModsCheckout::aqui());
    model.refresh();
    QCOMPARE(model.mods().size(), 1);

    checkout.setControl({{"list", list}});
    BusyWatch busy(model);
    QSignalSpy modsSpy(&model, &ModsModel::modsChanged);
    QSignalSpy stateSpy(&model, &ModsModel::stateChanged);
    model.refresh();
    QVERIFY(busy.settled());
    QVERIFY2(model.lastError().startsWith(lastError), qPrintable(model.lastError()));
    if (lastError.endsWith(": "))
        QVERIFY(model.lastError().size() > lastError.size());
    QCOMPARE(modsSpy.count(), 0);
    QCOMPARE(stateSpy.count(), 1);
    QCOMPARE(model.mods().size(), 1); // the previous list stays
    QCOMPARE(checkout.commands().last(), QStringLiteral("list"));

    // A refresh that works again clears the error.
    checkout.setControl({});
    model.refresh();
    QVERIFY(model.lastError().isEmpty());
}

void TestModsLista::statusFailureIsSilent()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.setControl({{"status", QJsonObject{{"stdout", R"({"stale": true, "state": {}})"}}}});
    ModsModel model(ModsCheckout::aqui());
    model.refresh();
    QVERIFY(model.stale());

    checkout.setControl({{"status", QJsonObject{{"stderr", "no state"}, {"exit", 1}}}});
    model.refresh();
    QVERIFY(model.lastError().isEmpty());
    QVERIFY(model.stale()); // unchanged
    QCOMPARE(model.mods().size(), 1);

    checkout.setControl({{"status", QJsonObject{{"stdout", "[]"}}}});
    model.refresh();
    QVERIFY(model.stale());
}

void TestModsLista::refreshWithoutPython()
{
    ModsCheckout checkout;
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir vacio;
    qputenv("PATH", vacio.path().toLocal8Bit());
    ModsModel model(ModsCheckout::aqui());
    QVERIFY(!model.pythonReady()); // the interpreter is chosen when first needed: here, without one
    qputenv("PATH", path);
    BusyWatch busy(model);
    QSignalSpy stateSpy(&model, &ModsModel::stateChanged);
    model.refresh();
    QCOMPARE(model.lastError(), QStringLiteral("Python 3.11+ was not found."));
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
    connect(&model, &ModsModel::busyChanged, this, [&] {
        if (model.busy() && reentradas++ == 0) {
            const int antes = checkout.calls().size();
            const int senales = modsSpy.count() + stateSpy.count();
            model.refresh();
            QCOMPARE(checkout.calls().size(), antes);
            signalsDuringInner = modsSpy.count() + stateSpy.count() - senales;
        }
    });
    model.refresh();
    QCOMPARE(signalsDuringInner, 0);
    QVERIFY(!model.busy());
    QCOMPARE(modsSpy.count(), 1);
    QCOMPARE(checkout.commands().count("list"), 1);
}

void TestModsLista::setEnabledOne()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.addMod("b");
    ModsModel model(ModsCheckout::aqui());
    model.refresh();
    checkout.clearCalls();

    BusyWatch busy(model);
    QVERIFY(model.setEnabled("b", true));
    QVERIFY(busy.settled());
    QCOMPARE(model.enabledCount(), 1);
    QVERIFY(registro(model, "b").value("enabled").toBool());
    QCOMPARE(checkout.calls().first(), (QStringList{"enable", "-p", "launcher", "b"}));
    QCOMPARE(checkout.commands().value(1), QStringLiteral("list")); // the refresh follows

    QVERIFY(model.setEnabled("b", false));
    QCOMPARE(model.enabledCount(), 0);
    QVERIFY(busy.settled());
}

void TestModsLista::setEnabledRefusals()
{
    ModsCheckout checkout;
    checkout.addMod("good");
    checkout.addMod("bad", QJsonObject{{"valid", false}});
    ModsModel model(ModsCheckout::aqui());
    model.refresh();
    checkout.clearCalls();

    // Enabling an invalid mod: refused without a tool run or message.
    QVERIFY(!model.setEnabled("bad", true));
    QVERIFY(model.lastError().isEmpty());
    QVERIFY(checkout.calls().isEmpty());
    QVERIFY(!model.setEnabled(QString(), true));
    QVERIFY(checkout.calls().isEmpty());
    // Disabling it is allowed.
    QVERIFY(model.setEnabled("bad", false));

    // The tool refuses: its text becomes lastError and the list stays as it was.
    checkout.setControl({{"enable", QJsonObject{{"stderr", "mods folder is read-only"}, {"exit", 1}}}});
    checkout.clearCalls();
    BusyWatch busy(model);
    QSignalSpy modsSpy(&model, &ModsModel::modsChanged);
    QVERIFY(!model.setEnabled("good", true));
    QVERIFY(busy.settled());
    QCOMPARE(model.lastError(), QStringLiteral("mods folder is read-only"));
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
    model.refresh();
    checkout.clearCalls();

    BusyWatch busy(model);
    QVERIFY(model.setEnabledBatch({"c", "a", "b"}, true));
    QCOMPARE(checkout.calls().first(), (QStringList{"enable", "-p", "launcher", "c", "a", "b"}));
    QCOMPARE(model.enabledCount(), 3);

    QVERIFY(!model.setEnabledBatch({}, false));
    QVERIFY(!model.setEnabledBatch({"a", "ghost"}, false));
    QCOMPARE(model.lastError(), QStringLiteral("error: unknown mod 'ghost'"));
    QCOMPARE(model.enabledCount(), 3);
    QVERIFY(model.setEnabledBatch({"a", "b"}, false));
    QCOMPARE(model.enabledCount(), 1);
    QVERIFY(model.lastError().isEmpty());
    QVERIFY(busy.settled());
}

void TestModsLista::diagnosticsLimit_data()
{
    QTest::addColumn<QJsonObject>("extra"); // keys merged into the plan
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("severities");

    QStringList diez;
    for (int i = 0; i < 10; ++i)
        diez << "I" + QString::number(i);
    QStringList seis;
    for (int i = 0; i < 6; ++i)
        seis << "W" + QString::number(i);
    QTest::newRow("10 issues, 10 warnings: 10 and 6")
        << QJsonObject{{"issues", varios("info", "I", 10)}, {"warnings", varios("warning", "W", 10)}}
        << diez + seis << QStringList(10, "info") + QStringList(6, "warning");
    QTest::newRow("order issues, warnings, conflicts, excluded")
        << QJsonObject{{"excluded", QJsonArray{diag("warning", "E")}},
                       {"conflicts", QJsonArray{diag("warning", "C")}},
                       {"warnings", QJsonArray{diag("warning", "W")}},
                       {"issues", QJsonArray{diag("info", "I")}}}
        << QStringList{"I", "W", "C", "E"} << QStringList{"info", "warning", "warning", "warning"};
    QTest::newRow("empty messages skipped, severity defaults to warning")
        << QJsonObject{{"warnings", QJsonArray{diag("warning", "  "), QJsonObject{{"message", "bare"}}}}}
        << QStringList{"bare"} << QStringList{"warning"};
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
    const QVariantMap result = model.analizar();
    QVERIFY2(result.value("ok").toBool(), qPrintable(result.value("error").toString()));
    QCOMPARE(spy.count(), 1);
    QStringList gotMessages;
    QStringList gotSeverities;
    for (const QVariant &v : model.diagnostics()) {
        gotMessages << v.toMap().value("message").toString();
        gotSeverities << v.toMap().value("severity").toString();
    }
    QCOMPARE(gotMessages, messages);
    QCOMPARE(gotSeverities, severities);
    QCOMPARE(result.value("diagnostics").toInt(), messages.size());
}

QTEST_GUILESS_MAIN(TestModsLista)
#include "tst_mods_lista.moc"
