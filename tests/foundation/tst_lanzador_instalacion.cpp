// Lanzador's installation services against real files: discovery by upward search, the
// executable fingerprint, the disc-data choice, the runner check and the path helpers.
#include "checkout.h"
#include "lanzador.h"
#include "platform/pipeline.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

class TstLanzadorInstalacion : public QObject
{
    Q_OBJECT

public:
    // Runs before the application object exists, so every Lanzador built later resolves its home,
    // data and config folders under a temporary folder rather than the user's own.
    static void initMain()
    {
        // Static so that the folder outlives initMain and stays for the whole run; a local one
        // would be removed on return, leaving HOME pointing at a deleted path.
        static QTemporaryDir casa;
        qputenv("HOME", casa.path().toUtf8());
        qputenv("XDG_DATA_HOME", (casa.path() + "/datos").toUtf8());
        qputenv("XDG_CONFIG_HOME", (casa.path() + "/config").toUtf8());
    }

private slots:
    void initTestCase()
    {
        // Together with XDG_DATA_HOME these names give the data folder,
        // datos/kal-native-pc/Launcher, whose suffix carpetaDeDatos checks.
        QCoreApplication::setOrganizationName("kal-native-pc");
        QCoreApplication::setApplicationName("Launcher");
    }

    void carpetaDeDatos()
    {
        Lanzador lanzador;
        QVERIFY(lanzador.carpetaDatos().endsWith("/kal-native-pc/Launcher"));
        // Nothing in this test makes registros, so a fresh Lanzador must create it itself.
        QVERIFY(QDir(lanzador.carpetaDatos() + "/registros").exists());
        QCOMPARE(lanzador.rutaIcono(), lanzador.carpetaDatos() + "/icono.png");
        QCOMPARE(lanzador.sistema(), QStringLiteral("linux"));
        QCOMPARE(lanzador.version(), QStringLiteral("0.6.1"));
    }

    void pantallaPrincipal()
    {
        Lanzador lanzador;
        const QVariantMap p = lanzador.pantalla();
        QVERIFY(p.value("ancho").toInt() > 0);
        QVERIFY(p.value("alto").toInt() > 0);
        // Width and height must be positive, while the refresh rate may be zero.
        QVERIFY(p.value("hz").toInt() >= 0);
    }

    void busquedaHaciaArriba_data()
    {
        QTest::addColumn<int>("niveles");
        QTest::addColumn<bool>("encontrado");
        // The start folder and its five ancestors make six folders searched: at five levels down
        // the root is the last of them, and at six it would be the seventh, so elf comes back
        // empty.
        QTest::newRow("in the folder itself") << 0 << true;
        QTest::newRow("five levels below") << 5 << true;
        QTest::newRow("six levels below") << 6 << false;
    }

    void busquedaHaciaArriba()
    {
        QFETCH(int, niveles);
        QFETCH(bool, encontrado);
        TestCheckout checkout;
        const QString elf = checkout.write("game/SCUS_904.21", TestCheckout::validElf());
        QString inicio = checkout.root();
        // Builds root/n0/n1/… one level per iteration; with zero levels the start is the root
        // itself, which already exists.
        for (int i = 0; i < niveles; ++i)
            inicio += QStringLiteral("/n%1").arg(i);
        QDir().mkpath(inicio);
        const QVariantMap rutas = Lanzador::rutasDetectadasDesde(inicio);
        QCOMPARE(rutas.value("elf").toString(), encontrado ? elf : QString());
    }

    void ejecutableBuscadoPorOrdenDeRutas()
    {
        // The runner beside the launcher wins over one in build/ve2rRuntime nearer in an
        // ancestor: each relative path is searched through all six folders before the next.
        TestCheckout checkout;
        const QString nombre = platform::runnerFile();
        checkout.writeExecutable("a/build/ve2rRuntime/" + nombre, "#!/bin/sh\n");
        const QString alLado = checkout.writeExecutable(nombre, "#!/bin/sh\n");
        // The start is two levels below the root, so the a/build/ve2rRuntime candidate is one
        // ancestor nearer to it than the file beside the launcher.
        const QString inicio = checkout.root() + "/a/b";
        QDir().mkpath(inicio);
        QCOMPARE(Lanzador::rutasDetectadasDesde(inicio).value("ejecutable").toString(), alLado);
    }

    // The executable has no game folder around it, so images beside it are taken directly.
    void elfSinCarpetaGameEImagenJunto()
    {
        TestCheckout checkout;
        const QString elf = checkout.write("SCUS_904.21", TestCheckout::validElf());
        checkout.write("b.iso", "x");
        // Written after b.iso yet expected to win, so the choice follows name order with case
        // ignored, not creation order; no runner exists, so ejecutable stays empty.
        const QString primera = checkout.write("a.ISO", "x");
        const QVariantMap rutas = Lanzador::rutasDetectadasDesde(checkout.root());
        QCOMPARE(rutas.value("elf").toString(), elf);
        QCOMPARE(rutas.value("iso").toString(), primera);
        QCOMPARE(rutas.value("ejecutable").toString(), QString());
    }

    void comprobarJuego_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<QString>("crc");

        // Fewer than four bytes make no whole word, so nothing is folded and the fingerprint is
        // 00000000.
        QTest::newRow("three bytes") << QByteArray("\x7F" "EL", 3) << false << "00000000";
        QByteArray valido = TestCheckout::validElf(1024);
        QTest::newRow("supported executable") << valido << true
            << QStringLiteral("%1").arg(Lanzador::kHuellaEjecutable, 8, 16, QChar('0')).toUpper();
        // Same fold, but the signature bytes moved into the last word: no ELF header.
        QByteArray sinFirma = valido;
        // The first word held the ELF signature bytes; zeroing it removes them from the fold, and
        // XORing the same bytes into the last word puts them back, so a word-wise XOR fold still
        // gives kHuellaEjecutable while the header is gone.
        sinFirma[0] = 0; sinFirma[1] = 0; sinFirma[2] = 0; sinFirma[3] = 0;
        sinFirma[1020] = sinFirma[1020] ^ 0x7F;
        sinFirma[1021] = sinFirma[1021] ^ 'E';
        sinFirma[1022] = sinFirma[1022] ^ 'L';
        sinFirma[1023] = sinFirma[1023] ^ 'F';
        QTest::newRow("matching fold, wrong signature") << sinFirma << false
            << QStringLiteral("%1").arg(Lanzador::kHuellaEjecutable, 8, 16, QChar('0')).toUpper();
        // Three extra bytes do not fill a word, so they change neither the fingerprint nor the
        // validity.
        QByteArray colaIgnorada = valido + QByteArray("\x01\x02\x03", 3);
        QTest::newRow("trailing bytes take no part") << colaIgnorada << true
            << QStringLiteral("%1").arg(Lanzador::kHuellaEjecutable, 8, 16, QChar('0')).toUpper();
        // Read as little-endian 32-bit words, the bytes give 0x00000001 and 0xA0000000, which fold
        // to A0000001; there is no signature, so the file is invalid.
        QTest::newRow("little-endian words")
            << QByteArray("\x01\x00\x00\x00\x00\x00\x00\xA0", 8) << false << "A0000001";
    }

    void comprobarJuego()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(bool, valido);
        QFETCH(QString, crc);
        TestCheckout checkout;
        const QString elf = checkout.write("SCUS_904.21", contenido);
        Lanzador lanzador;
        const QVariantMap r = lanzador.comprobarJuego(elf);
        QCOMPARE(r.value("existe").toBool(), true);
        QCOMPARE(r.value("valido").toBool(), valido);
        QCOMPARE(r.value("crc").toString(), crc);
    }

    // An empty path and a missing file both give an empty crc, unlike the three-byte file's
    // 00000000.
    void comprobarJuegoSinArchivo()
    {
        Lanzador lanzador;
        for (const QString &ruta : {QString(), QStringLiteral("/nonexistent/SCUS_904.21")}) {
            const QVariantMap r = lanzador.comprobarJuego(ruta);
            QCOMPARE(r.value("existe").toBool(), false);
            QCOMPARE(r.value("valido").toBool(), false);
            QCOMPARE(r.value("crc").toString(), QString());
        }
    }

    void comprobarDatos_data()
    {
        QTest::addColumn<QStringList>("archivos");   // created below the root
        QTest::addColumn<QString>("isoArgumento");   // relative to the root, "" for none
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("iso");            // relative to the root
        QTest::addColumn<bool>("extraidos");
        QTest::addColumn<bool>("elegidaFalta");

        // A chosen image that is missing is not swapped for game/otra.iso, and the missing choice
        // is flagged.
        QTest::newRow("missing chosen image is not replaced")
            << QStringList{"game/otra.iso"} << "nada.iso" << false << "" << false << true;
        // Both extracted files together make the data usable even though the chosen image is
        // missing.
        QTest::newRow("missing chosen image, extracted files")
            << QStringList{"game/otra.iso", "game/KALDRITH.TOC", "game/PART1.PAK"} << "nada.iso"
            << true << "" << true << true;
        // Kaldrith.iso in the folder above the executable's folder outranks an image inside game.
        QTest::newRow("../Kaldrith.iso before an image beside the executable")
            << QStringList{"Kaldrith.iso", "game/a.iso"} << "" << true << "Kaldrith.iso" << false << false;
        QTest::newRow("first image beside the executable")
            << QStringList{"game/b.iso", "game/a.iso"} << "" << true << "game/a.iso" << false << false;
        QTest::newRow("chosen image that exists")
            << QStringList{"elegida.iso", "Kaldrith.iso"} << "elegida.iso" << true << "elegida.iso" << false << false;
        // The table of contents alone, without PART1.PAK, does not count as extracted data.
        QTest::newRow("only one of the extracted files")
            << QStringList{"game/KALDRITH.TOC"} << "" << false << "" << false << false;
        QTest::newRow("nothing") << QStringList{} << "" << false << "" << false << false;
    }

    void comprobarDatos()
    {
        QFETCH(QStringList, archivos);
        QFETCH(QString, isoArgumento);
        QFETCH(bool, ok);
        QFETCH(QString, iso);
        QFETCH(bool, extraidos);
        QFETCH(bool, elegidaFalta);
        TestCheckout checkout;
        const QString elf = checkout.write("game/SCUS_904.21", TestCheckout::validElf());
        for (const QString &a : archivos)
            checkout.write(a, "x");
        Lanzador lanzador;
        // An empty column becomes a null QString, meaning no image was chosen.
        const QVariantMap r = lanzador.comprobarDatos(elf, isoArgumento.isEmpty() ? QString() : checkout.path(isoArgumento));
        QCOMPARE(r.value("ok").toBool(), ok);
        QCOMPARE(r.value("iso").toString(), iso.isEmpty() ? QString() : checkout.path(iso));
        QCOMPARE(r.value("extraidos").toBool(), extraidos);
        QCOMPARE(r.value("isoElegidaFalta").toBool(), elegidaFalta);
    }

    void comprobarEjecutable()
    {
        TestCheckout checkout;
        const QString programa = checkout.writeExecutable("runner", "#!/bin/sh\n");
        const QString texto = checkout.write("texto", "x");
        Lanzador lanzador;
        struct Caso { QString ruta; bool existe; bool ejecutable; };
        const Caso casos[] = {
            {programa, true, true},
            {texto, true, false},
            {checkout.root(), false, false},   // a folder is not a runner
            {QString(), false, false},
            {checkout.path("falta"), false, false},
        };
        for (const Caso &c : casos) {
            const QVariantMap r = lanzador.comprobarEjecutable(c.ruta);
            QCOMPARE(r.value("existe").toBool(), c.existe);
            QCOMPARE(r.value("ejecutable").toBool(), c.ejecutable);
        }
    }

    void rutas()
    {
        Lanzador lanzador;
        // With no executable path there is no memory card folder either.
        QCOMPARE(lanzador.carpetaMemoria(QString()), QString());
        // The mc0 folder sits in the executable's own folder.
        QCOMPARE(lanzador.carpetaMemoria("/g/game/SCUS_904.21"), QStringLiteral("/g/game/mc0"));
        // For file URLs, '.', '..' and doubled slashes are resolved into a clean local path.
        QCOMPARE(lanzador.rutaDesdeUrl(QUrl("file:///g/./a/../b//game/x.iso")), QStringLiteral("/g/b/game/x.iso"));
        // A URL that is not a local file comes back as its full text, with its '..' left in place.
        QCOMPARE(lanzador.rutaDesdeUrl(QUrl("https://example.org/a/../b")), QStringLiteral("https://example.org/a/../b"));
        QCOMPARE(lanzador.urlDesdeRuta("/g/game/x.iso"), QUrl("file:///g/game/x.iso"));
        // The round trip keeps spaces and non-ASCII characters intact.
        QCOMPARE(lanzador.rutaDesdeUrl(lanzador.urlDesdeRuta("/g/espa ço/ñ.iso")), QStringLiteral("/g/espa ço/ñ.iso"));
    }
};

// QTEST_MAIN, with QtGui in use, makes a GUI application, which the screen query in
// pantallaPrincipal needs; initMain runs before it is created.
QTEST_MAIN(TstLanzadorInstalacion)
#include "tst_lanzador_instalacion.moc"
