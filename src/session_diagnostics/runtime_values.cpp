#include "runtime_values.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

#include <charconv>
#include <cstring>
#include <cmath>

namespace {

bool identifierStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool identifierPart(char c)
{
    return identifierStart(c) || (c >= '0' && c <= '9');
}

bool digit(QByteArrayView text, qsizetype at)
{
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// The digits, sign and point of a number: read without a locale. Out of a double's range (the
// grammar has no exponent, so only by its number of digits) it is the nearest double: an
// infinity for too many digits before the point, zero for too many zeros after it.
double toNumber(QByteArrayView digits)
{
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = digits.startsWith('-');
        const qsizetype point = digits.indexOf('.');
        const QByteArrayView whole = digits.first(point < 0 ? digits.size() : point);
        const bool large = std::any_of(whole.begin(), whole.end(), [](char c) { return c >= '1' && c <= '9'; });
        value = large ? HUGE_VAL : 0.0;
        if (negative)
            value = -value;
    }
    return value;
}

// The end of a number -?[0-9]+(?:\.[0-9]+)? starting at `at`, or -1.
qsizetype numberEnd(QByteArrayView text, qsizetype at)
{
    if (at < text.size() && text[at] == '-')
        ++at;
    if (!digit(text, at))
        return -1;
    while (digit(text, at))
        ++at;
    if (at < text.size() && text[at] == '.' && digit(text, at + 1)) {
        at += 1;
        while (digit(text, at))
            ++at;
    }
    return at;
}

// level=([0-9]+)-([0-9]+), first match.
bool findLevel(QByteArrayView text, double *low, double *high)
{
    const QByteArrayView key("level=");
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        qsizetype first = at + key.size();
        qsizetype end = first;
        while (digit(text, end))
            ++end;
        if (end == first || end >= text.size() || text[end] != '-')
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

std::vector<RuntimeValue>::iterator lowerBound(RuntimeValues &values, std::string_view name)
{
    return std::lower_bound(values.begin(), values.end(), name,
                            [](const RuntimeValue &v, std::string_view key) { return v.name < key; });
}

void put(RuntimeValues &values, std::string name, double value)
{
    const auto at = lowerBound(values, name);
    if (at != values.end() && at->name == name)
        at->value = value;
    else
        values.insert(at, {std::move(name), value});
}

} // namespace

// No alternative holds a "]", so the tag is the text up to the first "]".
QByteArrayView statusTag(QByteArrayView text)
{
    static constexpr QByteArrayView names[] = {
        "kal-perf", "kal-frame", "kal-present", "kal-queue", "kal-sync", "kal-sync-config",
        "gs-cache", "audio-stats", "iop-drift",  "vu1n",      "vu1x",
    };
    static constexpr QByteArrayView prefixes[] = {"kal-audio", "kal-iop", "kal-vu1", "kal-snd"};
    if (!text.startsWith('['))
        return {};
    const qsizetype close = text.indexOf(']', 1);
    if (close < 0)
        return {};
    const QByteArrayView tag = text.sliced(1, close - 1);
    for (const QByteArrayView &name : names) {
        if (tag == name)
            return tag;
    }
    for (const QByteArrayView &prefix : prefixes) {
        if (tag.startsWith(prefix))
            return tag;
    }
    return {};
}

const RuntimeValue *findValue(const RuntimeValues &values, std::string_view name)
{
    const auto at = std::lower_bound(values.begin(), values.end(), name,
                                     [](const RuntimeValue &v, std::string_view key) { return v.name < key; });
    return at != values.end() && at->name == name ? &*at : nullptr;
}

void removeValue(RuntimeValues &values, std::string_view name)
{
    const auto at = lowerBound(values, name);
    if (at != values.end() && at->name == name)
        values.erase(at);
}

RuntimeValues parseRuntimeValues(QByteArrayView text)
{
    RuntimeValues values;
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
        if (end < text.size() && text[end] == '=') {
            number = end + 1;
        } else if (end + 1 < text.size() && text[end] == '<' && text[end + 1] == '=') {
            number = end + 2;
            maximum = true;
        }
        const qsizetype stop = number >= 0 ? numberEnd(text, number) : -1;
        if (stop < 0) {
            at = end;
            continue;
        }
        std::string name(text.data() + at, size_t(end - at));
        if (maximum)
            name += "_max";
        put(values, std::move(name), toNumber(text.sliced(number, stop - number)));
        at = stop;
    }
    double low = 0;
    double high = 0;
    if (findLevel(text, &low, &high)) {
        removeValue(values, "level");
        put(values, "level_min", low);
        put(values, "level_max", high);
    }
    return values;
}

QByteArray jsonNumber(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    char digits[32];
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        const char *end = std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr;
        return QByteArray(digits, end - digits);
    }
    // The shortest digits that read back as the same double, like Qt's shortest "g" form. The
    // two agree whenever the shortest form is plain (no exponent); the rest is left to Qt.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    if (error == std::errc() && !std::memchr(digits, 'e', size_t(end - digits)))
        return QByteArray(digits, end - digits);
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray jsonString(QStringView text)
{
    return jsonString(QByteArrayView(text.toUtf8()));
}

QByteArray jsonString(QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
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

namespace {

const QRegularExpression &warningPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(error|fatal|failed|exception|mismatch|underrun|unsupported)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

constexpr bool wordCharacter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// [A-Za-z0-9_] as a table, for the per-line scan.
struct WordTable
{
    bool of[128] = {};
    constexpr WordTable()
    {
        for (int c = 0; c < 128; ++c)
            of[c] = wordCharacter(char16_t(c));
    }
};

constexpr WordTable wordTable;

template <typename Char>
bool wordAt(const Char *data, qsizetype i)
{
    const auto c = static_cast<std::make_unsigned_t<Char>>(data[i]);
    return c < 128 && wordTable.of[c];
}

// Whether the word of `length` characters at `word` equals `lowerWord` (lower case, same
// length) in any letter case.
template <typename Char>
bool sameWord(const Char *word, const char *lowerWord, qsizetype length)
{
    for (qsizetype k = 0; k < length; ++k) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(word[k]);
        const auto lower = c >= 'A' && c <= 'Z' ? c + 32 : c;
        if (lower != static_cast<unsigned char>(lowerWord[k]))
            return false;
    }
    return true;
}

// Whether the word of `length` characters at `word` (5 to 11 of [A-Za-z0-9_]) is one of the
// seven warning words in any letter case.
template <typename Char>
bool warningWord(const Char *word, qsizetype length)
{
    switch (word[0] | 0x20) { // the first letter in lower case (digits and _ match nothing)
    case 'e':
        return (length == 5 && sameWord(word, "error", 5)) || (length == 9 && sameWord(word, "exception", 9));
    case 'f':
        return (length == 5 && sameWord(word, "fatal", 5)) || (length == 6 && sameWord(word, "failed", 6));
    case 'm':
        return length == 8 && sameWord(word, "mismatch", 8);
    case 'u':
        return (length == 8 && sameWord(word, "underrun", 8)) || (length == 11 && sameWord(word, "unsupported", 11));
    default:
        return false;
    }
}

// Whether ASCII text holds one of the seven warning words as a whole word of [A-Za-z0-9_], in
// any case: exactly what the warning pattern matches in ASCII text.
template <typename Char>
bool asciiWarning(const Char *data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        if (!wordAt(data, i)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && wordAt(data, end))
            ++end;
        const qsizetype length = end - i;
        if (length >= 5 && length <= 11 && warningWord(data + i, length))
            return true;
        i = end;
    }
    return false;
}

// The same over bytes, the runner's usual output: one table look-up a byte.
bool asciiWarningBytes(const char *text, qsizetype size)
{
    static constexpr struct ByteWordTable
    {
        bool of[256] = {};
        constexpr ByteWordTable()
        {
            for (int c = 0; c < 128; ++c)
                of[c] = wordCharacter(char16_t(c));
        }
    } table;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const auto *const end = p + size;
    while (p < end) {
        while (p < end && !table.of[*p])
            ++p;
        const auto *word = p;
        while (p < end && table.of[*p])
            ++p;
        const qsizetype length = p - word;
        if (length >= 5 && length <= 11 && warningWord(reinterpret_cast<const char *>(word), length))
            return true;
    }
    return false;
}

} // namespace

bool warningCandidate(const QString &text)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (data[i] >= 0x80)
            return warningPattern().match(text).hasMatch();
    }
    return asciiWarning(data, text.size());
}

bool asciiWarning(QByteArrayView ascii)
{
    return asciiWarningBytes(ascii.data(), ascii.size());
}
