// libFuzzer target: the change files the running game writes for the launcher to take in.
//
// Input: sections (fuzz_support.h), each a file below the menu-settings root named by the
// section: "<play folder>/<file name>" (a name without a folder goes into "play"; a name
// ending in "@link" becomes a symbolic link to a file outside the root holding the content).
// MenuSettings::consume runs over the folder; every section is also parsed on its own and
// given to MenuSettings::validate.
//
// What must hold: nothing crashes or hangs; a file is deleted only when it was a valid change
// (a regular file, a 32-bit decimal name, at most kMaxFileBytes, an object that validate
// accepts), and every such lower-case "<number>.json" file is taken in; the result holds only
// values of files taken in, and the settings store holds the result; no other file loses its
// bytes (a rejected file may be moved, never emptied or lost); the link's target is untouched.
// validate accepts an object whole or not at all, and hands on a key or controller map as
// compact JSON that reads back as the same map and validates to the same text.
#include "fuzz_support.h"
#include "menu_settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace {

struct Written
{
    QString path;      // absolute
    QString fileName;  // last part
    QByteArray content;
    bool link = false;
};

// A relative path made of safe characters, at most one folder deep, no part hidden.
QString safeName(const QByteArray &raw, int index, bool *link)
{
    QByteArray name = raw;
    *link = name.endsWith("@link");
    if (*link)
        name.chop(5);
    QByteArray clean;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '+' || c == '-' || c == '/';
        if (plain)
            clean.append(c);
    }
    // Never hidden: the launcher names every play folder, and a change file starts with a digit.
    QList<QByteArray> parts;
    for (QByteArray part : clean.split('/')) {
        while (part.startsWith('.'))
            part.remove(0, 1);
        if (!part.isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        parts.append(QByteArray::number(index) + ".json");
    if (parts.size() == 1)
        parts.prepend("play");
    const QByteArray folder = parts.takeFirst().left(60);
    const QByteArray file = parts.join('_').left(60);
    return QString::fromLatin1(folder + '/' + file);
}

// A name that must be taken in when the content is valid: "<number>.json".
bool changeName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{1,10})\\.json\\z"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() && match.captured(1).toULongLong() <= 0xFFFFFFFFull;
}

// A name that may be taken in: ending in ".json" in any letter case, with a 32-bit decimal
// number before the first dot.
bool possibleChangeName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{1,10})(\\..*)?\\.json\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() && match.captured(1).toULongLong() <= 0xFFFFFFFFull;
}

// Whether the bytes would be a valid change wherever they lie: an object that validate accepts.
QVariantMap accepted(const QByteArray &content)
{
    if (content.size() > MenuSettings::kMaxFileBytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return MenuSettings::validate(document.object());
}

void checkValidate(const QByteArray &content)
{
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    const QVariantMap values = MenuSettings::validate(object);
    if (values.isEmpty())
        return;
    QStringList keys = object.keys();
    fuzz::require(values.keys() == keys, "validate accepts the whole object or nothing",
                  QString::fromUtf8(content.left(400)));
    // The whitelist's bounds, as the settings pages rely on them.
    const auto within = [&values](const char *key, double low, double high) {
        const auto found = values.constFind(QLatin1String(key));
        return found == values.cend() || (found->toDouble() >= low && found->toDouble() <= high);
    };
    const auto oneOf = [&values](const char *key, const QStringList &allowed) {
        const auto found = values.constFind(QLatin1String(key));
        return found == values.cend() || allowed.contains(found->toString());
    };
    fuzz::require(within("nitidez", 0, 1) && within("audioVolume", 0, 100)
                      && oneOf("fpsLimite", {"0", "30", "60", "120", "144", "165", "240"})
                      && oneOf("filtro", {"bilineal", "fsr"}) && oneOf("anisotropico", {"1", "2", "4", "8", "16"})
                      && values.value(QStringLiteral("trucos")).toString().size() < 256,
                  "accepted values lie within the whitelist", QString::fromUtf8(content.left(400)));
    for (const QString &map : {QStringLiteral("teclas"), QStringLiteral("mando")}) {
        if (!values.contains(map))
            continue;
        const QString text = values.value(map).toString();
        const QJsonDocument again = QJsonDocument::fromJson(text.toUtf8());
        fuzz::require(again.isObject() && again.object() == object.value(map).toObject(),
                      "a map is handed on as JSON of the same map", text);
        const QVariantMap twice = MenuSettings::validate(QJsonObject{{map, again.object()}});
        fuzz::require(twice.value(map).toString() == text, "a handed-on map validates to the same text", text);
    }
}

// Whether some file below `folder` holds exactly these bytes.
bool bytesKept(const QString &folder, const QByteArray &content)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).size() == content.size() && fuzz::readFile(path) == content)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<fuzz::Section> parts = fuzz::sections(data, size);
    if (parts.size() > 64)
        return -1; // the folder's size adds nothing but time
    const QString scratch = fuzz::freshScratch();
    const QString root = scratch + QStringLiteral("/menu-settings");
    const QString outside = scratch + QStringLiteral("/outside");
    QSettings().clear();

    QList<Written> files;
    for (int i = 0; i < parts.size(); ++i) {
        checkValidate(parts[i].content);
        Written file;
        const QString relative = safeName(parts[i].name, i, &file.link);
        file.path = root + QLatin1Char('/') + relative;
        file.fileName = QFileInfo(file.path).fileName();
        file.content = parts[i].content;
        if (QFileInfo::exists(file.path) || QFileInfo(file.path).isSymLink())
            continue; // a name given twice: the first stands
        if (file.link) {
            const QString target = outside + QLatin1Char('/') + QString::number(i);
            fuzz::require(fuzz::writeFile(target, file.content), "the link target is written");
            QDir().mkpath(QFileInfo(file.path).path());
            fuzz::require(QFile::link(target, file.path), "the link is made");
        } else {
            fuzz::require(fuzz::writeFile(file.path, file.content), "the change file is written");
        }
        files.append(file);
    }

    const QVariantMap result = MenuSettings::consume(root);

    QMultiMap<QString, QString> takenIn; // what the files that are gone handed on
    for (const Written &file : std::as_const(files)) {
        const QVariantMap values = accepted(file.content);
        const bool atPlace = QFileInfo(file.path).exists() || QFileInfo(file.path).isSymLink();
        if (file.link) {
            fuzz::require(atPlace, "a link is never taken in", file.path);
            continue;
        }
        if (!atPlace && !values.isEmpty() && possibleChangeName(file.fileName)) {
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                takenIn.insert(it.key(), it.value().toString());
                fuzz::require(result.contains(it.key()), "a file taken in is in the result", it.key());
            }
        } else if (!atPlace) {
            // Not a change: it may have been moved aside, but its bytes are still there.
            fuzz::require(bytesKept(root, file.content), "a rejected file keeps its bytes", file.path);
        } else {
            fuzz::require(values.isEmpty() || !changeName(file.fileName), "every valid change file is taken in",
                          file.path + QLatin1Char(' ') + QString::fromUtf8(file.content.left(300)));
            fuzz::require(fuzz::readFile(file.path) == file.content, "a file left in place is unchanged", file.path);
        }
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QString target = outside + QLatin1Char('/') + QString::number(i);
        if (QFileInfo::exists(target))
            fuzz::require(fuzz::readFile(target) == parts[i].content, "a link's target is untouched", target);
    }

    QSettings store;
    store.beginGroup(QStringLiteral("ajustes"));
    for (auto it = result.cbegin(); it != result.cend(); ++it) {
        fuzz::require(takenIn.contains(it.key(), it.value().toString()),
                      "the result holds only values of files taken in", it.key());
        fuzz::require(store.value(it.key()).toString() == it.value().toString(),
                      "the settings store holds the result", it.key());
    }
    return 0;
}
