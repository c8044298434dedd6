// The regional builds registry: every exclusion reason, the frame address bounds, duplicates,
// names in messages, the once-per-run report, path comparison and the fingerprint cache.
#include "installer_test.h"
#include "regional_installations.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <utime.h>

namespace {

// These reason texts must match the registry's wording exactly, because each test compares them
// both with the warning that is emitted and with the line that is written to launcher.log.
const QString kIncomplete = "the registration is incomplete or has an invalid frame address";
const QString kFingerprint = "the runner or disc no longer matches its registration (build fingerprint mismatch)";
const QString kNoCache = "the build directory is missing its CMake cache";
const QString kForeign = "the build directory does not belong to this checkout";
const QString kNoLayout = "the regional disc is not prepared (missing .disc_layout)";
// This is the list-level message. It replaces every per-entry report when the whole registration
// list is rejected, and foreignList checks it on both stderr and in the log.
const QString kListIgnored = "Regional builds were ignored: the registration list does not belong to this "
                             "checkout, or games/kal1/game.toml changed. Re-register the regional build "
                             "with tools/pipeline/register_region.py.";

// Builds the full per-entry warning. The name is what regionName would show, and the region is the
// id, or "no region id" when the id is empty.
QString exclusion(const QString &name, const QString &region, const QString &reason)
{
    return QStringLiteral("Regional build \"%1\" (%2) was excluded: %3. Re-register it with "
                          "tools/pipeline/register_region.py.")
        .arg(name, region, reason);
}

// Returns no lines when launcher.log cannot be opened, so a run that logged nothing compares equal
// to an empty list.
QStringList logLines(const TestCheckout &checkout)
{
    QFile log(checkout.path("data/kal1/logs/launcher.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // A log that ends with a line feed splits into a trailing empty element. Dropping it means a
    // single logged message gives a list of size 1.
    QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The message part of a launcher.log line: "<local date and time>  <message>".
QString logMessage(const QString &line)
{
    // Only the text before the first double space is parsed as the stamp. A line without a valid
    // ISO stamp comes back with a "<no time stamp> " prefix, so the comparison fails and shows the
    // raw line.
    const QString stamp = line.section("  ", 0, 0);
    if (!QDateTime::fromString(stamp, Qt::ISODate).isValid())
        return QStringLiteral("<no time stamp> ") + line;
    // Everything after the first double space is kept, so a message that itself holds a double
    // space, as in reportOnOneLine, comes back whole.
    return line.section("  ", 1);
}

} // namespace

class TestRegional : public QObject
{
    Q_OBJECT

public:
    // QTest calls initMain before it constructs the application and the test object, so the
    // isolation is in place before any case runs.
    static void initMain() { installer_test::isolateEnvironment(); }

private:
    // Only ever incremented, so each call to freshRegion in this process yields a new id: R1, R2,
    // and so on.
    int m_serial = 0;

    // A region id no earlier case of this process has used, so its reports are fresh.
    QString freshRegion() { return QStringLiteral("R%1").arg(++m_serial); }

private slots:
    // The change column is either "key=value", which overwrites one field of the registration, or
    // a named action that exclusions() applies to the files on disk. The frame rows bound the
    // accepted range: 0x100000 and 0x1FFFFC pass, while 0xFFFFC, 0x1FFFFE and 0x2000000 are
    // refused.
    void exclusions_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason"); // empty: accepted
        QTest::newRow("valid") << "" << "";
        // "region=" stores an empty string rather than removing the key, and that empty id is
        // reported as having no region id.
        QTest::newRow("no region") << "region=" << "the entry has no region id";
        QTest::newRow("relative runner") << "runner=build/ps2EntryRunner" << kIncomplete;
        QTest::newRow("relative elf") << "elf=disc/SLES_000.00" << kIncomplete;
        QTest::newRow("no data folder") << "dataDir=" << kIncomplete;
        QTest::newRow("frame 0x1FFFFC") << "framePc=0x1FFFFC" << "";
        QTest::newRow("frame 0x100000") << "framePc=0x100000" << "";
        // 2031616 in decimal and 07600000 in octal are both 0x1F0000, and both are accepted with
        // their text kept as written.
        QTest::newRow("frame decimal") << "framePc=2031616" << "";
        QTest::newRow("frame octal") << "framePc=07600000" << "";
        QTest::newRow("frame 0x1FFFFE") << "framePc=0x1FFFFE" << kIncomplete;
        QTest::newRow("frame 0xFFFFC") << "framePc=0xFFFFC" << kIncomplete;
        QTest::newRow("frame 0x2000000") << "framePc=0x2000000" << kIncomplete;
        QTest::newRow("frame text") << "framePc=main loop" << kIncomplete;
        // An empty framePc counts as incomplete, the same as text that is not a number.
        QTest::newRow("frame missing") << "framePc=" << kIncomplete;
        // The text goes to the runner as it is (found by fuzzing).
        QTest::newRow("frame with spaces") << "framePc= 0x1F0000" << kIncomplete;
        QTest::newRow("short runner hash") << "runner_sha256=short" << kIncomplete;
        // Upper-casing the stored ELF digest is reported as a fingerprint mismatch, so stored
        // hashes only match as the exact lower-case text.
        QTest::newRow("upper-case hash") << "upper elf_sha256" << kFingerprint;
        QTest::newRow("runner rebuilt") << "rebuild runner" << kFingerprint;
        QTest::newRow("elf replaced") << "rebuild elf" << kFingerprint;
        QTest::newRow("no CMake cache") << "remove cache" << kNoCache;
        QTest::newRow("other source") << "source=/elsewhere/PS2Recomp" << kForeign;
        // The source path is upper-cased, written with backslashes and given a trailing separator,
        // and it still counts as this checkout (see samePath).
        QTest::newRow("source differs in case and slashes") << "source case" << "";
        // A cache holding only CMAKE_BUILD_TYPE names no source folder, so the build is treated as
        // belonging to another checkout.
        QTest::newRow("cache without home") << "empty cache" << kForeign;
        QTest::newRow("disc not prepared") << "remove layout" << kNoLayout;
    }
    void exclusions()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        // Each row gets its own checkout, so files removed or rewritten in one row never reach
        // another.
        TestCheckout checkout;
        checkout.addGameToml();
        // A new region id per row keeps each row's exclusion message distinct from those already
        // reported in this process.
        const QString region = freshRegion();
        // The extra elf_crc field is passed through the registry untouched and is checked on the
        // accepted record further down.
        QJsonObject entry = checkout.addRegionalBuild(region, "Europe " + region, {{"elf_crc", "0badf00d"}});
        // The CMake cache sits one folder above the folder that holds the runner.
        const QString cache = QFileInfo(entry.value("runner").toString()).absolutePath() + "/../CMakeCache.txt";

        if (change.contains('=')) {
            // Splitting at the first '=' leaves any later '=' inside the value, and an empty value
            // overwrites the field instead of removing it.
            entry.insert(change.section('=', 0, 0), change.section('=', 1));
        } else if (change == "upper elf_sha256") {
            entry.insert("elf_sha256", entry.value("elf_sha256").toString().toUpper());
        } else if (change == "rebuild runner") {
            checkout.writeExecutable(entry.value("runner").toString(), "#!/bin/sh\necho rebuilt\n");
        } else if (change == "rebuild elf") {
            checkout.write(entry.value("elf").toString(), TestCheckout::validElf(8192));
        } else if (change == "remove cache") {
            QVERIFY(QFile::remove(cache));
        } else if (change == "source case") {
            // The appended backslash adds a trailing separator on top of the changed case and
            // slashes.
            entry.insert("source", entry.value("source").toString().toUpper().replace('/', '\\') + "\\");
        } else if (change == "empty cache") {
            checkout.write(cache, "CMAKE_BUILD_TYPE:STRING=Release\n");
        } else if (change == "remove layout") {
            QVERIFY(QFile::remove(QFileInfo(entry.value("elf").toString()).absolutePath() + "/.disc_layout"));
        }
        // The registration is written only after all the file changes, so the entry describes the
        // files as they now are.
        checkout.writeRegistrations({entry});

        // Mirrors how the registry names an entry whose region id is empty.
        const QString message = exclusion("Europe " + region, entry.value("region").toString().isEmpty()
                                                    ? QStringLiteral("no region id")
                                                    : entry.value("region").toString(),
                                          reason);
        // The ignoreMessage must be registered before read(). Rows that are accepted expect no
        // warning at all.
        if (!reason.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable("regional builds: " + message));
        const QVariantList records = RegionalInstallations::read(checkout.root(), "kal1");
        if (reason.isEmpty()) {
            QCOMPARE(records.size(), 1);
            // An accepted entry leaves launcher.log absent or empty.
            QCOMPARE(logLines(checkout), QStringList());
            const QVariantMap record = records.first().toMap();
            // The record's language key is "region:" followed by the id, which is how forElf tells
            // the builds apart.
            QCOMPARE(record.value("language").toString(), "region:" + region);
            QCOMPARE(record.value("regional").toBool(), true);
            const QString dataDir = entry.value("dataDir").toString();
            // The card and saves paths are derived from dataDir rather than read from the entry.
            QCOMPARE(record.value("card").toString(), dataDir + "/Mcd001.ps2");
            QCOMPARE(record.value("saves").toString(), dataDir + "/saves");
            QCOMPARE(record.value("elf_crc").toString(), "0badf00d");
            // framePc is handed on as the registered text, so "07600000" stays octal text and is
            // not normalised.
            QCOMPARE(record.value("framePc").toString(), entry.value("framePc").toString());
        } else {
            QCOMPARE(records.size(), 0);
            const QStringList lines = logLines(checkout);
            QCOMPARE(lines.size(), 1);
            // Exactly one log line per exclusion, holding the same text as the warning.
            QCOMPARE(logMessage(lines.first()), message);
        }
    }

    void duplicates()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        const QString region = freshRegion();
        QJsonObject first = checkout.addRegionalBuild(region, "First");
        // The second build gets its own files under a different id and is then given the first
        // one's region, so only the duplicate check can reject it.
        QJsonObject second = checkout.addRegionalBuild(region + "-copy", "Second"); // its own files
        second.insert("region", region);
        QJsonObject other = checkout.addRegionalBuild(freshRegion(), "Other");
        checkout.writeRegistrations({first, second, other});

        QTest::ignoreMessage(QtWarningMsg, qPrintable("regional builds: "
                                                      + exclusion("Second", region, "duplicate registration for this region")));
        // The first valid entry claims the region. The later duplicate is dropped, and the order
        // of the survivors follows the list.
        QVariantList records = RegionalInstallations::read(checkout.root(), "kal1");
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).toMap().value("label").toString(), "First");
        QCOMPARE(records.at(1).toMap().value("label").toString(), "Other");

        // When the first registration is invalid, the second one of the region is taken.
        first.insert("framePc", "0x2");
        // With the first entry now invalid because of its frame address, it no longer claims the
        // region and the second entry is accepted in its place.
        checkout.writeRegistrations({first, second});
        QTest::ignoreMessage(QtWarningMsg, qPrintable("regional builds: " + exclusion("First", region, kIncomplete)));
        records = RegionalInstallations::read(checkout.root(), "kal1");
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).toMap().value("label").toString(), "Second");
    }

    void unnamedRegionAndOncePerRun()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        // Without a label and with the region key removed, regionName has nothing to fall back on
        // and returns "unnamed region".
        QJsonObject nameless = checkout.addRegionalBuild(freshRegion());
        nameless.remove("region");
        QJsonArray builds{nameless, QJsonValue(42)};
        checkout.writeRegistrations(builds);
        const QString message = exclusion("unnamed region", "no region id", "the entry has no region id");
        // A single ignoreMessage covers one emission. It is the log count further down that shows
        // three reads produced only one report.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("regional builds: " + message));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(RegionalInstallations::read(checkout.root(), "kal1").size(), 0);
        // The non-object element is the same nameless entry: one message for both, once.
        const QStringList lines = logLines(checkout);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(logMessage(lines.first()), message);
    }

    // An exclusion is one line of launcher.log, whatever the region id holds (found by fuzzing).
    void reportOnOneLine()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        const QString region = freshRegion();
        QJsonObject entry = checkout.addRegionalBuild(region, "Europe");
        // The id carries a line feed followed by text shaped like a log stamp, and then a carriage
        // return. The invalid frame forces an exclusion so that this id ends up in the log.
        entry.insert("region", "forged\n2024-05-01T18:00:00  line\r" + region);
        entry.insert("framePc", "0x2");
        checkout.writeRegistrations({entry});
        // Each line feed and carriage return becomes one space, so the forged stamp stays inside
        // the single real line.
        const QString message = exclusion("Europe", "forged 2024-05-01T18:00:00  line " + region, kIncomplete);
        QTest::ignoreMessage(QtWarningMsg, qPrintable("regional builds: " + message));
        QCOMPARE(RegionalInstallations::read(checkout.root(), "kal1").size(), 0);
        const QStringList lines = logLines(checkout);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(logMessage(lines.first()), message);
    }

    // The label is trimmed first. A blank label falls back to the trimmed region id, and non-text
    // values for either field are ignored.
    void regionName_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("label") << QJsonObject{{"label", "  Europe  "}, {"region", "PAL"}} << "Europe";
        QTest::newRow("blank label") << QJsonObject{{"label", "   "}, {"region", " PAL "}} << "PAL";
        // "\r\n" becomes two spaces, one for each character, so the result is "Eu  rope".
        QTest::newRow("line breaks") << QJsonObject{{"label", "Eu\r\nrope"}} << "Eu  rope";
        QTest::newRow("nothing") << QJsonObject{{"label", ""}} << "unnamed region";
        QTest::newRow("not text") << QJsonObject{{"label", 5}, {"region", true}} << "unnamed region";
    }
    void regionName()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, name);
        QCOMPARE(RegionalInstallations::regionName(entry), name);
    }

    // Paths compare equal regardless of case, slash direction, a trailing separator and "." or
    // ".." segments. A shared prefix is not a match, and an empty path never equals anything, not
    // even another empty path.
    void samePath_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("windows spelling") << "C:\\Games\\A\\" << "c:/games/a" << true;
        QTest::newRow("dot segments") << "/a/b/../c/./" << "/A/C" << true;
        QTest::newRow("prefix only") << "/a/b" << "/a/bc" << false;
        QTest::newRow("first empty") << "" << "/a" << false;
        QTest::newRow("both empty") << "" << "" << false;
    }
    void samePath()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(RegionalInstallations::samePath(a, b), same);
        // Both argument orders are checked, so the comparison has to be symmetric.
        QCOMPARE(RegionalInstallations::samePath(b, a), same);
    }

    // The list-level check runs in fresh processes: its message is the same for every
    // checkout and is reported once per process.
    void foreignList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("schema 2") << "schema";
        QTest::newRow("other owner") << "owner";
        QTest::newRow("profile edited") << "profile";
        QTest::newRow("profile upper-case") << "upper";
        // No games/kal1/game.toml: its empty fingerprint matches the list's empty one.
        QTest::newRow("no profile, empty hash") << "no profile";
    }
    // Every row runs in a new helper process, so the once-per-process list message is emitted
    // afresh each time.
    void foreignList()
    {
        QFETCH(QString, change);
        TestCheckout checkout;
        if (change != "no profile")
            checkout.addGameToml();
        // These overrides replace list-level fields that writeRegistrations would otherwise fill
        // in to match this checkout.
        QJsonObject overrides;
        if (change == "schema")
            overrides.insert("schema", 2);
        else if (change == "owner")
            overrides.insert("owner", "/home/someone/other-checkout");
        else if (change == "upper")
            overrides.insert("profile_sha256", TestCheckout::fileSha256(checkout.path("games/kal1/game.toml")).toUpper());
        else if (change == "no profile")
            overrides.insert("profile_sha256", "");
        checkout.writeRegistrations({checkout.addRegionalBuild("PAL", "Europe")}, overrides);
        // Rewriting game.toml after registering leaves the list's recorded profile digest stale.
        if (change == "profile")
            checkout.addGameToml("[diagnostics]\nframe_pc = 0x1F0000\n");

        QProcess helper;
        helper.start(KAL_INSTALLER_HELPER, {"regional", checkout.root()});
        // Allows the helper up to 30000 ms. An exit code of 0 shows that an ignored list is not a
        // failure of the helper.
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        // The helper prints the accepted records as a JSON array on stdout, and here that array is
        // empty.
        QCOMPARE(QJsonDocument::fromJson(helper.readAllStandardOutput()).array(), QJsonArray());
        QVERIFY(helper.readAllStandardError().contains(("regional builds: " + kListIgnored).toUtf8()));
        const QStringList lines = logLines(checkout);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(logMessage(lines.first()), kListIgnored);
    }

    void foreignListOncePerRun()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        // The schema override alone is enough for the list to be ignored.
        checkout.writeRegistrations({checkout.addRegionalBuild("PAL")}, {{"schema", 2}});
        QTest::ignoreMessage(QtWarningMsg, qPrintable("regional builds: " + kListIgnored));
        // This is the only in-process read of a rejected list in this program, because foreignList
        // uses helper processes. The second read therefore finds the message already reported and
        // adds no log line.
        QCOMPARE(RegionalInstallations::read(checkout.root(), "kal1").size(), 0);
        QCOMPARE(RegionalInstallations::read(checkout.root(), "kal1").size(), 0);
        QCOMPARE(logLines(checkout).size(), 1);
    }

    void noRegistrationFile()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        QCOMPARE(RegionalInstallations::read(checkout.root(), "kal1"), QVariantList());
        // Reading with no registration file does not even create the logs folder.
        QVERIFY(!QFileInfo::exists(checkout.path("data/kal1/logs")));
        // An empty checkout root yields an empty list.
        QCOMPARE(RegionalInstallations::read(QString(), "kal1"), QVariantList());
    }

    void fingerprintCache()
    {
        TestCheckout checkout;
        const QString file = checkout.write("runner.bin", QByteArray(100000, 'a'));
        // hashesComputed counts real hash computations, so only the difference from this snapshot
        // matters; earlier cases have already raised it.
        const quint64 before = RegionalInstallations::hashesComputed();
        const QString first = RegionalInstallations::sha256(file);
        QCOMPARE(first, TestCheckout::fileSha256(file));
        // The second call on an unchanged file is answered from the cache without hashing again.
        QCOMPARE(RegionalInstallations::sha256(file), first);
        QCOMPARE(RegionalInstallations::hashesComputed(), before + 1);

        // New content: hashed again.
        QTest::qSleep(20);
        checkout.write("runner.bin", QByteArray(100001, 'b'));
        const QString second = RegionalInstallations::sha256(file);
        QCOMPARE(second, TestCheckout::fileSha256(file));
        QVERIFY(second != first);
        QCOMPARE(RegionalInstallations::hashesComputed(), before + 2);

        // Same size and modification time restored: the metadata change time still tells.
        const QDateTime modified = QFileInfo(file).lastModified();
        QTest::qSleep(20);
        // Same size as before but different content. Restoring the old modification time below
        // then leaves size and modification time equal to what was cached.
        checkout.write("runner.bin", QByteArray(100001, 'c'));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Setting the file time also updates the metadata change time, so the cache entry
            // still goes stale.
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QCOMPARE(QFileInfo(file).lastModified(), modified);
        QCOMPARE(RegionalInstallations::sha256(file), TestCheckout::fileSha256(file));
        QCOMPARE(RegionalInstallations::hashesComputed(), before + 3);

        // A directory and a missing path both hash to an empty string.
        QCOMPARE(RegionalInstallations::sha256(checkout.root()), QString());
        QCOMPARE(RegionalInstallations::sha256(checkout.path("missing")), QString());
    }

    void readsHashOncePerFile()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        checkout.writeRegistrations({checkout.addRegionalBuild(freshRegion())});
        QCOMPARE(RegionalInstallations::read(checkout.root(), "kal1").size(), 1);
        // Snapshot taken after the first read, which has already hashed the files. Ten further
        // reads of unchanged files must add nothing.
        const quint64 after = RegionalInstallations::hashesComputed();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(RegionalInstallations::read(checkout.root(), "kal1").size(), 1);
        QCOMPARE(RegionalInstallations::hashesComputed(), after);
    }

    void forElf()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        const QJsonObject pal = checkout.addRegionalBuild("PAL", "Europe");
        const QJsonObject ntscj = checkout.addRegionalBuild("NTSC-J", "Japan");
        checkout.writeRegistrations({pal, ntscj});
        // A copy of the helper is placed inside the checkout and run with only an ELF path.
        const QString helper = installer_test::placeProgram(KAL_INSTALLER_HELPER, checkout.path("bin"));
        const auto lookUp = [&](const QString &elf) {
            QProcess process;
            process.start(helper, {"forelf", elf});
            // The result of waitForFinished is not checked. A lookup that produced nothing parses
            // as an empty object.
            process.waitForFinished(30000);
            return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        };
        QCOMPARE(lookUp(ntscj.value("elf").toString()).value("language").toString(), "region:NTSC-J");
        // An upper-cased ELF path still finds the PAL build, because paths are matched with
        // samePath.
        QCOMPARE(lookUp(pal.value("elf").toString().toUpper()).value("language").toString(), "region:PAL");
        // A path under a registered disc folder that is not itself a registered ELF matches
        // nothing.
        QCOMPARE(lookUp(checkout.path("regional/PAL/disc/other.elf")), QJsonObject());
    }
};

QTEST_MAIN(TestRegional)
#include "tst_regional.moc"
