// The runner's output lines as the recorder reads them.
#include "runner_lines.h"

#include "runtime_values.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &rendererPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\[gs-hw\\] render-target renderer ready, scale [0-9.]+ \\((.*)\\)$"));
    return pattern;
}

// A redacted line held to the line limit: cut at a character boundary, and marked when it was
// cut or when the rest of the line is dropped anyway (LineCut::Always).
QByteArray cutLine(QByteArrayView utf8, LineCut cut)
{
    qsizetype size = utf8.size();
    const bool longer = size > runnerLineLimit;
    if (longer) {
        size = runnerLineLimit;
        while (size > 0 && (uchar(utf8.at(size)) & 0xC0) == 0x80)
            --size; // not inside a multi-byte character
    }
    QByteArray result = utf8.first(size).toByteArray();
    if (longer || cut == LineCut::Always)
        result.append(result.isEmpty() ? "[line truncated]" : " [line truncated]");
    return result;
}

} // namespace

QByteArrayView withoutUnfinishedWord(QByteArrayView start)
{
    for (qsizetype i = start.size(); i > 0; --i) {
        const char c = start.at(i - 1);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
            return start.first(i);
    }
    return start;
}

void readRunnerLine(const Redactor &redactor, QByteArrayView bytes, LineCut cut, RunnerLine *line)
{
    line->storage = QByteArray();
    line->renderer = QString();
    // Most runner lines are plain ASCII: they are redacted, cut and matched as bytes.
    const QByteArrayView trimmed = bytes.trimmed();
    if (!trimmed.startsWith("[gs-hw]") && redactor.applyAscii(trimmed, &line->storage)) {
        line->text = line->storage.isNull() ? trimmed : QByteArrayView(line->storage);
        if (cut != LineCut::None) {
            line->storage = cutLine(line->text, cut);
            line->text = line->storage;
        }
        line->ascii = true;
        line->warning = asciiWarning(line->text);
        line->tag = statusTag(line->text);
        return;
    }
    QString text = redactor.apply(QString::fromUtf8(bytes).trimmed());
    if (cut != LineCut::None)
        text = QString::fromUtf8(cutLine(text.toUtf8(), cut));
    if (text.startsWith(QLatin1String("[gs-hw]"))) {
        const QRegularExpressionMatch renderer = rendererPattern().match(text);
        if (renderer.hasMatch())
            line->renderer = renderer.captured(1);
    }
    line->ascii = false;
    line->warning = !text.isEmpty() && warningCandidate(text);
    line->storage = text.toUtf8();
    line->text = line->storage;
    line->tag = statusTag(line->text);
}
