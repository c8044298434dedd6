#include "disco_pequeno.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char kRelleno[] = "/.relleno";

// Why espacioPropio could not give the process a namespace of its own; empty when it did, or
// was not asked to.
QString sinEspacioPropio;

bool escribirEn(const char *ruta, const QByteArray &texto)
{
    const int fd = ::open(ruta, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool escrito = ::write(fd, texto.constData(), size_t(texto.size())) == ssize_t(texto.size());
    ::close(fd);
    return escrito;
}

QString error(const char *paso)
{
    return QString::fromLatin1(paso) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void DiscoPequeno::espacioPropio()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Root may mount in a mount namespace alone; any other user gets the right to in a user
    // namespace of its own.
    int espacios = CLONE_NEWNS;
    if (::unshare(espacios) != 0) {
        espacios |= CLONE_NEWUSER;
        if (::unshare(espacios) != 0) {
            sinEspacioPropio = errno == EINVAL
                ? error("unshare (the test program already runs threads)")
                : error("this kernel gives no user namespace to this user (unprivileged user namespaces "
                        "disabled: sysctl kernel.unprivileged_userns_clone, user.max_user_namespaces); unshare");
            return;
        }
    }
    // Inside the new user namespace the process is root, mapped to the user who ran it.
    if (espacios & CLONE_NEWUSER) {
        if (!escribirEn("/proc/self/setgroups", "deny")) {
            sinEspacioPropio = error("/proc/self/setgroups");
            return;
        }
        if (!escribirEn("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")) {
            sinEspacioPropio = error("/proc/self/uid_map");
            return;
        }
        if (!escribirEn("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
            sinEspacioPropio = error("/proc/self/gid_map");
            return;
        }
    }
    // Nothing mounted here propagates back to the system's mounts.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        sinEspacioPropio = error("making the mounts private");
}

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
        if (!sinEspacioPropio.isEmpty())
            m_motivo += QStringLiteral(" (no namespace of the test's own: ") + sinEspacioPropio + QLatin1Char(')');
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
