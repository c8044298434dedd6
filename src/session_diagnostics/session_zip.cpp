// The diagnostics archive: a plain stored ZIP (no compression, no data descriptors, no ZIP64)
// of the report files, with the final metadata as session.json and a README.
#include "session_diagnostics.h"

#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUuid>

#include <array>

namespace {

// Largest report file taken into the archive, in bytes; a larger one makes reportEntries fail.
constexpr qint64 entryLimit = 4194304;
constexpr quint16 dosDate = 0x0021; // 1 January 1980
// ZIP version 2.0, used as both "made by" and "needed to extract".
constexpr quint16 zipVersion = 20;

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
    "(see session.json).\n";

// Table for the ZIP CRC-32, built once on first use as a function-local static and shared by every
// crc32 call.
const std::array<quint32, 256> &crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Table-driven reflected CRC-32 with the usual all-ones start and final inversion, processed one
// byte at a time.
quint32 crc32(const QByteArray &data)
{
    const auto &table = crcTable();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// ZIP fields are little-endian, low byte first.
void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8));
}

void put32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// Streams entries into the file as they are added and collects their central-directory records in
// memory. finish() must be called once, after the last add(), to write that directory and the end
// record.
class ZipWriter
{
public:
    explicit ZipWriter(QSaveFile &file) : m_file(file) {}

    bool add(const QString &name, const QByteArray &data)
    {
        const QByteArray utf8Name = name.toUtf8();
        // The local header's offset is taken before anything is written; the central record needs
        // it.
        const quint32 offset = quint32(m_file.pos());
        // Same as crc32 of no bytes, which is 0.
        const quint32 crc = data.isEmpty() ? 0 : crc32(data);
        const quint32 size = quint32(data.size());

        QByteArray local;
        put32(local, 0x04034b50);
        put16(local, zipVersion);
        put16(local, 0); // flags
        put16(local, 0); // stored
        put16(local, 0); // time
        put16(local, dosDate);
        put32(local, crc);
        put32(local, size);
        put32(local, size);
        put16(local, quint16(utf8Name.size()));
        put16(local, 0); // extra
        local.append(utf8Name);
        // On a short write the directory record is not added, so m_entries only counts entries
        // fully written.
        if (m_file.write(local) != local.size() || m_file.write(data) != data.size())
            return false;

        // 46-byte central record plus the name, the 46 in archiveSize.
        put32(m_directory, 0x02014b50);
        put16(m_directory, zipVersion); // made by
        put16(m_directory, zipVersion); // needed
        put16(m_directory, 0);
        put16(m_directory, 0);
        put16(m_directory, 0);
        put16(m_directory, dosDate);
        put32(m_directory, crc);
        put32(m_directory, size);
        put32(m_directory, size);
        put16(m_directory, quint16(utf8Name.size()));
        put16(m_directory, 0); // extra
        put16(m_directory, 0); // comment
        put16(m_directory, 0); // disk
        put16(m_directory, 0); // internal attributes
        put32(m_directory, 0); // external attributes
        put32(m_directory, offset);
        m_directory.append(utf8Name);
        ++m_entries;
        return true;
    }

    bool finish()
    {
        // The directory starts where the last entry's data ended; the end record stores this
        // offset and the directory's length.
        const quint32 offset = quint32(m_file.pos());
        QByteArray end;
        put32(end, 0x06054b50);
        put16(end, 0);
        put16(end, 0);
        put16(end, m_entries);
        put16(end, m_entries);
        put32(end, quint32(m_directory.size()));
        put32(end, offset);
        put16(end, 0);
        return m_file.write(m_directory) == m_directory.size() && m_file.write(end) == end.size();
    }

private:
    QSaveFile &m_file;
    QByteArray m_directory;
    quint16 m_entries = 0;
};

// Stores text in *error when error is not null and returns an empty string, which callers return
// as "no archive".
QString fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return {};
}

// The archive's size on disk: each entry's local header and data, the central directory and
// its end record.
qint64 archiveSize(const QList<SessionDiagnostics::ReportEntry> &entries)
{
    // 22 bytes is the end record. Example: one entry named "a.txt" (5 bytes) with 100 bytes of
    // data gives 22 + 30 + 46 + 10 + 100 = 208.
    qint64 size = 22;
    for (const SessionDiagnostics::ReportEntry &entry : entries)
        size += 30 + 46 + 2 * qint64(entry.name.toUtf8().size()) + entry.data.size();
    return size;
}

// Room a session's summary files take at most, for telling a full disk from another failure.
constexpr qint64 summaryRoom = 65536;

// Whether the disk that holds `folder` has less than `needed` bytes free.
bool lacksRoom(const QString &folder, qint64 needed)
{
    QStorageInfo disk(folder);
    disk.refresh();
    // A disk that cannot be queried or is not ready is never reported as lacking room.
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() < needed;
}

// The reason given when `what` did not fit in `folder`; sets *fullFolder to the folder.
QString fullDisk(const QString &what, const QString &folder, QString *fullFolder)
{
    const QString where = QDir::toNativeSeparators(QDir(folder).absolutePath());
    if (fullFolder)
        *fullFolder = where;
    return QStringLiteral("The disk is full: there is no room for %1 in %2.").arg(what, where);
}

// A failed write's reason. Qt reports a full disk as a resource error, or only as "Unknown
// error" when the failure surfaced in the flush; a folder whose disk has less room than the
// archive needs tells it too.
QString writeFailure(const QSaveFile &file, const QString &reason, const QString &folder,
                     qint64 needed, QString *fullFolder)
{
    // A resource error, or a disk short of the archive's size, is reported as a full disk; any
    // other failure keeps Qt's reason.
    if (file.error() != QFileDevice::ResourceError && !lacksRoom(folder, needed))
        return reason;
    return fullDisk(QStringLiteral("the archive (%1 bytes)").arg(needed), folder, fullFolder);
}

} // namespace

bool SessionDiagnostics::reportEntries(const QString &folder, QList<ReportEntry> *entries,
                                       QString *error, QString *fullFolder)
{
    // The list is cleared on entry and again on a read failure, so a caller never keeps entries
    // from a failed call.
    entries->clear();
    if (!validSession(folder)) {
        fail(error, QStringLiteral("No recorded session is available."));
        return false;
    }
    const QJsonObject metadata = sessionMetadata(folder);
    // The summary is rebuilt from this same metadata first; a failure stops the export, and is
    // called a full disk when under summaryRoom bytes are free.
    if (!writeSummary(folder, metadata)) {
        fail(error, lacksRoom(folder, summaryRoom)
                        ? fullDisk(QStringLiteral("the diagnostic summary"), folder, fullFolder)
                        : QStringLiteral("Cannot create diagnostic summary."));
        return false;
    }
    const QDir dir(folder);
    for (const QString &name : reportFiles()) {
        const QString filePath = dir.filePath(name);
        const QFileInfo info(filePath);
        // A dangling link is not skipped; it goes on to readLimited, which decides whether it can
        // be read.
        if (!info.exists() && !info.isSymLink())
            continue;
        QByteArray content;
        if (!readLimited(filePath, entryLimit, &content)) {
            entries->clear();
            fail(error, QStringLiteral("Invalid or oversized report file: ") + name);
            return false;
        }
        // session.json is still read, so the size limit applies, but its content is replaced by
        // the metadata re-serialised and indented.
        if (name == QLatin1String("session.json"))
            content = QJsonDocument(metadata).toJson(QJsonDocument::Indented);
        entries->append({name, content});
    }
    return true;
}

// Gives the group of report files that can be left out: the three runtime logs and the metrics
// file. Any other name gets an empty string.
QString SessionDiagnostics::optionalGroup(const QString &name)
{
    if (name == QLatin1String("runtime.log") || name == QLatin1String("runtime.1.log")
        || name == QLatin1String("runtime.2.log"))
        return QStringLiteral("runtime");
    if (name == QLatin1String("metrics.jsonl"))
        return QStringLiteral("metrics");
    return {};
}

QByteArray SessionDiagnostics::reportReadme(const QStringList &leftOut, const Redactor::Counts &tokens)
{
    QByteArray text(readme);
    text += "Left out by the player: ";
    text += leftOut.isEmpty() ? QByteArrayLiteral("nothing") : leftOut.join(QStringLiteral(", ")).toUtf8();
    text += ".\nRedaction tokens in this archive:";
    bool first = true;
    // Lists every kind, including those with a zero count: the first after a space, the rest after
    // ", ".
    for (int k = 0; k < Redactor::kindCount; ++k) {
        const auto kind = Redactor::Kind(k);
        text += first ? " " : ", ";
        first = false;
        text += Redactor::token(kind).toLatin1() + ' ' + QByteArray::number(tokens[kind]);
    }
    text += ".\n";
    return text;
}

QString SessionDiagnostics::writeArchive(const QString &folder, const QList<ReportEntry> &entries,
                                         QString *error, QString *fullFolder)
{
    // The archive is placed beside the session folder, not inside it, named report-<folder
    // name>-<first 8 hex digits of a fresh UUID>.zip.
    const QFileInfo folderInfo(QDir(folder).absolutePath());
    const QString target = folderInfo.absolutePath();
    const QString path = target + QStringLiteral("/report-")
        + folderInfo.fileName() + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".zip");
    // The expected size is worked out before writing so a failure can be checked against the free
    // space.
    const qint64 needed = archiveSize(entries);
    QSaveFile file(path);
    const auto failed = [&](const QString &reason) {
        return fail(error, writeFailure(file, reason, target, needed, fullFolder));
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());

    ZipWriter zip(file);
    bool written = true;
    for (const ReportEntry &entry : entries) {
        written = zip.add(entry.name, entry.data);
        if (!written)
            break;
    }
    if (!written || !zip.finish()) {
        // The reason is read before cancelWriting, so the write's own error is the one reported;
        // the cancel keeps a partial file from replacing the target.
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    QString reason;
    // The path is returned only once the commit succeeds; otherwise the result is an empty string
    // with error set.
    if (!platform::commitDurably(file, &reason))
        return failed(reason);
    return path;
}

QString SessionDiagnostics::exportZip(const QString &folder, QString *error, QString *fullFolder)
{
    QList<ReportEntry> entries;
    if (!reportEntries(folder, &entries, error, fullFolder))
        return {};
    Redactor::Counts tokens;
    // Tokens are counted before README.txt is added, so the README's own text is not counted.
    // Nothing is left out here, so the README says "nothing".
    for (const ReportEntry &entry : std::as_const(entries))
        Redactor::countTokens(entry.data, &tokens);
    entries.append({QStringLiteral("README.txt"), reportReadme({}, tokens)});
    return writeArchive(folder, entries, error, fullFolder);
}
