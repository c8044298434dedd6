// The diagnostics archive, checked by independent ZIP readers run as real processes: Python's
// zipfile, Info-ZIP's unzip and 7-Zip.
#include "session_diagnostics.h"
#include "session_fixtures.h"
#include "zip_readers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// The exact README.txt expected for a session where the player left nothing out and no redaction
// token was counted. The whole text is compared, so any change to the exporter's wording must be
// made here too.
const char readme[] =
    "Local diagnostic snapshot. No automatic upload. Review before sharing: redaction is best "
    "effort.\n"
    "Attach this ZIP to a project bug report with the area/save point, steps, expected/observed "
    "behavior and approximate marker time.\n"
    "Do not attach your ISO, extracted game files, saves or credentials. Screenshots are optional "
    "and must be chosen separately.\n"
    "Runtime metrics are five-second windows; guest frame intervals are not display presentation "
    "latency.\n"
    "CPU percent uses one core = 100%; silence alone is not a hang. Warning candidates are not "
    "confirmed errors.\n"
    "A running state is a live snapshot or an interrupted monitor; check last_heartbeat_utc. "
    "Missing counters mean unavailable, not zero.\n"
    "final_metadata_incomplete means the exported final state was recovered from a recorded exit "
    "event; original local metadata is preserved.\n"
    "Rotated logs retain the newest 12 MiB plus startup; capped metrics/events can be truncated "
    "(see session.json).\n"
    "Left out by the player: nothing.\n"
    "Redaction tokens in this archive: <path> 0, <user> 0, <host> 0, <ip> 0, <email> 0, <mac> 0, "
    "<secret> 0.\n";

// Python's zipfile: verifies every CRC (testzip) and describes each entry as JSON.
const char pythonReader[] = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
entries = []
for info in z.infolist():
    data = z.read(info.filename)
    entries.append({"name": info.filename, "method": info.compress_type,
                    "date": list(info.date_time), "flags": info.flag_bits,
                    "extra": len(info.extra), "comment": len(info.comment),
                    "size": info.file_size, "stored": info.compress_size,
                    "version": info.extract_version, "made_by": info.create_version,
                    "offset": info.header_offset,
                    "text": data.decode("utf-8", "replace") if len(data) < 65536 else ""})
print(json.dumps({"bad": bad, "comment": len(z.comment), "entries": entries}))
)";

// ok is true only when Python exited with 0 within the time limit. bad is the first entry whose
// CRC failed, and it reads as an empty string when testzip returns null.
struct Reading
{
    bool ok = false;
    QString bad;
    QJsonArray entries;
};

// -I runs Python isolated from environment variables and user site packages. Entries of 64 KiB or
// more come back with an empty "text".
Reading readWithPython(const QString &archive)
{
    QProcess python;
    python.start("python3", {"-I", "-c", pythonReader, archive});
    Reading reading;
    // On a timeout or a non-zero exit, stderr is logged and ok stays false, so callers that check
    // reading.ok fail there.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return reading;
    }
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    reading.ok = true;
    reading.bad = result.value("bad").toString();
    reading.entries = result.value("entries").toArray();
    return reading;
}

// Entry names in the order that zipfile lists them.
QStringList names(const Reading &reading)
{
    QStringList list;
    for (const QJsonValue &entry : reading.entries)
        list.append(entry.toObject().value("name").toString());
    return list;
}

// Returns an empty object when no entry has that name, so a later value("size") reads as 0.
QJsonObject entry(const Reading &reading, const QString &name)
{
    for (const QJsonValue &value : reading.entries) {
        if (value.toObject().value("name").toString() == name)
            return value.toObject();
    }
    return {};
}

// Lists only files, hidden ones included, so a temporary file left in the sessions root is caught
// while the session subfolders are ignored.
QStringList leftovers(const QString &sessions)
{
    return QDir(sessions).entryList(QDir::Files | QDir::Hidden);
}

// A created session marked completed with exit code 0, written back through saveJson, as the
// starting point of most export tests.
QString minimalSession(const QString &root)
{
    const QString folder = SessionDiagnostics::create(root, {});
    QJsonObject session = SessionDiagnostics::readJson(folder + "/session.json");
    session.insert("state", "completed");
    session.insert("exit_code", 0);
    SessionDiagnostics::saveJson(folder + "/session.json", session);
    return folder;
}

} // namespace

class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void sessionWithTwoFilesGivesFiveEntries();
    void recordedSessionPassesEveryReader();
    void sizeLimit_data();
    void sizeLimit();
    void killedMonitorExportsRecoveredState();
    void failures_data();
    void failures();
    void twoExportsGetDifferentNames();
    void exportMode_data();
    void exportMode();
};

// The folder holds session.json and runtime.log, and the export adds summary.json, RESUMO.txt and
// README.txt, which gives five entries. A successful export leaves the error string untouched and
// puts the archive beside the session folder, with an eight-hex-digit suffix.
void ExportTest::sessionWithTwoFilesGivesFiveEntries()
{
    QTemporaryDir root;
    const QString folder = minimalSession(root.path());
    writeFile(folder + "/runtime.log", "[15230 ms] loading\n");
    QString error = "untouched";
    const QString archive = SessionDiagnostics::exportZip(folder, &error);
    QVERIFY2(!archive.isEmpty(), qPrintable(error));
    QCOMPARE(error, QStringLiteral("untouched"));
    QCOMPARE(QFileInfo(archive).absolutePath(), QFileInfo(folder).absolutePath());
    QVERIFY(QRegularExpression("/report-" + QFileInfo(folder).fileName() + "-[0-9a-f]{8}\\.zip$")
                .match(archive)
                .hasMatch());

    const Reading reading = readWithPython(archive);
    QVERIFY(reading.ok);
    QCOMPARE(reading.bad, QString());
    QCOMPARE(names(reading), (QStringList{"session.json", "runtime.log", "summary.json",
                                          "RESUMO.txt", "README.txt"}));
    // Example: session.json sits at offset 0 with size S, so the next header must start at 30 + 12
    // + S, because the name has 12 UTF-8 bytes. Any data descriptor, extra field or padding would
    // break the match.
    qint64 offset = 0;
    for (const QJsonValue &value : reading.entries) {
        const QJsonObject info = value.toObject();
        QCOMPARE(info.value("method").toInt(), 0);
        // Each entry carries a fixed minimal timestamp, so the archive bytes do not depend on when
        // it was made.
        QCOMPARE(info.value("date").toArray(), (QJsonArray{1980, 1, 1, 0, 0, 0}));
        QCOMPARE(info.value("flags").toInt(), 0);
        QCOMPARE(info.value("extra").toInt(), 0);
        QCOMPARE(info.value("comment").toInt(), 0);
        QCOMPARE(info.value("version").toInt(), 20);
        QCOMPARE(info.value("made_by").toInt(), 20);
        // With method 0 (stored), the stored size equals the file size.
        QCOMPARE(info.value("stored").toInt(), info.value("size").toInt());
        // Entries follow each other: header (30 bytes + name) and data, nothing between.
        QCOMPARE(info.value("offset").toInteger(), offset);
        offset += 30 + info.value("name").toString().toUtf8().size() + info.value("size").toInt();
    }
    QCOMPARE(entry(reading, "runtime.log").value("text").toString(),
             QStringLiteral("[15230 ms] loading\n"));
    QCOMPARE(entry(reading, "README.txt").value("text").toString(), QString::fromUtf8(readme));
    // RESUMO.txt is compared with the copy in the session folder, so the export leaves that file
    // on disk.
    QCOMPARE(entry(reading, "RESUMO.txt").value("text").toString().toUtf8(),
             readFile(folder + "/RESUMO.txt"));
    // The archived session.json equals sessionMetadata(folder), which may be a processed form
    // rather than the raw file bytes.
    QCOMPARE(QJsonDocument::fromJson(entry(reading, "session.json").value("text").toString().toUtf8())
                 .object(),
             SessionDiagnostics::sessionMetadata(folder));
    verifyWithTools(archive);
}

void ExportTest::recordedSessionPassesEveryReader()
{
    QTemporaryDir root;
    // A real session with every report file: rotated logs, metrics, events, an empty line of
    // non-ASCII text and binary-looking bytes.
    const Run run = record(root.path(),
                           "print ação \\xc3\\xa9 \\x01\\x02 failed\nflood 9 0\n"
                           "print [kal-perf] guest_flip_hz=60 window=5\nexit 2",
                           {}, {}, 120000);
    // kal-session itself exits with 1 here while the script exits with 2, so its exit code is not
    // the runner's.
    QCOMPARE(run.exitCode, 1);
    // A second rotated log must exist, otherwise the archive would not cover rotation.
    QVERIFY(QFile::exists(run.folder + "/runtime.2.log"));
    QString error;
    const QString archive = SessionDiagnostics::exportZip(run.folder, &error);
    QVERIFY2(!archive.isEmpty(), qPrintable(error));
    const Reading reading = readWithPython(archive);
    QVERIFY(reading.ok);
    QCOMPARE(reading.bad, QString());
    // Every report file is present, in reportFiles order, and README.txt comes last.
    QCOMPARE(names(reading), SessionDiagnostics::reportFiles() + QStringList{"README.txt"});
    // mid(1) skips the first report file, whose archived form is the metadata rather than the disk
    // bytes. Every other file must keep its exact size.
    for (const QString &name : SessionDiagnostics::reportFiles().mid(1))
        QCOMPARE(entry(reading, name).value("size").toInteger(), QFileInfo(run.folder + "/" + name).size());
    verifyWithTools(archive);

    // The bytes survive the round trip through Info-ZIP.
    QTemporaryDir out;
    QProcess unzip;
    // unzip extracts into a separate folder, so the bytes on disk can be compared with the
    // session's own files.
    unzip.start("unzip", {"-q", archive, "-d", out.path()});
    QVERIFY(unzip.waitForFinished(60000));
    QCOMPARE(unzip.exitCode(), 0);
    for (const QString &name : {"runtime.log", "runtime.1.log", "metrics.jsonl", "events.jsonl"})
        QVERIFY2(readFile(out.path() + "/" + name) == readFile(run.folder + "/" + name),
                 qPrintable(QString(name)));
}

// 4 MiB (4194304 bytes) is the largest accepted file, one byte more is refused, and an empty file
// is still exported.
void ExportTest::sizeLimit_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("exported");
    QTest::newRow("runtime.log at 4 MiB") << "runtime.log" << 4194304LL << true;
    QTest::newRow("runtime.log one byte more") << "runtime.log" << 4194305LL << false;
    QTest::newRow("events.jsonl one byte more") << "events.jsonl" << 4194305LL << false;
    QTest::newRow("empty startup.log") << "startup.log" << 0LL << true;
}

void ExportTest::sizeLimit()
{
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(bool, exported);
    QTemporaryDir root;
    const QString folder = minimalSession(root.path());
    // A newline goes at every 4096th byte (indices 4095, 8191 and so on). For 4194304 the last
    // index, 4194303 = 4095 + 1023 × 4096, is a newline. For a size of 0 the loop does not run.
    QByteArray content(size, 'x');
    for (qint64 i = 4095; i < size; i += 4096)
        content[i] = '\n';
    writeFile(folder + "/" + file, content);
    // A refused export must not leave a new file, such as a partial ZIP, in the sessions root.
    const QStringList before = leftovers(root.path() + "/sessions");
    QString error;
    const QString archive = SessionDiagnostics::exportZip(folder, &error);
    if (!exported) {
        QCOMPARE(archive, QString());
        QCOMPARE(error, "Invalid or oversized report file: " + file);
        QCOMPARE(leftovers(root.path() + "/sessions"), before);
        return;
    }
    QVERIFY2(!archive.isEmpty(), qPrintable(error));
    const Reading reading = readWithPython(archive);
    QCOMPARE(reading.bad, QString());
    QCOMPARE(entry(reading, file).value("size").toInteger(), size);
    // On success the archive is the only file in the sessions root, so no temporary file is left
    // behind.
    QCOMPARE(leftovers(root.path() + "/sessions"), QStringList{QFileInfo(archive).fileName()});
    verifyWithTools(archive);
}

// A session still marked running whose events already record a crashed exit, as when the monitor
// was killed before it could save the final state.
void ExportTest::killedMonitorExportsRecoveredState()
{
    QTemporaryDir root;
    const QString folder = SessionDiagnostics::create(root.path(), {});
    QJsonObject session = SessionDiagnostics::readJson(folder + "/session.json");
    session.insert("state", "running");
    session.insert("last_heartbeat_utc", "2025-03-01T14:22:55.000Z");
    SessionDiagnostics::saveJson(folder + "/session.json", session);
    writeFile(folder + "/events.jsonl",
              R"({"type":"process_started","utc":"2025-03-01T14:22:33.042Z","elapsed_ms":5})"
              "\n"
              R"({"type":"process_exit","state":"crashed","code":-1073741819,"utc":"2025-03-01T14:23:00.100Z","elapsed_ms":27063})"
              "\n");
    // The raw bytes are kept, to prove that the export changes nothing on disk.
    const QByteArray onDisk = readFile(folder + "/session.json");
    QString error;
    const QString archive = SessionDiagnostics::exportZip(folder, &error);
    QVERIFY2(!archive.isEmpty(), qPrintable(error));
    const Reading reading = readWithPython(archive);
    QCOMPARE(reading.bad, QString());
    const QJsonObject exported =
        QJsonDocument::fromJson(entry(reading, "session.json").value("text").toString().toUtf8())
            .object();
    QCOMPARE(exported.value("state").toString(), QStringLiteral("crashed"));
    QCOMPARE(exported.value("final_metadata_incomplete").toBool(), true);
    // The hex value is the code as an unsigned 32-bit number: -1073741819 + 2^32 = 3221225477 =
    // 0xc0000005.
    QCOMPARE(exported.value("exit_code_hex").toString(), QStringLiteral("c0000005"));
    QCOMPARE(readFile(folder + "/session.json"), onDisk);
    QCOMPARE(SessionDiagnostics::readJson(folder + "/session.json").value("state").toString(),
             QStringLiteral("running"));
    // The archive's summary was made from the recovered state.
    const QJsonObject summary =
        QJsonDocument::fromJson(entry(reading, "summary.json").value("text").toString().toUtf8())
            .object();
    // The summary uses the recovered state as well, and carries the same flag.
    QCOMPARE(summary.value("state").toString(), QStringLiteral("crashed"));
    QVERIFY(summary.value("flags").toArray().contains("final_metadata_incomplete"));
    verifyWithTools(archive);
}

// A missing session and an unsupported schema give the same message. A symbolic link, a hard link
// and a folder in place of a report file are each refused by name.
void ExportTest::failures_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("error");
    QTest::newRow("no session") << "remove" << "No recorded session is available.";
    QTest::newRow("schema 2") << "schema" << "No recorded session is available.";
    QTest::newRow("summary target is a link") << "summary link"
                                              << "Cannot create diagnostic summary.";
    QTest::newRow("log is a link") << "log link" << "Invalid or oversized report file: runtime.log";
    QTest::newRow("log is a hard link") << "log hard link"
                                        << "Invalid or oversized report file: runtime.log";
    QTest::newRow("log unreadable") << "log folder"
                                    << "Invalid or oversized report file: runtime.1.log";
}

void ExportTest::failures()
{
    QFETCH(QString, damage);
    QFETCH(QString, error);
    QTemporaryDir root;
    const QString folder = minimalSession(root.path());
    // The file outside the session is the link target. Its content is checked at the end, so no
    // export writes through a link.
    writeFile(root.path() + "/outside.log", "private\n");
    if (damage == "remove")
        QFile::remove(folder + "/session.json");
    else if (damage == "schema")
        writeFile(folder + "/session.json", R"({"schema": 2})");
    else if (damage == "summary link")
        QVERIFY(QFile::link(root.path() + "/outside.log", folder + "/summary.json"));
    else if (damage == "log link")
        QVERIFY(QFile::link(root.path() + "/outside.log", folder + "/runtime.log"));
    else if (damage == "log hard link")
        QCOMPARE(::link(QFile::encodeName(root.path() + "/outside.log").constData(),
                        QFile::encodeName(folder + "/runtime.log").constData()), 0);
    else if (damage == "log folder")
        QVERIFY(QDir().mkpath(folder + "/runtime.1.log"));
    // A refused export must leave the sessions root exactly as it was.
    const QStringList before = leftovers(root.path() + "/sessions");
    QString message;
    QCOMPARE(SessionDiagnostics::exportZip(folder, &message), QString());
    QCOMPARE(message, error);
    QCOMPARE(leftovers(root.path() + "/sessions"), before);
    QCOMPARE(readFile(root.path() + "/outside.log"), QByteArray("private\n"));
    // A null error pointer is allowed.
    QCOMPARE(SessionDiagnostics::exportZip(folder), QString());
}

void ExportTest::twoExportsGetDifferentNames()
{
    QTemporaryDir root;
    const QString folder = minimalSession(root.path());
    // Two exports of the same folder get different names but must both survive.
    const QString first = SessionDiagnostics::exportZip(folder);
    const QString second = SessionDiagnostics::exportZip(folder);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    QVERIFY(QFile::exists(first) && QFile::exists(second));
    // Fixed dates and stored entries: the same folder gives the same archive bytes.
    QCOMPARE(readFile(first), readFile(second));
}

// The expected exit codes are 0 when the archive is copied, 3 when the destination already exists,
// and 2 for an invalid session or an unreadable report file.
void ExportTest::exportMode_data()
{
    QTest::addColumn<bool>("validSession");
    QTest::addColumn<bool>("destinationExists");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("fifo"); // a report file that is a FIFO nobody writes to
    QTest::newRow("copied") << true << false << 0 << QString();
    QTest::newRow("destination exists") << true << true << 3 << QString();
    QTest::newRow("invalid session") << false << false << 2 << QString();
    QTest::newRow("runtime.1.log is a FIFO") << true << false << 2 << "runtime.1.log";
    QTest::newRow("metrics.jsonl is a FIFO") << true << false << 2 << "metrics.jsonl";
    QTest::newRow("events.jsonl is a FIFO") << true << false << 2 << "events.jsonl";
}

void ExportTest::exportMode()
{
    QFETCH(bool, validSession);
    QFETCH(bool, destinationExists);
    QFETCH(int, exitCode);
    QFETCH(QString, fifo);
    QTemporaryDir root;
    const QString folder = minimalSession(root.path());
    writeFile(folder + "/runtime.log", "[1 ms] hello\n");
    // With no writer, a blocking open for reading on the FIFO would wait forever. The 30-second
    // limit below turns such a hang into a failure.
    if (!fifo.isEmpty())
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/" + fifo).constData(), 0600), 0);
    if (!validSession)
        QFile::remove(folder + "/session.json");
    const QString destination = root.path() + "/out/report.zip";
    QDir().mkpath(root.path() + "/out");
    if (destinationExists)
        writeFile(destination, "older report");
    QProcess process;
    // Export mode takes the session folder and the destination path.
    process.start(kalSession(), {"--export", folder, destination});
    // The process is killed and reaped before QFAIL, so a hang does not outlive the test.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("kal-session --export hangs");
    }
    QCOMPARE(process.exitCode(), exitCode);
    // Intermediate archives that the export leaves in the sessions root.
    const QStringList archives =
        QDir(root.path() + "/sessions").entryList({"report-*.zip"}, QDir::Files);
    if (exitCode == 0) {
        QVERIFY(archives.isEmpty()); // the copy in the session root is removed
        const Reading reading = readWithPython(destination);
        QCOMPARE(reading.bad, QString());
        QCOMPARE(names(reading), (QStringList{"session.json", "runtime.log", "summary.json",
                                              "RESUMO.txt", "README.txt"}));
        verifyWithTools(destination);
    } else if (destinationExists) {
        // An existing destination is never overwritten.
        QCOMPARE(readFile(destination), QByteArray("older report"));
    } else {
        // A failed export leaves neither a destination file nor an intermediate archive.
        QVERIFY(!QFile::exists(destination));
        QVERIFY(archives.isEmpty());
    }
}

// No GUI application is created. Running kal-session and the ZIP readers only needs a core event
// loop.
QTEST_GUILESS_MAIN(ExportTest)
#include "tst_export.moc"
