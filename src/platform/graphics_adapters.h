// Graphics adapters: which adapters the player can choose for the game, and how the choice
// reaches the runner. On Windows the choice is the per-application GPU preference in the
// user's registry; elsewhere it is PRIME render offload, chosen through the runner's
// environment, among the adapters listed in /sys/class/drm.
#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

namespace platform {

struct GraphicsAdapter
{
    QString id;         // the value stored in the "gpu" setting ("pci-0000_01_00_0", "rendimiento")
    QString tipo;       // "integrada" or "dedicada"
    QString nombre;     // the adapter's name, or empty when unknown
    QString fabricante; // the maker, or empty when unknown
    QString vendorId;   // PCI vendor id as four lower-case hex digits ("10de"); empty on Windows
    QString deviceId;   // PCI device id as four lower-case hex digits; empty on Windows
    bool bootVga = false;
};

// Where the readers look by default: the system's root and its PCI id database.
QString defaultSystemRoot();
QString defaultPciIdsPath();

// The adapters the player can choose, in a stable order. `systemRoot` is the folder that holds
// "sys/class/drm" (the file-system root in production, a fixture tree in tests); `pciIds` is the
// PCI id database used for names (missing: names are the device ids).
QList<GraphicsAdapter> graphicsAdapters(const QString &systemRoot = defaultSystemRoot(),
                                        const QString &pciIds = defaultPciIdsPath());

// Makes the runner use adapter `id` at its next start. On Windows this writes or clears the
// runner's registry preference (`environment` is untouched); elsewhere it sets the PRIME
// offload variables in `environment` for a listed adapter and leaves `environment` untouched
// for "auto", an empty id or an id that names no present adapter.
void applyGraphicsAdapter(const QString &id, const QString &runner, QProcessEnvironment &environment,
                          const QString &systemRoot = defaultSystemRoot());

} // namespace platform
