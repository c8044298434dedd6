// The session summary: summary.json and RESUMO.txt from metadata and metrics records.
#include "session_diagnostics.h"
#include "session_fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

namespace {

// Fixed trailer that every expected report ends with, so the byte-for-byte comparisons below also
// pin down these closing notes, including the leading blank line that separates them from the
// observations.
const QByteArray closing =
    "\nFila 1: VU1 → GS; fila 2: backend GS. Tempos de espera incluem escalonamento.\n"
    "Tempos VU/GS e filas podem se sobrepor: não some como tempo de quadro ou de GPU.\n"
    "Ausência de uma métrica significa indisponível, não zero. Alertas são indícios, não causas "
    "confirmadas.\n"
    "Compare a mesma cena, máquina, modo e configuração. Marque a queda e exporte o ZIP "
    "completo.\n"
    "O ZIP não inclui ISO, arquivos do jogo ou cartões de memória.\n";

// Builds one newline-terminated kal-perf runtime record, one JSONL line. The extra text is spliced
// inside "values" right after "window", so any extra must begin with a comma to stay valid JSON.
QByteArray perf(int elapsed, double fps, double window, const QByteArray &extra = {},
                bool scopes = false)
{
    return QByteArray(R"({"type":"runtime","tag":"kal-perf","elapsed_ms":)")
        + QByteArray::number(elapsed) + R"(,"timing_scopes_enabled":)"
        + (scopes ? "true" : "false") + R"(,"values":{"guest_flip_hz":)"
        + QByteArray::number(fps) + R"(,"window":)" + QByteArray::number(window) + extra + "}}\n";
}

// The values text goes raw between the braces, so the caller writes the members and their commas.
QByteArray frame(int elapsed, const QByteArray &values)
{
    return QByteArray(R"({"type":"runtime","tag":"kal-frame","elapsed_ms":)")
        + QByteArray::number(elapsed) + R"(,"values":{)" + values + "}}\n";
}

// Builds one host_process record. The fields text is appended at the top level of the record
// rather than inside a "values" object, so it must start with a comma.
QByteArray host(int elapsed, bool running, const QByteArray &fields)
{
    return QByteArray(R"({"type":"host_process","elapsed_ms":)") + QByteArray::number(elapsed)
        + R"(,"process_running":)" + (running ? "true" : "false") + fields + "}\n";
}

// Minimal schema-1 session metadata. The "Test CPU" name is what the report's CPU line shows in
// the tests that use this helper.
QJsonObject metadata(const QString &state = QStringLiteral("completed"))
{
    return {{"schema", 1}, {"state", state}, {"cpu", "Test CPU"}};
}

// Result of one summarise call: the writeSummary return value plus both output files read back
// from disk.
struct Summary
{
    bool written = false;
    QJsonObject json;
    QString report;
};

// Writes a session folder with a fixed name under a temporary root, then summarises it. Passing
// writeMetrics as false leaves metrics.jsonl absent, unlike an empty file. Both outputs are read
// before returning because the temporary directory is removed when root goes out of scope.
Summary summarise(const QByteArray &metrics, const QJsonObject &meta, bool writeMetrics = true)
{
    QTemporaryDir root;
    root.setAutoRemove(true);
    const QString folder = writeSession(root.path(), "20250301-142233-042-9f3a01bc", meta);
    if (writeMetrics)
        writeFile(folder + "/metrics.jsonl", metrics);
    Summary summary;
    // An empty object is passed as the second argument in every test in this file.
    summary.written = SessionDiagnostics::writeSummary(folder, QJsonObject());
    summary.json = SessionDiagnostics::readJson(folder + "/summary.json");
    summary.report = QString::fromUtf8(readFile(folder + "/RESUMO.txt"));
    return summary;
}

// Keeps the flag names in the order summary.json lists them; the tests compare whole lists, so
// order matters.
QStringList flags(const Summary &summary)
{
    QStringList names;
    for (const QJsonValue &flag : summary.json.value("flags").toArray())
        names.append(flag.toString());
    return names;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without it.
class SummaryTest : public QObject
{
    Q_OBJECT

private slots:
    void fullReportByteForByte();
    void noMetrics_data();
    void noMetrics();
    void warmupBoundary_data();
    void warmupBoundary();
    void weightedMeanAndMinimum();
    void p95Median_data();
    void p95Median();
    void batteryOnlyForStatusZero();
    void cpuSamplesBeforeWarmupIgnored();
    void collectionProblems_data();
    void collectionProblems();
    void queueNumbers_data();
    void queueNumbers();
    void sameFolderTwiceGivesIdenticalFiles();
    void refusesWithoutSchemaOrToSymlink();
};

// Warm-up is 30 s and a window counts when it began at or after that point. The perf records
// ending at 40, 45 and 50 s with 5 s windows began at 35, 40 and 45 s, giving 3 windows and 15 s.
// The mean FPS is (60·5 + 60·5 + 58.5·5) / 15 = 59.5, and the smallest window is 58.5.
void SummaryTest::fullReportByteForByte()
{
    // Only the frames at 45 s and 50 s count, so the p95 median is (16.7 + 17.1) / 2 = 16.9 and
    // the over-100 count is 1 + 0. The host record at 45 s has the process stopped, so its
    // 100-byte RAM value and battery status are ignored. The empty line after the second queue
    // record raises no incomplete_collection flag.
    const QByteArray metrics =
        frame(20000, R"("window":5,"p95_ms":99,"over_100":7)") // before the warm-up
        + R"({"type":"runtime","tag":"kal-queue","elapsed_ms":10000,"values":{"queue":2,"waits":4,"wait_ms":1.25,"max_ms":0.5,"queued_peak":3}})"
          "\n"
        + host(20000, true, R"(,"cpu_percent_one_core":90,"ac_line_status":1,"system_available_ram_bytes":4294967296,"private_bytes":100)")
        + perf(40000, 60, 5, R"(,"ee_ms":2,"gs_ms":1.5,"upload_ms":9)", true)
        + host(40000, true, R"(,"cpu_percent_one_core":37.5,"ac_line_status":0,"system_available_ram_bytes":2147483648,"private_bytes":500)")
        + perf(45000, 60, 5, R"(,"ee_ms":3)", true)
        + frame(45000, R"("window":5,"p95_ms":16.7,"over_100":1,"max_ms":130)")
        + R"({"type":"runtime","tag":"kal-queue","elapsed_ms":45000,"values":{"queue":1,"waits":10,"wait_ms":12.25,"max_ms":3.5,"queued_peak":7}})"
          "\n\n"
        + host(45000, false, R"(,"ac_line_status":0,"system_available_ram_bytes":100)")
        + perf(50000, 58.5, 5, R"(,"ee_ms":100)", false)
        + frame(50000, R"("window":5,"p95_ms":17.1,"over_100":0)")
        + R"({"type":"runtime","tag":"kal-queue","elapsed_ms":50000,"values":{"queue":1,"waits":2,"wait_ms":0.5,"max_ms":1,"queued_peak":9}})"
          "\n"
          R"({"type":"runtime","tag":"vu1n","elapsed_ms":50000,"values":{"missBlocks":0}})"
          "\n"
          R"({"type":"runtime","tag":"audio-stats","elapsed_ms":50000,"values":{"missing":0}})"
          "\n";
    // The "%2" in the CPU name must come through literally in the report.
    QJsonObject meta{{"schema", 1},
                     {"state", "completed"},
                     {"exit_code", 0},
                     {"cpu", "Test CPU %2"},
                     {"gs_renderer", "llvmpipe"},
                     {"runtime_environment", QJsonObject{{"KAL_PERF_DIAG", "1"}}}};
    const Summary summary = summarise(metrics, meta);
    QVERIFY(summary.written);

    // The lowest RAM sample is 2147483648 bytes, which prints as 2048 MiB. The queue totals cover
    // the whole session, including the queue 2 record at 10 s: queue 1 has wait totals 12.25 + 0.5
    // = 12.75 ms and a maximum of 3.5 ms.
    const QByteArray expectedReport =
        "KALDRITH — RESUMO DO TESTE\n\n"
        "Modo: detalhado (altera o desempenho; não é benchmark)\n"
        "Estado: completed\n"
        "CPU: Test CPU %2\n"
        "GPU do contexto GS: llvmpipe\n\n"
        "Janelas completas após 30 s: 3 (15.0 s)\n"
        "FPS médio: 59.50 | menor janela: 58.50\n"
        "Mediana do p95 por janela: 16.90 ms (intervalos do jogo, não latência da tela)\n"
        "CPU média amostrada: 37.5% (um processador lógico = 100%)\n"
        "Menor RAM disponível: 2048 MiB\n"
        "Amostras na bateria: 1\n"
        "Intervalos acima de 100 ms: 1\n\n"
        "Observações: Uso na bateria detectado.\n"
        "Intervalos do jogo acima de 100 ms.\n"
        "Fila 1: espera total 12.75 ms; maior espera 3.50 ms\n"
        "Fila 2: espera total 1.25 ms; maior espera 0.50 ms\n"
        + closing;
    QCOMPARE(summary.report.toUtf8(), expectedReport);

    // QJsonObject equality matches by key, so the order of these entries is irrelevant. ee_ms is 2
    // + 3; the 100 ms sample at 50 s is dropped because timing scopes were off in that record. A
    // mean of 59.5 raises no below_60_fps flag. The RAM minimum exceeds the int range and is
    // therefore written as a double.
    const QJsonObject expected{
        {"schema", 1},
        {"warmup_seconds", 30},
        {"detailed_timing", true},
        {"fps_windows", 3},
        {"measured_seconds", 15},
        {"flags", QJsonArray{"battery_power_observed", "long_guest_intervals"}},
        {"queues_whole_session",
         QJsonObject{{"1", QJsonObject{{"waits", 12}, {"wait_ms", 12.75}, {"max_ms", 3.5},
                                       {"queued_peak", 9}}},
                     {"2", QJsonObject{{"waits", 4}, {"wait_ms", 1.25}, {"max_ms", 0.5},
                                       {"queued_peak", 3}}}}},
        {"scoped_ms_after_warmup", QJsonObject{{"ee_ms", 5}, {"gs_ms", 1.5}}},
        {"battery_samples", 1},
        {"state", "completed"},
        {"exit_code", 0},
        {"native_miss_blocks", 0},
        {"audio_missing_frames", 0},
        {"guest_intervals_over_100ms", 1},
        {"guest_fps_mean", 59.5},
        {"guest_fps_min_window", 58.5},
        {"cpu_percent_one_core_sample_mean", 37.5},
        {"minimum_available_ram_bytes", 2147483648.0},
        {"private_bytes_peak_sample", 500},
        {"median_window_p95_ms", 16.9},
    };
    QCOMPARE(summary.json, expected);
}

// Two ways to have no metrics: an empty file and no file at all. Both give the same two collection
// flags; a state other than completed adds session_not_completed.
void SummaryTest::noMetrics_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QStringList>("expectedFlags");
    QTest::newRow("completed, empty file") << "completed" << true
                                           << QStringList{"insufficient_fps_windows",
                                                          "incomplete_collection"};
    QTest::newRow("running, no file") << "running" << false
                                      << QStringList{"insufficient_fps_windows",
                                                     "incomplete_collection",
                                                     "session_not_completed"};
}

void SummaryTest::noMetrics()
{
    QFETCH(QString, state);
    QFETCH(bool, fileExists);
    QFETCH(QStringList, expectedFlags);
    // fileExists feeds writeMetrics, so the "running" row never creates metrics.jsonl.
    const Summary summary = summarise({}, metadata(state), fileExists);
    QVERIFY(summary.written);
    QCOMPARE(summary.json.value("fps_windows").toInt(-1), 0);
    QCOMPARE(flags(summary), expectedFlags);
    QVERIFY(!summary.json.contains("exit_code"));
    QVERIFY(!summary.json.contains("guest_fps_mean"));
    // With no gs_renderer in the metadata, the GPU reads "não identificada". With no frame
    // windows, the over-100 count reads "indisponível" rather than 0. FPS, p95, CPU and RAM lines
    // are omitted entirely. The extra session line appears only when the state is not completed.
    const QByteArray expected =
        "KALDRITH — RESUMO DO TESTE\n\nModo: leve (FPS)\nEstado: " + state.toUtf8()
        + "\nCPU: Test CPU\nGPU do contexto GS: não identificada\n\n"
          "Janelas completas após 30 s: 0 (0.0 s)\n"
          "Amostras na bateria: 0\nIntervalos acima de 100 ms: indisponível\n\n"
          "Observações: Poucas janelas de FPS: jogue por pelo menos dois minutos.\n"
          "Coleta ausente, truncada ou com linhas inválidas.\n"
        + (state == "completed"
               ? QByteArray()
               : QByteArray("Sessão ainda aberta ou encerrada com erro; confira session.json.\n"))
        + closing;
    QCOMPARE(summary.report.toUtf8(), expected);
}

// A window starts at elapsed minus its length: 34000 − 5000 = 29000 ms falls before the 30 s
// warm-up, while 35000 − 5000 = 30000 ms counts. Zero or negative lengths never count, even well
// past warm-up.
void SummaryTest::warmupBoundary_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<double>("window");
    QTest::addColumn<bool>("counted");
    QTest::newRow("ends at 34 s, began at 29 s") << 34000 << 5.0 << false;
    QTest::newRow("ends at 35 s, began at 30 s") << 35000 << 5.0 << true;
    QTest::newRow("zero-length window") << 60000 << 0.0 << false;
    QTest::newRow("negative window") << 60000 << -5.0 << false;
}

// The perf and frame records share the same elapsed time and window, so FPS, p95 and the over-100
// count must be included or excluded together.
void SummaryTest::warmupBoundary()
{
    QFETCH(int, elapsed);
    QFETCH(double, window);
    QFETCH(bool, counted);
    const Summary summary = summarise(perf(elapsed, 50, window)
                                          + frame(elapsed, "\"window\":" + QByteArray::number(window)
                                                               + R"(,"p95_ms":20,"over_100":2)"),
                                      metadata());
    QCOMPARE(summary.json.value("fps_windows").toInt(), counted ? 1 : 0);
    QCOMPARE(summary.json.contains("guest_fps_mean"), counted);
    QCOMPARE(summary.json.contains("median_window_p95_ms"), counted);
    QCOMPARE(summary.json.contains("guest_intervals_over_100ms"), counted);
    QCOMPARE(summary.report.contains("Intervalos acima de 100 ms: 2\n"), counted);
}

void SummaryTest::weightedMeanAndMinimum()
{
    // The mean is weighted by window length: (60·5 + 30·10) / 15 = 40, not the plain average of
    // 45. Two windows are fewer than needed, so insufficient_fps_windows appears. A mean of 40
    // also adds below_60_fps, which is listed after it.
    const Summary summary = summarise(perf(40000, 60, 5) + perf(60000, 30, 10), metadata());
    QCOMPARE(summary.json.value("guest_fps_mean").toDouble(), 40.0);
    QCOMPARE(summary.json.value("guest_fps_min_window").toDouble(), 30.0);
    QCOMPARE(summary.json.value("measured_seconds").toDouble(), 15.0);
    QCOMPARE(flags(summary), (QStringList{"insufficient_fps_windows", "below_60_fps"}));
    QVERIFY(summary.report.contains("FPS médio: 40.00 | menor janela: 30.00\n"));
    QVERIFY(summary.report.contains("Média inferior a 59 FPS no trecho medido.\n"));
}

void SummaryTest::p95Median_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("median");
    QTest::newRow("even count") << QList<double>{10, 30, 20, 40} << 25.0;
    QTest::newRow("odd count") << QList<double>{10, 30, 20} << 20.0;
    QTest::newRow("one") << QList<double>{7.5} << 7.5;
}

// Frames start at 40 s, so every window begins after warm-up. The values are deliberately
// unsorted: {10, 30, 20, 40} sorts to 10, 20, 30, 40, and the median is (20 + 30) / 2 = 25.
void SummaryTest::p95Median()
{
    QFETCH(QList<double>, values);
    QFETCH(double, median);
    QByteArray metrics;
    int elapsed = 40000;
    for (double value : values) {
        metrics += frame(elapsed, R"("window":5,"p95_ms":)" + QByteArray::number(value));
        elapsed += 5000;
    }
    const Summary summary = summarise(metrics, metadata());
    QCOMPARE(summary.json.value("median_window_p95_ms").toDouble(), median);
    QVERIFY(summary.report.contains("Mediana do p95 por janela: " + QString::number(median, 'f', 2)
                                    + " ms"));
}

void SummaryTest::batteryOnlyForStatusZero()
{
    // Only status 0 counts as battery, and only while the process runs, so 255, 1 and the stopped
    // sample at 55 s are skipped, giving 2. 1073741823 bytes is one byte under 1 GiB, which raises
    // the low-RAM flag, yet it prints as 1024 MiB.
    const Summary summary =
        summarise(host(40000, true, R"(,"ac_line_status":255)")
                      + host(45000, true, R"(,"ac_line_status":1)")
                      + host(50000, true, R"(,"ac_line_status":0)")
                      + host(55000, false, R"(,"ac_line_status":0)")
                      + host(60000, true, R"(,"ac_line_status":0,"system_available_ram_bytes":1073741823)"),
                  metadata());
    QCOMPARE(summary.json.value("battery_samples").toInt(), 2);
    QCOMPARE(flags(summary), (QStringList{"insufficient_fps_windows", "battery_power_observed",
                                          "low_available_ram_observed"}));
    QVERIFY(summary.report.contains("Amostras na bateria: 2\n"));
    QVERIFY(summary.report.contains("Menor RAM disponível: 1024 MiB\n"));
}

// CPU samples are instants rather than windows: 29999 ms is excluded and exactly 30000 ms is
// included. The sample at 40 s is dropped because the process is stopped. The mean is (20 + 45) /
// 2 = 32.5.
void SummaryTest::cpuSamplesBeforeWarmupIgnored()
{
    const Summary early = summarise(host(5000, true, R"(,"cpu_percent_one_core":80)")
                                        + host(29999, true, R"(,"cpu_percent_one_core":70)"),
                                    metadata());
    QVERIFY(!early.json.contains("cpu_percent_one_core_sample_mean"));
    QVERIFY(!early.report.contains("CPU média"));

    const Summary late = summarise(host(29999, true, R"(,"cpu_percent_one_core":70)")
                                       + host(30000, true, R"(,"cpu_percent_one_core":20)")
                                       + host(35000, true, R"(,"cpu_percent_one_core":45)")
                                       + host(40000, false, R"(,"cpu_percent_one_core":99)"),
                                   metadata());
    QCOMPARE(late.json.value("cpu_percent_one_core_sample_mean").toDouble(), 32.5);
    QVERIFY(late.report.contains(
        "CPU média amostrada: 32.5% (um processador lógico = 100%)\n"));
}

void SummaryTest::collectionProblems_data()
{
    QTest::addColumn<QByteArray>("metrics");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QStringList>("expectedFlags");
    // Three post-warm-up windows are the minimum that raises no insufficient_fps_windows flag, so
    // any flag in these rows comes from the case itself.
    const QByteArray windows = perf(40000, 60, 5) + perf(45000, 60, 5) + perf(50000, 60, 5);
    QTest::newRow("clean") << windows << QJsonObject() << QStringList();
    // A line that is not JSON and an empty object both count as invalid lines. The last three
    // metadata rows show flags taken from session metadata rather than from the metrics.
    QTest::newRow("bad line") << windows + "{not json\n" << QJsonObject()
                              << QStringList{"incomplete_collection"};
    QTest::newRow("empty object line") << windows + "{}\n" << QJsonObject()
                                       << QStringList{"incomplete_collection"};
    QTest::newRow("truncated") << windows << QJsonObject{{"collection_truncated", true}}
                               << QStringList{"incomplete_collection"};
    QTest::newRow("write failure") << windows << QJsonObject{{"write_failure", true}}
                                   << QStringList{"collection_write_failure"};
    QTest::newRow("recovered") << windows << QJsonObject{{"final_metadata_incomplete", true}}
                               << QStringList{"final_metadata_incomplete"};
    // The last window ends at 50 s. A frame record at 65001 ms raises fps_reporting_gap, while one
    // at 65000 ms, 15 s later, does not.
    QTest::newRow("fps gap") << windows + frame(65001, R"("window":5)") << QJsonObject()
                             << QStringList{"fps_reporting_gap"};
    QTest::newRow("no gap at 15 s") << windows + frame(65000, R"("window":5)") << QJsonObject()
                                    << QStringList();
    // These records sit at 1 ms, before warm-up, yet still raise their flags. The nonzero counters
    // are what trigger them; zeros in the full-report test raise nothing.
    QTest::newRow("native misses and jit and audio")
        << windows
               + R"({"type":"runtime","tag":"vu1n","elapsed_ms":1,"values":{"missBlocks":3}})"
                 "\n"
                 R"({"type":"runtime","tag":"vu1x","elapsed_ms":1,"values":{"unsupported":2}})"
                 "\n"
                 R"({"type":"runtime","tag":"audio-stats","elapsed_ms":1,"values":{"missing":5}})"
                 "\n"
        << QJsonObject()
        << QStringList{"native_block_misses", "unsupported_jit_blocks", "audio_missing_frames"};
}

void SummaryTest::collectionProblems()
{
    QFETCH(QByteArray, metrics);
    QFETCH(QJsonObject, extra);
    QFETCH(QStringList, expectedFlags);
    QJsonObject meta = metadata();
    // Extra keys are merged over the base metadata, replacing any key with the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        meta.insert(it.key(), it.value());
    const Summary summary = summarise(metrics, meta);
    QVERIFY(summary.written);
    QCOMPARE(flags(summary), expectedFlags);
    if (expectedFlags.isEmpty())
        QVERIFY(summary.report.contains("Observações: nenhum alerta automático\n"));
}

void SummaryTest::queueNumbers_data()
{
    QTest::addColumn<QByteArray>("queue"); // the "queue" member of the record's values
    QTest::addColumn<QString>("key");      // the queue it is counted under

    // The queue number becomes the key of queues_whole_session. A fraction is cut toward zero, and
    // a missing number files the record under "0".
    QTest::newRow("whole") << QByteArray(R"("queue":2,)") << "2";
    QTest::newRow("fraction cut") << QByteArray(R"("queue":2.75,)") << "2";
    QTest::newRow("absent") << QByteArray() << "0";
    // A number no 64-bit integer holds counts as absent (found by fuzzing).
    QTest::newRow("beyond 64 bits") << QByteArray(R"("queue":1e300,)") << "0";
    QTest::newRow("far below") << QByteArray(R"("queue":-1e300,)") << "0";
}

void SummaryTest::queueNumbers()
{
    QFETCH(QByteArray, queue);
    QFETCH(QString, key);
    // Only waits and wait_ms are given, so the single queue entry must still appear with waits
    // intact.
    const Summary summary = summarise(R"({"type":"runtime","tag":"kal-queue","elapsed_ms":10000,"values":{)" + queue
                                          + R"("waits":4,"wait_ms":1.25}})" "\n",
                                      metadata());
    QVERIFY(summary.written);
    const QJsonObject queues = summary.json.value("queues_whole_session").toObject();
    QCOMPARE(queues.keys(), QStringList{key});
    QCOMPARE(queues.value(key).toObject().value("waits").toDouble(), 4.0);
}

// Summarising the same folder twice must produce identical bytes, so neither the output nor its
// timestamps depend on the first summary's files.
void SummaryTest::sameFolderTwiceGivesIdenticalFiles()
{
    QTemporaryDir root;
    // A real recorded session, summarised again twice.
    const Run run = record(root.path(),
                           "print [kal-queue] queue=2 waits=3 wait_ms=1.5\n"
                           "print [kal-queue] queue=1 waits=1 wait_ms=0.25 max_ms=0.25\n"
                           "print [kal-frame] window=5 over_100=1 max_ms=120\nexit 0");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(SessionDiagnostics::writeSummary(run.folder, QJsonObject()));
    const QByteArray json = readFile(run.folder + "/summary.json");
    const QByteArray report = readFile(run.folder + "/RESUMO.txt");
    QVERIFY(SessionDiagnostics::writeSummary(run.folder, QJsonObject()));
    QCOMPARE(readFile(run.folder + "/summary.json"), json);
    QCOMPARE(readFile(run.folder + "/RESUMO.txt"), report);
    // The two queues are reported in order, before the closing notes.
    const qsizetype first = report.indexOf("Fila 1: espera total 0.25 ms; maior espera 0.25 ms\n");
    const qsizetype second = report.indexOf("Fila 2: espera total 1.50 ms; maior espera 0.00 ms\n");
    QVERIFY(first > 0 && second > first);
    // The closing notes start with a newline, so searching with a leading "\n" finds the note
    // rather than the queue 1 line above it.
    QVERIFY(report.indexOf("\nFila 1: VU1 → GS") > second);
}

// Schema 2 is rejected, and neither output file is created.
void SummaryTest::refusesWithoutSchemaOrToSymlink()
{
    QTemporaryDir root;
    const QString folder = writeSession(root.path(), "20250301-142233-042-9f3a01bc",
                                        QJsonObject{{"schema", 2}, {"state", "completed"}});
    QVERIFY(!SessionDiagnostics::writeSummary(folder, QJsonObject()));
    QVERIFY(!QFile::exists(folder + "/summary.json"));
    QVERIFY(!QFile::exists(folder + "/RESUMO.txt"));

    // A summary.json that is a symbolic link is not followed, and RESUMO.txt is not written.
    writeFile(folder + "/session.json", R"({"schema": 1, "state": "completed"})");
    // The link target's contents are checked afterwards to show that the write did not go through
    // the link.
    writeFile(root.path() + "/elsewhere.json", "keep");
    QVERIFY(QFile::link(root.path() + "/elsewhere.json", folder + "/summary.json"));
    // Refusing because of summary.json also stops RESUMO.txt from being written.
    QVERIFY(!SessionDiagnostics::writeSummary(folder, QJsonObject()));
    QCOMPARE(readFile(root.path() + "/elsewhere.json"), QByteArray("keep"));
    QVERIFY(!QFile::exists(folder + "/RESUMO.txt"));
}

// Runs the tests under a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(SummaryTest)
#include "tst_summary.moc"
