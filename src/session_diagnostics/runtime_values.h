// The values of a tagged status line and the compact JSON of the recorder's runtime records.
// Both run once per tagged output line, so they avoid regular expressions and JSON objects.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

struct RuntimeValue
{
    std::string name;
    double value = 0;
};

/// Values in name order (byte order, the order JSON objects are written in), names unique.
using RuntimeValues = std::vector<RuntimeValue>;

/// The tag of a tagged status line, the text between the brackets of
/// "^\[(kal-perf|kal-frame|kal-present|kal-queue|kal-sync|kal-sync-config|gs-cache|audio-stats|
/// iop-drift|vu1n|vu1x|kal-audio[^\]]*|kal-iop[^\]]*|kal-vu1[^\]]*|kal-snd[^\]]*)\]" in UTF-8
/// text, or an empty view when the line is not one.
QByteArrayView statusTag(QByteArrayView utf8);

/// Every match of ([A-Za-z_][A-Za-z_0-9]*)(<=|=)(-?[0-9]+(?:\.[0-9]+)?) in the UTF-8 text, left
/// to right without overlaps: the name (with "_max" appended for "<=") → the number. Later names
/// overwrite earlier ones. A "level=<a>-<b>" anywhere replaces "level" by "level_min" and
/// "level_max". Every byte of the grammar is ASCII and no byte of a multi-byte UTF-8 sequence is,
/// so the bytes match exactly where the characters would.
RuntimeValues parseRuntimeValues(QByteArrayView utf8);

/// The value of that name, or null.
const RuntimeValue *findValue(const RuntimeValues &values, std::string_view name);
void removeValue(RuntimeValues &values, std::string_view name);

/// A JSON number for a double: integral values below 2^53 without a fraction, others in the
/// shortest form that reads back as the same double; non-finite values as null.
QByteArray jsonNumber(double value);

/// A JSON string literal (quotes included) for UTF-8 text.
QByteArray jsonString(QStringView text);
QByteArray jsonString(QByteArrayView utf8);

/// Whether the text holds one of the warning words (error, fatal, failed, exception, mismatch,
/// underrun, unsupported) as a whole word, in any letter case: the pattern
/// "\\b(error|…|unsupported)\\b", case-insensitive. ASCII text is scanned by hand.
bool warningCandidate(const QString &text);
/// The same for ASCII bytes.
bool asciiWarning(QByteArrayView ascii);
