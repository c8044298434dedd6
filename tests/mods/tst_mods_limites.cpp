// An operation whose tool run passes its time limit: the tool is killed, the operation
// reports the timeout text and busy is clear again. Uses the real limit of profile creation
// (15 s), so it sits in an executable of its own that runs beside the others.
#include "mods_checkout.h"
#include "mods_model.h"

#include <QProcess>
#include <QTest>

class TestModsLimites : public QObject
{
    Q_OBJECT

private slots:
    void timedOutOperationClearsBusy();
};

void TestModsLimites::timedOutOperationClearsBusy()
{
    ModsCheckout checkout;
    checkout.setControl({{"profiles", QJsonObject{{"sleep", 120}}}});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QSignalSpy profilesSpy(&model, &ModsModel::profilesChanged);
    const QVariantMap r = completar(model, [&] { return model.crearPerfil("slow", QString()); });
    QVERIFY(busy.settled());
    QVERIFY(r.contains("ok"));
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsSinRespuesta", {}}));
    QCOMPARE(profilesSpy.count(), 0);

    QProcess pgrep;
    pgrep.start("pgrep", {"-f", checkout.root() + "/tools/mods/kal_mods_cli.py"});
    QVERIFY(pgrep.waitForFinished(5000));
    QCOMPARE(pgrep.exitCode(), 1); // no tool left running

    // The model works again at once.
    checkout.setControl({});
    QVERIFY(completar(model, [&] { return model.crearPerfil("fast", QString()); }).value("ok").toBool());
}

QTEST_GUILESS_MAIN(TestModsLimites)
#include "tst_mods_limites.moc"
