// Graphics adapters read from a fixture /sys/class/drm tree, named from a PCI id database, and
// the PRIME offload variables they put into the runner's environment.
#include "platform/graphics_adapters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes the parent folders first, so fixture files can be written at any depth under the fake
// /sys.
void escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// One DRM card whose device is the PCI function `ranura`, laid out as the kernel does: the
// card's "device" links to the PCI device folder, which holds vendor, device, boot_vga, uevent.
void tarjeta(const QString &raiz, const QString &card, const QString &ranura, const char *vendor,
             const char *device, const char *bootVga, bool enlazar = true)
{
    // The PCI device folder of the fixture; vendor and device are written with a trailing newline,
    // as the kernel writes them.
    const QString pci = raiz + QStringLiteral("/sys/devices/pci0000:00/") + ranura;
    escribir(pci + "/vendor", QByteArray(vendor) + '\n');
    escribir(pci + "/device", QByteArray(device) + '\n');
    // A null bootVga leaves boot_vga out. fabricanteDeLaBase expects such an adapter to be
    // "dedicada".
    if (bootVga)
        escribir(pci + "/boot_vga", QByteArray(bootVga) + '\n');
    const QString drm = raiz + QStringLiteral("/sys/class/drm/") + card;
    QVERIFY(QDir().mkpath(drm));
    if (enlazar) {
        // The uevent carries the PCI address, and the card's "device" entry is a link to the PCI
        // folder.
        escribir(pci + "/uevent", "DRIVER=x\nPCI_CLASS=30000\nPCI_SLOT_NAME=" + ranura.toLatin1() + "\n");
        QVERIFY(QFile::link(pci, drm + "/device"));
    } else {
        // A copy instead of a link: only the uevent tells the address.
        QVERIFY(QDir().mkpath(drm + "/device"));
        // Only files that exist are copied, so a missing boot_vga stays missing in the copy.
        for (const char *f : {"vendor", "device", "boot_vga"}) {
            if (QFile::exists(pci + "/" + f))
                QFile::copy(pci + "/" + f, drm + "/device/" + f);
        }
        escribir(drm + "/device/uevent", "PCI_SLOT_NAME=" + ranura.toLatin1() + "\n");
    }
}

// A fixture in pci.ids layout: vendor lines at the margin, device lines one tab in, a subsystem
// line two tabs in that must not be taken for a device name, and a class section starting with
// "C".
const QByteArray kPciIds =
    "# fixture\n"
    "10de  NVIDIA Corporation\n"
    "\t1c8d  GP107M [GeForce GTX 1050 Mobile]\n"
    "\t\t1043 1c8d  subsystem that must not be taken\n"
    "1234  Fixture Graphics Ltd\n"
    "\t1111  Fixture GPU 1\n"
    "8086  Intel Corporation\n"
    "\t3e9b  CoffeeLake-H GT2 [UHD Graphics 630]\n"
    "C 03  Display controller\n"
    "\t00  VGA compatible controller\n";

} // namespace

class TestTarjetas : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString portatil; // Intel + NVIDIA, plus connectors and a render node that are no cards
    QString amd;      // two AMD adapters (APU and dedicated) and a card of no PCI device
    // Path of the fixture database written from kPciIds.
    QString pciIds;

private slots:
    // portatil holds two linked cards plus a connector folder, a render node and a version file,
    // none of which may be listed as adapters. amd holds two copied cards created card1 first, and
    // a card2 with no PCI address, which is left out.
    void initTestCase()
    {
        portatil = tmp.filePath("portatil");
        tarjeta(portatil, "card0", "0000:00:02.0", "0x8086", "0x3e9b", "1");
        tarjeta(portatil, "card1", "0000:01:00.0", "0x10de", "0x1c8d", "0");
        QVERIFY(QDir().mkpath(portatil + "/sys/class/drm/card0-eDP-1"));
        QVERIFY(QDir().mkpath(portatil + "/sys/class/drm/renderD128"));
        escribir(portatil + "/sys/class/drm/version", "drm 1.1.0\n");

        amd = tmp.filePath("amd");
        tarjeta(amd, "card1", "0000:03:00.0", "0x1002", "0x73ff", "0", false);
        tarjeta(amd, "card0", "0000:c4:00.0", "0x1002", "0x15bf", "1", false);
        QVERIFY(QDir().mkpath(amd + "/sys/class/drm/card2/device")); // a platform device: no PCI address

        pciIds = tmp.filePath("pci.ids");
        escribir(pciIds, kPciIds);
    }

    // Ids are "pci-" plus the address with ':' and '.' turned into '_', so "0000:00:02.0" becomes
    // "pci-0000_00_02_0". boot_vga 1 gives "integrada" and 0 gives "dedicada". Names missing from
    // the database fall back to the raw device id. In the amd row, 0000:03:00.0 comes first
    // although it is card1, so the list is not in card-name order.
    void listado_data()
    {
        QTest::addColumn<QString>("raiz");
        QTest::addColumn<QStringList>("esperado"); // id|tipo|nombre|fabricante per adapter
        QTest::newRow("intel and nvidia")
            << portatil
            << QStringList{"pci-0000_00_02_0|integrada|CoffeeLake-H GT2 [UHD Graphics 630]|Intel",
                           "pci-0000_01_00_0|dedicada|GP107M [GeForce GTX 1050 Mobile]|NVIDIA"};
        QTest::newRow("two amd, names not in the database")
            << amd
            << QStringList{"pci-0000_03_00_0|dedicada|0x73ff|AMD", "pci-0000_c4_00_0|integrada|0x15bf|AMD"};
        QTest::newRow("no drm class") << tmp.filePath("nada") << QStringList{};
    }

    void listado()
    {
        QFETCH(QString, raiz);
        QFETCH(QStringList, esperado);
        QStringList real;
        // The adapter fields are joined with '|' so each row of esperado is checked as one string.
        for (const platform::GraphicsAdapter &a : platform::graphicsAdapters(raiz, pciIds))
            real << QStringList{a.id, a.tipo, a.nombre, a.fabricante}.join('|');
        QCOMPARE(real, esperado);
    }

    // With no database the device name falls back to its raw id, while the vendor still gets its
    // short name.
    void sinBaseDeNombres()
    {
        const auto lista = platform::graphicsAdapters(portatil, tmp.filePath("missing.ids"));
        QCOMPARE(lista.size(), 2);
        QCOMPARE(lista.at(1).nombre, QStringLiteral("0x1c8d"));
        QCOMPARE(lista.at(1).fabricante, QStringLiteral("NVIDIA"));
    }

    // A vendor the short names don't cover takes its full name from the database, and an adapter
    // without boot_vga counts as "dedicada".
    void fabricanteDeLaBase()
    {
        const QString raiz = tmp.filePath("otro");
        tarjeta(raiz, "card0", "0000:00:01.0", "0x1234", "0x1111", nullptr);
        const auto lista = platform::graphicsAdapters(raiz, pciIds);
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.at(0).fabricante, QStringLiteral("Fixture Graphics Ltd"));
        QCOMPARE(lista.at(0).nombre, QStringLiteral("Fixture GPU 1"));
        QCOMPARE(lista.at(0).tipo, QStringLiteral("dedicada"));
    }

    // The system's own database (pci.ids, installed by the set-up script) names a well-known
    // adapter.
    void baseDelSistema()
    {
        QVERIFY2(QFile::exists(platform::defaultPciIdsPath()), qPrintable(platform::defaultPciIdsPath() + " is missing"));
        const auto lista = platform::graphicsAdapters(portatil);
        QCOMPARE(lista.size(), 2);
        QVERIFY2(lista.at(1).nombre.contains("GTX 1050"), qPrintable(lista.at(1).nombre));
    }

    // Ids that name no adapter in the tree leave the environment exactly as inherited: "auto", an
    // empty id, an unknown address and an id without the "pci-" form. Choosing an adapter sets
    // DRI_PRIME to its id and replaces any inherited value; choosing the portatil dedicated card
    // also sets both offload variables. Choosing the integrated card removes inherited offload
    // variables and keeps unrelated ones such as A=1.
    void aplicar_data()
    {
        QTest::addColumn<QString>("raiz");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("heredadas");
        QTest::addColumn<QStringList>("esperado"); // the whole resulting environment, sorted

        const QStringList nvidiaHeredado{"A=1", "__GLX_VENDOR_LIBRARY_NAME=nvidia", "__NV_PRIME_RENDER_OFFLOAD=1"};
        QTest::newRow("auto untouched") << portatil << "auto" << nvidiaHeredado << nvidiaHeredado;
        QTest::newRow("empty untouched") << portatil << "" << QStringList{"DRI_PRIME=1"} << QStringList{"DRI_PRIME=1"};
        QTest::newRow("unknown untouched") << portatil << "pci-0000_09_00_0" << QStringList{"A=1"} << QStringList{"A=1"};
        QTest::newRow("windows id untouched") << portatil << "rendimiento" << QStringList{} << QStringList{};
        QTest::newRow("nvidia")
            << portatil << "pci-0000_01_00_0" << QStringList{"DRI_PRIME=0"}
            << QStringList{"DRI_PRIME=pci-0000_01_00_0", "__GLX_VENDOR_LIBRARY_NAME=nvidia", "__NV_PRIME_RENDER_OFFLOAD=1"};
        QTest::newRow("intel drops inherited nvidia offload")
            << portatil << "pci-0000_00_02_0" << nvidiaHeredado << QStringList{"A=1", "DRI_PRIME=pci-0000_00_02_0"};
        QTest::newRow("amd dedicated") << amd << "pci-0000_03_00_0" << QStringList{}
                                       << QStringList{"DRI_PRIME=pci-0000_03_00_0"};
    }

    void aplicar()
    {
        QFETCH(QString, raiz);
        QFETCH(QString, id);
        QFETCH(QStringList, heredadas);
        QFETCH(QStringList, esperado);
        QProcessEnvironment e;
        // Splits at the first '=' only; section('=', 1) keeps everything after it, so values may
        // contain '='.
        for (const QString &par : heredadas)
            e.insert(par.section('=', 0, 0), par.section('=', 1));
        platform::applyGraphicsAdapter(id, "/games/ps2EntryRunner", e, raiz);
        QStringList real = e.toStringList();
        // Sorted so the comparison does not depend on the order the environment lists its
        // variables.
        real.sort();
        QCOMPARE(real, esperado);
    }
};

QTEST_GUILESS_MAIN(TestTarjetas)
#include "tst_tarjetas.moc"
