#include "shortcut.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// A value of type string in a desktop entry: backslash, line breaks and tabs escaped.
QString escapeString(const QString &value)
{
    QString result;
    result.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': result += QLatin1String("\\\\"); break;
        case '\n': result += QLatin1String("\\n"); break;
        case '\r': result += QLatin1String("\\r"); break;
        case '\t': result += QLatin1String("\\t"); break;
        default: result += c;
        }
    }
    return result;
}

// The program as the Exec key's single argument: always quoted, with ", `, $ and \ escaped by
// a backslash inside the quotes and % doubled (field codes); the string escaping is applied
// on top, so a literal backslash ends up as four.
QString execArgument(const QString &program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

} // namespace

namespace platform {

bool writeShortcut(ShortcutPlace place, const QString &program, const QString &icon)
{
    const bool desktop = place == ShortcutPlace::Desktop;
    const QString folder = QStandardPaths::writableLocation(
        desktop ? QStandardPaths::DesktopLocation : QStandardPaths::ApplicationsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Version=1.0\n"
                                         "Type=Application\n"
                                         "Name=Kaldrith\n"
                                         "Comment=Play Kaldrith natively\n"
                                         "Exec=%1\n"
                                         "Icon=%2\n"
                                         "Terminal=false\n"
                                         "Categories=Game;\n")
                              .arg(execArgument(program), escapeString(icon));
    QFile file(folder + QStringLiteral("/Kaldrith.desktop"));
    // NewOnly: an existing entry of that name (ours or the player's) is never replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    file.close();
    // Desktop folders launch only entries marked executable.
    if (desktop)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

} // namespace platform
