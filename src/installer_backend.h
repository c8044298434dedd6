// InstallerBackend: the launcher's view of the repository checkout it runs from: the
// checkout and build directory, the tools, the prepared discs, pipeline runs, disc
// identification, build-state probes and self-update. One per process, exposed as "installer".
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class InstallerBackend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString repoRoot READ repoRoot CONSTANT)
    Q_PROPERTY(QString gameId READ gameId CONSTANT)

public:
    explicit InstallerBackend(QObject *parent = nullptr);
    ~InstallerBackend() override;

    QString repoRoot() const { return m_repoRoot; }
    QString gameId() const { return m_gameId; }

    Q_INVOKABLE QVariantList languages() const;

private:
    QString m_repoRoot;
    QString m_gameId;
};
