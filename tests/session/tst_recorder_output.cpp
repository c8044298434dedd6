// kal-session's handling of the runner's output: the log lines, the line grammar, metrics and
// events, observations, the warning limit, the caps and the log rotation.
#include "redactor.h"
#include "runner_lines.h"
#include "runtime_values.h"
#include "session_diagnostics.h"
#include "session_fixtures.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

namespace {

// The texts of a log's lines, checking the "[<ms> ms] " prefix of each.
QStringList logTexts(const QString &path, bool *wellFormed)
{
    // Compiled once for all calls. Capture 1 is the text after the "[<ms> ms] " stamp, and the
    // anchors mean the whole line must follow that form.
    static const QRegularExpression prefix(QStringLiteral("^\\[[0-9]+ ms\\] (.*)$"));
    QStringList texts;
    *wellFormed = true;
    // The raw bytes are read, so the check below can see whether the recorder ended the last line,
    // even one that the runner printed without a feed.
    const QByteArray content = readFile(path);
    // An empty file counts as well formed. A non-empty one must end in '\n', or its last line was
    // left unfinished.
    if (!content.isEmpty() && !content.endsWith('\n'))
        *wellFormed = false;
    // Splitting after the final '\n' yields an empty trailing piece. That piece is skipped below,
    // as is any empty line, so the list holds only lines with text.
    for (const QByteArray &line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = prefix.match(QString::fromUtf8(line));
        // A line without the stamp only clears the flag. An entry is still appended, so the list
        // keeps one item per non-empty line and its size stays comparable.
        if (!match.hasMatch())
            *wellFormed = false;
        texts.append(match.captured(1));
    }
    return texts;
}

// The "runtime" records of metrics.jsonl, in file order. Records of other types are left out, so
// the tests can index these by position.
QList<QJsonObject> runtimeRecords(const QString &folder)
{
    QList<QJsonObject> records;
    for (const QJsonObject &record : readLines(folder + "/metrics.jsonl")) {
        if (record.value("type") == "runtime")
            records.append(record);
    }
    return records;
}

// The events of the given type from events.jsonl, in the order they were written.
QList<QJsonObject> eventsOf(const QString &folder, const QString &type)
{
    QList<QJsonObject> events;
    for (const QJsonObject &event : readLines(folder + "/events.jsonl")) {
        if (event.value("type") == type)
            events.append(event);
    }
    return events;
}

} // namespace

// Three slots read the one run recorded by initTestCase. timingScopes and the limit, cap and
// rotation slots record runs of their own. The splitter, parser and warning-scan slots use no run
// at all.
class RecorderOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logLines();
    void taggedLinesBecomeMetrics();
    void eventsAndObservations();
    void timingScopes_data();
    void timingScopes();
    void thousandAndFirstWarningIsOnlyCounted();
    void eventsCapTruncatesCollection();
    void pathAcrossTheLineLimit();
    void linesInPieces_data();
    void linesInPieces();
    void rotationKeepsNewestTwelveMebibytes();
    void valueParserAgreesWithGrammar();
    void warningScanAgreesWithGrammar();

private:
    // Holds the shared run and the fake game path. It lives as long as the test object, so the
    // run's folder is still there for each slot.
    QTemporaryDir m_root;
    // The run of the grammar script. logLines, taggedLinesBecomeMetrics and eventsAndObservations
    // all read its folder.
    Run m_grammar;
    // A path under m_root that the script prints, so logLines can see it replaced by "<path>".
    QString m_elf;
};

void RecorderOutputTest::initTestCase()
{
    m_elf = m_root.path() + "/game/SCUS_904.21";
    // Each script line is one runner command, and logLines lists what each becomes. Lines of only
    // blanks vanish. Each "fill 40000" line builds a line past the 32,768-byte limit. The "sleep
    // 300" puts a pause before the rest of the second long line.
    const QString script = QStringLiteral(
        "print   \n"
        "print \\t \\t\n"
        "print [kal-perf] guest_flip_hz=59.9 gs_ms=3.1 window=5 ee_ms=1\n"
        "print   [kal-queue] level=3-7 waits=2  \n"
        "print [kal-frame] window=12 max_ms=140.5 over_100=3 p95_ms<=33.3\n"
        "print [kal-frame] window=5 max_ms=20 over_100=0\n"
        "print [audio-stats] missing=5 dropped=2 requested=480\n"
        "print [kal-audio-mixer] voices=12 missBlocks=4\n"
        "print [gs-hw] not_tagged=1\n"
        "print [vu1n] missBlocks=2 x=-1.5 x=2\n"
        "print [kal-perf-extra] guest_flip_hz=1\n"
        "print texture upload error in slot 4\n"
        "eprint written to the other stream\n"
        "print not warnings: errors, failedX, unsupportedness\n"
        "print [EE] FATAL Exception\n"
        "print open %1\n"
        "print caf\\xc3\\xa9 \\xff bytes\n"
        "fill 40000 y\n"
        "print \n"
        "print after\n"
        "fill 40000 z\n"
        "sleep 300\n"
        "print the rest of the z line\n"
        "printn last without feed")
                               .arg(m_elf);
    // Runs the script in a session under m_root and keeps its exit code and folder.
    m_grammar = record(m_root.path(), script);
    // The later slots read this run's folder, so a failed run shows up here, once.
    QCOMPARE(m_grammar.exitCode, 0);
}

void RecorderOutputTest::logLines()
{
    // Blank lines are dropped, the spaces around lines are trimmed and the stderr line joins the
    // others. The game path becomes "<path>" and the invalid byte becomes U+FFFD. Each 40,000-byte
    // line keeps 32,768 characters plus a marker. "the rest of the z line" never appears: after a
    // cut, the text up to the next feed is dropped.
    const QStringList expected = {
        "[kal-perf] guest_flip_hz=59.9 gs_ms=3.1 window=5 ee_ms=1",
        "[kal-queue] level=3-7 waits=2",
        "[kal-frame] window=12 max_ms=140.5 over_100=3 p95_ms<=33.3",
        "[kal-frame] window=5 max_ms=20 over_100=0",
        "[audio-stats] missing=5 dropped=2 requested=480",
        "[kal-audio-mixer] voices=12 missBlocks=4",
        "[gs-hw] not_tagged=1",
        "[vu1n] missBlocks=2 x=-1.5 x=2",
        "[kal-perf-extra] guest_flip_hz=1",
        "texture upload error in slot 4",
        "written to the other stream",
        "not warnings: errors, failedX, unsupportedness",
        "[EE] FATAL Exception",
        "open <path>",
        QString::fromUtf8("caf\xc3\xa9 \xef\xbf\xbd bytes"),
        QString(32768, QLatin1Char('y')) + " [line truncated]",
        "after",
        QString(32768, QLatin1Char('z')) + " [line truncated]",
        "last without feed",
    };
    bool wellFormed = false;
    QCOMPARE(logTexts(m_grammar.folder + "/runtime.log", &wellFormed), expected);
    // Every line carries its stamp, and the file ends with a feed even after the "printn" that
    // printed none.
    QVERIFY(wellFormed);
    // startup.log holds the same lines while they fit.
    QCOMPARE(readFile(m_grammar.folder + "/startup.log"),
             readFile(m_grammar.folder + "/runtime.log"));
    // This output is far below the rotation size, so no older log exists.
    QVERIFY(!QFileInfo::exists(m_grammar.folder + "/runtime.1.log"));
}

void RecorderOutputTest::taggedLinesBecomeMetrics()
{
    const QList<QJsonObject> records = runtimeRecords(m_grammar.folder);
    QStringList tags;
    for (const QJsonObject &record : records)
        tags.append(record.value("tag").toString());
    // Only these tags make records. "[gs-hw]" gives none, and so does "[kal-perf-extra]" although
    // it begins like "kal-perf", so a tag must match whole. The order is that of the lines.
    QCOMPARE(tags, (QStringList{"kal-perf", "kal-queue", "kal-frame", "kal-frame", "audio-stats",
                                "kal-audio-mixer", "vu1n"}));
    const auto values = [&](int i) { return records.at(i).value("values").toObject(); };
    // gs_ms and ee_ms are left out because timing scopes are off in this run; see timingScopes.
    QCOMPARE(values(0), (QJsonObject{{"guest_flip_hz", 59.9}, {"window", 5}}));
    // The default of true makes a missing flag fail. Only the kal-perf record carries the flag, as
    // the check on kal-queue below shows.
    QCOMPARE(records.at(0).value("timing_scopes_enabled").toBool(true), false);
    // "level=3-7" becomes level_min 3 and level_max 7 instead of a single value.
    QCOMPARE(values(1), (QJsonObject{{"level_min", 3}, {"level_max", 7}, {"waits", 2}}));
    QVERIFY(!records.at(1).contains("timing_scopes_enabled"));
    // A value written with "<=" is stored under its name plus "_max": "p95_ms<=33.3" gives
    // p95_ms_max 33.3.
    QCOMPARE(values(2), (QJsonObject{{"window", 12}, {"max_ms", 140.5}, {"over_100", 3},
                                     {"p95_ms_max", 33.3}}));
    QCOMPARE(values(5), (QJsonObject{{"voices", 12}, {"missBlocks", 4}}));
    // Of "x=-1.5 x=2" the later value is kept. Records 3 and 4 are not checked here.
    QCOMPARE(values(6), (QJsonObject{{"missBlocks", 2}, {"x", 2}}));
    // Each record carries its time since the start as a JSON number.
    for (const QJsonObject &record : records)
        QVERIFY(record.value("elapsed_ms").isDouble());
}

void RecorderOutputTest::eventsAndObservations()
{
    // Only two lines are warning candidates. "errors", "failedX" and "unsupportedness" hold
    // warning words only inside longer words, which do not count (see
    // warningScanAgreesWithGrammar).
    const QList<QJsonObject> warnings = eventsOf(m_grammar.folder, "runtime_warning_candidate");
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(warnings.at(0).value("text").toString(), "texture upload error in slot 4");
    QCOMPARE(warnings.at(1).value("text").toString(), "[EE] FATAL Exception");

    // One event, from the "[audio-stats] missing=5 ... requested=480" line.
    const QList<QJsonObject> audio = eventsOf(m_grammar.folder, "audio_missing_frames");
    QCOMPARE(audio.size(), 1);
    QCOMPARE(audio.at(0).value("missing").toInt(), 5);
    QCOMPARE(audio.at(0).value("requested").toInt(), 480);
    // Only the first kal-frame window, with over_100=3 and max_ms=140.5, gives an event. The
    // second, with over_100=0 and max_ms=20, gives none.
    const QList<QJsonObject> intervals = eventsOf(m_grammar.folder, "long_guest_interval_window");
    QCOMPARE(intervals.size(), 1);
    QCOMPARE(intervals.at(0).value("max_ms").toDouble(), 140.5);
    QCOMPARE(intervals.at(0).value("over_100").toInt(), 3);

    const QJsonObject session = SessionDiagnostics::readJson(m_grammar.folder + "/session.json");
    // The session counts the same two lines that became warning events.
    QCOMPARE(session.value("warning_candidate_lines").toInt(), 2);
    QCOMPARE(session.value("log_rotations").toInt(), 0);
    // The default is true, so a missing key fails just as a true one does.
    QCOMPARE(session.value("write_failure").toBool(true), false);
    // No cap was reached by this small run.
    QVERIFY(!session.contains("collection_truncated"));
    QVERIFY(!session.contains("gs_renderer"));
    // These are gathered over the whole run. The fps range comes from the single kal-perf window,
    // 59.9 both ways. The interval maximum is 140.5 rather than the second window's 20. The
    // missBlocks maximum is the mixer's 4 rather than vu1n's 2.
    const QJsonObject observations{
        {"guest_fps_min_window", 59.9},       {"guest_fps_max_window", 59.9},
        {"guest_fps_windows", 1},             {"guest_interval_max_ms", 140.5},
        {"guest_intervals_over_100ms", 3},    {"audio_missing_frames", 5},
        {"audio_dropped_frames", 2},          {"native_missBlocks_max_counter", 4},
    };
    QCOMPARE(session.value("observations").toObject(), observations);
    QCOMPARE(session.value("observations_scope").toString(),
             "All observed windows, including startup/loading; not a controlled gameplay "
             "benchmark.");
}

void RecorderOutputTest::timingScopes_data()
{
    QTest::addColumn<QString>("diag"); // "-" leaves KAL_PERF_DIAG unset
    QTest::addColumn<bool>("enabled");
    // Only the exact text "1" turns timing scopes on. "true" and "1" with a trailing space leave
    // them off.
    QTest::newRow("unset") << "-" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("true") << "true" << false;
    QTest::newRow("1 with space") << "1 " << false;
}

void RecorderOutputTest::timingScopes()
{
    QFETCH(QString, diag);
    QFETCH(bool, enabled);
    QProcessEnvironment extra;
    // The variable is inserted only for rows other than "-", so the unset row carries no such
    // entry at all.
    if (diag != "-")
        extra.insert("KAL_PERF_DIAG", diag);
    QTemporaryDir root;
    const Run run = record(root.path(),
                           "print [kal-perf] guest_flip_hz=59.9 window=5 ee_ms=1 vu_ms=2 gs_ms=3.1 "
                           "iop_ms=4 guest_wait_ms=5 upload_ms=6 host_wait_ms=7 other_ms=8",
                           diag == "-" ? QProcessEnvironment() : extra);
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> records = runtimeRecords(run.folder);
    QCOMPARE(records.size(), 1);
    // The default is the opposite of the expected value, so a record without the flag fails in
    // every row.
    QCOMPARE(records.at(0).value("timing_scopes_enabled").toBool(!enabled), enabled);
    const QJsonObject values = records.at(0).value("values").toObject();
    // QJsonObject keys come back sorted. With scopes off, ee_ms, vu_ms, gs_ms, iop_ms,
    // guest_wait_ms, upload_ms and host_wait_ms are dropped, yet other_ms stays. With scopes on,
    // all ten keys of the line are kept.
    QStringList expected{"guest_flip_hz", "other_ms", "window"};
    if (enabled)
        expected = QStringList{"ee_ms", "gs_ms", "guest_flip_hz", "guest_wait_ms", "host_wait_ms",
                               "iop_ms", "other_ms", "upload_ms", "vu_ms", "window"};
    QCOMPARE(values.keys(), expected);
}

void RecorderOutputTest::thousandAndFirstWarningIsOnlyCounted()
{
    QTemporaryDir root;
    // 1,001 identical lines holding the warning word "underrun".
    const Run run = record(root.path(), "repeat 1001 audio underrun on voice 3");
    QCOMPARE(run.exitCode, 0);
    // Events stop at 1,000 warning candidates while the session count goes on to 1,001. This limit
    // does not mark the collection as truncated, and the log keeps all 1,001 lines.
    QCOMPARE(eventsOf(run.folder, "runtime_warning_candidate").size(), 1000);
    const QJsonObject session = SessionDiagnostics::readJson(run.folder + "/session.json");
    QCOMPARE(session.value("warning_candidate_lines").toInt(), 1001);
    QVERIFY(!session.contains("collection_truncated"));
    bool wellFormed = false;
    QCOMPARE(logTexts(run.folder + "/runtime.log", &wellFormed).size(), 1001);
}

// A line longer than the limit as printed, with the repository's path across the limit: it is
// redacted before it is cut, so no part of the path is left behind. Depending on how the pipe
// hands the line over it is complete (then it fits once redacted) or cut while unfinished (then
// its unfinished last word goes); either way the session root's name never shows.
void RecorderOutputTest::pathAcrossTheLineLimit()
{
    QTemporaryDir root;
    const QString name = QFileInfo(root.path()).fileName();
    // The line is `before` w's, one space and the root path. With a 40-character root, before is
    // 32,729, so the root fills characters 32,730 to 32,769 counted from zero. Its last two
    // characters then lie past the 32,768-byte limit.
    const int before = 32769 - int(root.path().size()); // the root's name ends past the limit
    const Run run = record(root.path(), QStringLiteral("fill %1 w\nprint  %2/repo/straddling.bin")
                                            .arg(before)
                                            .arg(root.path()));
    QCOMPARE(run.exitCode, 0);
    bool wellFormed = false;
    const QStringList texts = logTexts(run.folder + "/runtime.log", &wellFormed);
    QVERIFY(wellFormed);
    // fill writes no feed, so the w's and the printed path make a single log line.
    QCOMPARE(texts.size(), 1);
    const QString text = texts.first();
    // The folder name is checked without its last four characters, so even a kept front part of
    // the name fails. The message shows the line's end.
    QVERIFY2(!text.contains(name.left(name.size() - 4)), qPrintable(text.right(80)));
    const QString runOfW(before, QLatin1Char('w'));
    // The two forms the comment above describes: the whole line, redacted; or the line cut, with
    // the unfinished path dropped and the marker added.
    const QStringList allowed = {runOfW + " <path>/straddling.bin", runOfW + " [line truncated]"};
    QVERIFY2(allowed.contains(text), qPrintable(text.right(80)));
}

// The recorder's reading of its pipe without the pipe: the output, the sizes of the first
// pieces it arrives in (the rest comes in one piece), and the texts recorded. How the pipe
// hands a long line over decides between its two forms, which the test above cannot choose.
void RecorderOutputTest::linesInPieces_data()
{
    QTest::addColumn<QByteArray>("output");
    // Sizes of the first pieces; all remaining bytes are fed afterwards as one more piece.
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QStringList>("recorded");

    // 32,777 bytes with the path across the limit; 32,768 once redacted.
    const QByteArray runOfW(32755, 'w');
    const QByteArray straddling = runOfW + " /srv/juegos/kal/s.bin\n";
    // The pieces 2, 1 and 1 split "uno\n" across three calls. Blanks, a tab and the "\r" are
    // trimmed, and the empty and blank-only lines give no text. "tres", which has no feed, comes
    // out only through finish.
    QTest::newRow("short lines, trimmed, the last without a feed")
        << QByteArray("uno\n  dos \t\r\n\n   \ntres") << QList<int>{2, 1, 1}
        << QStringList{"uno", "dos", "tres"};
    // One piece holds the whole line with its feed. Redaction shrinks the line to exactly 32,768
    // bytes, so no marker is added.
    QTest::newRow("a path across the limit, the line whole")
        << straddling << QList<int>{} << QStringList{runOfW + " <path>/s.bin"};
    // A first piece of 32,770 bytes ends inside the path with no feed, so the line is cut at the
    // limit before its end is seen. The unfinished path is dropped rather than kept in part, and
    // "next" after the feed is read as usual.
    QTest::newRow("a path across the limit, the line unfinished at the limit")
        << straddling + "next\n" << QList<int>{32770}
        << QStringList{runOfW + " [line truncated]", "next"};
    // Unlike the path above, a line that is all one word is not dropped: its first 32,768 bytes
    // are kept. The rest of it, spread over the 32,769- and 100-byte pieces and the remainder, is
    // discarded up to the feed.
    QTest::newRow("an unfinished line of one word stays whole up to the limit")
        << QByteArray(40000, 'q') + "\nnext" << QList<int>{32769, 100}
        << QStringList{QString(32768, 'q') + " [line truncated]", "next"};
    // "x" and then two-byte characters: the byte at the limit is the second of one.
    QByteArray accents = "x";
    // "x" and 16,385 two-byte characters make 32,771 bytes. A cut at 32,768 would split the
    // 16,384th character, so the text kept is "x" and 16,383 whole characters, 32,767 bytes.
    for (int i = 0; i < 16385; ++i)
        accents += "\xc3\xa9";
    QTest::newRow("a long line is cut at a character")
        << accents + "\n" << QList<int>{}
        << QStringList{"x" + QString(16383, QChar(0xe9)) + " [line truncated]"};
}

void RecorderOutputTest::linesInPieces()
{
    QFETCH(QByteArray, output);
    QFETCH(QList<int>, pieces);
    QFETCH(QStringList, recorded);
    // The row's known path and an identity made of a login and a host name.
    const Redactor redactor({QStringLiteral("/srv/juegos/kal")},
                            Redactor::Identity{QStringLiteral("ana"), QStringLiteral("estacion-7.lan")});
    QStringList texts;
    // The splitter hands over each line with its cut kind. readRunnerLine redacts and cuts it, and
    // a line left empty is not recorded, just as in the log.
    const auto read = [&](QByteArrayView bytes, LineCut cut) {
        RunnerLine line;
        readRunnerLine(redactor, bytes, cut, &line);
        if (!line.text.isEmpty())
            texts << QString::fromUtf8(line.text);
    };
    RunnerLineSplitter splitter;
    qsizetype at = 0;
    // Feeds the listed piece sizes in order and then all remaining bytes at once. finish then
    // hands over a last line that had no feed.
    for (const int size : pieces) {
        splitter.take(QByteArrayView(output).sliced(at, size), read);
        at += size;
    }
    splitter.take(QByteArrayView(output).sliced(at), read);
    splitter.finish(read);
    // Counts are compared first, then each text. The message shows only the last 60 characters of
    // a line, since these lines run to 32 KiB.
    QCOMPARE(texts.size(), recorded.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY2(texts[i] == recorded[i], qPrintable(QStringLiteral("line %1 ends: %2").arg(i).arg(texts[i].right(60))));
}

void RecorderOutputTest::eventsCapTruncatesCollection()
{
    QTemporaryDir root;
    // 600 warnings of 3,000 characters: each event holds 2,048 of them, so the 1 MiB cap of
    // events.jsonl is reached after about 480 events.
    const Run run = record(root.path(), "repeat 600 mismatch " + QString(2991, QLatin1Char('m')));
    QCOMPARE(run.exitCode, 0);
    const qint64 size = QFileInfo(run.folder + "/events.jsonl").size();
    // The file stays within its 1 MiB cap but above 1,000,000 bytes, so it was filled up to the
    // cap rather than stopped early.
    QVERIFY2(size <= 1048576 && size > 1000000, qPrintable(QString::number(size)));
    const QList<QJsonObject> warnings = eventsOf(run.folder, "runtime_warning_candidate");
    // Some, but not all, of the 600 warnings got in.
    QVERIFY(warnings.size() > 400 && warnings.size() < 600);
    // Each line is "mismatch " and 2,991 m's, 3,000 characters in all, so the event text is a cut.
    QCOMPARE(warnings.first().value("text").toString().size(), 2048);
    const QJsonObject session = SessionDiagnostics::readJson(run.folder + "/session.json");
    // Unlike the warning-event limit, the events.jsonl cap does mark the collection as truncated.
    // The count still covers all 600 lines.
    QCOMPARE(session.value("collection_truncated").toBool(), true);
    QCOMPARE(session.value("warning_candidate_lines").toInt(), 600);
    // The final state is still recorded in session.json although its event was dropped.
    QCOMPARE(session.value("state").toString(), QStringLiteral("completed"));
}

void RecorderOutputTest::rotationKeepsNewestTwelveMebibytes()
{
    QTemporaryDir root;
    // 30,000 queue lines overflow metrics.jsonl's 4 MiB before the mixed output begins.
    const Run run = record(root.path(),
                           "print FIRST LINE\nrepeat 30000 [kal-queue] queue=1 waits=3 wait_ms=1.5 max_ms=0.5 "
                           "queued_peak=4\nflood 15 0\nprint THE END",
                           {}, {}, 120000);
    QCOMPARE(run.exitCode, 0);
    const QString folder = run.folder;
    qint64 total = 0;
    QList<QStringList> logs;
    // From oldest to newest, each of the three logs exists, holds at most 4 MiB and contains only
    // stamped lines that end in a feed.
    for (const QString name : {"runtime.2.log", "runtime.1.log", "runtime.log"}) {
        const qint64 size = QFileInfo(folder + "/" + name).size();
        QVERIFY2(size > 0 && size <= 4194304, qPrintable(name + ": " + QString::number(size)));
        total += size;
        bool wellFormed = false;
        logs.append(logTexts(folder + "/" + name, &wellFormed));
        QVERIFY2(wellFormed, qPrintable(name));
    }
    // Together they hold more than 8 MiB, so more than two logs' worth is kept after rotation.
    QVERIFY(total > 8 * 1048576);
    // The newest log ends with the run's last line.
    QCOMPARE(logs.at(2).last(), QStringLiteral("THE END"));
    // 15 MB of output with timestamps is four full logs or more: the oldest are gone.
    const QJsonObject session = SessionDiagnostics::readJson(folder + "/session.json");
    // Three or more rotations took place, and the run's first line is in none of the three logs
    // kept.
    QVERIFY(session.value("log_rotations").toInt() >= 3);
    for (const QStringList &log : logs)
        QVERIFY(!log.contains("FIRST LINE"));
    // startup.log keeps the beginning, up to 256 KiB.
    const qint64 startup = QFileInfo(folder + "/startup.log").size();
    // startup.log stops within 300 bytes below its 256 KiB cap.
    QVERIFY(startup <= 262144 && startup > 262144 - 300);
    bool wellFormed = false;
    // startup.log starts with the run's first line, which the rotated logs have lost.
    QCOMPARE(logTexts(folder + "/startup.log", &wellFormed).first(), QStringLiteral("FIRST LINE"));
    // The tagged lines overflow metrics.jsonl's 4 MiB cap.
    const qint64 metrics = QFileInfo(folder + "/metrics.jsonl").size();
    // metrics.jsonl stops within its 4 MiB cap, above 4,000,000 bytes. Reaching the cap marks the
    // collection as truncated, though no write failed.
    QVERIFY(metrics <= 4194304 && metrics > 4000000);
    QCOMPARE(session.value("collection_truncated").toBool(), true);
    QCOMPARE(session.value("write_failure").toBool(true), false);
}

// The recorder parses values by hand; the grammar's own expressions are the reference.
void RecorderOutputTest::valueParserAgreesWithGrammar()
{
    // The reference grammar. A name is made of ASCII letters, digits and '_' and does not start
    // with a digit. Then comes "=" or "<=", an optional '-', digits, and an optional fraction with
    // at least one digit after the point.
    const QRegularExpression value(
        QStringLiteral("([A-Za-z_][A-Za-z_0-9]*)(<=|=)(-?[0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpression level(QStringLiteral("level=([0-9]+)-([0-9]+)"));
    // Later matches overwrite earlier ones with the same name, and "<=" adds "_max" to the name.
    const auto reference = [&](const QString &text) {
        QMap<QString, double> values;
        QRegularExpressionMatchIterator it = value.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            values.insert(m.captured(1) + (m.captured(2) == "<=" ? "_max" : ""),
                          m.captured(3).toDouble());
        }
        // Only the first "level=a-b" is used. The value pattern has already read "level=3" from
        // "level=3-7", so that entry is removed. For "level=3-7 level=9" the map ends with
        // level_min 3 and level_max 7 and no "level".
        const QRegularExpressionMatch l = level.match(text);
        if (l.hasMatch()) {
            values.remove("level");
            values.insert("level_min", l.captured(1).toDouble());
            values.insert("level_max", l.captured(2).toDouble());
        }
        return values;
    };
    // Hand-picked edges: a dot in a name, a bare '<', "==", missing digits around the point,
    // "level" inside a longer name, non-ASCII letters, duplicates, and numbers far outside a
    // double's range.
    const QStringList fixed = {
        "[kal-frame] window=12 max_ms=140.5 over_100=3 p95_ms<=33.3", "a.b=3", "ab<3 c<=-2.50",
        "x==5 y=5. z=-.5 w=-0.25", "level=3-7 level=9", "xlevel=1-2", "level=-3-7 level=4-",
        "_=1 9a=2 a9=3", "a=1 a=2 a<=3", "", "é=1 aé=2 é_b=3 ü<=4.5 level=1-2é",
        // Beyond a double's range: the nearest double, an infinity or zero (found by fuzzing).
        "big=" + QString(400, QLatin1Char('9')) + " small=-0." + QString(400, QLatin1Char('0')) + "1 neg=-"
            + QString(320, QLatin1Char('7')) + ".5 level=" + QString(330, QLatin1Char('1')) + "-2",
    };
    const auto parsed = [](const QString &text) {
        QMap<QString, double> values;
        // parseRuntimeValues takes the UTF-8 bytes and gives names as std::string.
        for (const RuntimeValue &v : parseRuntimeValues(text.toUtf8()))
            values.insert(QString::fromStdString(v.name), v.value);
        return values;
    };
    for (const QString &text : fixed)
        QCOMPARE(parsed(text), reference(text));
    // The grammar's characters plus a non-ASCII letter. The seed is fixed, so a failing text comes
    // back on every run, and it is printed.
    const QString alphabet = QStringLiteral("ab_Z9=<-. l=é");
    QRandomGenerator random(20250301);
    // 20,000 texts of 0 to 23 characters. About one in four also gets "level=" inserted at a
    // random place.
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = random.bounded(24);
        for (int k = 0; k < length; ++k)
            text += alphabet.at(random.bounded(alphabet.size()));
        if (random.bounded(4) == 0)
            text.insert(random.bounded(text.size() + 1), "level=");
        QVERIFY2(parsed(text) == reference(text), qPrintable(text));
    }
}

// The warning words are found by hand in ASCII text; the grammar's expression is the reference.
void RecorderOutputTest::warningScanAgreesWithGrammar()
{
    // The reference: one of seven words, in any case, standing whole between word boundaries.
    const QRegularExpression pattern(
        QStringLiteral("\\b(error|fatal|failed|exception|mismatch|underrun|unsupported)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // warningCandidate is checked on every text. asciiWarning is checked only where the UTF-8
    // length equals the UTF-16 length, which holds just for pure ASCII.
    const auto check = [&](const QString &text) {
        const bool expected = pattern.match(text).hasMatch();
        QCOMPARE(warningCandidate(text), expected);
        if (text.toUtf8().size() == text.size())
            QCOMPARE(asciiWarning(text.toLatin1()), expected);
    };
    const QStringList fixed = {
        "ERROR", "xerror", "error_1", "error-1", "[ee] Fatal:", "failed.", "Exceptions", "mismatch9",
        "UnderRun at 4", "unsupported", "unsupporte", "", "é error", "erroré", "ſtop fatal", "unſupported", "fatal\u00a0",
    };
    // QCOMPARE inside the lambda returns only from the lambda, so the loop checks for a failure
    // itself and stops, naming the text.
    for (const QString &text : fixed) {
        check(text);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(text));
    }
    // The pieces are warning words in mixed case and the prefix "err". The joiners include word
    // characters ('x', '_', '9') and characters that are not, so random joins test both sides of a
    // boundary.
    const QStringList pieces = {"error", "FATAL", "Failed", "exception", "misMatch", "underrun",
                                "unsupported", "err", "x", "_", "9", " ", "-", ".", "[", "é"};
    QRandomGenerator random(20250302);
    // Up to five pieces per text, drawn with a fixed seed.
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int count = random.bounded(6);
        for (int k = 0; k < count; ++k)
            text += pieces.at(random.bounded(pieces.size()));
        check(text);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(RecorderOutputTest)
#include "tst_recorder_output.moc"
