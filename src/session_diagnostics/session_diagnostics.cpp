// The session store: ids, creation with clean-up, latest, markers, metadata recovery and the
// module's shared file helpers.
#include "session_diagnostics.h"

#include "platform/files.h"
#include "redactor.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The cap on every JSON file read here, 1 MiB: session.json and latest.json through readJson, and
// events.jsonl as a whole in recoverExit. A larger file reads as an empty object or recovers
// nothing.
constexpr qint64 jsonLimit = 1048576;
// How many finished sessions cleanUp spares, counted newest first by folder name.
constexpr int keptSessions = 10;
// Marker notes are cut to this many UTF-16 code units by QString::left before they are written.
constexpr int noteLimit = 1000;

// Only these keys of the launch settings are copied into session.json by create. Keys missing from
// the settings map are skipped, and keys not in this list are never recorded.
const QStringList &recordedSettings()
{
    static const QStringList keys = {
        QStringLiteral("diagnostics"), QStringLiteral("framePc"), QStringLiteral("gpu"),
        QStringLiteral("modoPantalla"), QStringLiteral("ancho"), QStringLiteral("alto"),
        QStringLiteral("escala"), QStringLiteral("aspecto"), QStringLiteral("fxaa"),
        QStringLiteral("vsync"), QStringLiteral("fpsLimite"), QStringLiteral("filtro"),
        QStringLiteral("anisotropico"), QStringLiteral("fxSinSombras"),
        QStringLiteral("fxSinAditivos"), QStringLiteral("fxSinFiltrado"),
        QStringLiteral("jitInline"), QStringLiteral("finAnticipado"), QStringLiteral("vuRapida"),
        QStringLiteral("usarPacoteTexturas"), QStringLiteral("idioma"),
        QStringLiteral("saltarVideos"), QStringLiteral("arranqueRapido"),
        QStringLiteral("qteHold"), QStringLiteral("qteHoldButtons"), QStringLiteral("qteHoldRate"),
        QStringLiteral("qteAuto"), QStringLiteral("audioVolume"), QStringLiteral("audioMute"),
        QStringLiteral("presentacion"), QStringLiteral("progresivo"),
        QStringLiteral("presentacionDirecta"), QStringLiteral("glMenor"),
        QStringLiteral("texPresupuestoMb"), QStringLiteral("texEstadisticas"),
        QStringLiteral("texNombres"), QStringLiteral("texVolcado"),
        QStringLiteral("gsCacheEstado"), QStringLiteral("gsReusoTexturas"),
        QStringLiteral("gsAnilloVertices"), QStringLiteral("gsProfundidadZbp"),
        QStringLiteral("gsAgruparPrimitivas"), QStringLiteral("gsRunRapido"),
        QStringLiteral("gsColaCompacta"), QStringLiteral("gsHiloWorker"),
        QStringLiteral("gsHiloPipeline"), QStringLiteral("gsFinishAsincrono"),
        QStringLiteral("gsEnvioAsincrono"), QStringLiteral("gsBloquesCola"),
        QStringLiteral("gsEstadisticas"), QStringLiteral("gsPerfilGpu"),
    };
    return keys;
}

// The anchored form of the ids sessionId builds. An id taken from latest.json holds only digits,
// lowercase hex and dashes, so it can hold no separator or dot and names only a direct child of
// sessions/.
const QRegularExpression &idPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9]{3}-[a-f0-9]{8}$"));
    return pattern;
}

// The first 8 of the 32 lowercase hex digits of a random UUID in its Id128 form, which has no
// braces or dashes.
QString randomHex8()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// One pass over events.jsonl: the last valid exit event after the last start, and whether a
// stop was requested since that start.
struct RecoveredExit
{
    // True only while `event` holds the last valid exit since the last start.
    bool found = false;
    QJsonObject event;
    // Reset at each start, so a stop from an earlier run of the session does not carry over.
    bool stop = false;
};

// Requires a numeric whole code, an ISO "utc" with milliseconds, a non-negative "elapsed_ms" and a
// state that fits the code. "completed" needs 0, "nonzero_exit" any other code, "failed_to_start"
// exactly -1, and "crashed" any code. For example, {"state":"completed","code":3} is rejected, as
// is any other state.
bool validExitEvent(const QJsonObject &event)
{
    const QJsonValue code = event.value(QLatin1String("code"));
    if (!code.isDouble())
        return false;
    // A whole number that a 64-bit code can hold: the recorder writes an int.
    const double value = code.toDouble();
    // The range [-2^63, 2^63) is exactly qint64's, so the qint64 cast in sessionMetadata is always
    // defined. Non-finite and fractional codes are refused first.
    if (!std::isfinite(value) || std::trunc(value) != value || value < -9223372036854775808.0
        || value >= 9223372036854775808.0)
        return false;
    const QDateTime utc = QDateTime::fromString(event.value(QLatin1String("utc")).toString(),
                                                Qt::ISODateWithMs);
    if (!utc.isValid())
        return false;
    const QJsonValue elapsed = event.value(QLatin1String("elapsed_ms"));
    // The negated comparison refuses any value that does not compare as at least zero, not only
    // negative ones.
    if (!elapsed.isDouble() || !(elapsed.toDouble() >= 0))
        return false;
    const QString state = event.value(QLatin1String("state")).toString();
    if (state == QLatin1String("completed"))
        return value == 0;
    if (state == QLatin1String("nonzero_exit"))
        return value != 0;
    if (state == QLatin1String("crashed"))
        return true;
    if (state == QLatin1String("failed_to_start"))
        return value == -1;
    return false;
}

// A process_exit that fails validation clears an earlier valid one instead of being skipped, so
// only the very last exit event after the last start can count. Lines that are not JSON objects
// are ignored. A missing, linked, unreadable or oversized file gives found = false.
RecoveredExit recoverExit(const QString &eventsPath)
{
    RecoveredExit result;
    QByteArray content;
    if (!SessionDiagnostics::readLimited(eventsPath, jsonLimit, &content))
        return result;
    // A final line without a newline is still read; a torn last line fails to parse and is
    // skipped.
    for (const QByteArray &line : content.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            continue;
        const QJsonObject event = document.object();
        const QString type = event.value(QLatin1String("type")).toString();
        // A new start discards the exit and stop of an earlier run recorded in the same file.
        if (type == QLatin1String("process_started")) {
            result.found = false;
            result.event = {};
            result.stop = false;
        } else if (type == QLatin1String("stop_requested")) {
            result.stop = true;
        } else if (type == QLatin1String("process_exit")) {
            result.found = false;
            result.event = {};
            if (validExitEvent(event)) {
                result.found = true;
                result.event = event;
            }
        }
    }
    return result;
}

} // namespace

// cleanUp deletes exactly these names, plus the leftovers it recognises, before removing a folder.
const QStringList &SessionDiagnostics::reportFiles()
{
    static const QStringList files = {
        QStringLiteral("session.json"),  QStringLiteral("startup.log"),
        QStringLiteral("runtime.log"),   QStringLiteral("runtime.1.log"),
        QStringLiteral("runtime.2.log"), QStringLiteral("metrics.jsonl"),
        QStringLiteral("events.jsonl"),  QStringLiteral("summary.json"),
        QStringLiteral("RESUMO.txt"),
    };
    return files;
}

// The UTC fields are zero-padded and most significant first, so ids sort by time as plain strings.
// cleanUp's reversed name order relies on this to visit the newest sessions first.
QString SessionDiagnostics::sessionId(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QLatin1Char('-')
        + randomHex8();
}

QString SessionDiagnostics::utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString SessionDiagnostics::hex32(qint64 code)
{
    // Two's complement low word without leading zeros: -1 gives "ffffffff" and 255 gives "ff".
    return QString::number(quint32(quint64(code) & 0xffffffffu), 16);
}

bool SessionDiagnostics::finalState(const QString &state)
{
    return state == QLatin1String("completed") || state == QLatin1String("crashed")
        || state == QLatin1String("nonzero_exit") || state == QLatin1String("failed_to_start");
}

bool SessionDiagnostics::readLimited(const QString &path, qint64 limit, QByteArray *content)
{
    // Cleared first, so every failure leaves *content empty.
    content->clear();
    // Only a regular file: a FIFO named like a report file would block the open for ever. Only
    // one with no other name: a hard link, like a symbolic link, would bring a file from
    // elsewhere into the session (and into an exported archive).
    QFile file;
    if (!platform::openSoleRegularFileForReading(file, path))
        return false;
    // Refuses an oversized file before reading any of it.
    if (file.size() > limit)
        return false;
    // Read up to one byte past the limit so a file that grew after the size check is still
    // refused; in pieces, since QIODevice::read(n) reserves n bytes whatever the file holds.
    QByteArray data;
    // Stops as soon as one byte past the limit is held, or when the file ends.
    while (data.size() <= limit) {
        const QByteArray piece = file.read(std::min<qint64>(limit + 1 - data.size(), 65536));
        if (piece.isEmpty())
            break;
        data += piece;
    }
    if (data.size() > limit || file.error() != QFileDevice::NoError)
        return false;
    *content = std::move(data);
    return true;
}

bool SessionDiagnostics::saveBytes(const QString &path, const QByteArray &content)
{
    // The symbolic-link check comes first, so a link placed at a report path is never written
    // through.
    if (QFileInfo(path).isSymLink())
        return false;
    return platform::writeFileDurably(path, content);
}

bool SessionDiagnostics::saveJson(const QString &path, const QJsonObject &object)
{
    return saveBytes(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QJsonObject SessionDiagnostics::readJson(const QString &path)
{
    QByteArray content;
    if (!readLimited(path, jsonLimit, &content))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(content);
    return document.isObject() ? document.object() : QJsonObject();
}

// An empty path, a linked folder or a non-folder fails without reading anything.
bool SessionDiagnostics::validSession(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return false;
    const QJsonValue schema =
        readJson(folder + QStringLiteral("/session.json")).value(QLatin1String("schema"));
    // Must be a JSON number equal to 1; a string "1" or a missing schema fails.
    return schema.isDouble() && schema.toDouble() == 1.0;
}

QString SessionDiagnostics::sha(const QString &path)
{
    // Unlike readLimited, this streams the whole file with no size limit and no link checks.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString SessionDiagnostics::redact(const QString &text, const QStringList &paths)
{
    return Redactor(paths).apply(text);
}

// Keeps the ten newest finished sessions. A session that is not the one being recorded (named
// by the play lock) nor `keep` and still has no final state lost its recorder: its end is
// recovered from its events once, or else it counts as crashed, and written back, so that it
// counts as finished now and no later clean-up reads its events again. While the lock is held
// by a recorder whose record is not readable yet, no unfinished session is touched.
void SessionDiagnostics::cleanUp(const QString &root, const QString &keep, const std::atomic<bool> *stop)
{
    // No value when no play holds the lock. An empty object while the holder's record is
    // unreadable makes runningId empty, and with it recover false.
    const std::optional<QJsonObject> running = runningPlay(root);
    const QString runningId = running ? running->value(QLatin1String("id")).toString() : QString();
    const bool recover = !running || !runningId.isEmpty();
    QDir sessions(root + QStringLiteral("/sessions"));
    // Reversed name order visits the newest ids first.
    const QFileInfoList folders =
        sessions.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                              QDir::Name | QDir::Reversed);
    int finished = 0;
    for (const QFileInfo &info : folders) {
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        // Linked folders, the running session and `keep` are neither counted nor deleted.
        if (info.isSymLink() || info.fileName() == runningId || info.fileName() == keep)
            continue;
        const QString metadataPath = info.absoluteFilePath() + QStringLiteral("/session.json");
        const QJsonObject metadata = readJson(metadataPath);
        const QJsonValue schema = metadata.value(QLatin1String("schema"));
        // Folders without a schema-1 session.json are neither counted nor deleted.
        if (!schema.isDouble() || schema.toDouble() != 1.0)
            continue;
        if (!finalState(metadata.value(QLatin1String("state")).toString())) {
            // Without recovery, unfinished sessions are left alone and do not count toward the
            // ten.
            if (!recover)
                continue;
            // sessionMetadata gives the end recovered from events.jsonl when it finds a valid one;
            // otherwise the state stays unfinished and is forced to "crashed" just below.
            QJsonObject ended = sessionMetadata(info.absoluteFilePath());
            if (!finalState(ended.value(QLatin1String("state")).toString())) {
                ended.insert(QStringLiteral("state"), QStringLiteral("crashed"));
                ended.insert(QStringLiteral("final_metadata_incomplete"), true);
            }
            // Written back only while it is still the file read: never over a recorder's write.
            if (readJson(metadataPath) == metadata)
                saveJson(metadataPath, ended);
        }
        // Sessions that were already final and ones just recovered both count; the first ten are
        // kept.
        if (++finished <= keptSessions)
            continue;
        QDir folder(info.absoluteFilePath());
        for (const QString &name : reportFiles())
            folder.remove(name);
        // What a killed kal-session or launcher can leave: a save file's temporary and
        // unanswered requests. Anything else keeps the folder.
        const QStringList rest = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : rest) {
            const bool request = name == QLatin1String("marker.request")
                || name == QLatin1String("stop.request");
            const bool leftover = std::any_of(
                reportFiles().cbegin(), reportFiles().cend(),
                [&name](const QString &target) { return platform::isSaveFileLeftover(name, target); });
            if (request || leftover)
                folder.remove(name);
        }
        // rmdir only removes an empty folder, so any unrecognised file left inside keeps the
        // folder on disk.
        sessions.rmdir(info.fileName());
    }
}

// The steps run in order: the folder, then session.json, then latest.json, then the clean-up with
// the new id as `keep` so it is never touched. A failed save returns an empty string.
QString SessionDiagnostics::create(const QString &root, const QVariantMap &settings, CleanUp when)
{
    const QString id = sessionId(QDateTime::currentDateTimeUtc());
    const QString folder = QDir(root).absoluteFilePath(QStringLiteral("sessions/") + id);
    if (!QDir().mkpath(folder))
        return {};

    QJsonObject recorded;
    for (const QString &key : recordedSettings()) {
        const auto found = settings.constFind(key);
        if (found != settings.constEnd())
            recorded.insert(key, QJsonValue::fromVariant(found.value()));
    }
    QJsonObject session;
    session.insert(QStringLiteral("schema"), 1);
    session.insert(QStringLiteral("id"), id);
    session.insert(QStringLiteral("created_utc"), utcNow());
    session.insert(QStringLiteral("state"), QStringLiteral("prepared"));
    session.insert(QStringLiteral("settings"), recorded);
    if (!saveJson(folder + QStringLiteral("/session.json"), session))
        return {};
    if (!saveJson(QDir(root).absoluteFilePath(QStringLiteral("latest.json")),
                  QJsonObject{{QStringLiteral("id"), id}}))
        return {};
    if (when == CleanUp::Now)
        cleanUp(root, id);
    return folder;
}

QString SessionDiagnostics::latest(const QString &root)
{
    const QString id = readJson(QDir(root).absoluteFilePath(QStringLiteral("latest.json")))
                           .value(QLatin1String("id"))
                           .toString();
    // An id that does not match the pattern, including a missing or unreadable latest.json, yields
    // an empty string before any path is built.
    if (!idPattern().match(id).hasMatch())
        return {};
    const QString folder = QDir(root).absoluteFilePath(QStringLiteral("sessions/") + id);
    return validSession(folder) ? folder : QString();
}

// Each call replaces the single marker.request file, so a request the recorder has not answered
// yet is overwritten by the next one.
bool SessionDiagnostics::mark(const QString &folder, const QString &note)
{
    if (!validSession(folder))
        return false;
    const QJsonObject request{
        {QStringLiteral("note"), note.left(noteLimit)},
        {QStringLiteral("requested_utc"), utcNow()},
    };
    // saveJson refuses a symbolic link placed at the request path.
    return saveJson(folder + QStringLiteral("/marker.request"), request);
}

QJsonObject SessionDiagnostics::sessionMetadata(const QString &folder)
{
    QJsonObject metadata = readJson(folder + QStringLiteral("/session.json"));
    const QJsonValue schema = metadata.value(QLatin1String("schema"));
    const QString state = metadata.value(QLatin1String("state")).toString();
    if (!schema.isDouble() || schema.toDouble() != 1.0 || finalState(state))
        return metadata;
    // Only these three unfinished states are recovered; any other unknown state is returned
    // unchanged.
    if (state != QLatin1String("running") && state != QLatin1String("starting")
        && state != QLatin1String("prepared"))
        return metadata;
    const RecoveredExit recovered = recoverExit(folder + QStringLiteral("/events.jsonl"));
    if (!recovered.found)
        return metadata;
    // The cast is exact: validExitEvent already proved the code is a whole number in qint64's
    // range.
    const qint64 code = qint64(recovered.event.value(QLatin1String("code")).toDouble());
    metadata.insert(QStringLiteral("state"), recovered.event.value(QLatin1String("state")));
    metadata.insert(QStringLiteral("exit_code"), code);
    metadata.insert(QStringLiteral("exit_code_hex"), hex32(code));
    metadata.insert(QStringLiteral("ended_utc"), recovered.event.value(QLatin1String("utc")));
    metadata.insert(QStringLiteral("elapsed_ms"), recovered.event.value(QLatin1String("elapsed_ms")));
    metadata.insert(QStringLiteral("stop_requested"), recovered.stop);
    // The recovered fields come from events.jsonl rather than the recorder's own final write,
    // which this flag records.
    metadata.insert(QStringLiteral("final_metadata_incomplete"), true);
    return metadata;
}
