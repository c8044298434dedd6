// The values of a tagged status line and the compact JSON of the recorder's runtime records.
// Both run once per tagged output line, so they avoid regular expressions and JSON objects.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringView>

/// Every match of ([A-Za-z_][A-Za-z_0-9]*)(<=|=)(-?[0-9]+(?:\.[0-9]+)?) in the text, left to
/// right without overlaps: the name (with "_max" appended for "<=") → the number. Later names
/// overwrite earlier ones. A "level=<a>-<b>" anywhere replaces "level" by "level_min" and
/// "level_max".
QMap<QString, double> parseRuntimeValues(QStringView text);

/// A JSON number for a double: integral values below 2^53 without a fraction, others in the
/// shortest form that reads back as the same double; non-finite values as null.
QByteArray jsonNumber(double value);

/// A JSON string literal (quotes included) for UTF-8 text.
QByteArray jsonString(QStringView text);
