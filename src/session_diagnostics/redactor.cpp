// Redactor: the replacement of private text in everything a session records or exports.
#include "redactor.h"

#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype minimumPathLength = 4;
constexpr qsizetype minimumWordLength = 3;

bool asciiWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

unsigned char folded(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isTokenWord(QStringView word)
{
    for (const char *inner : {"path", "user", "host", "ip", "email", "mac", "secret"}) {
        if (word.compare(QLatin1String(inner), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A user-profile folder with the user's folder name: the Windows forms, and the Unix forms at
// the start of a path (not inside a longer name such as "/srv/x/home/..."), with their
// separators as typed or URL-encoded ("%2Fhome%2Fana"). A Windows profile name may hold spaces
// ("C:\Users\First Last\"): words after a space belong to it when a separator follows them.
const QRegularExpression &profilePattern()
{
    static const QRegularExpression pattern([] {
        const QString separator = QStringLiteral("(?:[/\\\\]|%2F|%5C)");
        const QString slash = QStringLiteral("(?:/|%2F)");
        const QString nameUnit = QStringLiteral("(?:(?!%2F|%5C)[^/\\\\\\s\"'])");
        const QString wordUnit = QStringLiteral("(?:(?!%2F|%5C)[^/\\\\\\s\"':])");
        // Joined, not formatted with arg(): the pattern holds "%3A" and "%20" of its own.
        const QString windows = QStringLiteral("[A-Za-z](?::|%3A)") + separator
            + QStringLiteral("(?:Users|Documents(?: |%20)and(?: |%20)Settings)") + separator
            + QStringLiteral("(?:") + nameUnit + QStringLiteral("+(?: ") + wordUnit
            + QStringLiteral("+){1,3}(?=") + separator + QStringLiteral(")|") + nameUnit + QStringLiteral("+)");
        const QString unixProfile = QStringLiteral("(?<![A-Za-z0-9._-])(?:(?:") + slash
            + QStringLiteral("var)?") + slash + QStringLiteral("home|(?:") + slash + QStringLiteral("run)?")
            + slash + QStringLiteral("media|") + slash + QStringLiteral("Users)") + slash + nameUnit
            + QLatin1Char('+');
        return windows + QLatin1Char('|') + unixProfile;
    }(), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// An e-mail address, its "@" also URL-encoded.
const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("[A-Za-z0-9._%+-]+(?:@|%40)[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A hardware (MAC) address: six hex pairs joined by one separator, ":" or "-", or three groups
// of four hex digits joined by "." (Cisco's form). Not a part of a longer run of such groups.
const QRegularExpression &macPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9_:.-])"
                       "(?:[0-9a-f]{2}([:-])[0-9a-f]{2}(?:\\1[0-9a-f]{2}){4}"
                       "|[0-9a-f]{4}\\.[0-9a-f]{4}\\.[0-9a-f]{4})"
                       "(?![A-Za-z0-9_]|[:.-][0-9A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A secret's value: what follows "token=", "key=", "password=" or "secret=" up to a space,
// quote, "&", ";" or "," (a quoted value up to its closing quote), and what follows "Bearer ". The name may end a longer one after a
// separator ("access_token=", "X-Api-Key=") or a usual first part ("apikey=", "authtoken="), not
// any word ("monkey=", "hotkey=" stay). Group 1 is the part that stays; a value already redacted
// is left alone.
const QRegularExpression &secretPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("((?<![A-Za-z0-9_.-])(?:[A-Za-z0-9]+[_.-])*"
                       "(?:api|access|auth|refresh|session|private|client|app|secret)?"
                       "(?:token|key|password|secret)=(?:(\")|(')|)"
                       "|(?<![A-Za-z0-9_])Bearer[ \\t]+)"
                       "(?!<(?:secret|path|user|host|ip|email|mac)>)"
                       "(?(2)[^\"\\r\\n]+|(?(3)[^'\\r\\n]+|[^\\s\"'&;,<>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// name@host with a host of one label (a shell prompt, an ssh target); a dotted host that is
// not an e-mail address (x@y.z) is left alone.
const QRegularExpression &userAtHostPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9._%+-])[A-Za-z_][A-Za-z0-9._-]*@[A-Za-z][A-Za-z0-9-]*"
                       "(?![A-Za-z0-9_-]|\\.[A-Za-z0-9])"));
    return pattern;
}

const QRegularExpression &ipv4Pattern()
{
    static const QRegularExpression pattern([] {
        const QString octet = QStringLiteral("(?:25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])");
        return QStringLiteral("(?<![A-Za-z0-9_.])(?:%1\\.){3}%1(?![A-Za-z0-9_]|\\.[0-9])").arg(octet);
    }());
    return pattern;
}

// Full and "::"-compressed IPv6 forms, with an optional zone. A run without a digit
// ("dead::beef", "Add::Face") is taken for a name, not an address.
const QRegularExpression &ipv6Pattern()
{
    static const QRegularExpression pattern([] {
        const QString h = QStringLiteral("[0-9a-f]{1,4}");
        const QStringList forms = {
            QStringLiteral("(?:%1:){7}%1"),
            QStringLiteral("(?:%1:){1,7}:(?!:)"),
            QStringLiteral("(?:%1:){1,6}:%1"),
            QStringLiteral("(?:%1:){1,5}(?::%1){1,2}"),
            QStringLiteral("(?:%1:){1,4}(?::%1){1,3}"),
            QStringLiteral("(?:%1:){1,3}(?::%1){1,4}"),
            QStringLiteral("(?:%1:){1,2}(?::%1){1,5}"),
            QStringLiteral("%1:(?::%1){1,6}"),
            QStringLiteral("::%1(?::%1){0,6}"),
        };
        QStringList alternatives;
        for (const QString &form : forms)
            alternatives << form.arg(h);
        // Eight full groups may be followed by a port (":8080"), as a host and port are printed;
        // the port stays. An address may follow a scheme ("tcp:", "tcp6:").
        const QString zone = QStringLiteral("(?:%[A-Za-z0-9_.-]+)?");
        return QStringLiteral("(?:(?<![A-Za-z0-9_:.])|(?<=[g-z_]:)|(?<=[g-z_][0-9]:))(?=[0-9a-f:]*[0-9])")
            + QStringLiteral("(?:(?:%1:){7}%1").arg(h) + zone
            + QStringLiteral("(?=:[0-9]{1,5}(?![A-Za-z0-9_:]|\\.[0-9]))|(?:")
            + alternatives.join(QLatin1Char('|')) + QLatin1Char(')') + zone
            + QStringLiteral("(?![A-Za-z0-9_:]|\\.[0-9]))");
    }(), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Replaces every match by `replacement`, adding the number of matches to each of `kinds`. With
// `keep`, the match's first group stays before the replacement.
enum class Keep { Nothing, FirstGroup };
void replaceMatches(QString &text, const QRegularExpression &pattern, QStringView replacement,
                    std::initializer_list<Redactor::Kind> kinds, Redactor::Counts *counts,
                    Keep keep = Keep::Nothing)
{
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    if (!it.hasNext())
        return;
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    qsizetype matches = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result.append(QStringView(text).sliced(last, match.capturedStart() - last));
        if (keep == Keep::FirstGroup)
            result.append(match.capturedView(1));
        result.append(replacement);
        last = match.capturedEnd();
        ++matches;
    }
    result.append(QStringView(text).sliced(last));
    text = std::move(result);
    if (counts) {
        for (Redactor::Kind kind : kinds)
            counts->add(kind, matches);
    }
}

// How many bytes of each kind a line holds, counted with one table look-up and one addition
// per byte: each kind has a 12-bit lane of a 64-bit sum (lines are summed in chunks that fit).
enum Lane : int { bail = 0, colonLane = 12, slashLane = 24, backslashLane = 36, dotLane = 48 };
constexpr qsizetype laneChunk = 4095;

struct ByteLanes
{
    std::uint64_t of[256] = {};
    constexpr ByteLanes()
    {
        for (int c = 0x80; c < 256; ++c)
            of[c] = std::uint64_t(1) << bail; // not ASCII
        of['@'] = std::uint64_t(1) << bail;
        of[':'] = std::uint64_t(1) << colonLane;
        of['/'] = std::uint64_t(1) << slashLane;
        of['\\'] = std::uint64_t(1) << backslashLane;
        of['.'] = std::uint64_t(1) << dotLane;
    }
};

constexpr ByteLanes byteLanes;

struct ByteCounts
{
    qsizetype bail = 0;
    qsizetype colons = 0;
    qsizetype slashes = 0;
    qsizetype backslashes = 0;
    qsizetype dots = 0;
};

ByteCounts countBytes(const unsigned char *data, qsizetype size)
{
    ByteCounts counts;
    for (qsizetype start = 0; start < size; start += laneChunk) {
        const qsizetype end = std::min(size, start + laneChunk);
        std::uint64_t sum = 0;
        for (qsizetype i = start; i < end; ++i)
            sum += byteLanes.of[data[i]];
        const auto lane = [sum](Lane at) { return qsizetype((sum >> at) & 0xFFF); };
        counts.bail += lane(bail);
        counts.colons += lane(colonLane);
        counts.slashes += lane(slashLane);
        counts.backslashes += lane(backslashLane);
        counts.dots += lane(dotLane);
    }
    return counts;
}

// Whether the bytes hold four dot-separated runs of one to three digits: every IPv4 address
// the pattern takes has them (the converse need not hold). Only the dots are visited.
bool mayHoldIpv4(const unsigned char *data, qsizetype size)
{
    const auto digit = [data](qsizetype i) { return data[i] >= '0' && data[i] <= '9'; };
    qsizetype previous = -1; // the last dot
    int run = 0;             // dots so far, each after a run of 1-3 digits reaching the dot before
    const unsigned char *end = data + size;
    for (const unsigned char *p = data; p < end; ++p) {
        p = static_cast<const unsigned char *>(std::memchr(p, '.', size_t(end - p)));
        if (!p)
            break;
        const qsizetype at = p - data;
        qsizetype digits = 0;
        while (digits < 4 && at - digits > 0 && digit(at - digits - 1))
            ++digits;
        if (digits < 1 || digits > 3)
            run = 0;
        else
            run = previous >= 0 && at - previous - 1 == digits ? run + 1 : 1;
        previous = at;
        if (run >= 3 && at + 1 < size && digit(at + 1))
            return true;
    }
    return false;
}

// Whether the bytes may hold an IPv6 address: one needs "::" or seven colons.
bool mayHoldIpv6(const unsigned char *data, qsizetype size, qsizetype colons)
{
    if (colons >= 7)
        return true;
    if (colons < 2)
        return false;
    const unsigned char *end = data + size - 1;
    for (const unsigned char *p = data; p < end; ++p) {
        p = static_cast<const unsigned char *>(std::memchr(p, ':', size_t(end - p)));
        if (!p)
            return false;
        if (p[1] == ':')
            return true;
    }
    return false;
}

bool hexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Whether the bytes hold `groups` runs of `digits` hex digits joined by `separator` ("aa-bb-...",
// "aabb.ccdd.eeff"): every hardware address the pattern takes has them. Only the separators
// are visited.
bool mayHoldMac(const unsigned char *data, qsizetype size, unsigned char separator, int groups,
                int digits)
{
    const qsizetype length = qsizetype(groups) * (digits + 1) - 1;
    const unsigned char *end = data + size;
    for (const unsigned char *p = data; p < end; ++p) {
        p = static_cast<const unsigned char *>(std::memchr(p, separator, size_t(end - p)));
        if (!p)
            return false;
        const qsizetype start = (p - data) - digits; // the separator ends the first group
        if (start < 0 || start + length > size)
            continue;
        bool shaped = true;
        for (qsizetype i = 0; i < length && shaped; ++i) {
            const unsigned char c = data[start + i];
            shaped = (i % (digits + 1) == digits) ? c == separator : hexDigit(c);
        }
        if (shaped)
            return true;
    }
    return false;
}

// Whether a "=" ends a secret's name ("token=", "api_key="), or "Bearer" stands as a word:
// apply then replaces a secret.
bool mayHoldSecret(const unsigned char *data, qsizetype size)
{
    static constexpr std::string_view names[] = {"token", "key", "password", "secret"};
    const unsigned char *end = data + size;
    for (const unsigned char *p = data; p < end; ++p) {
        p = static_cast<const unsigned char *>(std::memchr(p, '=', size_t(end - p)));
        if (!p)
            break;
        const qsizetype at = p - data;
        for (const std::string_view name : names) {
            const qsizetype n = qsizetype(name.size());
            if (at < n)
                continue;
            bool same = true;
            for (qsizetype k = 0; k < n && same; ++k)
                same = folded(data[at - n + k]) == static_cast<unsigned char>(name[k]);
            if (same)
                return true;
        }
    }
    return false;
}

} // namespace

QString Redactor::token(Kind kind)
{
    switch (kind) {
    case Kind::Path:
        return QStringLiteral("<path>");
    case Kind::User:
        return QStringLiteral("<user>");
    case Kind::Host:
        return QStringLiteral("<host>");
    case Kind::Ip:
        return QStringLiteral("<ip>");
    case Kind::Email:
        return QStringLiteral("<email>");
    case Kind::Mac:
        return QStringLiteral("<mac>");
    case Kind::Secret:
        return QStringLiteral("<secret>");
    }
    return {};
}

namespace {

constexpr Redactor::Kind allKinds[] = {Redactor::Kind::Path, Redactor::Kind::User, Redactor::Kind::Host,
                                       Redactor::Kind::Ip,   Redactor::Kind::Email, Redactor::Kind::Mac,
                                       Redactor::Kind::Secret};

bool sameUnit(QChar a, char b)
{
    return a.unicode() == char16_t(static_cast<unsigned char>(b));
}

bool sameUnit(char a, char b)
{
    return a == b;
}

// The kind whose token starts at `at` in text (which holds '<' there), or none.
template <typename View>
std::optional<Redactor::Kind> tokenAt(View text, qsizetype at)
{
    for (Redactor::Kind kind : allKinds) {
        static const std::array<QByteArray, Redactor::kindCount> tokens = [] {
            std::array<QByteArray, Redactor::kindCount> t;
            for (Redactor::Kind k : allKinds)
                t[size_t(k)] = Redactor::token(k).toLatin1();
            return t;
        }();
        const QByteArray &token = tokens[size_t(kind)];
        if (text.size() - at < token.size())
            continue;
        bool same = true;
        for (qsizetype i = 1; i < token.size() && same; ++i)
            same = sameUnit(text[at + i], token[i]);
        if (same)
            return kind;
    }
    return std::nullopt;
}

} // namespace

QList<Redactor::Span> Redactor::spans(QStringView text)
{
    QList<Span> found;
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (const std::optional<Kind> kind = tokenAt(text, at)) {
            const qsizetype length = token(*kind).size();
            found.append({at, length, *kind});
            at += length - 1;
        }
    }
    return found;
}

void Redactor::countTokens(QByteArrayView bytes, Counts *counts)
{
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1)) {
        if (const std::optional<Kind> kind = tokenAt(bytes, at)) {
            counts->add(*kind);
            at += token(*kind).size() - 1;
        }
    }
}

qsizetype Redactor::Counts::total() const
{
    qsizetype sum = 0;
    for (qsizetype count : byKind)
        sum += count;
    return sum;
}

const Redactor::Identity &Redactor::Identity::ofThisMachine()
{
    static const Identity identity{platform::loginName(), QSysInfo::machineHostName(),
                                   platform::machineDomain()};
    return identity;
}

Redactor::AsciiWord::AsciiWord(const QByteArray &word) : lower(word.toLower())
{
}

bool Redactor::AsciiWord::foundIn(QByteArrayView text) const
{
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    const auto *word = reinterpret_cast<const unsigned char *>(lower.constData());
    const qsizetype n = text.size();
    const qsizetype m = lower.size();
    const auto at = [&](qsizetype i) {
        for (qsizetype k = 0; k < m; ++k) {
            if (folded(data[i + k]) != word[k])
                return false;
        }
        return (i == 0 || !asciiWordByte(data[i - 1])) && (i + m == n || !asciiWordByte(data[i + m]));
    };
    // Candidates are the places whose first and last byte match once bit 5 is set (which folds
    // letters and leaves no match out); sixteen places at a time with SSE2.
    const unsigned char first = word[0] | 0x20;
    const unsigned char last = word[m - 1] | 0x20;
    qsizetype i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const qsizetype places = n - m + 1;
    if (places >= 16) {
        const __m128i bit5 = _mm_set1_epi8(0x20);
        const __m128i firsts = _mm_set1_epi8(char(first));
        const __m128i lasts = _mm_set1_epi8(char(last));
        for (;;) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + m - 1));
            unsigned hits = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, bit5), firsts),
                              _mm_cmpeq_epi8(_mm_or_si128(tail, bit5), lasts))));
            for (; hits != 0; hits &= hits - 1) {
                if (at(i + std::countr_zero(hits)))
                    return true;
            }
            if (i + 16 == places)
                return false;
            i = std::min(i + 16, places - 16); // the last block may overlap the one before
        }
    }
#endif
    for (; i + m <= n; ++i) {
        if ((data[i] | 0x20) == first && (data[i + m - 1] | 0x20) == last && at(i))
            return true;
    }
    return false;
}

Redactor::Redactor(const QStringList &paths, const Identity &identity)
{
    // Each path as given, cleaned ("a/b/../c" is "a/c") and with its links resolved.
    QStringList spellings;
    const auto addSpelling = [&spellings](const QString &spelling) {
        if (spelling.size() < minimumPathLength)
            return;
        for (const QString &known : std::as_const(spellings)) {
            if (known.compare(spelling, Qt::CaseInsensitive) == 0)
                return;
        }
        spellings.append(spelling);
    };
    for (const QString &path : paths) {
        QString slashed = path;
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString cleaned = QDir::cleanPath(slashed);
        addSpelling(cleaned);
        addSpelling(slashed);
        if (!cleaned.isEmpty())
            addSpelling(QFileInfo(cleaned).canonicalFilePath());
    }
    std::stable_sort(spellings.begin(), spellings.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &spelling : std::as_const(spellings))
        addPath(spelling);

    const auto addWord = [this](const QString &word, Kind kind, Shape shape) {
        if (word.size() < minimumWordLength)
            return;
        for (const Word &known : std::as_const(m_words)) {
            if (known.text.compare(word, Qt::CaseInsensitive) == 0)
                return;
        }
        m_words.append({word, kind, shape});
    };
    addWord(identity.host, Kind::Host, Shape::HostName);
    addWord(identity.host.section(QLatin1Char('.'), 0, 0), Kind::Host, Shape::HostName);
    // The machine's domain: from its full name, or as the system gives it. A domain of one label
    // ("lan", "home") is a common word, not the machine's: only a dotted one is looked for.
    QString domain = identity.domain;
    if (domain.isEmpty() && identity.host.contains(QLatin1Char('.')))
        domain = identity.host.section(QLatin1Char('.'), 1);
    if (domain.contains(QLatin1Char('.')))
        addWord(domain, Kind::Host, Shape::Domain);
    addWord(identity.login, Kind::User, Shape::Word);
    std::stable_sort(m_words.begin(), m_words.end(),
                     [](const Word &a, const Word &b) { return a.text.size() > b.text.size(); });
    if (!m_words.isEmpty()) {
        static const QString label = QStringLiteral("[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?");
        QStringList groups;
        for (const Word &word : std::as_const(m_words)) {
            const QString name = QLatin1Char('(') + QRegularExpression::escape(word.text) + QLatin1Char(')');
            switch (word.shape) {
            case Shape::Word:
                groups << name;
                break;
            case Shape::HostName:
                groups << name + QStringLiteral("(?:\\.%1)*").arg(label);
                break;
            case Shape::Domain:
                groups << QStringLiteral("(?:%1\\.)*").arg(label) + name;
                break;
            }
            if (isAscii(word.text))
                m_asciiWords.append(AsciiWord(word.text.toLatin1()));
        }
        m_wordPattern = QRegularExpression(
            QStringLiteral("(?<![A-Za-z0-9_])(?:%1)(?![A-Za-z0-9_])").arg(groups.join(QLatin1Char('|'))),
            QRegularExpression::CaseInsensitiveOption);
    }
}

void Redactor::addPath(const QString &path)
{
    QString backslashed = path;
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Each form also as it appears inside a URL or a query ("file=%2Fsrv%2Fkal"): longer, so
    // looked for first. Only a line with a "%" can hold one.
    QList<std::pair<QString, bool>> forms; // the form, and whether it is the encoded one
    for (const QString &form : {backslashed, path}) {
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(form));
        if (encoded != form)
            forms.prepend({encoded, true});
    }
    forms.append({backslashed, false});
    forms.append({path, false});
    for (const auto &[form, encoded] : std::as_const(forms)) {
        QChar separator;
        if (encoded)
            separator = QLatin1Char('%');
        else if (form.contains(QLatin1Char('/')))
            separator = QLatin1Char('/');
        else if (form.contains(QLatin1Char('\\')))
            separator = QLatin1Char('\\');
        else
            m_separatorInEveryForm = false;
        m_forms.append({QStringMatcher(form, Qt::CaseInsensitive), form.size(), separator});
        m_asciiPaths = m_asciiPaths && isAscii(form);
        m_asciiForms.append(form.toLatin1().toLower());
    }
}

QString Redactor::apply(QString text, Counts *counts) const
{
    static const QString pathToken = token(Kind::Path);
    static const QString userToken = token(Kind::User);
    static const QString emailToken = token(Kind::Email);
    static const QString ipToken = token(Kind::Ip);
    static const QString macToken = token(Kind::Mac);
    static const QString secretToken = token(Kind::Secret);
    static const QString userAtHost = token(Kind::User) + QLatin1Char('@') + token(Kind::Host);

    const bool slash = text.contains(QLatin1Char('/'));
    const bool backslash = text.contains(QLatin1Char('\\'));
    const bool percent = text.contains(QLatin1Char('%'));
    for (const Form &form : m_forms) {
        if ((form.separator == QLatin1Char('/') && !slash)
            || (form.separator == QLatin1Char('\\') && !backslash)
            || (form.separator == QLatin1Char('%') && !percent))
            continue;
        qsizetype at = form.matcher.indexIn(text);
        while (at >= 0) {
            text.replace(at, form.length, pathToken);
            if (counts)
                counts->add(Kind::Path);
            at = form.matcher.indexIn(text, at + pathToken.size());
        }
    }
    // Each pattern needs a character that plain lines rarely hold; skip the scan without it.
    const bool colon = text.contains(QLatin1Char(':'));
    if (colon || percent || text.contains(QLatin1Char('/')))
        replaceMatches(text, profilePattern(), userToken, {Kind::User}, counts);
    if (percent || text.contains(QLatin1Char('@')))
        replaceMatches(text, emailPattern(), emailToken, {Kind::Email}, counts);
    if (text.contains(QLatin1Char('@')))
        replaceMatches(text, userAtHostPattern(), userAtHost, {Kind::User, Kind::Host}, counts);
    if (text.contains(QLatin1Char('=')) || text.contains(QLatin1String("bearer"), Qt::CaseInsensitive))
        replaceMatches(text, secretPattern(), secretToken, {Kind::Secret}, counts, Keep::FirstGroup);
    const bool dot = text.contains(QLatin1Char('.'));
    if (colon || dot || text.contains(QLatin1Char('-')))
        replaceMatches(text, macPattern(), macToken, {Kind::Mac}, counts);
    if (dot)
        replaceMatches(text, ipv4Pattern(), ipToken, {Kind::Ip}, counts);
    if (colon)
        replaceMatches(text, ipv6Pattern(), ipToken, {Kind::Ip}, counts);

    if (m_words.isEmpty())
        return text;
    QRegularExpressionMatchIterator it = m_wordPattern.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        // A name that spells a token's word ("user", "host") leaves that token alone.
        if (start > 0 && end < text.size() && text.at(start - 1) == QLatin1Char('<')
            && text.at(end) == QLatin1Char('>') && isTokenWord(match.capturedView()))
            continue;
        qsizetype group = 1;
        while (group <= m_words.size() && match.capturedStart(int(group)) < 0)
            ++group;
        const Kind kind = m_words.at(group - 1).kind;
        result.append(QStringView(text).sliced(last, start - last));
        result.append(token(kind));
        last = end;
        if (counts)
            counts->add(kind);
    }
    result.append(QStringView(text).sliced(last));
    return result;
}

bool Redactor::applyAscii(QByteArrayView text, QByteArray *out, Counts *counts) const
{
    if (!m_asciiPaths)
        return false;
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    const ByteCounts bytes = countBytes(data, size);
    if (bytes.bail > 0)
        return false; // not ASCII, or an "@"
    // A "%" may encode a path, a profile folder or an "@".
    if (std::memchr(data, '%', size_t(size)))
        return false;
    if (bytes.dots >= 3 && mayHoldIpv4(data, size))
        return false;
    if (bytes.dots >= 2 && mayHoldMac(data, size, '.', 3, 4))
        return false;
    if (mayHoldMac(data, size, '-', 6, 2) || mayHoldSecret(data, size))
        return false;
    static const AsciiWord bearer(QByteArrayLiteral("bearer"));
    if (bearer.foundIn(text))
        return false;
    if (bytes.colons > 0) {
        if (bytes.colons >= 5 || mayHoldIpv6(data, size, bytes.colons))
            return false; // maybe a hardware or IPv6 address
        for (qsizetype i = 0; i + 1 < size; ++i) {
            if (data[i] == ':' && (data[i + 1] == '/' || data[i + 1] == '\\'))
                return false; // maybe a Windows profile folder
        }
    }
    const bool slash = bytes.slashes > 0;
    const bool backslash = bytes.backslashes > 0;
    if (!slash && !backslash && m_separatorInEveryForm) {
        // No path to replace: the line stands as it is unless it names the machine or its user.
        for (const AsciiWord &word : m_asciiWords) {
            if (word.foundIn(text))
                return false;
        }
        return true;
    }

    // ASCII paths in ASCII text: folding A-Z is all the case-insensitive match needs.
    QByteArray replaced = text.toByteArray();
    QByteArray lower = replaced.toLower();
    static const QByteArray placeholder = QByteArrayLiteral("<path>");
    qsizetype paths = 0;
    for (qsizetype f = 0; f < m_forms.size(); ++f) {
        const Form &form = m_forms.at(f);
        if ((form.separator == QLatin1Char('/') && !slash)
            || (form.separator == QLatin1Char('\\') && !backslash)
            || form.separator == QLatin1Char('%')) // the line holds no "%"
            continue;
        const QByteArray &needle = m_asciiForms.at(f);
        qsizetype at = lower.indexOf(needle);
        while (at >= 0) {
            replaced.replace(at, needle.size(), placeholder);
            lower.replace(at, needle.size(), placeholder);
            ++paths;
            at = lower.indexOf(needle, at + placeholder.size());
        }
    }
    // What is left after the paths, as apply sees it: a profile folder or a name needs apply.
    for (const char *profile : {"/home/", "/media/", "/users/"}) {
        if (lower.contains(profile))
            return false;
    }
    for (const AsciiWord &word : m_asciiWords) {
        if (word.foundIn(lower))
            return false;
    }
    if (counts)
        counts->add(Kind::Path, paths);
    if (paths > 0)
        *out = std::move(replaced);
    return true;
}
