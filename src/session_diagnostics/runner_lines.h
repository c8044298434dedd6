// The runner's output as the recorder reads it: the bytes of its pipe, in pieces of any size,
// split into lines held to the line limit (RunnerLineSplitter), and each line redacted, cut and
// read for its warning words and status tag (readRunnerLine). The recorder decides what to log
// and record; these only say what a line is.
#pragma once

#include "redactor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How a runner line is held to the line limit, after redaction.
enum class LineCut {
    None,     // the line is within the limit
    IfLonger, // a complete line: cut and marked only if still too long once redacted
    Always,   // the start of a line whose rest is dropped: cut if needed, always marked
};

/// The longest line kept, in bytes, before its " [line truncated]" mark.
constexpr qsizetype runnerLineLimit = 32768;

/// The start of a line whose end has not come: without its last, unfinished word, which may be
/// the first part of a path or name that no pattern would recognise. A line of one word stays.
QByteArrayView withoutUnfinishedWord(QByteArrayView start);

/// Splits output into lines at line feeds. A complete line longer than the limit goes on whole
/// with LineCut::IfLonger (it is cut once redacted, so that a path across the limit is replaced
/// whole); a line still unfinished when more than the limit is waiting goes on as its start
/// (LineCut::Always) and its rest is dropped up to its line feed.
class RunnerLineSplitter
{
public:
    /// Takes the next piece of output; calls line(QByteArrayView, LineCut) for each line it
    /// completes. The view lives until line returns.
    template <typename Line>
    void take(QByteArrayView piece, Line &&line)
    {
        m_pending.append(piece);
        qsizetype start = 0;
        qsizetype feed;
        while ((feed = m_pending.indexOf('\n', start)) >= 0) {
            if (m_discardLine)
                m_discardLine = false;
            else if (feed - start > runnerLineLimit)
                line(QByteArrayView(m_pending).sliced(start, feed - start), LineCut::IfLonger);
            else
                line(QByteArrayView(m_pending).sliced(start, feed - start), LineCut::None);
            start = feed + 1;
        }
        m_pending.remove(0, start);
        if (m_discardLine) {
            // The rest of a line that was already cut: dropped up to its line feed.
            m_pending.clear();
        } else if (m_pending.size() > runnerLineLimit) {
            // Whether a long line's feed arrived in the same piece or later, it is cut alike.
            line(withoutUnfinishedWord(m_pending), LineCut::Always);
            m_pending.clear();
            m_discardLine = true;
        }
    }

    /// The output ended: the last line, when it has no line feed and was not cut.
    template <typename Line>
    void finish(Line &&line)
    {
        if (!m_pending.isEmpty() && !m_discardLine)
            line(QByteArrayView(m_pending), LineCut::None);
        m_pending.clear();
        m_discardLine = false;
    }

private:
    QByteArray m_pending;
    bool m_discardLine = false; // the current line was cut; drop it up to its line feed
};

/// One runner line as the recorder keeps it.
struct RunnerLine
{
    /// Redacted, trimmed and held to the limit; UTF-8, ASCII when `ascii`. Empty: nothing to
    /// record. It views the bytes given to readRunnerLine or `storage`.
    QByteArrayView text;
    /// Read as bytes (Redactor::applyAscii) rather than as text.
    bool ascii = false;
    /// It holds one of the warning words.
    bool warning = false;
    /// Its status tag (statusTag), a view into `text`; empty when it is no tagged line.
    QByteArrayView tag;
    /// The renderer named by a "[gs-hw] render-target renderer ready" line, else null.
    QString renderer;
    QByteArray storage;

    RunnerLine() = default;
    RunnerLine(const RunnerLine &) = delete; // `text` may view `storage`
    RunnerLine &operator=(const RunnerLine &) = delete;
};

/// What a line of the runner's output is once redacted and cut. Plain ASCII lines (other than
/// renderer lines) are redacted, cut and matched as bytes; any other line as text. Either way
/// the result is the same as the text path gives.
void readRunnerLine(const Redactor &redactor, QByteArrayView bytes, LineCut cut, RunnerLine *line);
