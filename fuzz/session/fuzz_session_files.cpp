// libFuzzer target: a session folder as a killed, crashed or buggy kal-session may leave it,
// read back by the launcher and by kal-session's export.
//
// Input: sections, each a file of the session folder: "session.json" (also the default
// section), "events.jsonl", "metrics.jsonl", "startup.log", "runtime.log", "summary.json",
// "RESUMO.txt". The folder is read with validSession and sessionMetadata (the final state
// recovered from events.jsonl) and summarised with writeSummary(folder, {}); when the input has
// a section "export", it is also exported with kal-session's export mode (SessionDiagnostics::run
// with "--export"). The export reads every report file into a buffer of its size limit and costs
// ten times the rest, so the mutator can spend most executions on the readers alone.
//
// What must hold, beside no crash or hang: a recovered state is a final state with a whole
// exit code that agrees with it (0 for completed, not 0 for nonzero_exit, -1 for
// failed_to_start), and recovery never changes session.json; writeSummary succeeds exactly for a
// schema-1 session and writes a summary object and a report; the export succeeds for every
// valid session whose files are within their limits, and its archive is a well-formed stored
// ZIP holding each report file byte for byte (session.json as the final metadata) and the README;
// a failed export leaves no archive behind.
#include "fuzz_support.h"
#include "session_diagnostics.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr qint64 entryLimit = 4194304;

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

quint32 get32(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 get16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// The entries of a stored ZIP, by name, checked against its central directory and CRCs.
QList<QPair<QString, QByteArray>> readZip(const QByteArray &zip)
{
    QList<QPair<QString, QByteArray>> entries;
    const qsizetype end = zip.size() - 22;
    fuzz::require(end >= 0 && get32(zip, end) == 0x06054b50u, "the archive ends with its directory record");
    const quint16 count = get16(zip, end + 10);
    const quint32 directorySize = get32(zip, end + 12);
    qsizetype at = get32(zip, end + 16);
    fuzz::require(at + qsizetype(directorySize) == end, "the directory lies just before its end record");
    for (int i = 0; i < count; ++i) {
        fuzz::require(get32(zip, at) == 0x02014b50u, "a directory entry");
        const quint32 crc = get32(zip, at + 16);
        const quint32 size = get32(zip, at + 20);
        fuzz::require(get32(zip, at + 24) == size && get16(zip, at + 10) == 0, "entries are stored");
        const quint16 nameLength = get16(zip, at + 28);
        const qsizetype local = get32(zip, at + 42);
        const QByteArray name = zip.mid(at + 46, nameLength);
        fuzz::require(get32(zip, local) == 0x04034b50u && zip.mid(local + 30, get16(zip, local + 26)) == name,
                      "a local header matches its directory entry", QString::fromUtf8(name));
        const qsizetype dataAt = local + 30 + get16(zip, local + 26) + get16(zip, local + 28);
        fuzz::require(dataAt + qsizetype(size) <= zip.size(), "an entry lies within the archive");
        const QByteArray content = zip.mid(dataAt, size);
        fuzz::require(crc == (content.isEmpty() ? 0 : crc32(content)) && get32(zip, local + 14) == crc,
                      "an entry's CRC is right", QString::fromUtf8(name));
        entries.append({QString::fromUtf8(name), content});
        at += 46 + nameLength + get16(zip, at + 30) + get16(zip, at + 32);
    }
    fuzz::require(at == end, "the directory holds exactly its entries");
    return entries;
}

void checkSummary(const QString &folder, const QJsonObject &metadata, bool written)
{
    const QJsonValue schema = metadata.value(QLatin1String("schema"));
    fuzz::require(written == (schema.isDouble() && schema.toDouble() == 1.0),
                  "a summary is written exactly for a schema-1 session");
    if (!written)
        return;
    const QJsonDocument summary = QJsonDocument::fromJson(fuzz::readFile(folder + QStringLiteral("/summary.json")));
    fuzz::require(summary.isObject() && summary.object().value(QLatin1String("flags")).isArray(),
                  "summary.json holds the summary");
    const QByteArray report = fuzz::readFile(folder + QStringLiteral("/RESUMO.txt"));
    fuzz::require(report.startsWith("KALDRITH"), "RESUMO.txt holds the report");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<fuzz::Section> parts = fuzz::sections(data, size);
    const QString scratch = fuzz::freshScratch();
    const QString folder = scratch + QStringLiteral("/registros/sessions/20240501-181500-000-0badf00d");
    QDir().mkpath(folder);
    for (const fuzz::Section &part : parts) {
        const QString name = part.name.isEmpty() ? QStringLiteral("session.json") : QString::fromUtf8(part.name);
        if (!SessionDiagnostics::reportFiles().contains(name) || QFileInfo::exists(folder + QLatin1Char('/') + name))
            continue;
        fuzz::writeFile(folder + QLatin1Char('/') + name, part.content);
    }
    const QByteArray original = fuzz::readFile(folder + QStringLiteral("/session.json"));

    const bool valid = SessionDiagnostics::validSession(folder);
    const QJsonObject stored = QJsonDocument::fromJson(original).object();
    const QJsonObject metadata = SessionDiagnostics::sessionMetadata(folder);
    if (metadata.value(QLatin1String("final_metadata_incomplete")).toBool()
        && !stored.value(QLatin1String("final_metadata_incomplete")).toBool()) {
        fuzz::require(SessionDiagnostics::finalState(metadata.value(QLatin1String("state")).toString()),
                      "a recovered state is a final state");
        const double code = metadata.value(QLatin1String("exit_code")).toDouble();
        fuzz::require(std::isfinite(code) && code == std::trunc(code), "a recovered exit code is whole");
        const QString state = metadata.value(QLatin1String("state")).toString();
        fuzz::require((state != QLatin1String("completed") || code == 0)
                          && (state != QLatin1String("nonzero_exit") || code != 0)
                          && (state != QLatin1String("failed_to_start") || code == -1),
                      "a recovered state agrees with its exit code", state + QLatin1Char(' ') + QString::number(code));
        fuzz::require(metadata.value(QLatin1String("exit_code_hex")).toString()
                          == SessionDiagnostics::hex32(qint64(code)),
                      "the recovered code's hexadecimal form");
    }
    fuzz::require(fuzz::readFile(folder + QStringLiteral("/session.json")) == original,
                  "reading the metadata never changes session.json");

    checkSummary(folder, metadata, SessionDiagnostics::writeSummary(folder, QJsonObject()));

    if (fuzz::section(parts, "export").isNull())
        return 0;
    // The archive must hold what the files hold once the export's own summary is written.
    const QString destination = scratch + QStringLiteral("/report.zip");
    const int code = SessionDiagnostics::run({QStringLiteral("--export"), folder, destination});
    fuzz::require(fuzz::readFile(folder + QStringLiteral("/session.json")) == original,
                  "the export never changes session.json");
    const QStringList left = QDir(folder + QStringLiteral("/..")).entryList({QStringLiteral("report-*")});
    fuzz::require(left.isEmpty(), "the export leaves no archive beside the session", left.join(QLatin1Char(' ')));
    bool withinLimits = true;
    for (const QString &name : SessionDiagnostics::reportFiles())
        withinLimits = withinLimits && QFileInfo(folder + QLatin1Char('/') + name).size() <= entryLimit;
    if (!valid) {
        fuzz::require(code == 2 && !QFileInfo::exists(destination), "an invalid session is not exported");
        return 0;
    }
    if (!withinLimits) {
        fuzz::require(code == 2 && !QFileInfo::exists(destination), "an oversized file stops the export");
        return 0;
    }
    fuzz::require(code == 0, "a valid session is exported", QString::number(code));
    const QList<QPair<QString, QByteArray>> entries = readZip(fuzz::readFile(destination));
    QStringList names;
    for (const auto &[name, content] : entries) {
        names.append(name);
        if (name == QLatin1String("README.txt"))
            continue;
        if (name == QLatin1String("session.json")) {
            const QJsonDocument archived = QJsonDocument::fromJson(content);
            fuzz::require(archived.isObject() && archived.object() == metadata,
                          "the archive's session.json is the final metadata");
            continue;
        }
        fuzz::require(content == fuzz::readFile(folder + QLatin1Char('/') + name), "an entry holds its file",
                      name);
    }
    QStringList expected;
    for (const QString &name : SessionDiagnostics::reportFiles()) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + name))
            expected.append(name);
    }
    expected.append(QStringLiteral("README.txt"));
    fuzz::require(names == expected, "the archive holds every report file and the README", names.join(QLatin1Char(' ')));
    return 0;
}
