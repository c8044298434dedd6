// Redactor: the path part of SessionDiagnostics::redact, prepared once for a list of paths so
// that the recorder can redact every output line without rebuilding its matchers.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

class Redactor
{
public:
    /// Paths shorter than four characters are ignored; the list order is the replacement order.
    explicit Redactor(const QStringList &paths);
    /// Replaces every path (backslash form first, then slash form, any letter case) by "<path>",
    /// then user-profile folders by "<user>" and e-mail addresses by "<email>".
    QString apply(QString text) const;
    /// The same for a line of ASCII bytes, without converting it: false (and nothing written)
    /// when the line holds other bytes, an "@" or a ":" before a separator (the user-profile and
    /// e-mail patterns then need apply), or when a path is not ASCII. True when the line is
    /// redacted; `out` then receives the replaced line, and stays untouched when no path occurs
    /// (the line stands as it is).
    bool applyAscii(QByteArrayView text, QByteArray *out) const;

private:
    struct Form
    {
        QStringMatcher matcher;
        qsizetype length = 0;
        QChar separator; // a line without this character cannot hold the form; null: always look
    };
    QList<Form> m_forms;
    QList<QByteArray> m_asciiForms; // lower-case forms, in m_forms's order
    bool m_asciiPaths = true;
};
