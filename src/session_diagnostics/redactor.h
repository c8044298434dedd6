// Redactor: SessionDiagnostics::redact prepared once for a list of paths and the machine's
// names, so that the recorder can redact every output line without rebuilding its matchers.
// What it replaces, each by the token of its kind:
//   <path>   the listed paths, in their cleaned and canonical (links resolved) forms, with either
//            separator and in any letter case;
//            Each path is also looked for URL-encoded ("%2Fsrv%2Fkal").
//   <user>   user-profile folders (C:\Users\<name>, /home/<name>, /var/home/<name>,
//            /media/<name>, /run/media/<name>, /Users/<name>), also URL-encoded, a Windows
//            profile name of several words, and the login name as a word;
//   <email>  e-mail addresses, also with the "@" URL-encoded ("%40");
//   <user>@<host>  name@host forms whose host has no dot;
//   <ip>     IPv4 and IPv6 addresses;
//   <mac>    hardware addresses: six pairs of hex digits joined by ":" or "-", or three groups
//            of four joined by ".";
//   <secret> the value after "token=", "key=", "password=" or "secret=" (also at the end of a
//            longer name: "access_token=", "api_key=", "apikey=") and after "Bearer ";
//   <host>   the machine's host name as a word, with any domain that follows it, and the
//            domain of its full name on its own.
// Words are names of three characters or more, matched whole and in any letter case.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

#include <array>

class Redactor
{
public:
    enum class Kind { Path, User, Host, Ip, Email, Mac, Secret };
    static constexpr int kindCount = 7;
    /// "<path>", "<user>", "<host>", "<ip>", "<email>", "<mac>" or "<secret>".
    static QString token(Kind kind);

    /// Replacements made, by kind; calls add to it.
    struct Counts
    {
        std::array<qsizetype, kindCount> byKind{};
        qsizetype operator[](Kind kind) const { return byKind[size_t(kind)]; }
        void add(Kind kind, qsizetype count = 1) { byKind[size_t(kind)] += count; }
        qsizetype total() const;
    };

    /// A replacement token in redacted text: where it starts, its length and its kind.
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
        Kind kind = Kind::Path;
    };
    /// The tokens in redacted text, in order ("<user>@<host>" is two). A text that spelled a
    /// token before redaction is counted too: the tokens are what a reader of the text sees.
    static QList<Span> spans(QStringView text);
    /// Adds the tokens in redacted bytes (UTF-8) to `counts`, by kind.
    static void countTokens(QByteArrayView bytes, Counts *counts);

    /// The names that identify the machine and its user in free text.
    struct Identity
    {
        QString login;
        QString host;   // the host name, short or fully qualified
        QString domain; // the machine's DNS domain when known apart from `host`, else empty
        /// This process's login name, host name and domain, read once.
        static const Identity &ofThisMachine();
    };

    /// Paths shorter than four characters are ignored; longer forms are replaced first.
    explicit Redactor(const QStringList &paths, const Identity &identity = Identity::ofThisMachine());

    /// The text with every private part replaced (see the top of this file).
    QString apply(QString text, Counts *counts = nullptr) const;
    /// The same for a line of ASCII bytes, without converting it. False (and nothing written)
    /// when the line may hold more than the listed paths: other bytes, an "@" or a "%", a profile
    /// folder, an address-like run, a secret's name, one of the machine's names, or a path that
    /// is not ASCII; apply is
    /// then needed. True when the line is redacted; `out` then receives the replaced line, and
    /// stays untouched when no path occurs (the line stands as it is).
    bool applyAscii(QByteArrayView text, QByteArray *out, Counts *counts = nullptr) const;

private:
    struct Form
    {
        QStringMatcher matcher;
        qsizetype length = 0;
        QChar separator; // a line without this character cannot hold the form ("%" for an
                         // encoded form); null: always look
    };
    // One ASCII name, looked for in ASCII bytes as a whole word in any letter case.
    struct AsciiWord
    {
        QByteArray lower;
        explicit AsciiWord(const QByteArray &word);
        bool foundIn(QByteArrayView text) const;
    };
    // How a name is matched: as a word; as a host name with whatever domain follows it
    // ("estacion-7" in "estacion-7.corp.example.net"); as a domain with whatever host names
    // come before it ("build.corp.example.net").
    enum class Shape { Word, HostName, Domain };
    struct Word
    {
        QString text;
        Kind kind;
        Shape shape;
    };

    void addPath(const QString &path);

    QList<Form> m_forms;
    QList<QByteArray> m_asciiForms; // lower-case forms, in m_forms's order
    bool m_asciiPaths = true;
    QList<Word> m_words;            // login and host names, longest first
    QRegularExpression m_wordPattern; // one group per element of m_words; invalid when none
    QList<AsciiWord> m_asciiWords;  // the ASCII ones among m_words
    bool m_separatorInEveryForm = true; // a line without separators then holds no path
};
