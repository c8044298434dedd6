// The session store: creation, ids, clean-up, latest, markers, metadata recovery, the size limit
// of JSON files, hashing and redaction.
#include "platform/play_lock.h"
#include "redactor.h"
#include "session_diagnostics.h"
#include "session_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

namespace {

// A minimal session.json holding schema 1, the id and a state; the state is "completed" unless
// another is given.
QJsonObject finished(const QString &id, const QString &state = QStringLiteral("completed"))
{
    return {{QStringLiteral("schema"), 1}, {QStringLiteral("id"), id},
            {QStringLiteral("state"), state}};
}

// An id in the session-id form, older than any made now. Its last two-digit time field is n padded
// with zeros, so text order follows n for n under 100.
QString oldId(int n)
{
    return QStringLiteral("20240101-0000%1-000-0000abcd").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Each slot works in a temporary root of its own; the redaction rows also use m_links.
class SessionStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void createRecordsSettingsAndLatest();
    void idsInTheSameMillisecondDiffer();
    void latestRejects_data();
    void latestRejects();
    void cleanUpKeepsTenFinished();
    void cleanUpWritesBackTheEndOnce();
    void cleanUpRecoversStaleButSparesThePlayRunning_data();
    void cleanUpRecoversStaleButSparesThePlayRunning();
    void jsonAboveOneMebibyteReadsEmpty();
    void markWritesRequest();
    void metadataRecovery_data();
    void metadataRecovery();
    void shaOfFile();
    void redact_data();
    void redact();
    void redactorLeavesNothingPrivate_data();
    void redactorLeavesNothingPrivate();

private:
    QTemporaryDir m_links; // a real folder and a link to it, for the canonical form
};

void SessionStoreTest::createRecordsSettingsAndLatest()
{
    QTemporaryDir root;
    // Only recognized keys reach session.json; the check of the recorded settings below lists
    // them.
    const QVariantMap settings{
        {QStringLiteral("fpsLimite"), 60},
        {QStringLiteral("filtro"), QStringLiteral("fsr")},
        {QStringLiteral("vsync"), true},
        {QStringLiteral("escala"), 1.5},
        {QStringLiteral("gsPerfilGpu"), false},
        {QStringLiteral("trucos"), QStringLiteral("inmortal")},   // not a recorded key
        {QStringLiteral("elf"), QStringLiteral("/secret/path")}, // not a recorded key
    };
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // create makes the session folder under root, writes session.json and latest.json, and returns
    // the folder's absolute path.
    const QString folder = SessionDiagnostics::create(root.path(), settings);
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir::isAbsolutePath(folder));
    const QString id = QFileInfo(folder).fileName();
    // The id is a UTC stamp to the millisecond followed by eight lowercase hex digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9]{3}-[a-f0-9]{8}$"))
                .match(id)
                .hasMatch());
    // The first 19 characters are the stamp. It is marked as UTC to match how it was written, and
    // it must lie within 5 seconds of the time taken before create.
    QDateTime stamp = QDateTime::fromString(id.left(19), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    stamp.setTimeSpec(Qt::UTC);
    QVERIFY(stamp.isValid());
    QVERIFY(qAbs(stamp.msecsTo(before)) < 5000);

    const QJsonObject session = SessionDiagnostics::readJson(folder + "/session.json");
    QCOMPARE(session.value("schema").toInt(), 1);
    QCOMPARE(session.value("id").toString(), id);
    // A newly created session starts as "prepared".
    QCOMPARE(session.value("state").toString(), QStringLiteral("prepared"));
    QVERIFY(QDateTime::fromString(session.value("created_utc").toString(), Qt::ISODateWithMs)
                .isValid());
    // created_utc is an ISO time with milliseconds, in UTC.
    QVERIFY(session.value("created_utc").toString().endsWith(QLatin1Char('Z')));
    const QJsonObject recorded = session.value("settings").toObject();
    // Keys come back sorted. Only the five known settings are kept, so "trucos" and "elf" are
    // absent.
    QCOMPARE(recorded.keys(), (QStringList{"escala", "filtro", "fpsLimite", "gsPerfilGpu", "vsync"}));
    QCOMPARE(recorded.value("fpsLimite").toInt(), 60);
    QCOMPARE(recorded.value("escala").toDouble(), 1.5);
    QCOMPARE(recorded.value("vsync").toBool(), true);

    // latest.json holds only the id, and latest turns it back into the same folder path.
    QCOMPARE(SessionDiagnostics::readJson(root.path() + "/latest.json"),
             (QJsonObject{{"id", id}}));
    QCOMPARE(SessionDiagnostics::latest(root.path()), folder);
}

void SessionStoreTest::idsInTheSameMillisecondDiffer()
{
    // Creation takes longer than a millisecond here (every save is synced), so the clock is
    // fixed instead: the random part alone must keep ids apart.
    const QDateTime instant(QDate(2025, 3, 1), QTime(14, 22, 33, 42), Qt::UTC);
    QSet<QString> ids;
    for (int i = 0; i < 1000; ++i) {
        // sessionId builds an id for a given instant. The first 19 characters come from the
        // instant, so the hex part is the only difference between calls.
        const QString id = SessionDiagnostics::sessionId(instant);
        QVERIFY(id.startsWith(QLatin1String("20250301-142233-042-")));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9]{3}-[a-f0-9]{8}$"))
                    .match(id)
                    .hasMatch());
        ids.insert(id);
    }
    // All 1,000 ids must be distinct.
    QCOMPARE(ids.size(), 1000);
}

void SessionStoreTest::latestRejects_data()
{
    QTest::addColumn<QByteArray>("latest");
    // Each row is a latest.json that latest must refuse: a climb out of the sessions folder,
    // upper-case hex, an id with no folder, a number, plain text, and no file at all.
    QTest::newRow("parent folder") << QByteArray(R"({"id": "../20250301-142233-042-9f3a01bc"})");
    QTest::newRow("upper-case hex") << QByteArray(R"({"id": "20250301-142233-042-9F3A01BC"})");
    QTest::newRow("missing folder") << QByteArray(R"({"id": "20250301-142233-042-00000000"})");
    QTest::newRow("not a string") << QByteArray(R"({"id": 20250301})");
    QTest::newRow("not json") << QByteArray("20250301-142233-042-9f3a01bc");
    // The empty row writes no latest.json.
    QTest::newRow("no file") << QByteArray();
}

void SessionStoreTest::latestRejects()
{
    QFETCH(QByteArray, latest);
    QTemporaryDir root;
    // Valid sessions that the bad ids would reach if they were followed.
    writeFile(root.path() + "/20250301-142233-042-9f3a01bc/session.json",
              QJsonDocument(finished("20250301-142233-042-9f3a01bc")).toJson());
    // The first write puts a session outside "sessions", where the "../" id would lead. This line
    // adds a folder with the upper-case id, so that row can fail only for its case.
    writeSession(root.path(), "20250301-142233-042-9F3A01BC", finished("x"));
    writeSession(root.path(), "20250301-142233-042-9f3a01bc",
                 finished("20250301-142233-042-9f3a01bc"));
    if (!latest.isEmpty())
        writeFile(root.path() + "/latest.json", latest);
    // Every refusal gives an empty string rather than a folder.
    QCOMPARE(SessionDiagnostics::latest(root.path()), QString());

    // The same root with a proper id does give the session.
    writeFile(root.path() + "/latest.json", R"({"id": "20250301-142233-042-9f3a01bc"})");
    // The accepted id resolves to root/sessions/<id>.
    QCOMPARE(SessionDiagnostics::latest(root.path()),
             root.path() + "/sessions/20250301-142233-042-9f3a01bc");
}

void SessionStoreTest::cleanUpKeepsTenFinished()
{
    QTemporaryDir root;
    // All four end states count as finished.
    const QStringList finals = {"completed", "crashed", "nonzero_exit", "failed_to_start"};
    QStringList folders;
    // Twelve finished sessions, oldest first, each with a log and a report.
    for (int i = 0; i < 12; ++i) {
        folders.append(writeSession(root.path(), oldId(i + 10),
                                    finished(oldId(i + 10), finals.at(i % finals.size()))));
        writeFile(folders.last() + "/runtime.log", "log\n");
        writeFile(folders.last() + "/RESUMO.txt", "resumo\n");
    }
    // Older than all finished ones: a running session and a prepared one whose recorders are
    // gone (no play holds the lock: they count as finished now, and go), and one without schema.
    const QString running = writeSession(root.path(), oldId(1), finished(oldId(1), "running"));
    const QString prepared = writeSession(root.path(), oldId(2), finished(oldId(2), "prepared"));
    QJsonObject noSchema = finished(oldId(3));
    noSchema.remove("schema");
    const QString unknown = writeSession(root.path(), oldId(3), noSchema);
    // The second oldest finished session holds a file that is not a report file.
    writeFile(folders.at(1) + "/notes.txt", "mine\n");
    // The oldest holds what a kill leaves: save-file temporaries and an unanswered request.
    writeFile(folders.at(0) + "/session.json.aB3dE9", "");
    writeFile(folders.at(0) + "/RESUMO.txt.Zz0099", "half");
    writeFile(folders.at(0) + "/marker.request", "{}");

    // Creating a session runs the clean-up.
    const QString created = SessionDiagnostics::create(root.path(), {});
    QVERIFY(!created.isEmpty());

    // Fourteen sessions count as finished: the twelve plus the stale running and prepared ones.
    // The ten newest stay, so the four oldest go: those two and folders 0 and 1. Folder 0 goes
    // with its temporaries and its request.
    QVERIFY(!QFileInfo::exists(folders.at(0)));
    QVERIFY(QFileInfo::exists(folders.at(1)));                 // kept for its extra file ...
    QVERIFY(!QFileInfo::exists(folders.at(1) + "/session.json")); // ... but its reports are gone
    QVERIFY(!QFileInfo::exists(folders.at(1) + "/runtime.log"));
    QVERIFY(QFileInfo::exists(folders.at(1) + "/notes.txt"));
    // The ten newest, folders 2 to 11, keep their files.
    for (int i = 2; i < 12; ++i)
        QVERIFY2(QFileInfo::exists(folders.at(i) + "/runtime.log"), qPrintable(folders.at(i)));
    QVERIFY(!QFileInfo::exists(running));
    QVERIFY(!QFileInfo::exists(prepared));
    // A session without a schema is not treated as one of the store's, so it is left alone.
    QVERIFY(QFileInfo::exists(unknown + "/session.json"));
    QVERIFY(QFileInfo::exists(created + "/session.json"));
    // The new session is untouched by the clean-up it triggered.
    QCOMPARE(SessionDiagnostics::readJson(created + "/session.json").value("state").toString(), QStringLiteral("prepared"));
}

// A session whose recorder is gone gets its end written back by the clean-up: the end its events
// recorded, or "crashed" when they recorded none, marked as recovered. Its events are not read
// again: a later clean-up goes by the written state. The session the play lock names and the
// one just created (`keep`) stay as they are.
void SessionStoreTest::cleanUpWritesBackTheEndOnce()
{
    QTemporaryDir root;
    // Event lines in the recorder's JSON-lines form.
    const QByteArray started = R"({"type":"process_started","utc":"2025-03-01T14:22:33.042Z","elapsed_ms":5})" "\n";
    // `ended` adds a clean exit with code 0.
    const QByteArray ended = started
        + R"({"type":"process_exit","state":"completed","code":0,"utc":"2025-03-01T14:23:00.100Z","elapsed_ms":27063})" "\n";
    // Stale: "running" on disk, with a complete end in its events.
    const QString stale = writeSession(root.path(), oldId(1), finished(oldId(1), "running"));
    writeFile(stale + "/events.jsonl", ended);
    // Killed: "starting", with only a start event.
    const QString killed = writeSession(root.path(), oldId(2), finished(oldId(2), "starting"));
    writeFile(killed + "/events.jsonl", started);
    // Named by the play lock, so its recorder counts as alive.
    const QString locked = writeSession(root.path(), oldId(3), finished(oldId(3), "running"));
    // Passed to the clean-up as the session to keep.
    const QString fresh = writeSession(root.path(), oldId(4), finished(oldId(4), "prepared"));
    platform::PlayLock lock;
    // This process holds the lock and writes a record naming oldId(3).
    QCOMPARE(lock.take(SessionDiagnostics::playLockPath(root.path())), platform::PlayLock::Outcome::Taken);
    QVERIFY(lock.write(R"({"id": ")" + oldId(3).toUtf8() + R"("})"));

    // None of the four is removed; only their states change.
    SessionDiagnostics::cleanUp(root.path(), oldId(4));
    const QJsonObject recovered = SessionDiagnostics::readJson(stale + "/session.json");
    // The exit taken from the events, code 0, flagged as recovered.
    QCOMPARE(recovered.value("state").toString(), QStringLiteral("completed"));
    QCOMPARE(recovered.value("exit_code").toInt(-1), 0);
    QCOMPARE(recovered.value("final_metadata_incomplete").toBool(), true);
    // With no exit in its events, the session is written as crashed.
    const QJsonObject crashed = SessionDiagnostics::readJson(killed + "/session.json");
    QCOMPARE(crashed.value("state").toString(), QStringLiteral("crashed"));
    QCOMPARE(crashed.value("final_metadata_incomplete").toBool(), true);
    QCOMPARE(SessionDiagnostics::readJson(locked + "/session.json").value("state").toString(), QStringLiteral("running"));
    QCOMPARE(SessionDiagnostics::readJson(fresh + "/session.json").value("state").toString(), QStringLiteral("prepared"));

    // Events that now say otherwise change nothing: they are not read again.
    writeFile(stale + "/events.jsonl", started
              + R"({"type":"process_exit","state":"nonzero_exit","code":3,"utc":"2025-03-01T14:23:00.100Z","elapsed_ms":27063})" "\n");
    // A second clean-up, with the changed events on disk.
    SessionDiagnostics::cleanUp(root.path(), oldId(4));
    // sessionMetadata reads the written state, which stays "completed".
    QCOMPARE(SessionDiagnostics::sessionMetadata(stale).value("state").toString(), QStringLiteral("completed"));
}

// Sessions whose recorder died (still "running" on disk, with or without the end in their
// events) count as finished and go with the oldest; the session that the play lock names (its
// recorder is writing the end right now) never does, and while the lock is held by a recorder
// whose record cannot be read yet, nothing is recovered.
void SessionStoreTest::cleanUpRecoversStaleButSparesThePlayRunning_data()
{
    QTest::addColumn<QByteArray>("lockRecord"); // the play lock's record; null: the lock is not held
    QTest::addColumn<bool>("lockLeftBehind");   // a play.lock file of an ended play lies in the root
    QTest::addColumn<bool>("staleKept");
    QTest::addColumn<bool>("lockedKept");

    // With no lock held, the stale, locked and killed sessions all count as finished and go.
    QTest::newRow("no play runs") << QByteArray() << false << false << false;
    // A lock file that nobody holds protects nothing.
    QTest::newRow("the lock file of an ended play") << QByteArray() << true << false << false;
    // A held lock with a record naming oldId(2) keeps that session; the other two go.
    QTest::newRow("the play of the lock") << QByteArray(R"({"id": ")" + oldId(2).toUtf8() + R"("})") << false
                                          << false << true;
    // A held lock with an empty record names no play, so no stale session is recovered.
    QTest::newRow("record not written yet") << QByteArray("") << false << true << true;
}

void SessionStoreTest::cleanUpRecoversStaleButSparesThePlayRunning()
{
    QFETCH(QByteArray, lockRecord);
    QFETCH(bool, lockLeftBehind);
    QFETCH(bool, staleKept);
    QFETCH(bool, lockedKept);

    QTemporaryDir root;
    QStringList folders;
    // Eleven finished sessions, all newer than the three stale ones.
    for (int i = 0; i < 11; ++i)
        folders.append(writeSession(root.path(), oldId(i + 10), finished(oldId(i + 10))));
    const QByteArray ended = R"({"type":"process_started","utc":"2025-03-01T14:22:33.042Z","elapsed_ms":5})"
                             "\n"
                             R"({"type":"process_exit","state":"completed","code":0,"utc":"2025-03-01T14:23:00.100Z","elapsed_ms":27063})"
                             "\n";
    const QString stale = writeSession(root.path(), oldId(1), finished(oldId(1), "running"));
    writeFile(stale + "/events.jsonl", ended);
    const QString locked = writeSession(root.path(), oldId(2), finished(oldId(2), "running"));
    writeFile(locked + "/events.jsonl", ended);
    // Killed while the game ran: no end to recover, so it counts as crashed.
    const QString killed = writeSession(root.path(), oldId(3), finished(oldId(3), "running"));
    // Keeps only the first line, the start event.
    writeFile(killed + "/events.jsonl", ended.left(ended.indexOf('\n') + 1));

    const QString lockPath = SessionDiagnostics::playLockPath(root.path());
    if (lockLeftBehind)
        writeFile(lockPath, R"({"id": ")" + oldId(2).toUtf8() + R"("})");
    platform::PlayLock lock;
    // A null array means no lock is taken. The empty row is a non-null empty array, so the lock is
    // taken and an empty record written.
    if (!lockRecord.isNull()) {
        QCOMPARE(lock.take(lockPath), platform::PlayLock::Outcome::Taken);
        QVERIFY(lock.write(lockRecord));
    }

    // create runs the clean-up.
    const QString created = SessionDiagnostics::create(root.path(), {});
    QVERIFY(!created.isEmpty());
    QVERIFY(QFileInfo::exists(created + "/session.json"));
    QCOMPARE(QFileInfo::exists(stale), staleKept);
    QCOMPARE(QFileInfo::exists(locked), lockedKept);
    // With no lock, the 11 finished sessions and the 3 recovered make 14; ten stay, so the three
    // stale ones and folders[0] go. With the locked one spared, 13 count, so the stale and killed
    // ones and folders[0] go. With nothing recovered, 11 count and only folders[0] goes.
    QCOMPARE(QFileInfo::exists(killed), staleKept);
    // The ten newest finished sessions stay; a recovered one is older than all of them.
    for (int i = 0; i < 11; ++i)
        QCOMPARE(QFileInfo::exists(folders.at(i)), i >= 1);
    // The lock file is never removed by the clean-up.
    QCOMPARE(QFileInfo::exists(lockPath), lockLeftBehind || !lockRecord.isNull());
}

void SessionStoreTest::jsonAboveOneMebibyteReadsEmpty()
{
    QTemporaryDir root;
    const QByteArray head = R"({"schema": 1, "state": "completed", "pad": ")";
    const QByteArray tail = "\"}";
    // Builds a JSON object of exactly `size` bytes: a 44-byte head, a 2-byte tail and size - 46
    // x's between them.
    const auto padded = [&](int size) {
        return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    };
    const QString atLimit = writeSession(root.path(), oldId(1), {});
    // A file of exactly 1,048,576 bytes is still read, and the folder counts as a valid session.
    writeFile(atLimit + "/session.json", padded(1048576));
    QCOMPARE(SessionDiagnostics::readJson(atLimit + "/session.json").value("schema").toInt(), 1);
    QVERIFY(SessionDiagnostics::validSession(atLimit));

    const QString above = writeSession(root.path(), oldId(2), {});
    // One byte more and readJson gives an empty object, so the folder is not valid and yields no
    // metadata.
    writeFile(above + "/session.json", padded(1048577));
    QVERIFY(SessionDiagnostics::readJson(above + "/session.json").isEmpty());
    QVERIFY(!SessionDiagnostics::validSession(above));
    QVERIFY(SessionDiagnostics::sessionMetadata(above).isEmpty());

    // A JSON array is not an object; a symbolic link to a valid file is refused.
    writeFile(root.path() + "/array.json", "[1, 2]");
    QVERIFY(SessionDiagnostics::readJson(root.path() + "/array.json").isEmpty());
    // A link to the same file that was read fine above.
    QVERIFY(QFile::link(atLimit + "/session.json", root.path() + "/link.json"));
    QVERIFY(SessionDiagnostics::readJson(root.path() + "/link.json").isEmpty());
    // A link to a whole session folder, placed under sessions, is refused too.
    QVERIFY(QFile::link(atLimit, root.path() + "/sessions/linked"));
    QVERIFY(!SessionDiagnostics::validSession(root.path() + "/sessions/linked"));
}

void SessionStoreTest::markWritesRequest()
{
    QTemporaryDir root;
    const QString folder = SessionDiagnostics::create(root.path(), {});
    // 1,500 characters, the last of them '!'.
    const QString note = QString(1499, QLatin1Char('n')) + QLatin1Char('!');
    QVERIFY(SessionDiagnostics::mark(folder, note));
    const QJsonObject request = SessionDiagnostics::readJson(folder + "/marker.request");
    // The note is cut to its first 1,000 characters, so the '!' is gone.
    QCOMPARE(request.value("note").toString(), note.left(1000));
    QVERIFY(QDateTime::fromString(request.value("requested_utc").toString(), Qt::ISODateWithMs)
                .isValid());
    // A folder that does not exist and the root, which is no session, both refuse a marker.
    QVERIFY(!SessionDiagnostics::mark(root.path() + "/sessions/none", "x"));
    QVERIFY(!SessionDiagnostics::mark(root.path(), "x"));
}

void SessionStoreTest::metadataRecovery_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QString>("expectedState");
    QTest::addColumn<double>("expectedCode"); // NaN: nothing recovered
    QTest::addColumn<QString>("expectedHex");
    QTest::addColumn<bool>("expectedStop");

    // The exit lambda builds a process_exit line from a state, a code, a time and an elapsed
    // value.
    const QByteArray started = R"({"type":"process_started","utc":"2025-03-01T14:22:33.042Z","elapsed_ms":5})"
                               "\n";
    const auto exit = [](const QByteArray &state, const QByteArray &code,
                         const QByteArray &utc = "2025-03-01T14:23:00.100Z",
                         const QByteArray &elapsed = "27063") {
        return R"({"type":"process_exit","state":")" + state + R"(","code":)" + code
            + R"(,"utc":")" + utc + R"(","elapsed_ms":)" + elapsed + "}\n";
    };
    const QByteArray stop = R"({"type":"stop_requested","utc":"2025-03-01T14:22:50.000Z","elapsed_ms":17000})"
                            "\n";

    // The hex form is the low 32 bits in lowercase without a prefix: 139 gives "8b".
    QTest::newRow("crashed") << "running" << started + exit("crashed", "139") << "crashed" << 139.0
                             << "8b" << false;
    // -1 gives "ffffffff", its 32-bit two's complement.
    QTest::newRow("failed to start") << "starting" << exit("failed_to_start", "-1")
                                     << "failed_to_start" << -1.0 << "ffffffff" << false;
    QTest::newRow("nonzero") << "prepared" << started + exit("nonzero_exit", "2")
                             << "nonzero_exit" << 2.0 << "2" << false;
    // A stop_requested event between the start and the exit sets stop_requested.
    QTest::newRow("stop before exit") << "running" << started + stop + exit("crashed", "9")
                                      << "crashed" << 9.0 << "9" << true;
    // A later start begins a new play. Its exit is used, and the earlier play's stop is not
    // carried over.
    QTest::newRow("stop of an earlier start")
        << "running" << started + stop + exit("crashed", "9") + started + exit("completed", "0")
        << "completed" << 0.0 << "0" << false;
    // From here on, each row's end is refused and nothing is recovered. A "completed" exit needs
    // code 0.
    QTest::newRow("completed with code 3") << "running" << started + exit("completed", "3")
                                           << "running" << qQNaN() << "" << false;
    // A failed_to_start exit with code 0 is refused.
    QTest::newRow("failed to start with 0") << "running" << exit("failed_to_start", "0")
                                            << "running" << qQNaN() << "" << false;
    // A code must be a whole JSON number, neither a fraction nor text.
    QTest::newRow("fractional code") << "running" << exit("nonzero_exit", "1.5") << "running"
                                     << qQNaN() << "" << false;
    QTest::newRow("code as text") << "running" << exit("nonzero_exit", "\"1\"") << "running"
                                  << qQNaN() << "" << false;
    // A code no 64-bit integer holds is no code the recorder wrote (found by fuzzing).
    QTest::newRow("code beyond 64 bits") << "running" << exit("crashed", "1e300") << "running"
                                         << qQNaN() << "" << false;
    // 2 to the 63 is one past the largest signed 64-bit integer, so it is refused like 1e300.
    QTest::newRow("code of 2 to the 63") << "running" << exit("crashed", "9223372036854775808")
                                         << "running" << qQNaN() << "" << false;
    // The time must parse as a date, and elapsed_ms must not be negative.
    QTest::newRow("time not a date")
        << "running" << exit("crashed", "11", "yesterday") << "running" << qQNaN() << ""
        << false;
    QTest::newRow("negative elapsed") << "running" << exit("crashed", "11", "2025-03-01T14:23:00.100Z", "-1")
                                      << "running" << qQNaN() << "" << false;
    // A later invalid exit clears an earlier valid one instead of leaving it in place.
    QTest::newRow("invalid exit clears valid one")
        << "running" << exit("crashed", "11") + exit("completed", "5") << "running" << qQNaN()
        << "" << false;
    // A start after the last exit means the latest play has no end.
    QTest::newRow("start after exit") << "running" << exit("crashed", "11") + started
                                      << "running" << qQNaN() << "" << false;
    // A final state on disk is kept, whatever the events say.
    QTest::newRow("final state is kept") << "completed" << exit("crashed", "11") << "completed"
                                         << qQNaN() << "" << false;
    // Lines that are not JSON objects, and empty lines, are skipped. 4294967295 gives "ffffffff".
    QTest::newRow("garbage lines") << "running"
                                   << "not json\n[1]\n\n" + exit("nonzero_exit", "4294967295")
                                   << "nonzero_exit" << 4294967295.0 << "ffffffff" << false;
}

void SessionStoreTest::metadataRecovery()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, events);
    QFETCH(QString, expectedState);
    QFETCH(double, expectedCode);
    QFETCH(QString, expectedHex);
    QFETCH(bool, expectedStop);

    QTemporaryDir root;
    QJsonObject session = finished(oldId(1), state);
    // A heartbeat time, to see that it is carried into the recovered metadata.
    session.insert("last_heartbeat_utc", "2025-03-01T14:22:55.000Z");
    const QString folder = writeSession(root.path(), oldId(1), session);
    writeFile(folder + "/events.jsonl", events);
    // The bytes on disk before the call, to show that sessionMetadata only reads.
    const QByteArray onDisk = readFile(folder + "/session.json");

    const QJsonObject metadata = SessionDiagnostics::sessionMetadata(folder);
    QCOMPARE(metadata.value("state").toString(), expectedState);
    QCOMPARE(readFile(folder + "/session.json"), onDisk);
    // Rows without a code keep the state on disk and gain no recovery fields.
    if (qIsNaN(expectedCode)) {
        QVERIFY(!metadata.contains("exit_code"));
        QVERIFY(!metadata.contains("final_metadata_incomplete"));
        return;
    }
    // Otherwise the code, its hex form, the stop flag, the end time and the elapsed time are
    // filled in, and the result is flagged incomplete.
    QCOMPARE(metadata.value("exit_code").toDouble(), expectedCode);
    QCOMPARE(metadata.value("exit_code_hex").toString(), expectedHex);
    QCOMPARE(metadata.value("stop_requested").toBool(), expectedStop);
    QCOMPARE(metadata.value("final_metadata_incomplete").toBool(), true);
    QCOMPARE(metadata.value("ended_utc").toString().isEmpty(), false);
    QVERIFY(metadata.value("elapsed_ms").isDouble());
    QCOMPARE(metadata.value("last_heartbeat_utc").toString(), "2025-03-01T14:22:55.000Z");
}

void SessionStoreTest::shaOfFile()
{
    QTemporaryDir root;
    writeFile(root.path() + "/abc", "abc");
    // The lowercase hex SHA-256 of the three bytes "abc".
    QCOMPARE(SessionDiagnostics::sha(root.path() + "/abc"),
             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file gives an empty string.
    QCOMPARE(SessionDiagnostics::sha(root.path() + "/missing"), QString());
}

void SessionStoreTest::redact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("expected");

    // A listed path matches in any case and with either separator. The line's own separators after
    // the match are kept.
    QTest::newRow("backslashes, other case")
        << R"(loading d:\GAMES\Repo\build\x.bin)" << QStringList{"D:/Games/Repo"}
        << R"(loading <path>\build\x.bin)";
    QTest::newRow("slashes") << "cwd D:/Games/Repo/build" << QStringList{R"(D:\Games\Repo)"}
                             << "cwd <path>/build";
    // The longer listed path is replaced first. Had the shorter one gone first, the first path
    // would read "<path>/kal/game/SCUS".
    QTest::newRow("longest first")
        << "/home/ana/kal/game/SCUS and /home/ana/x"
        << QStringList{"/home/ana/kal/game", "/home/ana"} << "<path>/SCUS and <path>/x";
    // "C:/" is too short to be used as a path, so the line stays as it is.
    QTest::newRow("short path ignored") << "C:/a/b" << QStringList{"C:/"} << "C:/a/b";
    // Windows profile folders are found without any listed path and replaced up to the end of the
    // name.
    QTest::newRow("user profile") << R"(C:\Users\someone\Documents\x)" << QStringList()
                                  << R"(<user>\Documents\x)";
    QTest::newRow("user profile, slashes and case") << "e:/USERS/Ana.Luz/AppData" << QStringList()
                                                    << "<user>/AppData";
    QTest::newRow("documents and settings")
        << R"(C:\Documents and Settings\bob\x)" << QStringList() << R"(<user>\x)";
    // The profile name ends at a quote, and the quote stays.
    QTest::newRow("profile name ends at a quote") << R"("C:\Users\bob's")" << QStringList()
                                                  << R"("<user>'s")";
    QTest::newRow("email") << "mail ana.luz+kal@example.co.uk now" << QStringList()
                           << "mail <email> now";
    QTest::newRow("not an email") << "ana@box and x@y.z" << QStringList() << "<user>@<host> and x@y.z";
    QTest::newRow("all three")
        << R"(C:\Users\ana\kal\run: F:\Repo\x ana@mail.com)" << QStringList{"F:/Repo"}
        << R"(<user>\kal\run: <path>\x <email>)";
}

void SessionStoreTest::redact()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QFETCH(QString, expected);
    // redact takes only the text and the listed paths.
    QCOMPARE(SessionDiagnostics::redact(text, paths), expected);
}

// A line as the runner or the build might print it, the paths kal-session knows, what must not
// survive, the whole redacted line and the kinds replaced (one word per replacement, in kind
// order). The machine here is "estacion-7.lan" in the domain "corp.example.net", and its user
// "ana".
void SessionStoreTest::redactorLeavesNothingPrivate_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("kinds");

    // A real folder and a link to it under m_links. The canonical path is the real folder's path
    // with every link resolved.
    const QString real = m_links.filePath("datos-de-ana");
    const QString link = m_links.filePath("atajo");
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QFile::link(real, link));
    const QString canonical = QFileInfo(real).canonicalFilePath();

    // Adds one row: `gone` lists parts that must not be left, and `kinds` the expected replacement
    // names.
    const auto row = [](const char *name, const QString &line, const QStringList &paths,
                        const QStringList &gone, const QString &expected, const QString &kinds) {
        QTest::newRow(name) << line << paths << gone << expected << kinds;
    };
    row("linux home", "open /home/ana.luz/kal/build/x.o", {}, {"ana.luz"},
        "open <user>/kal/build/x.o", "user");
    row("immutable home", "cwd=/var/home/bob/kal", {}, {"bob"}, "cwd=<user>/kal", "user");
    row("removable disc", "reading /media/bob/DISCO/SCUS", {}, {"bob"},
        "reading <user>/DISCO/SCUS", "user");
    row("removable disc, udisks", "'/run/media/bob/usb key/x'", {}, {"bob"},
        "'<user>/usb key/x'", "user");
    row("macOS profile", "dylib /Users/Bob/Library/x", {}, {"Bob"}, "dylib <user>/Library/x", "user");
    row("windows profile", R"(C:\Users\bob\AppData)", {}, {"bob"}, R"(<user>\AppData)", "user");
    // "/home" inside a web address is not a home folder, so it is left.
    row("a home inside a web address stays", "see https://example.com/home/index.html", {}, {},
        "see https://example.com/home/index.html", "");
    // The listed path is cleaned of its "..", so it matches the engine folder's parent, and
    // "/engine/runtime" stays after "<path>".
    row("uncleaned repository", "cmake -S /srv/juegos/kal/engine/runtime",
        {"/srv/juegos/kal/engine/.."}, {"juegos"}, "cmake -S <path>/engine/runtime", "path");
    // A listed link also matches the canonical path it points to; the next row matches the link as
    // written.
    row("link resolved", "open " + canonical + "/save.bin", {link}, {"datos-de-ana"},
        "open <path>/save.bin", "path");
    row("link as given", "open " + link + "/save.bin", {link}, {"atajo"}, "open <path>/save.bin",
        "path");
    // The login is replaced only as a whole word; words that merely contain it stay.
    row("login as a word", "user ana started; banana and anabel stay", {}, {" ana;", " ana "},
        "user <user> started; banana and anabel stay", "user");
    row("login in capitals", "ANA logged in", {}, {"ANA"}, "<user> logged in", "user");
    // The host name matches both short, without its last label, and full, in any case.
    row("host, short and full", "connected to estacion-7 and ESTACION-7.lan", {},
        {"estacion", "ESTACION"}, "connected to <host> and <host>", "host host");
    row("prompt", "ana@estacion-7:~$ make", {}, {"ana", "estacion"}, "<user>@<host>:~$ make",
        "user host");
    // In user@host form both parts go, even when the names are not this machine's.
    row("ssh target without a dot", "scp root@buildbox:/x .", {}, {"root", "buildbox"},
        "scp <user>@<host>:/x .", "user host");
    row("e-mail", "mail ana.luz+kal@example.co.uk now", {}, {"ana.luz", "example"},
        "mail <email> now", "email");
    row("dotted host that is no e-mail stays", "x@y.z", {}, {}, "x@y.z", "");
    row("ipv4 with a port", "connect 192.168.1.23:8080 failed", {}, {"192.168"},
        "connect <ip>:8080 failed", "ip");
    // Dotted numbers of these forms are not taken for addresses.
    row("numbers that are no address", "fps=59.94 v1.2.3.4 build 1.2.3.4567 10.0.0", {}, {},
        "fps=59.94 v1.2.3.4 build 1.2.3.4567 10.0.0", "");
    // Three IPv6 forms, one with a zone, are each replaced whole; the trailing '.' stays.
    row("ipv6 forms", "peer fe80::1ff:fe23:4567:890a%eth0, 2001:db8::7 and ::1.", {},
        {"fe80", "2001", "::1"}, "peer <ip>, <ip> and <ip>.", "ip ip ip");
    row("ipv6, eight full groups", "bound 2001:0db8:85a3:0000:0000:8a2e:0370:7334 ok", {},
        {"2001", "85a3", "7334"}, "bound <ip> ok", "ip");
    row("ipv6, eight groups at the end", "[2001:0db8:85a3:0000:0000:8a2e:0370:7334]:443", {},
        {"0db8", "7334"}, "[<ip>]:443", "ip");
    row("ipv6, eight groups and a port", "connect 2001:0db8:85a3:0000:0000:8a2e:0370:7334:8080 failed", {},
        {"2001", "7334"}, "connect <ip>:8080 failed", "ip");
    row("ipv6 after a scheme", "server=tcp:2001:0db8:85a3:0000:0000:8a2e:0370:7334 tcp6:fe80::1", {},
        {"2001", "fe80"}, "server=tcp:<ip> tcp6:<ip>", "ip ip");
    row("mac, colons", "wlan0 ether 00:1a:2B:3c:4d:5E up", {}, {"00:1a", "5E"},
        "wlan0 ether <mac> up", "mac");
    row("mac, dashes", "adapter 00-1A-2B-3C-4D-5E", {}, {"00-1A", "5E"}, "adapter <mac>", "mac");
    row("mac, dots", "cisco 001a.2b3c.4d5e.", {}, {"001a", "4d5e"}, "cisco <mac>.", "mac");
    // A date, a time, a version, five colon groups and single letters joined by dashes are not
    // taken for MAC addresses.
    row("numbers that are no mac", "build 2024-01-02 12:34:56 v1.2.3 00:11:22:33:44 a-b-c-d-e-f", {},
        {}, "build 2024-01-02 12:34:56 v1.2.3 00:11:22:33:44 a-b-c-d-e-f", "");
    // Only the value after "token=" goes; the next parameter stays.
    row("token in a query", "GET https://cdn.example/x?token=Zm9vYmFy&v=2", {}, {"Zm9vYmFy"},
        "GET https://cdn.example/x?token=<secret>&v=2", "secret");
    row("setting value with a token", "KAL_AUDIO=pulse:server=tcp?token=abc123", {}, {"abc123"},
        "KAL_AUDIO=pulse:server=tcp?token=<secret>", "secret");
    row("bearer", "Authorization: Bearer eyJhbGciOi.J9x-y_z", {}, {"eyJ", "J9x"},
        "Authorization: Bearer <secret>", "secret");
    // Values of key, password and secret names are replaced up to a quote, ';' or space, and the
    // quotes themselves stay.
    row("key, password and secret", "api_key=K1 password=\"p w\" client_secret=S3;x", {},
        {"K1", "S3"}, "api_key=<secret> password=\"<secret>\" client_secret=<secret>;x",
        "secret secret secret");
    row("joined names", "apikey=K2 X-Api-Key=K3 authToken=K4", {}, {"K2", "K3", "K4"},
        "apikey=<secret> X-Api-Key=<secret> authToken=<secret>", "secret secret secret");
    // Names that only end like a secret's name, and "tokens" with no '=', are left.
    row("words that only end like a secret's name", "monkey=3 hotkey=F5 tokens 5", {}, {},
        "monkey=3 hotkey=F5 tokens 5", "");
    // URL-encoded separators are recognized, and the encoding stays in the rest of the line.
    row("url-encoded home", "open file:%2Fhome%2Fana.luz%2Fkal%2Fx.iso", {}, {"ana.luz"},
        "open file:<user>%2Fkal%2Fx.iso", "user");
    row("url-encoded home outside /home", "src=%2Fsrv%2Fcuentas%2Fbea%2Fkal%2Fx", {"/srv/cuentas/bea"},
        {"cuentas", "bea"}, "src=<path>%2Fkal%2Fx", "path");
    row("url-encoded windows profile", "C%3A%5CUsers%5Cbea%5Cx", {}, {"bea"}, "<user>%5Cx", "user");
    row("windows profile with a space", R"(C:\Users\First Last\AppData\x and C:\Users\bob)", {},
        {"First", "Last", "bob"}, R"(<user>\AppData\x and <user>)", "user user");
    row("url-encoded e-mail", "to=first.last%40example.org&x=1", {}, {"first.last", "example.org"},
        "to=<email>&x=1", "email");
    row("host with its domain", "ssh estacion-7.corp.example.net, ESTACION-7.Corp.Example.Net.", {},
        {"estacion", "ESTACION", "corp", "Corp"}, "ssh <host>, <host>.", "host host");
    row("the machine's domain", "build.corp.example.net and corp.example.net/x; example.net stays", {},
        {"build", "corp"}, "<host> and <host>/x; example.net stays", "host host");
    // Times, C++ scope operators and "dead::beef" are not taken for IPv6 addresses.
    row("colons that are no address", "at 12:34:56 Foo::Bar dead::beef std::vector", {}, {},
        "at 12:34:56 Foo::Bar dead::beef std::vector", "");
    // A listed path without a separator may lie in a line without one (the byte path once kept it).
    row("path without a separator", "user jugador logged in", {"jugador"}, {"jugador"},
        "user <path> logged in", "path");
    // A listed path that contains a separator leaves a line without separators unchanged.
    row("line without a separator", "nothing to hide here", {"/srv/juegos"}, {},
        "nothing to hide here", "");
    // The kinds string follows kind order, not position in the line: "path" comes first though the
    // path is last.
    row("everything at once",
        "[ee] /home/ana/kal ana@estacion-7 10.1.2.3 ana.luz@mail.example.org /srv/juegos/kal/x",
        {"/srv/juegos/kal"}, {"ana", "estacion", "10.1", "mail.example", "juegos"},
        "[ee] <user>/kal <user>@<host> <ip> <email> <path>/x", "path user user host ip email");
}

void SessionStoreTest::redactorLeavesNothingPrivate()
{
    QFETCH(QString, line);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, gone);
    QFETCH(QString, expected);
    QFETCH(QString, kinds);

    // Unlike the splitter test, this identity also names a domain.
    const Redactor redactor(paths, Redactor::Identity{QStringLiteral("ana"),
                                                      QStringLiteral("estacion-7.lan"),
                                                      QStringLiteral("corp.example.net")});
    Redactor::Counts counts;
    const QString redacted = redactor.apply(line, &counts);
    // The `gone` parts are checked before the whole line, with the redacted line as the message.
    for (const QString &text : gone)
        QVERIFY2(!redacted.contains(text), qPrintable(redacted));
    QCOMPARE(redacted, expected);
    QStringList replaced;
    // For each kind in enum order, its token without its first and last character is added once
    // per replacement, so two user replacements give "user user".
    for (int kind = 0; kind < Redactor::kindCount; ++kind) {
        for (qsizetype n = 0; n < counts[Redactor::Kind(kind)]; ++n)
            replaced << Redactor::token(Redactor::Kind(kind)).mid(1).chopped(1);
    }
    QCOMPARE(replaced.join(QLatin1Char(' ')), kinds);

    // The recorder's byte path either gives the same line and counts or hands the line over.
    QByteArray bytes;
    Redactor::Counts asciiCounts;
    // applyAscii returns false to hand the line over to the full path. When it accepts, a null
    // output means nothing changed, so the input line is compared instead. Its counts must match
    // kind by kind.
    if (redactor.applyAscii(line.toLatin1(), &bytes, &asciiCounts)) {
        QCOMPARE(QString::fromLatin1(bytes.isNull() ? line.toLatin1() : bytes), expected);
        QCOMPARE(asciiCounts.byKind, counts.byKind);
    }
}

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "tst_session_store.moc"
