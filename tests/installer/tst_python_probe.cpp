// The once-per-process probe for a Python of version 3.12 or newer, run in the helper program
// with PATH holding only stand-in interpreters: too old, hanging past the limit, good.
#include "installer_test.h"

#include <QJsonObject>
#include <QTest>

namespace {

enum class Kind { Old, Hangs, Good };

} // namespace

class TestPythonProbe : public QObject
{
    Q_OBJECT

public:
    static void initMain() { installer_test::isolateEnvironment(); }

private:
    // Writes a stand-in interpreter `name` into `folder`; each start appends "<name> <pid>"
    // and its arguments to runs.log there.
    static void addInterpreter(TestCheckout &place, const QString &name, Kind kind)
    {
        // PATH holds only these stand-ins, so the script uses shell built-ins and absolute paths.
        QByteArray body = "#!/bin/sh\necho \"" + name.toUtf8() + " $$ $*\" >> \"${0%/*}/runs.log\"\n";
        if (kind == Kind::Old)
            body += "exit 1\n";
        else if (kind == Kind::Hangs)
            body += "exec /bin/sleep 60\n";
        else
            body += "exit 0\n";
        place.writeExecutable("pythons/" + name, body);
    }

    static QStringList runs(const TestCheckout &place)
    {
        QFile log(place.path("pythons/runs.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void probe_data()
    {
        QTest::addColumn<QStringList>("interpreters"); // name:kind
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("answer");           // "@portable" for the portable Python
        QTest::addColumn<QStringList>("tried");        // names started, in order
        QTest::newRow("portable Python") << QStringList{"python3:good"} << true << "@portable" << QStringList();
        QTest::newRow("none on PATH") << QStringList() << false << "python" << QStringList();
        QTest::newRow("python3 too old") << QStringList{"python3:old"} << false << "python" << QStringList{"python3"};
        QTest::newRow("python3 good") << QStringList{"python3:good", "python:good"} << false << "python3"
                                      << QStringList{"python3"};
        QTest::newRow("falls through to py") << QStringList{"python3:old", "python:old", "py:good"} << false << "py"
                                             << QStringList{"python3", "python", "py"};
        QTest::newRow("python3 hangs past the limit") << QStringList{"python3:hangs", "py:good"} << false << "py"
                                                      << QStringList{"python3", "py"};
    }
    void probe()
    {
        QFETCH(QStringList, interpreters);
        QFETCH(bool, portable);
        QFETCH(QString, answer);
        QFETCH(QStringList, tried);
        TestCheckout checkout;
        checkout.addGameToml();
        QDir().mkpath(checkout.path("pythons"));
        for (const QString &item : interpreters) {
            const QString kind = item.section(':', 1);
            addInterpreter(checkout, item.section(':', 0, 0),
                           kind == "old" ? Kind::Old : kind == "hangs" ? Kind::Hangs : Kind::Good);
        }
        QString portablePath;
        if (portable)
            portablePath = checkout.addPortablePython();

        const QString helper = installer_test::placeProgram(KAL_INSTALLER_HELPER, checkout.path("bin"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", checkout.path("pythons"));
        process.setProcessEnvironment(env);
        process.start(helper, {"python"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QJsonObject result = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        const QString expected = answer == "@portable" ? portablePath : answer;
        QCOMPARE(result.value("first").toString(), expected);
        QCOMPARE(result.value("second").toString(), expected);

        // Each candidate ran once, with the version check, even though python() was asked twice.
        const QStringList lines = runs(checkout);
        QStringList names;
        for (const QString &line : lines) {
            names << line.section(' ', 0, 0);
            QVERIFY2(line.contains("-c import sys; sys.exit(0 if sys.version_info >= (3, 12) else 1)"),
                     qPrintable(line));
        }
        QCOMPARE(names, tried);
        // A hanging candidate does not outlive the probe.
        for (const QString &line : lines)
            QVERIFY2(!installer_test::processAlive(line.section(' ', 1, 1).toLongLong()), qPrintable(line));
    }
};

QTEST_MAIN(TestPythonProbe)
#include "tst_python_probe.moc"
