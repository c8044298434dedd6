#include "disco_pequeno.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char kRelleno[] = "/.relleno";

} // namespace

DiscoPequeno::DiscoPequeno(qint64 bytes, const QString &carpeta)
    : m_punto(carpeta.isEmpty() ? m_carpeta.path() : carpeta)
{
    if (carpeta.isEmpty() && !m_carpeta.isValid()) {
        m_motivo = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray opciones = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_punto).constData(), "tmpfs", 0, opciones.constData()) != 0) {
        m_motivo = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_montado = true;
}

DiscoPequeno::~DiscoPequeno()
{
    if (m_montado)
        ::umount2(QFile::encodeName(m_punto).constData(), MNT_DETACH);
}

bool DiscoPequeno::llenar()
{
    if (!m_montado)
        return false;
    const QByteArray ruta = QFile::encodeName(m_punto + QLatin1String(kRelleno));
    const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Large blocks first, then single bytes for what is left of the last page.
    static const char bloque[65536] = {};
    bool lleno = false;
    for (const size_t tamano : {sizeof bloque, size_t(4096), size_t(1)}) {
        for (;;) {
            const ssize_t escrito = ::write(fd, bloque, tamano);
            if (escrito > 0)
                continue;
            lleno = escrito < 0 && errno == ENOSPC;
            break;
        }
    }
    ::fsync(fd);
    ::close(fd);
    return lleno;
}

void DiscoPequeno::vaciar()
{
    QFile::remove(m_punto + QLatin1String(kRelleno));
}
