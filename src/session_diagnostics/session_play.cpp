// The play locks of a session root and of a memory card: taken by kal-session for the life of
// its recording (and by its runner for the game's), looked at by the launcher (and the store's
// clean-up) to know which play runs.
#include "session_diagnostics.h"

#include "platform/play_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

std::optional<QJsonObject> heldRecord(const QString &lockPath)
{
    QByteArray record;
    if (lockPath.isEmpty() || !platform::playLockHeld(lockPath, &record))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(record);
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

QString SessionDiagnostics::playLockPath(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("play.lock"));
}

std::optional<QJsonObject> SessionDiagnostics::runningPlay(const QString &root)
{
    if (root.isEmpty())
        return std::nullopt;
    return heldRecord(playLockPath(root));
}

QString SessionDiagnostics::cardLockPath(const QString &card)
{
    if (card.isEmpty())
        return {};
    const QFileInfo info(card);
    // One lock for one card however its folder is reached (a link, a relative path).
    const QString canonical = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString folder = canonical.isEmpty() ? info.absolutePath() : canonical;
    return QDir(folder).absoluteFilePath(info.fileName() + QStringLiteral(".lock"));
}

std::optional<QJsonObject> SessionDiagnostics::cardInPlay(const QString &card)
{
    return heldRecord(cardLockPath(card));
}
