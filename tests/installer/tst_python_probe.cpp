// The checkout's once-per-process Python probe, run in the helper program with PATH holding only
// stand-in interpreters that answer a version (3.9, 3.11, 3.12) or hang past the limit: the
// pipeline's choice (3.12 or newer, else "python") and the mod tool's (3.11 or newer, else none).
#include "installer_test.h"

#include <QJsonObject>
#include <QTest>

namespace {

enum class Kind { Ancient, Old, Hangs, Good };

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
        if (kind == Kind::Ancient)
            body += "echo 9\n";
        else if (kind == Kind::Old)
            body += "echo 11\n";
        else if (kind == Kind::Hangs)
            body += "exec /bin/sleep 60\n";
        else
            body += "echo 12\n";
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
        QTest::addColumn<int>("portable"); // 0 none, 1 an executable file, 2 a file that cannot run
        QTest::addColumn<QString>("answer");           // "@portable" for the portable Python
        QTest::addColumn<QString>("modTool");          // a name: its path in the folder; "@portable"; "" none
        QTest::addColumn<QStringList>("tried");        // names started, in order
        QTest::newRow("portable Python") << QStringList{"python3:good"} << 1 << "@portable" << "@portable"
                                         << QStringList();
        // The pipeline runs a broken portable Python and reports its failure; the mod tool looks further.
        QTest::newRow("portable Python that cannot run") << QStringList{"python3:old"} << 2 << "@portable"
                                                         << "python3" << QStringList{"python3"};
        QTest::newRow("none on PATH") << QStringList() << 0 << "python" << "" << QStringList();
        QTest::newRow("python3 is 3.11") << QStringList{"python3:old"} << 0 << "python" << "python3"
                                         << QStringList{"python3"};
        QTest::newRow("python3 good") << QStringList{"python3:good", "python:good"} << 0 << "python3"
                                      << "python3" << QStringList{"python3"};
        QTest::newRow("falls through to py") << QStringList{"python3:old", "python:old", "py:good"} << 0 << "py"
                                             << "python3" << QStringList{"python3", "python", "py"};
        QTest::newRow("python3 hangs past the limit") << QStringList{"python3:hangs", "py:good"} << 0 << "py"
                                                      << "py" << QStringList{"python3", "py"};
        QTest::newRow("3.9 then 3.11") << QStringList{"python3:ancient", "python:old"} << 0 << "python"
                                       << "python" << QStringList{"python3", "python"};
    }
    void probe()
    {
        QFETCH(QStringList, interpreters);
        QFETCH(int, portable);
        QFETCH(QString, answer);
        QFETCH(QString, modTool);
        QFETCH(QStringList, tried);
        TestCheckout checkout;
        checkout.addGameToml();
        QDir().mkpath(checkout.path("pythons"));
        for (const QString &item : interpreters) {
            const QString kind = item.section(':', 1);
            addInterpreter(checkout, item.section(':', 0, 0),
                           kind == "ancient" ? Kind::Ancient : kind == "old" ? Kind::Old : kind == "hangs" ? Kind::Hangs : Kind::Good);
        }
        QString portablePath;
        if (portable == 1)
            portablePath = checkout.addPortablePython();
        else if (portable == 2)
            portablePath = checkout.write("data/_tools/python/bin/python3", "not a program\n");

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
        const QString expectedModTool = modTool == "@portable" ? portablePath
                                        : modTool.isEmpty()    ? QString()
                                                               : checkout.path("pythons/" + modTool);
        QCOMPARE(result.value("modTool").toString(), expectedModTool);

        // Each candidate ran once, with the version question, though a Python was asked for three times.
        const QStringList lines = runs(checkout);
        QStringList names;
        for (const QString &line : lines) {
            names << line.section(' ', 0, 0);
            QVERIFY2(line.contains("-c import sys; print(sys.version_info[1] if sys.version_info[0] == 3 else -1)"),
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
