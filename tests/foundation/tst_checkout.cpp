// The checkout value: where the launcher finds the repository it works on, seen from folders at
// several depths below a test checkout, the folder handed to kal-session, and the known paths.
#include "checkout.h"
#include "game_checkout.h"

#include <QDir>
#include <QTest>

class TestCheckoutValue : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<int>("depth");        // folders between the checkout and the program
        QTest::addColumn<bool>("gameToml");    // games/kal1/game.toml present
        QTest::addColumn<bool>("runtimeToml"); // engine/runtime.toml present
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("sessionRoot"); // kal-session gets the checkout (else the working folder's parent)
        QTest::newRow("in the checkout") << 0 << true << true << true << true;
        QTest::newRow("five levels below") << 5 << true << true << true << true;
        QTest::newRow("six levels below") << 6 << true << true << false << false;
        QTest::newRow("no game.toml, runtime.toml only") << 2 << false << true << false << true;
        QTest::newRow("game.toml only") << 1 << true << false << true << false;
        QTest::newRow("neither") << 0 << false << false << false << false;
    }
    void find()
    {
        QFETCH(int, depth);
        QFETCH(bool, gameToml);
        QFETCH(bool, runtimeToml);
        QFETCH(bool, found);
        QFETCH(bool, sessionRoot);
        TestCheckout place;
        if (gameToml)
            place.addGameToml();
        if (runtimeToml)
            place.write("engine/runtime.toml", "commit = \"abc\"\n");
        QString program = place.root();
        for (int i = 1; i <= depth; ++i)
            program += QStringLiteral("/level%1").arg(i);
        QVERIFY(QDir().mkpath(program));
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path() + "/"));

        const Checkout checkout = Checkout::find(program);
        QCOMPARE(checkout.found(), found);
        // Outside a checkout the program's own folder stands as the root: paths below it are absent.
        QCOMPARE(checkout.root(), found ? place.root() : program);
        const QString workParent = QDir::cleanPath(QDir::currentPath() + "/..");
        QCOMPARE(checkout.sessionRepository(), sessionRoot ? place.root() : workParent);
    }

    void knownPaths()
    {
        const Checkout checkout = Checkout::at("/x/repo/./");
        QCOMPARE(checkout.root(), QStringLiteral("/x/repo"));
        QVERIFY(checkout.found());
        QCOMPARE(checkout.gameId(), QStringLiteral("kal1"));
        QCOMPARE(checkout.gameToml(), QStringLiteral("/x/repo/games/kal1/game.toml"));
        QCOMPARE(checkout.gameDataDir(), QStringLiteral("/x/repo/data/kal1"));
        QCOMPARE(checkout.modsDir(), QStringLiteral("/x/repo/data/mods"));
        QCOMPARE(checkout.modTool(), QStringLiteral("/x/repo/tools/mods/kal_mods_cli.py"));
        QCOMPARE(checkout.pipelineScript("build.ps1"), QStringLiteral("/x/repo/tools/pipeline/build.ps1"));
        QCOMPARE(checkout.discIdentifier(), QStringLiteral("/x/repo/tools/disc/identify.py"));
        QCOMPARE(checkout.portablePython(), QStringLiteral("/x/repo/data/_tools/python/bin/python3"));
        QCOMPARE(checkout.sessionRepository(), QStringLiteral("/x/repo"));
    }
};

QTEST_GUILESS_MAIN(TestCheckoutValue)
#include "tst_checkout.moc"
