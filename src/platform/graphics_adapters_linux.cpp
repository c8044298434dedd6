// Graphics adapters through the kernel's DRM class and PRIME render offload.
#include "graphics_adapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace platform {

namespace {

const QString kNvidia = QStringLiteral("10de");
const QString kIntel = QStringLiteral("8086");

// A small sysfs attribute ("0x10de\n", "1\n"), trimmed; empty when it cannot be read.
QString leerAtributo(const QString &ruta)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(archivo.read(256)).trimmed();
}

// "0x10DE" -> "10de"; empty unless it is a 16-bit hexadecimal id.
QString idPci(const QString &texto)
{
    QString id = texto.toLower();
    if (id.startsWith(QLatin1String("0x")))
        id = id.mid(2);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{4}$"));
    return hex.match(id).hasMatch() ? id : QString();
}

// The PCI address of a DRM card's device ("0000:01:00.0"): from its uevent, or else from the
// name of the folder the device link points at. Empty for devices that are not on PCI.
QString ranuraPci(const QString &dispositivo)
{
    static const QRegularExpression direccion(
        QStringLiteral("^[0-9a-f]{4}:[0-9a-f]{2}:[0-9a-f]{2}\\.[0-7]$"));
    QFile uevent(dispositivo + QStringLiteral("/uevent"));
    if (uevent.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lineas = uevent.read(8192).split('\n');
        for (const QByteArray &linea : lineas) {
            if (linea.startsWith("PCI_SLOT_NAME=")) {
                const QString ranura = QString::fromLatin1(linea.mid(14)).trimmed().toLower();
                if (direccion.match(ranura).hasMatch())
                    return ranura;
            }
        }
    }
    const QString destino = QFileInfo(dispositivo).canonicalFilePath();
    const QString nombre = QFileInfo(destino).fileName().toLower();
    return direccion.match(nombre).hasMatch() ? nombre : QString();
}

QString fabricanteConocido(const QString &vendor)
{
    if (vendor == kIntel)
        return QStringLiteral("Intel");
    if (vendor == kNvidia)
        return QStringLiteral("NVIDIA");
    if (vendor == QLatin1String("1002") || vendor == QLatin1String("1022"))
        return QStringLiteral("AMD");
    return {};
}

struct NombresPci
{
    QHash<QString, QString> fabricantes;  // vendor id -> name
    QHash<QString, QString> dispositivos; // "vendor:device" -> name
};

// Looks up the wanted vendors and devices in a pci.ids file: vendor lines start with four hex
// digits, their device lines with one tab and four hex digits, both followed by two spaces.
NombresPci buscarNombres(const QString &rutaBase, const QList<GraphicsAdapter> &adaptadores)
{
    NombresPci nombres;
    if (rutaBase.isEmpty() || adaptadores.isEmpty())
        return nombres;
    QFile base(rutaBase);
    if (!base.open(QIODevice::ReadOnly))
        return nombres;
    QSet<QString> fabricantes;
    for (const GraphicsAdapter &a : adaptadores)
        fabricantes.insert(a.vendorId);

    QString actual;
    while (!base.atEnd()) {
        const QByteArray linea = base.readLine(4096);
        if (linea.isEmpty() || linea.startsWith('#'))
            continue;
        if (linea.startsWith('\t')) {
            if (actual.isEmpty() || linea.startsWith("\t\t") || linea.size() < 8 || linea.mid(5, 2) != "  ")
                continue;
            const QString dispositivo = QString::fromLatin1(linea.mid(1, 4));
            nombres.dispositivos.insert(actual + QLatin1Char(':') + dispositivo,
                                        QString::fromUtf8(linea.mid(7)).trimmed());
            continue;
        }
        actual.clear();
        if (linea.size() < 7 || linea.mid(4, 2) != "  ")
            continue;
        const QString vendor = QString::fromLatin1(linea.left(4));
        if (fabricantes.contains(vendor)) {
            actual = vendor;
            nombres.fabricantes.insert(vendor, QString::fromUtf8(linea.mid(6)).trimmed());
        }
    }
    return nombres;
}

// Integrated or dedicated. NVIDIA makes only dedicated adapters and Intel's DRM adapters here
// are the processor's own; for other makers, on a machine with several adapters, the one the
// firmware booted on (boot_vga) is the integrated one, as on hybrid laptops.
QString tipoDe(const GraphicsAdapter &a, int total)
{
    if (a.vendorId == kNvidia)
        return QStringLiteral("dedicada");
    if (a.vendorId == kIntel)
        return QStringLiteral("integrada");
    return total > 1 && a.bootVga ? QStringLiteral("integrada") : QStringLiteral("dedicada");
}

// The PCI adapters of <root>/sys/class/drm, one per PCI address, names not filled in.
QList<GraphicsAdapter> leerAdaptadores(const QString &raiz)
{
    const QDir drm(raiz + QStringLiteral("/sys/class/drm"));
    static const QRegularExpression tarjeta(QStringLiteral("^card[0-9]+$"));
    QList<GraphicsAdapter> adaptadores;
    QSet<QString> vistas;
    const QStringList entradas = drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &entrada : entradas) {
        if (!tarjeta.match(entrada).hasMatch())
            continue;
        const QString dispositivo = drm.filePath(entrada) + QStringLiteral("/device");
        const QString ranura = ranuraPci(dispositivo);
        const QString vendor = idPci(leerAtributo(dispositivo + QStringLiteral("/vendor")));
        const QString device = idPci(leerAtributo(dispositivo + QStringLiteral("/device")));
        if (ranura.isEmpty() || vendor.isEmpty() || vistas.contains(ranura))
            continue;
        vistas.insert(ranura);
        GraphicsAdapter a;
        a.id = QStringLiteral("pci-") + QString(ranura).replace(QLatin1Char(':'), QLatin1Char('_'))
                                                     .replace(QLatin1Char('.'), QLatin1Char('_'));
        a.vendorId = vendor;
        a.deviceId = device;
        a.bootVga = leerAtributo(dispositivo + QStringLiteral("/boot_vga")) == QLatin1String("1");
        adaptadores.append(a);
    }
    std::sort(adaptadores.begin(), adaptadores.end(),
              [](const GraphicsAdapter &x, const GraphicsAdapter &y) { return x.id < y.id; });
    for (GraphicsAdapter &a : adaptadores)
        a.tipo = tipoDe(a, int(adaptadores.size()));
    return adaptadores;
}

} // namespace

QString defaultSystemRoot()
{
    return QStringLiteral("/");
}

QString defaultPciIdsPath()
{
    const QString debian = QStringLiteral("/usr/share/misc/pci.ids");
    const QString hwdata = QStringLiteral("/usr/share/hwdata/pci.ids");
    return QFileInfo::exists(debian) || !QFileInfo::exists(hwdata) ? debian : hwdata;
}

QList<GraphicsAdapter> graphicsAdapters(const QString &systemRoot, const QString &pciIds)
{
    QList<GraphicsAdapter> adaptadores = leerAdaptadores(systemRoot);
    const NombresPci nombres = buscarNombres(pciIds, adaptadores);
    for (GraphicsAdapter &a : adaptadores) {
        a.fabricante = fabricanteConocido(a.vendorId);
        if (a.fabricante.isEmpty())
            a.fabricante = nombres.fabricantes.value(a.vendorId, QStringLiteral("0x") + a.vendorId);
        a.nombre = nombres.dispositivos.value(a.vendorId + QLatin1Char(':') + a.deviceId);
        if (a.nombre.isEmpty() && !a.deviceId.isEmpty())
            a.nombre = QStringLiteral("0x") + a.deviceId;
    }
    return adaptadores;
}

void applyGraphicsAdapter(const QString &id, const QString &runner, QProcessEnvironment &environment,
                          const QString &systemRoot)
{
    Q_UNUSED(runner)
    if (id.isEmpty() || id == QLatin1String("auto"))
        return;
    const QList<GraphicsAdapter> adaptadores = leerAdaptadores(systemRoot);
    const auto elegido = std::find_if(adaptadores.cbegin(), adaptadores.cend(),
                                      [&id](const GraphicsAdapter &a) { return a.id == id; });
    if (elegido == adaptadores.cend())
        return;
    environment.insert(QStringLiteral("DRI_PRIME"), elegido->id);
    // NVIDIA's proprietary driver ignores DRI_PRIME and offloads through its own pair; an
    // inherited pair would send the game to the NVIDIA adapter whatever was chosen.
    if (elegido->vendorId == kNvidia) {
        environment.insert(QStringLiteral("__NV_PRIME_RENDER_OFFLOAD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("__GLX_VENDOR_LIBRARY_NAME"), QStringLiteral("nvidia"));
    } else {
        environment.remove(QStringLiteral("__NV_PRIME_RENDER_OFFLOAD"));
        environment.remove(QStringLiteral("__GLX_VENDOR_LIBRARY_NAME"));
    }
}

} // namespace platform
