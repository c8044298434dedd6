// libFuzzer target: the runner's output lines as kal-session's recorder reads them.
//
// Input: the runner's output (split at line feeds, a line cut at 32 KiB as the recorder cuts
// it), optionally preceded by a section "paths" whose lines are the redaction paths (else a
// fixed list like the recorder's: home, game, runner and repository folders, temp). The
// default section holds the output.
//
// Every line goes through both of the recorder's paths: the byte path for plain ASCII lines
// (Redactor::applyAscii, asciiWarning) and the text path (Redactor::apply, warningCandidate).
// What must hold, beside no crash or hang:
// - when the byte path takes a line, it gives exactly the text path's line;
// - the warning scans agree with the pattern
//   "\b(error|fatal|failed|exception|mismatch|underrun|unsupported)\b" (any case);
// - statusTag agrees with the tagged-line pattern, and parseRuntimeValues with every match of
//   "([A-Za-z_][A-Za-z_0-9]*)(<=|=)(-?[0-9]+(?:\.[0-9]+)?)" plus the level rule, the number
//   being the nearest double of its digits;
// - jsonNumber and jsonString write JSON that reads back as the same value and text.
#include "fuzz_support.h"
#include "redactor.h"
#include "runtime_values.h"
#include "session_diagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr qsizetype lineLimit = 32768;

const QRegularExpression &warningPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(error|fatal|failed|exception|mismatch|underrun|unsupported)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\[(kal-perf|kal-frame|kal-present|kal-queue|kal-sync|kal-sync-config|gs-cache|audio-stats|"
        "iop-drift|vu1n|vu1x|kal-audio[^\\]]*|kal-iop[^\\]]*|kal-vu1[^\\]]*|kal-snd[^\\]]*)\\]"));
    return pattern;
}

// The nearest double of a number of the grammar; an overflow is an infinity.
double nearest(const QString &digits)
{
    const QByteArray text = digits.toLatin1();
    return std::strtod(text.constData(), nullptr);
}

std::map<std::string, double> expectedValues(const QString &text)
{
    static const QRegularExpression value(
        QStringLiteral("([A-Za-z_][A-Za-z_0-9]*)(<=|=)(-?[0-9]+(?:\\.[0-9]+)?)"));
    static const QRegularExpression level(QStringLiteral("level=([0-9]+)-([0-9]+)"));
    std::map<std::string, double> values;
    QRegularExpressionMatchIterator it = value.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        std::string name = m.captured(1).toStdString();
        if (m.captured(2) == QLatin1String("<="))
            name += "_max";
        values[name] = nearest(m.captured(3));
    }
    const QRegularExpressionMatch m = level.match(text);
    if (m.hasMatch()) {
        values.erase("level");
        values["level_min"] = nearest(m.captured(1));
        values["level_max"] = nearest(m.captured(2));
    }
    return values;
}

QString describe(const RuntimeValues &values)
{
    QString text;
    for (const RuntimeValue &v : values)
        text += QString::fromStdString(v.name) + QLatin1Char('=') + QString::number(v.value, 'g', 17) + QLatin1Char(' ');
    return text;
}

void checkJson(const RuntimeValues &values, const QString &text)
{
    for (const RuntimeValue &v : values) {
        const QByteArray number = jsonNumber(v.value);
        const QJsonDocument back = QJsonDocument::fromJson("[" + number + "]");
        fuzz::require(back.isArray() && back.array().size() == 1, "jsonNumber writes JSON",
                      QString::fromLatin1(number));
        const QJsonValue read = back.array().at(0);
        if (std::isfinite(v.value))
            fuzz::require(read.isDouble() && read.toDouble() == v.value, "jsonNumber reads back as the same number",
                          QString::fromLatin1(number));
        else
            fuzz::require(read.isNull(), "jsonNumber writes null for an infinity", QString::fromLatin1(number));
    }
    const QByteArray literal = jsonString(QStringView(text));
    const QJsonDocument back = QJsonDocument::fromJson("[" + literal + "]");
    fuzz::require(back.isArray() && back.array().at(0).toString() == text, "jsonString reads back as the same text",
                  text.left(200));
}

void checkLine(const Redactor &redactor, const QByteArray &bytes)
{
    // The text path, as the recorder takes every line it cannot take as bytes.
    const QString text = redactor.apply(QString::fromUtf8(bytes).trimmed());
    fuzz::require(text.size() <= 2 * bytes.size() + 16, "redaction does not blow a line up", text.left(200));
    const bool warning = warningPattern().match(text).hasMatch();
    fuzz::require(warningCandidate(text) == warning, "warningCandidate agrees with the warning pattern",
                  text.left(400));

    const QByteArray utf8 = text.toUtf8();
    const QByteArrayView tag = statusTag(utf8);
    const QRegularExpressionMatch tagged = tagPattern().match(text);
    fuzz::require(tagged.hasMatch() == !tag.isEmpty()
                      && (!tagged.hasMatch() || tagged.captured(1).toUtf8() == tag.toByteArray()),
                  "statusTag agrees with the tagged-line pattern", text.left(400));

    const RuntimeValues values = parseRuntimeValues(utf8);
    const std::map<std::string, double> expected = expectedValues(text);
    bool same = values.size() == expected.size();
    for (const RuntimeValue &v : values) {
        const auto found = expected.find(v.name);
        same = same && found != expected.end() && found->second == v.value;
    }
    fuzz::require(same, "parseRuntimeValues agrees with the value pattern",
                  text.left(400) + QStringLiteral("\n== got: ") + describe(values).left(400));
    checkJson(values, text);

    // The byte path, which the recorder takes for ASCII lines other than renderer lines.
    const QByteArrayView trimmed = QByteArrayView(bytes).trimmed();
    QByteArray replaced;
    if (trimmed.startsWith("[gs-hw]") || !redactor.applyAscii(trimmed, &replaced))
        return;
    const QByteArrayView ascii = replaced.isNull() ? trimmed : QByteArrayView(replaced);
    fuzz::require(QString::fromLatin1(ascii) == text, "the byte path redacts a line as the text path does",
                  QString::fromLatin1(trimmed).left(400) + QStringLiteral("\n== bytes: ")
                      + QString::fromLatin1(ascii).left(400) + QStringLiteral("\n== text:  ") + text.left(400));
    fuzz::require(asciiWarning(ascii) == warning, "asciiWarning agrees with the warning pattern",
                  QString::fromLatin1(ascii).left(400));
    fuzz::require(statusTag(ascii) == tag, "statusTag reads the bytes as the text");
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
    QStringList paths;
    const QByteArray pathText = fuzz::section(parts, "paths");
    if (!pathText.isNull()) {
        for (const QByteArray &line : pathText.split('\n').mid(0, 8))
            paths.append(QString::fromUtf8(line));
    } else {
        paths = {QStringLiteral("/home/jugador"), QStringLiteral("/home/jugador/kal/games/kal1/discs/en"),
                 QStringLiteral("/home/jugador/kal/games/kal1/discs/en/SCUS_904.21"),
                 QStringLiteral("/home/jugador/kal-build-clang/ve2rRuntime"), QStringLiteral("/home/jugador/kal"),
                 QStringLiteral("/tmp"), QStringLiteral("C:\\Users\\Jugador\\kal")};
    }
    // The recorder's order: longest first.
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    const Redactor redactor(paths);

    QByteArray output;
    for (const fuzz::Section &part : parts) {
        if (part.name != "paths")
            output += part.content;
    }
    qsizetype start = 0;
    while (start < output.size()) {
        qsizetype feed = output.indexOf('\n', start);
        if (feed < 0)
            feed = output.size();
        QByteArray line = output.sliced(start, feed - start);
        if (line.size() > lineLimit) {
            line.truncate(lineLimit);
            line.append(" [line truncated]");
        }
        checkLine(redactor, line);
        start = feed + 1;
    }
    return 0;
}
