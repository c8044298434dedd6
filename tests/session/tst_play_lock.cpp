// The play lock: the lock itself and a child given it, kal-session holding its root's and its
// card's locks for the life of the play (the runner holds them too, and ends with kal-session
// however kal-session ends), a second recording of the root or the card refused while one runs,
// and no recording at all where a lock cannot be taken.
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

// Gone, or a zombie nobody has reaped yet.
bool ended(qint64 pid)
{
    return !alive(pid) || readFile(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z ");
}

// The first child of a process (the runner of a kal-session).
qint64 firstChild(qint64 pid)
{
    return readFile(QStringLiteral("/proc/%1/task/%1/children").arg(pid)).trimmed().split(' ').value(0).toLongLong();
}

// Whether the process has the file open (a descriptor of it, under any number).
bool holdsOpen(qint64 pid, const QString &path)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() == path)
            return true;
    }
    return false;
}

// Starts kal-session on a new session of root with the stand-in runner and this script; the
// game's card is `card` when given (KAL_MC0).
QString startRecording(QProcess &process, const QString &root, const QByteArray &script,
                       const QString &menu = {}, const QString &card = {})
{
    const QString folder = SessionDiagnostics::create(root, {});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_RUNNER_COMMANDS"), QString::fromUtf8(script));
    if (!menu.isEmpty())
        environment.insert(QStringLiteral("KAL_MENU_SETTINGS"), menu);
    environment.remove(QStringLiteral("KAL_MC0"));
    if (!card.isEmpty())
        environment.insert(QStringLiteral("KAL_MC0"), card);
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

    // A child given the lock holds it after this process lets it go, until the child ends; a
    // child started without it holds nothing (close-on-exec).
    void childHoldsTheLock()
    {
        QTemporaryDir root;
        const QString path = root.filePath("play.lock");
        platform::PlayLock lock;
        QCOMPARE(lock.take(path), platform::PlayLock::Outcome::Taken);
        QProcessEnvironment endless = QProcessEnvironment::systemEnvironment();
        endless.insert(QStringLiteral("FAKE_RUNNER_COMMANDS"), QStringLiteral("forever"));
        QProcess given;
        QProcess notGiven;
        for (QProcess *child : {&given, &notGiven}) {
            child->setProgram(fakeRunner());
            child->setProcessEnvironment(endless);
        }
        lock.shareWithChild(given);
        given.start();
        notGiven.start();
        QVERIFY(given.waitForStarted() && notGiven.waitForStarted());
        QVERIFY(holdsOpen(given.processId(), path));
        QVERIFY(!holdsOpen(notGiven.processId(), path));

        lock.release();
        QVERIFY(platform::playLockHeld(path));
        platform::PlayLock other;
        QCOMPARE(other.take(path), platform::PlayLock::Outcome::HeldElsewhere);
        notGiven.kill();
        QVERIFY(notGiven.waitForFinished());
        QVERIFY(platform::playLockHeld(path));
        given.kill();
        QVERIFY(given.waitForFinished());
        QVERIFY(!platform::playLockHeld(path));
        QCOMPARE(other.take(path), platform::PlayLock::Outcome::Taken);
    }

    // kal-session names its play, in the root's lock and in the card's, while it records, and
    // lets both go when it ends.
    void heldForTheRecording()
    {
        QTemporaryDir root;
        const QString menu = root.filePath("menu-settings/20250301142233042-x");
        const QString card = root.filePath("cards/Mcd001.ps2");
        QProcess session;
        const QString folder = startRecording(session, root.path(), "print ready\nsleep 1500\nexit 0", menu, card);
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
        QCOMPARE(play->value("card").toString(), card);
        QCOMPARE(SessionDiagnostics::cardInPlay(card).value_or(QJsonObject()), *play);
        // The card's lock is one for every way to the card.
        QVERIFY(QFile::link(root.filePath("cards"), root.filePath("link")));
        QCOMPARE(SessionDiagnostics::cardInPlay(root.filePath("link/Mcd001.ps2")).value_or(QJsonObject()), *play);
        QVERIFY(session.waitForFinished(30000));
        QCOMPARE(session.exitCode(), 0);
        QVERIFY(!SessionDiagnostics::runningPlay(root.path()));
        QVERIFY(QFile::exists(SessionDiagnostics::playLockPath(root.path())));
        QVERIFY(!SessionDiagnostics::cardInPlay(card));
    }

    void recorderKilled_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // kal-session killed mid-play takes its game with it: the runner, which holds the root's
    // and the card's locks while it lives, is gone, and the locks are free. Asked to
    // end (SIGTERM, SIGHUP), kal-session ends the game as a stop request does and records the
    // end; SIGKILL leaves the session unfinished.
    void recorderKilled()
    {
        QFETCH(int, signal);
        QTemporaryDir root;
        const QString card = root.filePath("game/Mcd001.ps2");
        writeFile(card, "card");
        QProcess session;
        const QString folder = startRecording(session, root.path(), "print ready\nforever", {}, card);
        QVERIFY(session.waitForStarted());
        QVERIFY(waitFor([&] { return readFile(folder + "/runtime.log").contains("ready"); }));
        const qint64 runner = firstChild(session.processId());
        QVERIFY(runner > 0 && alive(runner));
        QVERIFY(holdsOpen(runner, SessionDiagnostics::playLockPath(root.path())));
        QVERIFY(holdsOpen(runner, SessionDiagnostics::cardLockPath(card)));
        QCOMPARE(SessionDiagnostics::cardInPlay(card).value_or(QJsonObject()).value("id").toString(),
                 QFileInfo(folder).fileName());

        ::kill(pid_t(session.processId()), signal);
        QVERIFY(session.waitForFinished(30000));
        QVERIFY(waitFor([&] { return ended(runner); }));
        QVERIFY(waitFor([&] {
            return !SessionDiagnostics::runningPlay(root.path()) && !SessionDiagnostics::cardInPlay(card);
        }));
        const QJsonObject end = SessionDiagnostics::sessionMetadata(folder);
        if (signal == SIGKILL) {
            QCOMPARE(session.exitStatus(), QProcess::CrashExit);
            QCOMPARE(end.value("state").toString(), QStringLiteral("running"));
        } else {
            QCOMPARE(session.exitStatus(), QProcess::NormalExit);
            QCOMPARE(session.exitCode(), 1);
            QCOMPARE(end.value("state").toString(), QStringLiteral("crashed")); // ended by SIGTERM
            QCOMPARE(end.value("stop_requested").toBool(), true);
            QVERIFY(!end.contains("final_metadata_incomplete"));
        }
    }

    void secondRecordingRefused_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("a kal-session of this root") << "root";
        QTest::newRow("another open of the root's lock") << "open";
        QTest::newRow("a kal-session of another root on the same card") << "card";
    }

    // The second kal-session ends at once with its own code, says which play runs, and touches
    // nothing of its own session; the first records on undisturbed, and afterwards recording
    // works again. A play of another root (another data folder) on the same card counts too.
    void secondRecordingRefused()
    {
        QFETCH(QString, holder);
        QTemporaryDir root;
        QTemporaryDir otherRoot;
        const QString card = root.filePath("game/Mcd001.ps2");
        QProcess first;
        platform::PlayLock lock;
        QString id;
        if (holder == "open") {
            id = QStringLiteral("20250301-142233-042-9f3a01bc");
            QCOMPARE(lock.take(SessionDiagnostics::playLockPath(root.path())), platform::PlayLock::Outcome::Taken);
            QVERIFY(lock.write("{\"id\": \"" + id.toUtf8() + "\"}"));
        } else {
            const QString firstRoot = holder == "root" ? root.path() : otherRoot.path();
            id = QFileInfo(startRecording(first, firstRoot, "print first\nsleep 2500\nexit 0", {}, card)).fileName();
            QVERIFY(waitFor([&] {
                const auto play = SessionDiagnostics::cardInPlay(card);
                return play && play->contains("id");
            }));
        }

        QProcessEnvironment onCard;
        onCard.insert(QStringLiteral("KAL_MC0"), card);
        const Run refused = record(root.path(), "print second\nexit 0", onCard);
        QCOMPARE(refused.exitCode, SessionDiagnostics::kExitOtherPlay);
        const QByteArray where = holder == "card" ? "on this memory card" : "of this session root";
        QVERIFY2(refused.output.contains("another play is being recorded " + where + " (session " + id.toUtf8() + ")"),
                 refused.output.constData());
        QCOMPARE(SessionDiagnostics::readJson(refused.folder + "/session.json").value("state").toString(),
                 QStringLiteral("prepared"));
        QVERIFY(!QFile::exists(refused.folder + "/runtime.log"));
        const QString lockHolder = holder == "card"
            ? SessionDiagnostics::cardInPlay(card).value_or(QJsonObject()).value("id").toString()
            : SessionDiagnostics::runningPlay(root.path()).value_or(QJsonObject()).value("id").toString();
        QCOMPARE(lockHolder, id);
        if (holder == "card") // the root's lock was let go with the refusal
            QVERIFY(!SessionDiagnostics::runningPlay(root.path()));

        if (holder == "open") {
            lock.release();
        } else {
            QVERIFY(first.waitForFinished(30000));
            QCOMPARE(first.exitCode(), 0);
            QVERIFY(readFile(first.arguments().at(0) + "/runtime.log").contains("first"));
        }
        const Run after = record(root.path(), "print third\nexit 0", onCard);
        QCOMPARE(after.exitCode, 0);
        QVERIFY(readFile(after.folder + "/runtime.log").contains("third"));
    }

    void lockCannotBeTaken_data()
    {
        QTest::addColumn<bool>("cardLock"); // else the root's
        QTest::newRow("play.lock is a folder") << false;
        QTest::newRow("the card's lock is a folder") << true;
    }

    // A lock that cannot be taken refuses the play: the game never starts, the session stays
    // as it was, and no lock is left held.
    void lockCannotBeTaken()
    {
        QFETCH(bool, cardLock);
        QTemporaryDir root;
        const QString card = root.filePath("game/Mcd001.ps2");
        writeFile(card, "card");
        const QString blocked = cardLock ? SessionDiagnostics::cardLockPath(card) : SessionDiagnostics::playLockPath(root.path());
        QVERIFY(QDir().mkpath(blocked));
        QProcessEnvironment onCard;
        onCard.insert(QStringLiteral("KAL_MC0"), card);
        const Run refused = record(root.path(), "card-poke 0 played\nprint started\nexit 0", onCard);
        QCOMPARE(refused.exitCode, SessionDiagnostics::kExitNoLock);
        QVERIFY2(refused.output.contains("cannot take the play lock"), refused.output.constData());
        QCOMPARE(SessionDiagnostics::readJson(refused.folder + "/session.json").value("state").toString(),
                 QStringLiteral("prepared"));
        QVERIFY(!QFile::exists(refused.folder + "/runtime.log"));
        QCOMPARE(readFile(card), QByteArray("card")); // the game never ran
        QVERIFY(!SessionDiagnostics::runningPlay(root.path()));
    }
};

QTEST_GUILESS_MAIN(PlayLockTest)
#include "tst_play_lock.moc"
