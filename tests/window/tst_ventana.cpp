// Plays from the launcher's window, end to end: the real window (module Velkarn) with the real
// back-end objects on a demo checkout, Play clicked with a real pointer (xdotool) on a private
// X server, the stand-in game started through kal-session, and the window's answer to the end.
#include "checkout.h"
#include "installer_backend.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"
#include "platform/platform.h"
#include "session_diagnostics.h"
#include "informe_previo.h"
#include "primer_cuadro.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include "entrada_real.h"
#include "esperar.h"
#include "private_display.h"
#include "variante.h"
#include "ventana_prueba.h"

#include <QtTest>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;

} // namespace

class PruebaVentana : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
    }

public slots:
    void abrir(const QUrl &url) { abiertas.append(url); }

protected:
    // The demo checkout's layout (as kal-demo-checkout lays it out): tools, runtime sources, a
    // build whose runner is the stand-in game, the stand-in scripts and mod tool.
    static void ponerDemo(TestCheckout &checkout)
    {
        checkout.addGameToml("\n[diagnostics]\nframe_pc = \"0x1000a0\"\n");
        checkout.addToolchains({{QStringLiteral("ninja"), QStringLiteral("ninja")},
                                {QStringLiteral("clang"), QStringLiteral("bin/clang")}},
                               true);
        checkout.writeExecutable(QStringLiteral("data/_tools/python/bin/python3"),
                                 "#!/bin/sh\nexec python3 \"$@\"\n");
        checkout.addRuntimeSources();
        checkout.write(QStringLiteral("engine/runtime.toml"), "[runtime]\nname = \"demo\"\n");
        QFile juego(QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"));
        QVERIFY(juego.open(QIODevice::ReadOnly));
        checkout.addBuild(checkout.root() + QStringLiteral("/build"), juego.readAll());
        checkout.write(QStringLiteral("data/kal1/native.stamp"), "demo\n");
        QFile herramienta(QStringLiteral(KAL_TEST_SUPPORT_DIR "/standins/kal_mods_cli.py"));
        QVERIFY(herramienta.open(QIODevice::ReadOnly));
        checkout.write(QStringLiteral("tools/mods/kal_mods_cli.py"), herramienta.readAll());
        QCOMPARE(QProcess::execute(QStringLiteral("bash"),
                                   {QStringLiteral(KAL_TEST_SUPPORT_DIR "/standins/install_standins.sh"),
                                    checkout.root()}),
                 0);
    }

    // A demo checkout (the stand-in game, the stand-in mod tool) with the given prepared
    // languages, a fresh settings store with `ajustes`, and the window on it. `antes` runs on
    // the checkout before the back-end objects are made.
    void abrirVentana(const QStringList &idiomas, const QVariantMap &ajustes = {},
                      const std::function<void(TestCheckout &)> &antes = {},
                      const QString &idiomaVentana = QStringLiteral("en"))
    {
        QDir::setCurrent(QDir::tempPath()); // the last case's checkout is gone
        carpeta = std::make_unique<QTemporaryDir>();
        TestCheckout checkout(carpeta->filePath(QStringLiteral("demo")));
        ponerDemo(checkout);
        if (QTest::currentTestFailed())
            return;
        for (const QString &idioma : idiomas)
            checkout.addLanguage(idioma, idioma == QLatin1String("en") ? QStringLiteral("English — USA")
                                                                       : QStringLiteral("Español — Europa"));
        checkout.setLanguagesKey(QStringLiteral("recompile_elf"),
                                 checkout.path(QStringLiteral("data/kal1/discs/en/SCUS_904.21")));
        QDir::setCurrent(checkout.root());

        VentanaPrueba::ajustesIniciales(ajustes);
        if (antes)
            antes(checkout);
        if (QTest::currentTestFailed())
            return;
        v.abrir(checkout.root(), 0, idiomaVentana);
        QCOMPARE(v.pagina(), 0);
    }

    QObject *objeto(const char *nombre) const { return v.objeto(QLatin1String(nombre)); }
    QQuickItem *dentro(const char *parte, const char *nombre) const
    {
        return v.dentro(QLatin1String(parte), QLatin1String(nombre));
    }
    QByteArray mostrado() const { return v.mostrado(); }

    QString estado() const
    {
        QQuickItem *t = dentro("barraLateral", "estadoLateral");
        return t ? t->property("text").toString() : QString();
    }

    QVariant ajuste(const char *clave) const { return v.ajuste(clave); }

    // The error dialog's texts are laid out as plain text (markup is never rendered, so no
    // image in it is ever fetched), and the window has drawn them.
    void sinFormato()
    {
        for (const char *nombre : {"texto", "detalle"}) {
            QQuickItem *t = dentro("dialogoError", nombre);
            QVERIFY2(t, nombre);
            QCOMPARE(t->property("textFormat").toInt(), int(Qt::PlainText));
        }
        QVERIFY(dibujado(v.ventana()));
    }
    void clic(QQuickItem *destino) { v.clic(destino); }

    // Where `item` is drawn, in the window's coordinates.
    static QRectF enVentana(const QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static QString describir(const QRectF &r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

private slots:
    void initTestCase()
    {
        VentanaPrueba::identidad();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir");
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/kal-session")));
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
    }

    void cleanup()
    {
        v.cerrar();
        QDir::setCurrent(QDir::tempPath());
        carpeta.reset();
        qunsetenv("FAKE_RUNNER_COMMANDS");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (servidorX) {
            servidorX->terminate();
            servidorX->waitForFinished(5000);
        }
    }

    // Play clicked, the game runs under kal-session, its end brings the notice and the play time.
    void jugarYTerminar()
    {
        abrirVentana({QStringLiteral("en")}, {{QStringLiteral("segundosJugados"), 100}});
        QCOMPARE(estado(), QStringLiteral("Ready to play"));
        // The game also changes the volume in its own menu.
        qputenv("FAKE_RUNNER_COMMANDS",
                "print hello from the game\nmenu 1.json {\"audioVolume\": 42}\nsleep 2500\nexit 0");
        QSignalSpy fin(v.lanzador(), &Lanzador::juegoTerminado);
        QElapsedTimer reloj;
        reloj.start();
        clic(dentro("paginaInicio", "botonJugar"));
        ESPERAR2(v.lanzador()->jugando(), 15000, QString::fromUtf8(mostrado()));
        QCOMPARE(estado(), QStringLiteral("Game running"));
        QVERIFY(dentro("barraLateral", "cerrarJuego")->isVisible());
        QCOMPARE(ajuste("textoJuego").toString(), QStringLiteral("en"));
        // The menu exchange takes the change in while the game runs.
        ESPERAR(ajuste("audioVolume").toInt() == 42, 15000);

        ESPERAR(fin.size() == 1, 30000);
        // The play lasted the runner's 2.5 s and no longer than the test has waited for it.
        const qint64 transcurridos = reloj.elapsed() / 1000;
        QCOMPARE(fin.at(0).at(1).toBool(), false);
        const int segundos = fin.at(0).at(2).toInt();
        QVERIFY2(segundos >= 2 && segundos <= transcurridos,
                 qPrintable(QStringLiteral("%1 s played in %2 s").arg(segundos).arg(transcurridos)));
        QVERIFY(v.ventana()->visibility() != QWindow::Minimized);
        QObject *aviso = objeto("tostada");
        QVERIFY(aviso);
        QCOMPARE(aviso->property("texto").toString(), QStringLiteral("Game closed. Session: %1 s").arg(segundos));
        ESPERAR(aviso->property("opacity").toDouble() > 0.5, 15000);
        QCOMPARE(ajuste("segundosJugados").toInt(), 100 + segundos);
        QCOMPARE(ajuste("ultimaSesion").toInt(), segundos);
        QCOMPARE(estado(), QStringLiteral("Ready to play"));
        QVERIFY(!v.mostrandose(QStringLiteral("dialogoError")));
    }

    // A crash opens the error dialog with the summary; its export button writes the archive.
    void falloYExportar()
    {
        abrirVentana({QStringLiteral("en")}, {{QStringLiteral("minimizarAlJugar"), false}});
        // A home folder and an address in the output: the runtime log shows them as tokens.
        qputenv("FAKE_RUNNER_COMMANDS",
                "print about to fail\nprint opening /home/alice/disc.iso from 192.168.1.20\nsleep 300\ncrash SEGV");
        QSignalSpy fin(v.lanzador(), &Lanzador::juegoTerminado);
        clic(dentro("paginaInicio", "botonJugar"));
        ESPERAR(fin.size() == 1, 30000);
        QCOMPARE(fin.at(0).at(1).toBool(), true);
        ESPERAR(v.abierto(QStringLiteral("dialogoError")), 15000);
        QObject *dialogo = objeto("dialogoError");
        const QString texto = dialogo->property("texto").toString();
        QVERIFY2(texto.startsWith(QStringLiteral("The game closed unexpectedly (code ")), qPrintable(texto));
        QCOMPARE(dialogo->property("detalle").toString(), fin.at(0).at(3).toString());
        QVERIFY(!dialogo->property("detalle").toString().isEmpty());
        // A failed end still counts its time.
        QCOMPARE(ajuste("segundosJugados").toInt(), fin.at(0).at(2).toInt());

        // Export first opens the preview of the archive, on the failed play's session.
        auto *informe = qobject_cast<InformePrevio *>(v.lanzador()->informe());
        QVERIFY(informe);
        QVERIFY(!objeto("dialogoInforme"));
        clic(dentro("dialogoError", "exportar"));
        ESPERAR(v.abierto(QStringLiteral("dialogoInforme")) && informe->listo(), 30000);
        QObject *previo = objeto("dialogoInforme");
        ESPERAR(!dialogo->property("visible").toBool(), 15000);
        const QString carpeta = SessionDiagnostics::latest(v.lanzador()->carpetaDatos() + "/registros");
        QVERIFY(!carpeta.isEmpty());
        const auto nombresIncluidos = [informe] {
            QStringList nombres;
            for (const QVariant &a : informe->archivos()) {
                if (a.toMap().value("incluido").toBool())
                    nombres.append(a.toMap().value("nombre").toString());
            }
            return nombres;
        };
        QVERIFY2(nombresIncluidos().contains("runtime.log"), qPrintable(nombresIncluidos().join(',')));
        // The dialog is drawn inside the window at a size to read it by.
        QQuickItem *fondo = qvariant_cast<QQuickItem *>(previo->property("background"));
        QVERIFY(fondo);
        const QRectF ventanaRect(0, 0, v.ventana()->width(), v.ventana()->height());
        const QRectF dialogoRect = enVentana(fondo);
        QVERIFY2(ventanaRect.contains(dialogoRect), qPrintable(describir(dialogoRect)));
        QVERIFY2(dialogoRect.width() >= 700 && dialogoRect.height() >= 450, qPrintable(describir(dialogoRect)));
        // One row per archive entry, each drawn inside the list with its name.
        QQuickItem *listaArchivos = dentro("dialogoInforme", "archivos");
        QVERIFY(listaArchivos);
        const QRectF listaRect = enVentana(listaArchivos);
        QVERIFY2(dialogoRect.contains(listaRect) && listaRect.width() >= 150 && listaRect.height() >= 200,
                 qPrintable(describir(listaRect)));
        ESPERAR(listaArchivos->property("count").toInt() == informe->archivos().size(), 15000);
        for (const QVariant &a : informe->archivos()) {
            const QString nombre = a.toMap().value(QStringLiteral("nombre")).toString();
            QQuickItem *fila = dentro("dialogoInforme", qPrintable(QStringLiteral("archivo_") + nombre));
            QVERIFY2(fila && fila->isVisible(), qPrintable(nombre));
            QVERIFY2(listaRect.contains(enVentana(fila)), qPrintable(nombre + ' ' + describir(enVentana(fila))));
            QQuickItem *rotulo = fila->childItems().value(0);
            QVERIFY(rotulo);
            QCOMPARE(rotulo->property("text").toString(), nombre);
            QVERIFY(rotulo->property("contentWidth").toReal() > 10);
        }

        // The runtime log chosen with a click on its row: its text is drawn line by line in
        // the view beside the list, the tokens highlighted.
        clic(dentro("dialogoInforme", "archivo_runtime.log"));
        ESPERAR(informe->seleccionado() == QStringLiteral("runtime.log") && informe->listo(), 15000);
        QQuickItem *lineas = dentro("dialogoInforme", "texto");
        QVERIFY(lineas);
        const QRectF vistaRect = enVentana(lineas);
        QVERIFY2(dialogoRect.contains(vistaRect) && vistaRect.width() >= 300 && vistaRect.height() >= 200,
                 qPrintable(describir(vistaRect)));
        QVERIFY(!listaRect.intersects(vistaRect));
        ESPERAR(lineas->property("count").toInt() == informe->lineasMostradas().size(), 15000);
        QVERIFY(lineas->property("count").toInt() > 0);
        QVERIFY(lineas->isVisible());
        const QStringList mostradas = informe->lineasMostradas();
        qsizetype conToken = -1;
        for (qsizetype i = 0; i < mostradas.size() && conToken < 0; ++i) {
            if (mostradas.at(i).contains(QStringLiteral("<user>/disc.iso")))
                conToken = i;
        }
        QVERIFY2(conToken >= 0, qPrintable(mostradas.join('\n')));
        QVERIFY(dibujado(v.ventana()));
        QQuickItem *contenido = qvariant_cast<QQuickItem *>(lineas->property("contentItem"));
        QVERIFY(contenido);
        QList<QQuickItem *> piezas;
        for (QQuickItem *fila : contenido->childItems()) {
            if (fila->property("texto").toString() != mostradas.at(conToken))
                continue;
            QVERIFY2(vistaRect.contains(enVentana(fila).topLeft()), qPrintable(describir(enVentana(fila))));
            for (QQuickItem *hijo : fila->childItems()) {
                if (hijo->isVisible() && hijo->inherits("QQuickRow"))
                    piezas = hijo->childItems();
            }
        }
        QString leido;
        QStringList resaltadas;
        const QImage imagen = v.ventana()->grabWindow();
        for (QQuickItem *pieza : std::as_const(piezas)) {
            if (!pieza->inherits("QQuickText"))
                continue;
            leido += pieza->property("text").toString();
            QQuickItem *resalte = pieza->childItems().value(0);
            if (!resalte || !resalte->isVisible())
                continue;
            resaltadas.append(pieza->property("text").toString());
            // The highlight is drawn: its edge, left of the glyphs, has its colour on screen.
            const QPointF borde = pieza->mapToScene(QPointF(-0.5, pieza->height() / 2));
            const qreal escala = v.ventana()->effectiveDevicePixelRatio();
            const QColor visto = imagen.pixelColor((borde * escala).toPoint());
            const QColor color = resalte->property("color").value<QColor>();
            QVERIFY2(qAbs(visto.red() - color.red()) < 40 && qAbs(visto.green() - color.green()) < 40
                         && qAbs(visto.blue() - color.blue()) < 40,
                     qPrintable(visto.name() + " for " + color.name()));
        }
        QCOMPARE(leido, mostradas.at(conToken));
        QCOMPARE(resaltadas, (QStringList{QStringLiteral("<user>"), QStringLiteral("<ip>")}));
        QVERIFY(dentro("dialogoInforme", "recuentos")->property("text").toString().startsWith(
            QStringLiteral("Replacements: <path> ")));

        // The switch leaves the runtime log out of the list.
        clic(dentro("dialogoInforme", "sinRegistros"));
        ESPERAR(informe->sinRegistros(), 15000);
        QVERIFY(!nombresIncluidos().contains("runtime.log"));
        QVERIFY(nombresIncluidos().contains("session.json"));
        QVERIFY(nombresIncluidos().contains("RESUMO.txt"));
        // Copy summary puts RESUMO.txt on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        clic(dentro("dialogoInforme", "copiarResumen"));
        ESPERAR(QGuiApplication::clipboard()->text() == QString::fromUtf8(leerArchivo(carpeta + "/RESUMO.txt")), 15000);
        QVERIFY(dentro("dialogoInforme", "copiado")->isVisible());

        QSignalSpy exportado(v.lanzador(), &Lanzador::diagnosticsExported);
        const QStringList enElPrevio = nombresIncluidos();
        clic(dentro("dialogoInforme", "exportar"));
        ESPERAR(exportado.size() == 1, 30000);
        ESPERAR(!previo->property("visible").toBool(), 15000);
        const QString archivo = exportado.at(0).at(0).toString();
        QFile zip(archivo);
        QVERIFY2(zip.open(QIODevice::ReadOnly), qPrintable(archivo));
        QCOMPARE(zip.read(2), QByteArray("PK"));
        zip.close();
        QProcess lista;
        lista.start("python3", {"-I", "-c", "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                            "print(','.join(z.namelist())); "
                                            "print(z.read('README.txt').decode())", archivo});
        QVERIFY(lista.waitForFinished(30000));
        const QString salida = QString::fromUtf8(lista.readAllStandardOutput());
        QCOMPARE(salida.section('\n', 0, 0), enElPrevio.join(','));
        QVERIFY2(salida.contains("Left out by the player: runtime.log."), qPrintable(salida));
        ESPERAR(dialogo->property("texto").toString()
                    == QStringLiteral("Report saved — attach this ZIP to your bug report"),
                15000);
        QVERIFY(dialogo->property("detalle").toString().startsWith(archivo + QStringLiteral("\n\n")));
        QVERIFY(dialogo->property("opened").toBool());
        clic(dentro("dialogoError", "entendido"));
        ESPERAR(!dialogo->property("opened").toBool(), 15000);
    }

    // The window makes each dialog the first time it opens. The broken card's offer and the
    // update offer, made on the launcher's signal and on the sidebar's link, get their wiring:
    // the card's notice reaches the window, the update dialog follows the offer. Later signals
    // reach the dialog made.
    void dialogosAlAbrirse()
    {
        abrirVentana({QStringLiteral("en")});
        for (const char *nombre : {"dialogoError", "dialogoInforme", "dialogoTarjeta", "dialogoActualizar", "preguntaIdioma"})
            QVERIFY2(!objeto(nombre), nombre);

        // The launcher offers `copia`; the offer is answered with the button `boton`.
        const auto ofrecer = [this](const QString &copia, const char *boton) {
            emit v.lanzador()->tarjetaIlegible(QStringLiteral("/nowhere"), copia, QStringLiteral("SCUS_904.21"));
            ESPERAR(v.abierto(QStringLiteral("dialogoTarjeta")), 15000);
            QCOMPARE(objeto("dialogoTarjeta")->property("copia").toString(), copia);
            clic(dentro("dialogoTarjeta", boton));
            ESPERAR(!v.mostrandose(QStringLiteral("dialogoTarjeta")), 15000);
        };
        ofrecer(QStringLiteral("20261212-190000"), "traerCopia");
        if (QTest::currentTestFailed())
            return;
        ESPERAR(objeto("tostada")->property("texto").toString() == QStringLiteral("Could not restore (is the game running?)."),
                15000);
        ofrecer(QStringLiteral("20261213-100000"), "ahoraNo");
        if (QTest::currentTestFailed())
            return;

        v.ventana()->setProperty("actualizacion", QVariantMap{{QStringLiteral("version"), QStringLiteral("9.9.9")}});
        clic(dentro("barraLateral", "enlaceActualizar"));
        ESPERAR(v.abierto(QStringLiteral("dialogoActualizar")), 15000);
        QObject *dialogo = objeto("dialogoActualizar");
        QCOMPARE(dialogo->property("oferta").toMap().value(QStringLiteral("version")).toString(), QStringLiteral("9.9.9"));
        v.ventana()->setProperty("actualizacion", QVariantMap{{QStringLiteral("version"), QStringLiteral("9.9.10")}});
        QCOMPARE(dialogo->property("oferta").toMap().value(QStringLiteral("version")).toString(), QStringLiteral("9.9.10"));
        QVERIFY(!objeto("dialogoError"));
    }

    // Two prepared languages and none chosen: Play asks; the answer is stored and played.
    void preguntaIdioma()
    {
        abrirVentana({QStringLiteral("en"), QStringLiteral("es")}, {{QStringLiteral("minimizarAlJugar"), false}});
        qputenv("FAKE_RUNNER_COMMANDS", "sleep 800\nexit 0");
        QSignalSpy fin(v.lanzador(), &Lanzador::juegoTerminado);
        clic(dentro("paginaInicio", "botonJugar"));
        // The question open (after its opening transition, frames after the click) is the sign
        // that Play has been handled: it asked instead of starting the game.
        ESPERAR(v.abierto(QStringLiteral("preguntaIdioma")), 15000);
        QVERIFY(!v.lanzador()->jugando());
        QCOMPARE(ajuste("textoJuego").toString(), QString());

        clic(dentro("preguntaIdioma", "idioma_es"));
        ESPERAR(v.lanzador()->jugando(), 15000);
        QCOMPARE(ajuste("textoJuego").toString(), QStringLiteral("es"));
        QVERIFY(!v.mostrandose(QStringLiteral("preguntaIdioma")));
        ESPERAR(fin.size() == 1, 30000);
        // Stored for the next start.
        QSettings almacen;
        ESPERAR(almacen.value(QStringLiteral("ajustes/textoJuego")).toString() == QStringLiteral("es"), 15000);
    }

    // A play left running by a launcher that has closed (the real kal-launcher started with
    // --jugar, then ended): the home page shows the game running, PLAY starts nothing, and
    // "Close game" ends that play; the page is then ready to play again.
    void jugadaDeOtroLanzador()
    {
        const QString registros = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            + QStringLiteral("/registros");
        abrirVentana({QStringLiteral("en")}, {{QStringLiteral("minimizarAlJugar"), false}}, [&](TestCheckout &checkout) {
            const QString bin = checkout.path(QStringLiteral("launcher"));
            QVERIFY(QDir().mkpath(bin));
            for (const QString &nombre : {QStringLiteral("kal-launcher"), QStringLiteral("kal-session")})
                QVERIFY(QFile::copy(QStringLiteral(KAL_BIN_DIR "/") + nombre, bin + QLatin1Char('/') + nombre));
            QProcess otro;
            otro.setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
            entorno.insert(QStringLiteral("FAKE_RUNNER_COMMANDS"), QStringLiteral("print waiting\nforever"));
            otro.setProcessEnvironment(entorno);
            otro.setWorkingDirectory(checkout.root());
            // Should the other launcher not get its play going, neither it nor a play it left
            // behind outlives this case: the next ones would find a game running.
            const auto limpiar = qScopeGuard([&otro] {
                if (!QTest::currentTestFailed())
                    return;
                otro.kill();
                otro.waitForFinished(5000);
                Lanzador resto;
                if (resto.jugando()) {
                    resto.detener();
                    (void)QTest::qWaitFor([&resto] { return !resto.jugando(); }, 15000);
                }
            });
            otro.start(bin + QStringLiteral("/kal-launcher"), {QStringLiteral("--jugar")});
            QVERIFY(otro.waitForStarted(15000));
            ESPERAR2(SessionDiagnostics::runningPlay(registros).value_or(QJsonObject()).contains(QStringLiteral("pid")),
                     60000,
                     QStringLiteral("the other launcher %1; it printed: %2")
                         .arg(otro.state() == QProcess::Running ? QStringLiteral("still runs")
                                                                : QStringLiteral("ended with %1").arg(otro.exitCode()),
                              QString::fromLocal8Bit(otro.readAll())));
            otro.terminate(); // the window closes; the game goes on
            QVERIFY(otro.waitForFinished(15000));
            QVERIFY(SessionDiagnostics::runningPlay(registros));
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(v.lanzador()->jugando());
        QCOMPARE(estado(), QStringLiteral("Game running"));
        QQuickItem *jugar = dentro("paginaInicio", "botonJugar");
        QCOMPARE(jugar->property("text").toString(), QStringLiteral("RUNNING"));
        QVERIFY(dentro("barraLateral", "cerrarJuego")->isVisible());

        const QStringList antes = QDir(registros + QStringLiteral("/sessions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        clic(jugar);
        QVERIFY(dibujado(v.ventana()));
        QCOMPARE(QDir(registros + QStringLiteral("/sessions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), antes);
        QVERIFY(!v.mostrandose(QStringLiteral("dialogoError")));

        QSignalSpy fin(v.lanzador(), &Lanzador::juegoTerminado);
        clic(dentro("barraLateral", "cerrarJuego"));
        ESPERAR(!v.lanzador()->jugando(), 30000);
        ESPERAR(estado() == QStringLiteral("Ready to play"), 15000);
        QCOMPARE(jugar->property("text").toString(), QStringLiteral("PLAY"));
        QVERIFY(!SessionDiagnostics::runningPlay(registros));
        QCOMPARE(fin.size(), 0);
    }

    // What waits for the first frame runs once: after that frame in a window that is shown, and
    // after the longest wait in one that is never drawn (started minimised or out of sight).
    void primerCuadro_data()
    {
        QTest::addColumn<bool>("mostrada");
        QTest::addColumn<int>("esperaMs");
        QTest::newRow("shown") << true << 60000;
        QTest::newRow("never drawn") << false << 300;
    }

    void primerCuadro()
    {
        QFETCH(bool, mostrada);
        QFETCH(int, esperaMs);
        QQuickWindow ventana;
        ventana.resize(160, 90);
        int cuadros = 0, veces = 0, cuadrosAlCorrer = -1;
        connect(&ventana, &QQuickWindow::frameSwapped, &ventana, [&cuadros] { ++cuadros; }, Qt::QueuedConnection);
        QElapsedTimer reloj;
        reloj.start();
        qint64 corrioA = -1;
        trasPrimerCuadro(&ventana, [&] {
            ++veces;
            cuadrosAlCorrer = cuadros;
            corrioA = reloj.elapsed();
        }, esperaMs);
        if (mostrada)
            ventana.show();
        ESPERAR(veces == 1, 30000);
        if (mostrada) {
            QCOMPARE(cuadrosAlCorrer, 1);
        } else {
            QCOMPARE(cuadrosAlCorrer, 0);
            QVERIFY2(corrioA >= esperaMs, qPrintable(QString::number(corrioA)));
            ventana.show();
        }
        // Later frames run nothing more.
        const int hasta = cuadros + 3;
        ESPERAR((ventana.update(), cuadros >= hasta), 30000);
        QCOMPARE(veces, 1);
    }

    // Texts from outside the launcher are shown as plain text: markup in the game's last lines
    // or in a mod's message is never rendered, so an image address in it is never fetched.
    void textoDeFueraSinFormato()
    {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::Any));
        int conexiones = 0;
        connect(&servidor, &QTcpServer::newConnection, &servidor, [&servidor, &conexiones] {
            while (QTcpSocket *socket = servidor.nextPendingConnection()) {
                ++conexiones;
                socket->abort();
                socket->deleteLater();
            }
        });
        // "localhost": an address in the game's output would be redacted before it is shown.
        const auto imagen = [&servidor](const char *nombre) {
            return QStringLiteral("<img src=\"http://localhost:%1/%2.png\">")
                .arg(servidor.serverPort())
                .arg(QLatin1String(nombre));
        };
        abrirVentana({QStringLiteral("en")}, {{QStringLiteral("minimizarAlJugar"), false}});

        // The last lines of a failed game, in the error dialog.
        qputenv("FAKE_RUNNER_COMMANDS", ("print " + imagen("juego") + "\nsleep 300\ncrash SEGV").toUtf8());
        QSignalSpy fin(v.lanzador(), &Lanzador::juegoTerminado);
        clic(dentro("paginaInicio", "botonJugar"));
        ESPERAR(fin.size() == 1, 30000);
        ESPERAR(v.abierto(QStringLiteral("dialogoError")), 15000);
        QObject *dialogo = objeto("dialogoError");
        QVERIFY2(dialogo->property("detalle").toString().contains(imagen("juego")), mostrado().constData());
        sinFormato();
        QCOMPARE(conexiones, 0);
        clic(dentro("dialogoError", "entendido"));
        ESPERAR(!dialogo->property("opened").toBool(), 15000);

        // A mod's plan error: the error dialog after Play, then the Mods page's plan checks.
        const QString raiz = carpeta->filePath(QStringLiteral("demo"));
        TestCheckout checkout(raiz);
        checkout.write(QStringLiteral("data/mods/mods/marcado/mod.json"),
                       QJsonDocument(QJsonObject{{"id", "marcado"}, {"version", "1"},
                                                 {"issues", QJsonArray{QJsonObject{{"severity", "error"},
                                                                                   {"message", imagen("mod")}}}}})
                           .toJson());
        checkout.write(QStringLiteral("data/mods/profiles/launcher.json"),
                       QJsonDocument(QJsonObject{{"enabled", QJsonArray{"marcado"}}}).toJson());
        clic(dentro("paginaInicio", "botonJugar"));
        ESPERAR(dialogo->property("opened").toBool(), 15000);
        QCOMPARE(dialogo->property("detalle").toString(), imagen("mod"));
        QCOMPARE(v.ventana()->property("pagina").toInt(), 9);
        QVERIFY(!v.lanzador()->jugando());
        sinFormato();
        QCOMPARE(conexiones, 0);
    }

protected:
    QList<QUrl> abiertas;
    std::unique_ptr<QTemporaryDir> carpeta;
    VentanaPrueba v;
};

// Not a test: the pictures of the report preview that scripts/capture-controls.sh asks for,
// in a program run with KAL_CAPTURA_INFORME=<folder> and KAL_CAPTURA_IDIOMA=<language>: a
// failed play whose game printed private details, then Export report ZIP from the error
// dialog; the preview on the runtime log (its start, then where its two ends meet), and again
// with the logs and metrics left out.
class CapturaVentana : public PruebaVentana
{
    Q_OBJECT

private slots:
    void capturaInforme()
    {
        const QString salida = qEnvironmentVariable("KAL_CAPTURA_INFORME");
        const QString idioma = qEnvironmentVariable("KAL_CAPTURA_IDIOMA", QStringLiteral("en"));
        abrirVentana({QStringLiteral("en")}, {{QStringLiteral("minimizarAlJugar"), false}}, {}, idioma);
        qputenv("FAKE_RUNNER_COMMANDS",
                "print [boot] kal-native starting\n"
                "print [io] opening /home/alice/Games/discs/kaldrith.iso\n"
                "print [net] update server 192.168.1.40 refused; contact alice.smith@example.org\n"
                "repeat 2500 [gs] frame presented, 412 draw calls, 18 texture uploads\n"
                "print [cfg] settings from /home/alice/.config/kal/settings.ini\n"
                "print [warn] shader cache miss at /home/alice/.cache/kal/shaders/ps_1f2e.bin\n"
                "repeat 2500 [vu1] microprogram 0x3c0 ran 2048 cycles\n"
                "sleep 300\ncrash SEGV");
        QSignalSpy fin(v.lanzador(), &Lanzador::juegoTerminado);
        clic(dentro("paginaInicio", "botonJugar"));
        ESPERAR(fin.size() == 1, 30000);
        ESPERAR(v.abierto(QStringLiteral("dialogoError")), 15000);
        auto *informe = qobject_cast<InformePrevio *>(v.lanzador()->informe());
        clic(dentro("dialogoError", "exportar"));
        ESPERAR(v.abierto(QStringLiteral("dialogoInforme")) && informe->listo(), 30000);
        informe->seleccionar(QStringLiteral("runtime.log"));
        QTest::mouseMove(v.ventana(), QPoint(2, 2));
        QTest::qWait(800);
        QVERIFY(v.ventana()->grabWindow().save(salida + "/informe-" + idioma + ".png"));
        // Where the first 2,000 lines end and the last 2,000 begin.
        QQuickItem *lineas = dentro("dialogoInforme", "texto");
        QVERIFY(QMetaObject::invokeMethod(lineas, "positionViewAtIndex", Q_ARG(int, 2000), Q_ARG(int, 1)));
        QTest::qWait(500);
        QVERIFY(v.ventana()->grabWindow().save(salida + "/informe-" + idioma + "-extremos.png"));
        informe->ponerSinRegistros(true);
        informe->ponerSinMetricas(true);
        informe->seleccionar(QStringLiteral("README.txt"));
        QTest::qWait(800);
        QVERIFY(v.ventana()->grabWindow().save(salida + "/informe-" + idioma + "-sin-registros.png"));
    }
};

KAL_TEST_MAIN_CON_VARIANTE(PruebaVentana, CapturaVentana, "KAL_CAPTURA_INFORME")

#include "tst_ventana.moc"
