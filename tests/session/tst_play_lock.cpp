// The play lock: the lock itself, kal-session holding it for exactly the life of its own
// process (a runner it leaves behind does not keep it), and a second recording refused while
// one runs.
#include "platform/play_lock.h"
#include "session_diagnostics.h"
#include "session_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

using namespace fixtures;

namespace {

bool waitFor(const std::function<bool()> &condition, int ms = 30000)
{
    return QTest::qWaitFor(condition, ms);
}

bool alive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// Starts kal-session on a new session of root with the stand-in runner and this script.
QString startRecording(QProcess &process, const QString &root, const QByteArray &script,
                       const QString &menu = {})
{
    const QString folder = SessionDiagnostics::create(root, {});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_RUNNER_COMMANDS"), QString::fromUtf8(script));
    if (!menu.isEmpty())
        environment.insert(QStringLiteral("KAL_MENU_SETTINGS"), menu);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kalSession(), {folder, fakeRunner(), root + QStringLiteral("/game/SCUS_904.21"),
                                 root + QStringLiteral("/repo")});
    return folder;
}

} // namespace

class PlayLockTest : public QObject
{
    Q_OBJECT

private slots:
    // Taken once at a time; a look neither takes it nor disturbs the holder; released, free.
    void lockItself()
    {
        QTemporaryDir root;
        const QString path = root.filePath("play.lock");
        QVERIFY(!platform::playLockHeld(path)); // no file yet

        platform::PlayLock first;
        QCOMPARE(first.take(path), platform::PlayLock::Outcome::Taken);
        QVERIFY(first.write("{\"id\": \"a long first record\"}"));
        QVERIFY(first.write("{\"id\": \"b\"}")); // replaces, never appends
        QByteArray record;
        QVERIFY(platform::playLockHeld(path, &record));
        QCOMPARE(record, QByteArray("{\"id\": \"b\"}"));

        platform::PlayLock second;
        QCOMPARE(second.take(path), platform::PlayLock::Outcome::HeldElsewhere);
        QVERIFY(!second.isTaken());
        QVERIFY(!second.write("x"));
        QVERIFY(first.isTaken());

        first.release();
        QVERIFY(!platform::playLockHeld(path));
        QVERIFY(QFile::exists(path)); // the file stays for the next holder
        QCOMPARE(second.take(path), platform::PlayLock::Outcome::Taken);
        // Until the new holder writes its record, a look finds the lock held and no record: never
        // the last holder's, which would name a play that has ended.
        QVERIFY(platform::playLockHeld(path, &record));
        QCOMPARE(record, QByteArray());

        // A link in place of the file is refused rather than followed.
        QVERIFY(QFile::link(path, root.filePath("link.lock")));
        platform::PlayLock third;
        QCOMPARE(third.take(root.filePath("link.lock")), platform::PlayLock::Outcome::Failed);
        QVERIFY(!third.errorString().isEmpty());
    }

    // kal-session names its play while it records and lets go when it ends, by itself or
    // killed; the runner it leaves behind when killed does not hold the lock.
    void heldForTheRecording()
    {
        QTemporaryDir root;
        const QString menu = root.filePath("menu-settings/20250301142233042-x");
        QProcess session;
        const QString folder = startRecording(session, root.path(), "print ready\nsleep 1500\nexit 0", menu);
        QVERIFY(session.waitForStarted());
        std::optional<QJsonObject> play;
        QVERIFY(waitFor([&] {
            play = SessionDiagnostics::runningPlay(root.path());
            return play && play->contains("pid");
        }));
        QCOMPARE(play->value("id").toString(), QFileInfo(folder).fileName());
        QCOMPARE(play->value("session").toString(), folder);
        QCOMPARE(play->value("menu").toString(), menu);
        QCOMPARE(play->value("elf").toString(), root.path() + "/game/SCUS_904.21");
        QCOMPARE(play->value("runner").toString(), fakeRunner());
        QCOMPARE(play->value("pid").toInteger(), session.processId());
        QVERIFY(session.waitForFinished(30000));
        QCOMPARE(session.exitCode(), 0);
        QVERIFY(!SessionDiagnostics::runningPlay(root.path()));
        QVERIFY(QFile::exists(SessionDiagnostics::playLockPath(root.path())));

        // Killed mid-play: the lock goes with kal-session although its runner lives on.
        QProcess killed;
        const QString second = startRecording(killed, root.path(), "print ready\nsleep 20000\nexit 0");
        QVERIFY(killed.waitForStarted());
        QVERIFY(waitFor([&] { return readFile(second + "/runtime.log").contains("ready"); }));
        QVERIFY(SessionDiagnostics::runningPlay(root.path()));
        const QByteArray children = readFile(QStringLiteral("/proc/%1/task/%1/children").arg(killed.processId()));
        const qint64 runner = children.trimmed().split(' ').value(0).toLongLong();
        QVERIFY2(runner > 0 && alive(runner), children.constData());
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(30000));
        QVERIFY(alive(runner));
        QVERIFY(!SessionDiagnostics::runningPlay(root.path()));
        ::kill(pid_t(runner), SIGKILL);
        QVERIFY(waitFor([&] { return !alive(runner) || readFile(QStringLiteral("/proc/%1/stat").arg(runner)).contains(") Z "); }));
    }

    void secondRecordingRefused_data()
    {
        QTest::addColumn<bool>("byKalSession"); // else held by this process, as a recorder would
        QTest::newRow("held by a recording kal-session") << true;
        QTest::newRow("held by another open of the file") << false;
    }

    // The second kal-session ends at once with its own code, says which play runs, and touches nothing of
    // its own session; the first records on undisturbed, and afterwards recording works again.
    void secondRecordingRefused()
    {
        QFETCH(bool, byKalSession);
        QTemporaryDir root;
        QProcess first;
        platform::PlayLock lock;
        QString holder;
        if (byKalSession) {
            holder = QFileInfo(startRecording(first, root.path(), "print first\nsleep 2500\nexit 0")).fileName();
            QVERIFY(waitFor([&] {
                const auto play = SessionDiagnostics::runningPlay(root.path());
                return play && play->contains("id");
            }));
        } else {
            holder = QStringLiteral("20250301-142233-042-9f3a01bc");
            QCOMPARE(lock.take(SessionDiagnostics::playLockPath(root.path())), platform::PlayLock::Outcome::Taken);
            QVERIFY(lock.write("{\"id\": \"" + holder.toUtf8() + "\"}"));
        }

        const Run refused = record(root.path(), "print second\nexit 0");
        QCOMPARE(refused.exitCode, SessionDiagnostics::kExitOtherPlay);
        QVERIFY2(refused.output.contains("another play is being recorded (session " + holder.toUtf8() + ")"),
                 refused.output.constData());
        QCOMPARE(SessionDiagnostics::readJson(refused.folder + "/session.json").value("state").toString(),
                 QStringLiteral("prepared"));
        QVERIFY(!QFile::exists(refused.folder + "/runtime.log"));
        QCOMPARE(SessionDiagnostics::runningPlay(root.path()).value_or(QJsonObject()).value("id").toString(), holder);

        if (byKalSession) {
            QVERIFY(first.waitForFinished(30000));
            QCOMPARE(first.exitCode(), 0);
            QVERIFY(readFile(root.path() + "/sessions/" + holder + "/runtime.log").contains("first"));
        } else {
            lock.release();
        }
        const Run after = record(root.path(), "print third\nexit 0");
        QCOMPARE(after.exitCode, 0);
        QVERIFY(readFile(after.folder + "/runtime.log").contains("third"));
    }
};

QTEST_GUILESS_MAIN(PlayLockTest)
#include "tst_play_lock.moc"
