#include "installer_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

InstallerBackend::InstallerBackend(QObject *parent)
    : QObject(parent), m_gameId(QStringLiteral("kal1"))
{
    QDir dir(QCoreApplication::applicationDirPath());
    m_repoRoot = dir.absolutePath();
    for (int i = 0; i < 6; ++i) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("games/kal1/game.toml")))) {
            m_repoRoot = dir.absolutePath();
            break;
        }
        if (!dir.cdUp())
            break;
    }
}

InstallerBackend::~InstallerBackend() = default;

QVariantList InstallerBackend::languages() const
{
    return {};
}
