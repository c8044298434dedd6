// A small real file system for tests of writers on a full disk: a tmpfs mounted in a temporary
// folder. Filling it leaves no free block, so the next write of a file that needs a new block
// fails with ENOSPC exactly as on a full disk. Mounting needs root, or a user namespace of the
// test's own (espacioPropio), which lets every developer's run mount it.
#pragma once

#include <QString>
#include <QTemporaryDir>

class DiscoPequeno
{
public:
    /// Mounts a tmpfs of `bytes` bytes on a new temporary folder, or over the existing folder
    /// `carpeta` when given; check montado() and motivo().
    explicit DiscoPequeno(qint64 bytes, const QString &carpeta = {});
    /// Unmounts it (lazily, should a test still hold a file open).
    ~DiscoPequeno();
    DiscoPequeno(const DiscoPequeno &) = delete;
    DiscoPequeno &operator=(const DiscoPequeno &) = delete;

    /// Moves the calling process into a mount namespace of its own (inside a user namespace of
    /// its own where it is not root), so that it may mount disks, which no other process sees and
    /// which go away with it. Call it first in the test program (initMain), while the process
    /// still has a single thread. Where the kernel refuses (unprivileged user namespaces
    /// disabled), the disks made later say why in motivo(), and the cases skip.
    static void espacioPropio();

    bool montado() const { return m_montado; }
    /// Why the mount was refused, for the test's skip message.
    QString motivo() const { return m_motivo; }
    QString ruta() const { return m_punto; }
    QString ruta(const QString &relativa) const { return m_punto + QLatin1Char('/') + relativa; }

    /// Fills every free block with a filler file; true when the disk then reports ENOSPC.
    bool llenar();
    /// Removes the filler: the disk has room again.
    void vaciar();

private:
    QTemporaryDir m_carpeta;
    QString m_punto;
    bool m_montado = false;
    QString m_motivo;
};

// Skips the test case, with the reason in ctest's log, when the small disk cannot be mounted.
#define REQUIERE_DISCO(disco)                                                                    \
    do {                                                                                         \
        if (!(disco).montado())                                                                  \
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs: ") + (disco).motivo())); \
    } while (false)
