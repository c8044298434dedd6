// The Controls and Other pages end to end: the real window (module Velkarn) with the real
// back-end objects on a demo checkout, driven by real key presses and pointer clicks (xdotool)
// on a private X server. A captured key reaches the next play's environment, a virtual
// controller's button is captured through SDL, the interface language changes every page title
// at once, and "Mark now" during a play writes a player marker into the session.
#include "checkout.h"
#include "installer_backend.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"
#include "platform/platform.h"
#include "session_diagnostics.h"
#include "virtual_pad.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "private_display.h"

#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;

} // namespace

class PruebaControlesUi : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
    }

private:
    void abrirVentana(int pestana)
    {
        carpeta = std::make_unique<QTemporaryDir>();
        const QString raiz = carpeta->filePath(QStringLiteral("demo"));
        QProcess demo;
        demo.start(QStringLiteral(KAL_BIN_DIR "/kal-demo-checkout"), {raiz});
        QVERIFY(demo.waitForFinished(60000));
        QCOMPARE(demo.exitCode(), 0);
        QDir::setCurrent(raiz);

        QSettings almacen;
        almacen.remove(QStringLiteral("ajustes"));
        almacen.sync();

        lanzador = std::make_unique<Lanzador>();
        installer = std::make_unique<InstallerBackend>();
        modeloMods = std::make_unique<ModsModel>(installer.get());
        mando = std::make_unique<Mando>();
        motor = std::make_unique<QQmlApplicationEngine>();
        motor->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlContext *contexto = motor->rootContext();
        contexto->setContextProperty(QStringLiteral("lanzador"), lanzador.get());
        contexto->setContextProperty(QStringLiteral("installer"), installer.get());
        contexto->setContextProperty(QStringLiteral("modeloMods"), modeloMods.get());
        contexto->setContextProperty(QStringLiteral("mando"), mando.get());
        contexto->setContextProperty(QStringLiteral("fuenteTitulo"), platform::titleFontFamily());
        contexto->setContextProperty(QStringLiteral("pestanaInicial"), pestana);
        contexto->setContextProperty(QStringLiteral("idiomaCaptura"), QString());
        motor->load(QUrl(QStringLiteral("qrc:/qt/qml/Velkarn/Main.qml")));
        QVERIFY(!motor->rootObjects().isEmpty());
        ventana = qobject_cast<QQuickWindow *>(motor->rootObjects().first());
        QVERIFY(ventana);
        ventana->setPosition(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(ventana));
        ventana->requestActivate();
        QTRY_VERIFY(ventana->isActive());
        QTRY_COMPARE(ventana->property("pagina").toInt(), pestana);
    }

    QQuickItem *item(const char *pagina, const QString &nombre) const
    {
        QObject *p = ventana->findChild<QObject *>(QLatin1String(pagina));
        return p ? p->findChild<QQuickItem *>(nombre) : nullptr;
    }

    QObject *ajustes() const
    {
        return qvariant_cast<QObject *>(ventana->findChild<QObject *>(QStringLiteral("paginaControles"))
                                            ->property("ajustes"));
    }

    // Scrolls the page's list so that the item sits near the top of the view.
    void mostrar(const char *pagina, QQuickItem *destino)
    {
        QVERIFY(destino);
        QQuickItem *desplazable = item(pagina, QStringLiteral("desplazable"));
        QVERIFY(desplazable);
        auto *contenido = qvariant_cast<QQuickItem *>(desplazable->property("contentItem"));
        const qreal y = destino->mapToItem(contenido, QPointF(0, 0)).y();
        const qreal maximo = desplazable->property("contentHeight").toReal() - desplazable->height();
        desplazable->setProperty("contentY", qBound<qreal>(0, y - 120, qMax<qreal>(0, maximo)));
        QTest::qWait(100);
    }

    void xdotool(const QStringList &args)
    {
        QProcess proceso;
        proceso.start(QStringLiteral("xdotool"), args);
        QVERIFY(proceso.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(proceso.state() == QProcess::NotRunning, 10000);
        QCOMPARE(proceso.exitCode(), 0);
    }

    // A real click in the middle of an item.
    void clic(QQuickItem *destino)
    {
        QVERIFY(destino);
        QTRY_VERIFY(destino->isVisible() && destino->width() > 0);
        const QPoint punto = destino->mapToGlobal(QPointF(destino->width() / 2, destino->height() / 2)).toPoint();
        xdotool({QStringLiteral("mousemove"), QString::number(punto.x()), QString::number(punto.y()),
                 QStringLiteral("sleep"), QStringLiteral("0.15"), QStringLiteral("click"), QStringLiteral("1")});
    }

    QString sesionActual() const
    {
        return SessionDiagnostics::latest(lanzador->carpetaDatos() + QStringLiteral("/registros"));
    }

    static QByteArray leer(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void jugarHastaElFin()
    {
        QVERIFY(QMetaObject::invokeMethod(ventana, "jugar"));
        QTRY_VERIFY_WITH_TIMEOUT(lanzador->jugando(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!lanzador->jugando(), 20000);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        QCoreApplication::setApplicationVersion(QStringLiteral("0.6.1"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(VirtualPad::initialiseSdl());
    }

    void cleanup()
    {
        if (lanzador && lanzador->jugando()) {
            lanzador->detener();
            QTRY_VERIFY_WITH_TIMEOUT(!lanzador->jugando(), 15000);
        }
        motor.reset();
        ventana = nullptr;
        mando.reset();
        modeloMods.reset();
        installer.reset();
        lanzador.reset();
        carpeta.reset();
        qunsetenv("FAKE_RUNNER_COMMANDS");
    }

    void cleanupTestCase()
    {
        if (servidorX) {
            servidorX->terminate();
            servidorX->waitForFinished(5000);
        }
    }

    // A click on the empty first slot of the left-stick click, then the P key: the key map
    // holds it and the next play's runner sees it in VELKARN_TECLAS.
    void teclaCapturadaLlegaAlJuego()
    {
        abrirVentana(4);
        QQuickItem *fila = item("paginaControles", QStringLiteral("tecla_l3"));
        mostrar("paginaControles", fila);
        clic(fila->findChild<QQuickItem *>(QStringLiteral("slot0")));
        QObject *pagina = ventana->findChild<QObject *>(QStringLiteral("paginaControles"));
        QTRY_VERIFY(pagina->property("capturando").toBool());
        QTest::qWait(200);
        xdotool({QStringLiteral("key"), QStringLiteral("p")});
        QTRY_VERIFY(!pagina->property("capturando").toBool());
        const QJsonObject mapa = QJsonDocument::fromJson(ajustes()->property("teclas").toString().toUtf8()).object();
        QCOMPARE(mapa.value(QStringLiteral("l3")).toVariant().toList(), QVariantList{80});

        qputenv("FAKE_RUNNER_COMMANDS", "env VELKARN_TECLAS\nexit 0");
        jugarHastaElFin();
        const QByteArray registro = leer(sesionActual() + QStringLiteral("/runtime.log"));
        const int inicio = registro.indexOf("VELKARN_TECLAS=");
        QVERIFY2(inicio >= 0, registro.constData());
        const QByteArray linea = registro.mid(inicio, registro.indexOf('\n', inicio) - inicio);
        QVERIFY2(linea.contains(";l3=80"), linea.constData());
        QVERIFY2(linea.contains("cross=32"), linea.constData());
    }

    // A virtual controller's Y button captured for the second slot of cross.
    void botonDeMandoVirtual()
    {
        if (!VirtualPad::noOtherDevices())
            QSKIP("this machine has joysticks of its own");
        VirtualPad pad("Pad");
        QVERIFY(pad.valid());
        abrirVentana(4);
        QTRY_VERIFY_WITH_TIMEOUT(mando->conectado(), 5000);
        QQuickItem *fila = item("paginaControles", QStringLiteral("mando_cross"));
        mostrar("paginaControles", fila);
        clic(fila->findChild<QQuickItem *>(QStringLiteral("slot1")));
        QObject *pagina = ventana->findChild<QObject *>(QStringLiteral("paginaControles"));
        QTRY_VERIFY(pagina->property("capturaMando").toBool());
        QTest::qWait(300);
        pad.press(SDL_CONTROLLER_BUTTON_Y);
        QTRY_VERIFY_WITH_TIMEOUT(!pagina->property("capturando").toBool(), 5000);
        pad.release(SDL_CONTROLLER_BUTTON_Y);
        const QJsonObject mapa = QJsonDocument::fromJson(ajustes()->property("mando").toString().toUtf8()).object();
        QCOMPARE(mapa.value(QStringLiteral("cross")).toVariant().toList(), (QVariantList{7, 5}));
    }

    // The language chosen on the Other page with the pointer: every page title changes at once.
    void idiomaCambiaLosTitulos()
    {
        abrirVentana(6);
        QQuickItem *selector = item("paginaOtros", QStringLiteral("idioma"))->findChild<QQuickItem *>(QStringLiteral("selector"));
        mostrar("paginaOtros", selector);
        clic(selector);
        QTRY_VERIFY(qvariant_cast<QObject *>(selector->property("popup"))->property("opened").toBool());
        // The list's entries, in the order of the languages: Español is the third.
        QQuickItem *lista = qvariant_cast<QQuickItem *>(
            qvariant_cast<QObject *>(selector->property("popup"))->property("contentItem"));
        QVERIFY(lista);
        QQuickItem *tercera = nullptr;
        QTRY_VERIFY(QMetaObject::invokeMethod(lista, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tercera), Q_ARG(int, 2)) && tercera);
        clic(tercera);
        QTRY_COMPARE(ajustes()->property("idioma").toString(), QStringLiteral("es"));
        QStringList titulos;
        for (QObject *o : ventana->findChildren<QObject *>()) {
            if (QByteArray(o->metaObject()->className()).startsWith("MarcoPagina"))
                titulos << o->property("titulo").toString();
        }
        QVERIFY(titulos.size() >= 9);
        for (const QString &t : {QStringLiteral("Controles"), QStringLiteral("Trucos"), QStringLiteral("Otros"),
                                 QStringLiteral("Accesibilidad")})
            QVERIFY2(titulos.contains(t), qPrintable(titulos.join(QLatin1Char('|'))));
    }

    // "Mark now" with a note while the stand-in game runs: the session records a player marker.
    void marcarDuranteElJuego()
    {
        abrirVentana(6);
        QQuickItem *boton = item("paginaOtros", QStringLiteral("diagnosticsMark"));
        QVERIFY(!boton->isEnabled());
        qputenv("FAKE_RUNNER_COMMANDS", "print started\nsleep 8000\nexit 0");
        QVERIFY(QMetaObject::invokeMethod(ventana, "jugar"));
        QTRY_VERIFY_WITH_TIMEOUT(lanzador->jugando(), 15000);
        ventana->setProperty("pagina", 6);
        QTRY_VERIFY(boton->isEnabled());
        QQuickItem *nota = item("paginaOtros", QStringLiteral("diagnosticsNote"));
        mostrar("paginaOtros", nota);
        clic(nota);
        QTRY_VERIFY(nota->hasActiveFocus());
        xdotool({QStringLiteral("type"), QStringLiteral("sound stopped")});
        QTRY_COMPARE(nota->property("text").toString(), QStringLiteral("sound stopped"));
        clic(boton);
        QTRY_COMPARE(nota->property("text").toString(), QString());
        const QString sesion = sesionActual();
        QTRY_VERIFY_WITH_TIMEOUT(leer(sesion + QStringLiteral("/events.jsonl")).contains("player_marker"), 10000);
        QVERIFY(leer(sesion + QStringLiteral("/events.jsonl")).contains("sound stopped"));
        lanzador->detener();
        QTRY_VERIFY_WITH_TIMEOUT(!lanzador->jugando(), 15000);
    }

private:
    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Lanzador> lanzador;
    std::unique_ptr<InstallerBackend> installer;
    std::unique_ptr<ModsModel> modeloMods;
    std::unique_ptr<Mando> mando;
    std::unique_ptr<QQmlApplicationEngine> motor;
    QQuickWindow *ventana = nullptr;
};

QTEST_MAIN(PruebaControlesUi)
#include "tst_controles_ui.moc"
