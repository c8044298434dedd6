#include "runtime_values.h"

#include <QLocale>

#include <algorithm>

#include <charconv>
#include <cmath>

namespace {

// The digits, sign and point of a number are ASCII; converting them needs no locale.
double toNumber(QStringView digits)
{
    char buffer[64];
    const qsizetype size = std::min<qsizetype>(digits.size(), sizeof buffer);
    if (size < digits.size())
        return digits.toDouble(); // very long numbers: the slow exact path
    for (qsizetype i = 0; i < size; ++i)
        buffer[i] = char(digits[i].unicode());
    double value = 0;
    std::from_chars(buffer, buffer + size, value);
    return value;
}

bool identifierStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool identifierPart(QChar c)
{
    return identifierStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

bool digit(QStringView text, qsizetype at)
{
    return at < text.size() && text[at].unicode() >= '0' && text[at].unicode() <= '9';
}

// The end of a number -?[0-9]+(?:\.[0-9]+)? starting at `at`, or -1.
qsizetype numberEnd(QStringView text, qsizetype at)
{
    if (at < text.size() && text[at] == QLatin1Char('-'))
        ++at;
    if (!digit(text, at))
        return -1;
    while (digit(text, at))
        ++at;
    if (at < text.size() && text[at] == QLatin1Char('.') && digit(text, at + 1)) {
        at += 1;
        while (digit(text, at))
            ++at;
    }
    return at;
}

// level=([0-9]+)-([0-9]+), first match.
bool findLevel(QStringView text, double *low, double *high)
{
    const QLatin1String key("level=");
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        qsizetype first = at + key.size();
        qsizetype end = first;
        while (digit(text, end))
            ++end;
        if (end == first || end >= text.size() || text[end] != QLatin1Char('-'))
            continue;
        const qsizetype second = end + 1;
        qsizetype last = second;
        while (digit(text, last))
            ++last;
        if (last == second)
            continue;
        *low = toNumber(text.sliced(first, end - first));
        *high = toNumber(text.sliced(second, last - second));
        return true;
    }
    return false;
}

} // namespace

QMap<QString, double> parseRuntimeValues(QStringView text)
{
    QMap<QString, double> values;
    qsizetype at = 0;
    while (at < text.size()) {
        if (!identifierStart(text[at])) {
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        while (end < text.size() && identifierPart(text[end]))
            ++end;
        // Only the whole identifier can be followed by the operator: a shorter one is followed by
        // an identifier character. Every later start inside it ends at the same place and fails
        // the same way, so a failed search resumes after the identifier.
        bool maximum = false;
        qsizetype number = -1;
        if (end < text.size() && text[end] == QLatin1Char('=')) {
            number = end + 1;
        } else if (end + 1 < text.size() && text[end] == QLatin1Char('<')
                   && text[end + 1] == QLatin1Char('=')) {
            number = end + 2;
            maximum = true;
        }
        const qsizetype stop = number >= 0 ? numberEnd(text, number) : -1;
        if (stop < 0) {
            at = end;
            continue;
        }
        QString name = text.sliced(at, end - at).toString();
        if (maximum)
            name += QStringLiteral("_max");
        values.insert(name, toNumber(text.sliced(number, stop - number)));
        at = stop;
    }
    double low = 0;
    double high = 0;
    if (findLevel(text, &low, &high)) {
        values.remove(QStringLiteral("level"));
        values.insert(QStringLiteral("level_min"), low);
        values.insert(QStringLiteral("level_max"), high);
    }
    return values;
}

QByteArray jsonNumber(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return QByteArray::number(qint64(value));
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray jsonString(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (byte < 0x20) {
            out.append("\\u00").append(hex[byte >> 4]).append(hex[byte & 15]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
    return out;
}
