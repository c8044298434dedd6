// The session summary: summary.json and RESUMO.txt, rebuilt from the metadata and
// metrics.jsonl on every call (nothing is kept between calls).
#include "session_diagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <algorithm>

namespace {

// Cap on how much of metrics.jsonl is read for the summary, in bytes.
constexpr qint64 metricsLimit = 4194304;
// Records whose measured window starts before this many milliseconds into the session are left out
// of the FPS, frame and CPU figures; writeSummary reports it as warmup_seconds 30, so the two must
// change together.
constexpr double warmupMs = 30000;
// The fps_reporting_gap flag is raised when kal-frame records keep arriving more than this long
// after the last kal-perf record.
constexpr double fpsGapMs = 15000;
constexpr double fpsThreshold = 59.0;
constexpr double lowMemoryBytes = 1073741824.0;

// The kal-perf timing scopes added up into scoped_ms_after_warmup. Each is summed only when
// present, so an absent scope has no key rather than a zero.
const char *const summedScopes[] = {"ee_ms", "vu_ms", "gs_ms", "iop_ms", "guest_wait_ms",
                                    "host_wait_ms"};

struct Flag
{
    const char *name;
    const char *text;
};

// Alert flags in report order, with the line the report prints for each.
const Flag flagTexts[] = {
    {"insufficient_fps_windows", "Poucas janelas de FPS: jogue por pelo menos dois minutos."},
    {"fps_reporting_gap", "O contador de FPS parou enquanto outros quadros eram registrados."},
    {"incomplete_collection", "Coleta ausente, truncada ou com linhas inválidas."},
    {"collection_write_failure", "Falha ao gravar o relatório."},
    {"final_metadata_incomplete",
     "Metadados finais incompletos; estado recuperado do evento de saída."},
    {"session_not_completed", "Sessão ainda aberta ou encerrada com erro; confira session.json."},
    {"battery_power_observed", "Uso na bateria detectado."},
    {"low_available_ram_observed", "Menos de 1 GiB de RAM disponível em alguma amostra."},
    {"below_60_fps", "Média inferior a 59 FPS no trecho medido."},
    {"long_guest_intervals", "Intervalos do jogo acima de 100 ms."},
    {"native_block_misses", "Entradas VU1 sem código nativo registrado."},
    {"unsupported_jit_blocks", "Blocos não suportados pelo JIT."},
    {"audio_missing_frames", "Faltaram amostras de áudio."},
};

// One queue's totals over the whole session: waits and waitMs are summed, while maxMs and
// queuedPeak keep the largest value seen.
struct Queue
{
    double waits = 0;
    double waitMs = 0;
    double maxMs = 0;
    double queuedPeak = 0;
};

// Running totals built line by line from metrics.jsonl. fpsMin and minRam start far above any real
// value so the first sample replaces them; they are only reported when fpsSeconds is non-zero or
// ramSeen is set. The *Seen flags tell "never reported" from a reported zero.
struct Totals
{
    qint64 fpsWindows = 0;
    double fpsSeconds = 0;
    double fpsWeighted = 0;
    // Replaced by the first window's FPS; only written out when fpsSeconds is non-zero.
    double fpsMin = 1000000000.0;
    QMap<QString, double> scoped;
    QList<double> p95;
    double over100 = 0;
    bool frameSeen = false;
    double lastPerfMs = 0;
    double lastFrameMs = 0;
    QMap<qint64, Queue> queues;
    double nativeMiss = 0;
    bool nativeSeen = false;
    double jitMax = 0;
    bool jitSeen = false;
    double audioMissing = 0;
    bool audioSeen = false;
    qint64 batterySamples = 0;
    double minRam = 1e30;
    bool ramSeen = false;
    double privatePeak = 0;
    double cpuSum = 0;
    qint64 cpuSamples = 0;
    qint64 badLines = 0;
};

// window is in seconds and elapsedMs is when the window ended, so the window's start must fall at
// or after the warmup. Example: elapsed 35000 with window 5 starts at 30000 and counts; elapsed
// 34000 starts at 29000 and does not. A zero or missing window never counts.
bool afterWarmup(double elapsedMs, double window)
{
    return window > 0 && elapsedMs - window * 1000.0 >= warmupMs;
}

// Folds one parsed metrics record into t, dispatching on its tag. Per-tag figures come from the
// nested "values" object, and missing numbers read as 0.
void accumulate(Totals &t, const QJsonObject &record)
{
    const QJsonObject values = record.value(QLatin1String("values")).toObject();
    const QString tag = record.value(QLatin1String("tag")).toString();
    const double elapsed = record.value(QLatin1String("elapsed_ms")).toDouble(0);
    const double window = values.value(QLatin1String("window")).toDouble(0);
    const auto has = [&values](const char *name) { return values.contains(QLatin1String(name)); };
    const auto number = [&values](const char *name) {
        return values.value(QLatin1String(name)).toDouble(0);
    };

    // Each kal-perf record sets lastPerfMs, even during warmup, so the reporting-gap check
    // compares against the latest one.
    if (tag == QLatin1String("kal-perf")) {
        t.lastPerfMs = elapsed;
        if (afterWarmup(elapsed, window) && has("guest_flip_hz")) {
            const double fps = number("guest_flip_hz");
            // The FPS mean is weighted by window length. Example: 60 over 5 s and 50 over 5 s give
            // 550 / 10 = 55.
            t.fpsWeighted += fps * window;
            t.fpsSeconds += window;
            t.fpsMin = std::min(t.fpsMin, fps);
            ++t.fpsWindows;
            // timing_scopes_enabled sits on the record itself, not inside values.
            if (record.value(QLatin1String("timing_scopes_enabled")).toBool(false)) {
                for (const char *scope : summedScopes) {
                    if (has(scope))
                        t.scoped[QLatin1String(scope)] += number(scope);
                }
            }
        }
    }
    if (tag == QLatin1String("kal-frame")) {
        t.lastFrameMs = elapsed;
        if (afterWarmup(elapsed, window)) {
            if (has("p95_ms"))
                t.p95.append(number("p95_ms"));
            // A missing over_100 adds 0 but still marks frameSeen, so the report shows 0 rather
            // than "indisponível".
            t.over100 += number("over_100");
            t.frameSeen = true;
        }
    }
    if (tag == QLatin1String("kal-queue") && has("waits")) {
        // The queue number as an integer; one that no 64-bit integer holds counts as absent (0).
        const double key = number("queue");
        // The range accepted is [-2^63, 2^63), exactly what qint64 holds. A NaN fails both
        // comparisons and, like any out-of-range key, is filed under queue 0.
        const bool fits = key >= -9223372036854775808.0 && key < 9223372036854775808.0;
        Queue &queue = t.queues[fits ? qint64(key) : 0];
        queue.waits += number("waits");
        queue.waitMs += number("wait_ms");
        queue.maxMs = std::max(queue.maxMs, number("max_ms"));
        queue.queuedPeak = std::max(queue.queuedPeak, number("queued_peak"));
    }
    if (tag == QLatin1String("vu1n") && has("missBlocks")) {
        t.nativeMiss += number("missBlocks");
        t.nativeSeen = true;
    }
    if (tag == QLatin1String("vu1x") && has("unsupported")) {
        // The first value is taken as it is, even if negative; later ones keep the maximum.
        t.jitMax = t.jitSeen ? std::max(t.jitMax, number("unsupported")) : number("unsupported");
        t.jitSeen = true;
    }
    if (tag == QLatin1String("audio-stats") && has("missing")) {
        t.audioMissing += number("missing");
        t.audioSeen = true;
    }
    // host_process records carry their fields at the top level and are only counted while the
    // process is running.
    if (record.value(QLatin1String("type")).toString() == QLatin1String("host_process")
        && record.value(QLatin1String("process_running")).toBool(false)) {
        const auto field = [&record](const char *name) { return record.value(QLatin1String(name)); };
        // Only a numeric ac_line_status of 0 counts as a battery sample; a missing or non-numeric
        // value counts as neither.
        if (field("ac_line_status").isDouble() && field("ac_line_status").toDouble() == 0)
            ++t.batterySamples;
        if (field("system_available_ram_bytes").isDouble()) {
            t.minRam = std::min(t.minRam, field("system_available_ram_bytes").toDouble());
            t.ramSeen = true;
        }
        // A missing private_bytes reads as 0 and leaves the peak unchanged.
        t.privatePeak = std::max(t.privatePeak, field("private_bytes").toDouble(0));
        // CPU samples have no window, so the warmup is judged by elapsed time alone.
        if (elapsed >= warmupMs && field("cpu_percent_one_core").isDouble()) {
            t.cpuSum += field("cpu_percent_one_core").toDouble();
            ++t.cpuSamples;
        }
    }
}

// Takes the list by value and sorts the copy. For an odd count both indices hit the middle
// element; for {1,2,3,4}, indices 1 and 2 give (2+3)/2 = 2.5. Callers only pass a non-empty list.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return (values.at((n - 1) / 2) + values.at(n / 2)) / 2.0;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

bool SessionDiagnostics::writeSummary(const QString &folder, const QJsonObject &given)
{
    // An empty given object means the metadata is read from the folder instead.
    const QJsonObject metadata = given.isEmpty() ? sessionMetadata(folder) : given;
    const QJsonValue schema = metadata.value(QLatin1String("schema"));
    // Only metadata whose schema is the number 1 is summarised; anything else writes nothing and
    // fails.
    if (!schema.isDouble() || schema.toDouble() != 1.0)
        return false;
    const bool detailed = metadata.value(QLatin1String("runtime_environment"))
                              .toObject()
                              .value(QLatin1String("KAL_PERF_DIAG"))
                              .toString()
        == QLatin1String("1");

    Totals t;
    QByteArray metrics;
    // The read's result is not checked. Whatever lands in metrics is parsed, and an empty buffer
    // raises incomplete_collection below.
    readLimited(folder + QStringLiteral("/metrics.jsonl"), metricsLimit, &metrics);
    for (const QByteArray &line : metrics.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // An empty JSON object counts as a bad line, the same as unparsable text or a non-object.
        if (!document.isObject() || document.object().isEmpty()) {
            ++t.badLines;
            continue;
        }
        accumulate(t, document.object());
    }

    const QString state = metadata.value(QLatin1String("state")).toString();
    // Zero when no window was measured, which avoids dividing by zero.
    const double fpsMean = t.fpsSeconds != 0 ? t.fpsWeighted / t.fpsSeconds : 0;
    // Entry i belongs to flagTexts[i]; the loop below pairs them by index, so both arrays must
    // keep the same order and the same count (13).
    const bool raised[] = {
        t.fpsWindows < 3,
        t.lastFrameMs > t.lastPerfMs + fpsGapMs,
        metadata.value(QLatin1String("collection_truncated")).toBool(false) || t.badLines > 0
            || metrics.isEmpty(),
        metadata.value(QLatin1String("write_failure")).toBool(false),
        metadata.value(QLatin1String("final_metadata_incomplete")).toBool(false),
        state != QLatin1String("completed"),
        t.batterySamples > 0,
        t.ramSeen && t.minRam < lowMemoryBytes,
        t.fpsSeconds != 0 && fpsMean < fpsThreshold,
        t.over100 != 0,
        t.nativeMiss != 0,
        t.jitMax != 0,
        t.audioMissing != 0,
    };
    // flags goes into summary.json as names, while flagLines holds the matching report text.
    QJsonArray flags;
    QStringList flagLines;
    for (size_t i = 0; i < std::size(flagTexts); ++i) {
        if (!raised[i])
            continue;
        flags.append(QLatin1String(flagTexts[i].name));
        flagLines.append(QString::fromUtf8(flagTexts[i].text));
    }

    QJsonObject queues;
    for (auto it = t.queues.cbegin(); it != t.queues.cend(); ++it) {
        // Queue numbers become string keys. A QJsonObject keeps its keys in string order, so the
        // report loop below lists "10" before "2".
        queues.insert(QString::number(it.key()),
                      QJsonObject{{QStringLiteral("waits"), it->waits},
                                  {QStringLiteral("wait_ms"), it->waitMs},
                                  {QStringLiteral("max_ms"), it->maxMs},
                                  {QStringLiteral("queued_peak"), it->queuedPeak}});
    }
    QJsonObject scoped;
    for (auto it = t.scoped.cbegin(); it != t.scoped.cend(); ++it)
        scoped.insert(it.key(), it.value());

    // Optional figures are added below only when they were observed, so their absence means
    // unavailable rather than zero.
    QJsonObject summary{
        {QStringLiteral("schema"), 1},
        {QStringLiteral("warmup_seconds"), 30},
        {QStringLiteral("detailed_timing"), detailed},
        {QStringLiteral("fps_windows"), t.fpsWindows},
        {QStringLiteral("measured_seconds"), t.fpsSeconds},
        {QStringLiteral("flags"), flags},
        {QStringLiteral("queues_whole_session"), queues},
        {QStringLiteral("scoped_ms_after_warmup"), scoped},
        {QStringLiteral("battery_samples"), t.batterySamples},
        {QStringLiteral("state"), state},
    };
    // exit_code is copied as stored, whatever its JSON type.
    if (metadata.contains(QLatin1String("exit_code")))
        summary.insert(QStringLiteral("exit_code"), metadata.value(QLatin1String("exit_code")));
    if (t.nativeSeen)
        summary.insert(QStringLiteral("native_miss_blocks"), t.nativeMiss);
    if (t.jitSeen)
        summary.insert(QStringLiteral("jit_unsupported_max_counter"), t.jitMax);
    if (t.audioSeen)
        summary.insert(QStringLiteral("audio_missing_frames"), t.audioMissing);
    if (t.frameSeen)
        summary.insert(QStringLiteral("guest_intervals_over_100ms"), t.over100);
    if (t.fpsSeconds != 0) {
        summary.insert(QStringLiteral("guest_fps_mean"), fpsMean);
        summary.insert(QStringLiteral("guest_fps_min_window"), t.fpsMin);
    }
    if (t.cpuSamples != 0)
        summary.insert(QStringLiteral("cpu_percent_one_core_sample_mean"),
                       t.cpuSum / double(t.cpuSamples));
    if (t.ramSeen)
        summary.insert(QStringLiteral("minimum_available_ram_bytes"), t.minRam);
    if (t.privatePeak != 0)
        summary.insert(QStringLiteral("private_bytes_peak_sample"), t.privatePeak);
    if (!t.p95.isEmpty())
        summary.insert(QStringLiteral("median_window_p95_ms"), median(t.p95));

    // All four header values go in one pass, so a "%2" inside the processor name stays text.
    QString report =
        QStringLiteral("KALDRITH — RESUMO DO TESTE\n\nModo: %1\nEstado: %2\nCPU: %3\n"
                       "GPU do contexto GS: %4\n\n")
            .arg(detailed ? QStringLiteral("detalhado (altera o desempenho; não é benchmark)")
                          : QStringLiteral("leve (FPS)"),
                 state, metadata.value(QLatin1String("cpu")).toString(),
                 metadata.contains(QLatin1String("gs_renderer"))
                     ? metadata.value(QLatin1String("gs_renderer")).toString()
                     : QStringLiteral("não identificada"));
    // The window count is printed even when zero, and the seconds with one decimal.
    report += QStringLiteral("Janelas completas após 30 s: %1 (%2 s)\n")
                  .arg(QString::number(t.fpsWindows), fixed(t.fpsSeconds, 1));
    if (t.fpsSeconds != 0)
        report += QStringLiteral("FPS médio: %1 | menor janela: %2\n")
                      .arg(fixed(fpsMean, 2), fixed(t.fpsMin, 2));
    if (!t.p95.isEmpty())
        report += QStringLiteral("Mediana do p95 por janela: %1 ms (intervalos do jogo, não "
                                 "latência da tela)\n")
                      .arg(fixed(median(t.p95), 2));
    // QString::arg leaves "%%" alone, so the doubled signs are turned into single "%" after the
    // value is filled in.
    if (t.cpuSamples != 0)
        report += QStringLiteral("CPU média amostrada: %1%% (um processador lógico = 100%%)\n")
                      .arg(fixed(t.cpuSum / double(t.cpuSamples), 1))
                      .replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (t.ramSeen)
        report += QStringLiteral("Menor RAM disponível: %1 MiB\n")
                      .arg(fixed(t.minRam / 1048576.0, 0));
    // The observations list is each raised flag's text on its own line, or a fixed "no alert" line
    // when none is raised.
    report += QStringLiteral("Amostras na bateria: %1\nIntervalos acima de 100 ms: %2\n\n"
                             "Observações: %3\n")
                  .arg(QString::number(t.batterySamples),
                       t.frameSeen ? QString::number(t.over100, 'g', 6)
                                   : QStringLiteral("indisponível"),
                       flagLines.isEmpty() ? QStringLiteral("nenhum alerta automático")
                                           : flagLines.join(QLatin1Char('\n')));
    // These lines come from the queues JSON object rather than t.queues, so they follow its string
    // key order.
    for (auto it = queues.constBegin(); it != queues.constEnd(); ++it) {
        const QJsonObject queue = it.value().toObject();
        report += QStringLiteral("Fila %1: espera total %2 ms; maior espera %3 ms\n")
                      .arg(it.key(), fixed(queue.value(QLatin1String("wait_ms")).toDouble(), 2),
                           fixed(queue.value(QLatin1String("max_ms")).toDouble(), 2));
    }
    report += QStringLiteral(
        "\nFila 1: VU1 → GS; fila 2: backend GS. Tempos de espera incluem escalonamento.\n"
        "Tempos VU/GS e filas podem se sobrepor: não some como tempo de quadro ou de GPU.\n"
        "Ausência de uma métrica significa indisponível, não zero. Alertas são indícios, não "
        "causas confirmadas.\n"
        "Compare a mesma cena, máquina, modo e configuração. Marque a queda e exporte o ZIP "
        "completo.\n"
        "O ZIP não inclui ISO, arquivos do jogo ou cartões de memória.\n");

    // summary.json is written first; if that fails, RESUMO.txt is not written at all.
    if (!saveJson(folder + QStringLiteral("/summary.json"), summary))
        return false;
    return saveBytes(folder + QStringLiteral("/RESUMO.txt"), report.toUtf8());
}
