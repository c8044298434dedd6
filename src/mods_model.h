// ModsModel: the mod list, profiles and launch preparation, through the checkout's mod tool.
// One per process, exposed as "modeloMods".
#pragma once

#include <QObject>

class InstallerBackend;

class ModsModel : public QObject
{
    Q_OBJECT
public:
    explicit ModsModel(InstallerBackend *installer, QObject *parent = nullptr);
    ~ModsModel() override;

private:
    InstallerBackend *m_installer = nullptr;
};
