#include "mods_model.h"

ModsModel::ModsModel(InstallerBackend *installer, QObject *parent)
    : QObject(parent), m_installer(installer)
{
}

ModsModel::~ModsModel() = default;
