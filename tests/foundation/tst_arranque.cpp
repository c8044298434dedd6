// kal-launcher run as a process: --help and --version, the inventory mode, the capture mode and
// the icon it draws.
#include "checkout.h"
#include "build_config.h"
#include "ritmo_cuadros.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

struct Resultado
{
    int codigo = -1;
    QByteArray salida;
    qint64 ms = 0;
    QByteArray errores;
};

// The launcher finds its checkout by searching upward from its own folder, so each test
// places a copy of the program inside the checkout it builds.
QString instalarLanzador(const TestCheckout &checkout)
{
    const QString destino = checkout.path("launcher/kal-launcher");
    QDir().mkpath(checkout.path("launcher"));
    QFile::remove(destino);
    if (!QFile::copy(QStringLiteral(KAL_LAUNCHER_PATH), destino))
        qFatal("cannot copy kal-launcher");
    QFile::setPermissions(destino, QFile::permissions(destino) | QFile::ExeOwner);
    return destino;
}

Resultado ejecutar(const QString &programa, const QStringList &argumentos, const QProcessEnvironment &entorno,
                   int limiteMs = 60000)
{
    QProcess proceso;
    proceso.setProcessEnvironment(entorno);
    proceso.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer reloj;
    reloj.start();
    proceso.start(programa, argumentos);
    if (!proceso.waitForFinished(limiteMs)) {
        proceso.kill();
        proceso.waitForFinished();
        return {};
    }
    return {proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1,
            proceso.readAllStandardOutput(), reloj.elapsed(), proceso.readAllStandardError()};
}

} // namespace

class TstArranque : public QObject
{
    Q_OBJECT

    QTemporaryDir casa;

    QProcessEnvironment entorno() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", casa.path());
        e.insert("XDG_DATA_HOME", casa.path() + "/datos");
        e.insert("XDG_CONFIG_HOME", casa.path() + "/config");
        e.remove("VELKARN_CAPTURA");
        e.remove("VELKARN_CAPTURA_PESTANA");
        e.remove("VELKARN_CAPTURA_IDIOMA");
        e.remove("VELKARN_CAPTURA_ALTO");
        return e;
    }

    static bool hayPantalla()
    {
        return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    }

private slots:
    void inventario_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("alone") << QStringList{"--inspect-installation"};
        QTest::newRow("wins over --identify-discs") << QStringList{"--inspect-installation", "--identify-discs", "a.iso"};
        QTest::newRow("anywhere in the list") << QStringList{"--identify-discs", "a.iso", "--inspect-installation"};
    }

    void inventario()
    {
        QFETCH(QStringList, argumentos);
        TestCheckout checkout;
        checkout.addGameToml();
        checkout.addRuntimeSources();
        const QString runner = checkout.addBuild(checkout.root() + "/build");
        const QString en = checkout.addLanguage("en", "English");
        const QString pt = checkout.addLanguage("pt-BR", "Português", "original");
        const QString borrado = checkout.addLanguage("de", "Deutsch");
        QFile::remove(borrado);
        // A Portuguese executable of another build: its words 0x00000001, 0x80000010 fold to
        // 0x80000011; the byte left over after the last whole word does not count.
        QFile otro(pt);
        QVERIFY(otro.open(QIODevice::WriteOnly | QIODevice::Truncate));
        otro.write(QByteArray("\x01\x00\x00\x00\x10\x00\x00\x80\xFF", 9));
        otro.close();
        const QString programa = instalarLanzador(checkout);

        const Resultado r = ejecutar(programa, argumentos, entorno());
        QCOMPARE(r.codigo, 0);
        QVERIFY(r.salida.endsWith("}\n]\n"));
        QVERIFY2(r.salida.contains("\n    {\n        \""), "four-space indentation");
        QJsonParseError error;
        const QJsonArray lista = QJsonDocument::fromJson(r.salida, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(lista.size(), 2);
        QCOMPARE(lista[0]["elf"].toString(), en);
        QCOMPARE(lista[0]["language"].toString(), QStringLiteral("en"));
        QCOMPARE(lista[0]["runner"].toString(), runner);
        QCOMPARE(lista[1]["elf"].toString(), pt);
        QCOMPARE(lista[1]["quality"].toString(), QStringLiteral("original"));
        QCOMPARE(lista[1]["label"].toString(), QStringLiteral("Português"));
        // The fold of each executable found, as a packager configures KAL_EXPECTED_ELF_FOLD.
        QCOMPARE(lista[0]["elfFold"].toString(),
                 QStringLiteral("%1").arg(quint32(KAL_EXPECTED_ELF_FOLD), 8, 16, QLatin1Char('0')).toUpper());
        QCOMPARE(lista[1]["elfFold"].toString(), QStringLiteral("80000011"));
    }

    // --help and --version answer before any display, back-end or data folder is touched, and
    // so does a command line the usage does not describe, with the usage on standard error and
    // exit code 2: no DISPLAY here, and the xcb platform would abort the program if it started.
    void ayudaYVersion_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("salida");  // what standard output matches
        QTest::addColumn<QString>("errores"); // what standard error matches
        const QString uso = QStringLiteral("(?s)^Usage: kal-launcher\\s.*--identify-discs <path>.*2 for wrong arguments");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "^Usage: kal-launcher\\s" << "^$";
        QTest::newRow("--help among other modes") << QStringList{"--inspect-installation", "--help"} << 0
                                                  << "--identify-discs <path>" << "^$";
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QStringLiteral("^kal-launcher %1\\n$").arg(QRegularExpression::escape(KAL_VERSION))
                                   << "^$";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "^$" << uso;
        QTest::newRow("-h") << QStringList{"-h"} << 2 << "^$" << uso;
        QTest::newRow("--identify-discs without a path") << QStringList{"--identify-discs"} << 2 << "^$" << uso;
        QTest::newRow("unknown option beside a mode") << QStringList{"--jugar", "--bogus"} << 2 << "^$" << uso;
        QTest::newRow("a word that is no option") << QStringList{"jugar"} << 2 << "^$" << uso;
        QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << 2 << "^$" << uso;
    }

    void ayudaYVersion()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, salida);
        QFETCH(QString, errores);
        TestCheckout checkout;
        checkout.addGameToml();
        QTemporaryDir propia;
        QProcessEnvironment e = entorno();
        e.insert("HOME", propia.path());
        e.insert("XDG_DATA_HOME", propia.path() + "/datos");
        e.insert("XDG_CONFIG_HOME", propia.path() + "/config");
        e.insert("VELKARN_CAPTURA", propia.path() + "/no-picture.png");
        e.remove("DISPLAY");
        e.remove("WAYLAND_DISPLAY");
        e.insert("QT_QPA_PLATFORM", "xcb");
        const Resultado r = ejecutar(instalarLanzador(checkout), argumentos, e);
        QCOMPARE(r.codigo, codigo);
        QVERIFY2(QRegularExpression(salida).match(QString::fromUtf8(r.salida)).hasMatch(), r.salida.constData());
        QVERIFY2(QRegularExpression(errores).match(QString::fromUtf8(r.errores)).hasMatch(), r.errores.constData());
        // Nothing was made: no data folder, no settings, no picture.
        QCOMPARE(QDir(propia.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void inventarioVacio()
    {
        TestCheckout checkout;
        checkout.addGameToml();
        const Resultado r = ejecutar(instalarLanzador(checkout), {"--inspect-installation"}, entorno());
        QCOMPARE(r.codigo, 0);
        QCOMPARE(QJsonDocument::fromJson(r.salida).isArray(), true);
        QCOMPARE(QJsonDocument::fromJson(r.salida).array().size(), 0);
    }

    void capturaEIcono_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("alto");
        QTest::addColumn<int>("altoEsperado");   // 0: as the window declares it
        QTest::newRow("height from VELKARN_CAPTURA_ALTO") << QStringList{} << "720" << 720;
        // Qt's own options are no usage error: QGuiApplication takes them.
        QTest::newRow("Qt's -platform option") << QStringList{"-platform", "xcb"} << "0" << 0;
        QTest::newRow("height not a number") << QStringList{} << "alto" << 0;
    }

    void capturaEIcono()
    {
        QVERIFY2(hayPantalla(), "no display: the test command runs the tests under Xvfb");
        QFETCH(QStringList, argumentos);
        QFETCH(QString, alto);
        QFETCH(int, altoEsperado);

        TestCheckout checkout;
        checkout.addGameToml();
        const QString programa = instalarLanzador(checkout);
        const QString icono = casa.path() + "/datos/kal-native-pc/Launcher/icono.png";
        QFile::remove(icono);
        QFile viejo(icono);
        QDir().mkpath(QFileInfo(icono).absolutePath());
        QVERIFY(viejo.open(QIODevice::WriteOnly));
        viejo.write("not a picture");
        viejo.close();

        QTemporaryDir salida;
        const QString foto = salida.path() + "/ventana.png";
        QProcessEnvironment e = entorno();
        e.insert("VELKARN_CAPTURA", foto);
        e.insert("VELKARN_CAPTURA_ALTO", alto);
        // The Python probe after the first frame finds a stand-in interpreter that writes down
        // the environment it was given: what the launcher set for its own window stays there.
        const QString entornoHijo = salida.path() + "/entorno.txt";
        QFile interprete(salida.path() + "/python3");
        QVERIFY(interprete.open(QIODevice::WriteOnly));
        interprete.write(QStringLiteral("#!/bin/sh\nenv > '%1'\nexit 0\n").arg(entornoHijo).toUtf8());
        interprete.close();
        QVERIFY(interprete.setPermissions(interprete.permissions() | QFileDevice::ExeOwner));
        e.insert("PATH", salida.path() + ":" + e.value("PATH"));
        e.remove("QT_OPENGL_NO_SANITY_CHECK");
        const Resultado r = ejecutar(programa, argumentos, e);
        QCOMPARE(r.codigo, 0);
        QVERIFY2(r.ms >= 2900, "the picture is taken after three seconds");
        QFile visto(entornoHijo);
        QVERIFY2(visto.open(QIODevice::ReadOnly), "the Python probe did not run");
        const QByteArray lineas = visto.readAll();
        QVERIFY(lineas.contains("VELKARN_CAPTURA="));
        QVERIFY2(!lineas.contains("QT_OPENGL_NO_SANITY_CHECK"), lineas.constData());

        const QImage imagen(foto);
        QVERIFY(!imagen.isNull());
        if (altoEsperado > 0)
            QCOMPARE(imagen.height(), altoEsperado);
        else
            QVERIFY(imagen.height() >= 600);
        QCOMPARE(imagen.width(), 1280);
        // Something was drawn: the picture is not one flat colour.
        QSet<QRgb> colores;
        for (int y = 0; y < imagen.height(); y += 16)
            for (int x = 0; x < imagen.width(); x += 16)
                colores.insert(imagen.pixel(x, y));
        QVERIFY2(colores.size() > 50, qPrintable(QStringLiteral("colours: %1").arg(colores.size())));

        // The icon is written again at every window start.
        const QImage dibujo(icono);
        QVERIFY(!dibujo.isNull());
        QCOMPARE(dibujo.size(), QSize(256, 256));
        for (const QPoint esquina : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255), QPoint(10, 10)})
            QCOMPARE(qAlpha(dibujo.pixel(esquina)), 0);
        auto cerca = [](QRgb p, QColor c) {
            return qAlpha(p) == 255 && qAbs(qRed(p) - c.red()) <= 8 && qAbs(qGreen(p) - c.green()) <= 8
                && qAbs(qBlue(p) - c.blue()) <= 8;
        };
        QVERIFY2(cerca(dibujo.pixel(100, 10), QColor(0xE0, 0x35, 0x2A)), "gradient top");
        QVERIFY2(cerca(dibujo.pixel(200, 246), QColor(0x7A, 0x16, 0x10)), "gradient bottom");
        int blancos = 0;
        for (int y = 40; y < 220; ++y)
            for (int x = 40; x < 220; ++x)
                blancos += cerca(dibujo.pixel(x, y), Qt::white);
        QVERIFY2(blancos > 1500, qPrintable(QStringLiteral("white glyph pixels: %1").arg(blancos)));
    }

    // The window's frame timer: a little under the screen's frame time, so that it sets the pace
    // where the buffer swap does not wait for the screen and never holds a frame back where it
    // does; a rate no screen has counts as 60 Hz.
    void ritmoCuadros_data()
    {
        QTest::addColumn<double>("hz");
        for (const double hz : {30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 165.0, 240.0})
            QTest::newRow(qPrintable(QString::number(hz) + " Hz")) << hz;
    }

    void ritmoCuadros()
    {
        QFETCH(double, hz);
        const double periodo = 1000.0 / hz;
        const int intervalo = intervaloCuadro(hz);
        QVERIFY2(intervalo < periodo, qPrintable(QString::number(intervalo)));
        QVERIFY2(intervalo >= periodo * 0.8 - 1, qPrintable(QString::number(intervalo)));
    }

    void ritmoCuadrosDesconocido()
    {
        for (const double hz : {0.0, -60.0, 1e6, std::nan(""), std::numeric_limits<double>::infinity()})
            QCOMPARE(intervaloCuadro(hz), intervaloCuadro(60));

        // Set unless the player set it.
        const QByteArray antes = qgetenv("QT_QPA_UPDATE_IDLE_TIME");
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "7");
        ajustarRitmoCuadros();
        QCOMPARE(qgetenv("QT_QPA_UPDATE_IDLE_TIME"), QByteArray("7"));
        qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
        ajustarRitmoCuadros();
        QCOMPARE(qgetenv("QT_QPA_UPDATE_IDLE_TIME"), QByteArray::number(intervaloCuadro(0)));
        if (antes.isNull())
            qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
        else
            qputenv("QT_QPA_UPDATE_IDLE_TIME", antes);
    }
};

QTEST_GUILESS_MAIN(TstArranque)
#include "tst_arranque.moc"
