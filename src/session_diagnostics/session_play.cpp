// The play lock of a session root: taken by kal-session for the life of its recording, looked
// at by the launcher (and the store's clean-up) to know which play runs.
#include "session_diagnostics.h"

#include "platform/play_lock.h"

#include <QDir>
#include <QJsonDocument>

QString SessionDiagnostics::playLockPath(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("play.lock"));
}

std::optional<QJsonObject> SessionDiagnostics::runningPlay(const QString &root)
{
    if (root.isEmpty())
        return std::nullopt;
    QByteArray record;
    if (!platform::playLockHeld(playLockPath(root), &record))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(record);
    return document.isObject() ? document.object() : QJsonObject();
}
