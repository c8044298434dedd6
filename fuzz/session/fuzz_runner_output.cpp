// libFuzzer target: the runner's output as kal-session's recorder reads it.
//
// Input: sections (fuzz_support.h). A section "paths" holds the redaction paths, one a line
// (else a fixed list like the recorder's: home, game, runner and repository folders, temp). A
// section "long" (its line feeds made spaces) is repeated until it passes the line limit, so that
// the mutator reaches the cuts cheaply. Every other section is output, in the input's order.
//
// The output goes through the recorder's RunnerLineSplitter twice: whole, and in pieces of
// pseudo-random sizes as reads of the pipe would give it; every line goes through
// readRunnerLine. What must hold, beside no crash or hang:
// - both feeds give as many lines; a line is the same in both unless it passed the limit, when
//   the pieces' line is a start of the whole feed's line, cut for good;
// - no line holds a line feed; a line within the limit goes on as it is, a longer one is cut;
// - the recorded text is valid UTF-8 without a line feed, and is the text path's redaction of
//   the line, cut at a character boundary within the limit and marked when cut;
// - the warning flag agrees with the pattern
//   "\b(error|fatal|failed|exception|mismatch|underrun|unsupported)\b" (any case), the tag
//   with the tagged-line pattern, and parseRuntimeValues with every match of
//   "([A-Za-z_][A-Za-z_0-9]*)(<=|=)(-?[0-9]+(?:\.[0-9]+)?)" plus the level rule, the number
//   being the nearest double of its digits;
// - jsonNumber and jsonString write JSON that reads back as the same value and text.
#include "fuzz_support.h"
#include "redactor.h"
#include "runner_lines.h"
#include "runtime_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const QByteArray cutMark = QByteArrayLiteral("[line truncated]");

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

struct Split
{
    QByteArray bytes;
    LineCut cut;
};

// Whether the UTF-8 text reads back as itself.
bool validUtf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

void checkLine(const Redactor &redactor, const Split &split)
{
    const QByteArray &bytes = split.bytes;
    fuzz::require(!bytes.contains('\n'), "a line holds no line feed");
    fuzz::require((split.cut == LineCut::None) == (bytes.size() <= runnerLineLimit) || split.cut == LineCut::Always,
                  "a line within the limit goes on as it is, a longer one to be cut");

    RunnerLine read;
    readRunnerLine(redactor, bytes, split.cut, &read);
    const QByteArray text = read.text.toByteArray();
    fuzz::require(!text.contains('\n') && validUtf8(text), "a recorded line is UTF-8 on one line",
                  QString::fromUtf8(text.left(400)));

    // The text path's line, and the cut the recorder makes of it.
    const QByteArray whole = redactor.apply(QString::fromUtf8(bytes).trimmed()).toUtf8();
    if (split.cut == LineCut::None) {
        fuzz::require(text == whole, read.ascii ? "the byte path redacts a line as the text path does"
                                                : "a line is recorded as redacted",
                      QString::fromUtf8(bytes.left(400)) + QStringLiteral("\n== recorded: ")
                          + QString::fromUtf8(text.left(400)) + QStringLiteral("\n== text path: ")
                          + QString::fromUtf8(whole.left(400)));
    } else if (split.cut == LineCut::IfLonger && whole.size() <= runnerLineLimit) {
        fuzz::require(text == whole, "a long line that fits once redacted is recorded whole",
                      QString::fromUtf8(text.left(400)));
    } else {
        // "<start> [line truncated]", or the mark alone for an empty start.
        fuzz::require(text.endsWith(cutMark), "a cut line is marked", QString::fromUtf8(text.right(200)));
        QByteArray kept = text.chopped(cutMark.size());
        if (!kept.isEmpty()) {
            fuzz::require(kept.endsWith(' '), "the mark follows the line after a space");
            kept.chop(1);
        }
        const bool longer = whole.size() > runnerLineLimit;
        fuzz::require(whole.startsWith(kept) && (longer ? kept.size() <= runnerLineLimit && kept.size() > runnerLineLimit - 4
                                                        : kept == whole),
                      "a cut line is the start of its redaction, cut at a character within the limit",
                      QString::number(kept.size()) + QLatin1Char(' ') + QString::number(whole.size()));
    }
    if (text.isEmpty())
        return;

    const QString decoded = QString::fromUtf8(text);
    fuzz::require(read.warning == warningPattern().match(decoded).hasMatch(),
                  "the warning flag agrees with the warning pattern", decoded.left(400));
    const QRegularExpressionMatch tagged = tagPattern().match(decoded);
    fuzz::require(tagged.hasMatch() == !read.tag.isEmpty()
                      && (!tagged.hasMatch() || tagged.captured(1).toUtf8() == read.tag.toByteArray()),
                  "the status tag agrees with the tagged-line pattern", decoded.left(400));
    fuzz::require(read.renderer.isNull() || text.startsWith("[gs-hw] render-target renderer ready"),
                  "a renderer comes from a renderer line");

    const RuntimeValues values = parseRuntimeValues(text);
    const std::map<std::string, double> expected = expectedValues(decoded);
    bool same = values.size() == expected.size();
    for (const RuntimeValue &v : values) {
        const auto found = expected.find(v.name);
        same = same && found != expected.end() && found->second == v.value;
    }
    fuzz::require(same, "parseRuntimeValues agrees with the value pattern",
                  decoded.left(400) + QStringLiteral("\n== got: ") + describe(values).left(400));
    checkJson(values, decoded);
}

// The lines of one feed; `next` gives each piece's size (0: the rest).
template <typename Sizes>
std::vector<Split> split(const QByteArray &output, Sizes next)
{
    std::vector<Split> lines;
    const auto keep = [&lines](QByteArrayView bytes, LineCut cut) { lines.push_back({bytes.toByteArray(), cut}); };
    RunnerLineSplitter splitter;
    qsizetype at = 0;
    while (at < output.size()) {
        qsizetype size = next();
        if (size <= 0 || size > output.size() - at)
            size = output.size() - at;
        splitter.take(QByteArrayView(output).sliced(at, size), keep);
        at += size;
    }
    splitter.finish(keep);
    return lines;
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
    const Redactor redactor(paths, Redactor::Identity{QStringLiteral("jugador"), QStringLiteral("estacion-7.lan")});

    QByteArray output;
    for (const fuzz::Section &part : parts) {
        if (part.name == "paths")
            continue;
        if (part.name == "long" && !part.content.isEmpty()) {
            // One line: a run of short lines costs much and tells nothing the other sections cannot.
            QByteArray unit = part.content;
            unit.replace('\n', ' ');
            output += unit.repeated(runnerLineLimit / unit.size() + 1);
        } else {
            output += part.content;
        }
    }
    if (output.size() > 4 * runnerLineLimit)
        return -1;

    const std::vector<Split> whole = split(output, [] { return qsizetype(0); });
    quint32 state = 0x9E3779B9u ^ quint32(output.size());
    const std::vector<Split> pieces = split(output, [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Mostly reads of a few bytes to a few KiB, now and then one as large as the pipe's.
        return qsizetype(state % 8 == 0 ? state % 70000 : state % 4100);
    });
    fuzz::require(whole.size() == pieces.size(), "pieces of any size give as many lines",
                  QString::number(whole.size()) + QLatin1Char(' ') + QString::number(pieces.size()));
    for (size_t i = 0; i < whole.size(); ++i) {
        const Split &a = whole[i];
        const Split &b = pieces[i];
        const bool same = a.bytes == b.bytes && a.cut == b.cut;
        const bool cutEarlier = a.cut != LineCut::None && b.cut == LineCut::Always && a.bytes.startsWith(b.bytes);
        fuzz::require(same || cutEarlier, "a line is the same in pieces, or cut for good earlier",
                      QString::number(i));
    }
    for (const Split &line : whole)
        checkLine(redactor, line);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].bytes != whole[i].bytes || pieces[i].cut != whole[i].cut)
            checkLine(redactor, pieces[i]);
    }
    return 0;
}
