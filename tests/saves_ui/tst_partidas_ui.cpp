// The Saves page in a real window on a real memory card (built by CardImage, with the
// ".kal-save-slots" names and pictures), driven by mouse clicks through the real Lanzador:
// the saves show, Save / Use / Pin / Delete / Import change the copies, Use first shows the
// copy's saves beside the current card's and refuses a copy that is no memory card, the copies'
// size and the retention setting show, Load starts the stand-in game with the slot in
// "load.request", and while the game runs Save and Use are off and Load only queues the slot for
// the running game. A play that breaks the card ends with the offer to bring back the copy made
// before it. With KAL_CAPTURA_PARTIDAS set, the program instead saves pictures of the page.
#include "ventana_prueba.h"
#include "card_image.h"
#include "esperar.h"
#include "lanzador.h"
#include "mando.h"
#include "variante.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *hogar = nullptr;
constexpr int kEspera = 30000;
const char kJuego[] = "BASLUS-21000KAL";

bool esperarA(const std::function<bool()> &condicion, int ms = kEspera)
{
    return QTest::qWaitFor(condicion, ms);
}

CardImage::Save partida(int record, int file, int number, float seconds, const std::string &label)
{
    CardImage::Save s;
    s.record = record;
    s.file = file;
    s.number = number;
    s.seconds = seconds;
    s.label = label;
    s.modified = CardImage::stamp(2024, 5, 1, 18, 15, 30);
    return s;
}

const char kVentana[] = R"(
import QtQuick
import QtQuick.Controls.Basic
import Velkarn
ApplicationWindow {
    width: 1000
    height: 1000
    visible: true
    color: Tema.fondo
    property alias pagina: pagina
    function ponerIdioma(codigo) { Tema.idioma = codigo; }
    PaginaPartidas {
        id: pagina
        objectName: "pagina"
        anchors.fill: parent
        anchors.margins: 12
    }
    DialogoTarjeta {
        objectName: "dialogoTarjeta"
        onAviso: (texto) => pagina.aviso(texto)
    }
}
)";

} // namespace

class TestPartidasUi : public QObject
{
    Q_OBJECT

protected:
    QTemporaryDir tmp;
    QString carpeta;     // the saves folder (copies)
    QString elf;
    QString runner;
    std::unique_ptr<Lanzador> lanzador;
    std::unique_ptr<QQmlApplicationEngine> motor;
    QQuickWindow *ventana = nullptr;
    QQuickItem *pagina = nullptr;
    bool iniciado = false;

public:
    static void initMain()
    {
        hogar = new QTemporaryDir;
        qputenv("HOME", hogar->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar->path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (hogar->path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (hogar->path() + "/cache").toUtf8());
        qputenv("XDG_RUNTIME_DIR", hogar->path().toUtf8());
        qputenv("TZ", "UTC0");
        qunsetenv("KAL_MC0");
        qunsetenv("FAKE_RUNNER_COMMANDS");
    }

protected:
    QVariantList copias() const { return lanzador->copias()->property("lista").toList(); }
    QVariantList guardadas() const { return pagina->property("slots").toList(); }

    // An item by name in the visual tree below `dentro` (the whole window, popups included,
    // by default): delegates and popups are not QObject children of the page.
    static QQuickItem *buscar(QQuickItem *raiz, const QString &nombre)
    {
        for (QQuickItem *hijo : raiz->childItems()) {
            if (hijo->objectName() == nombre)
                return hijo;
            if (QQuickItem *hallado = buscar(hijo, nombre))
                return hallado;
        }
        return nullptr;
    }

    // The page as it is drawn: a refresh that replaced a list leaves its former rows to be
    // deleted later and lays the new ones out at the next polish. Until both have happened a
    // lookup can find a row that is going away, and a click can land on one.
    void asentar()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QQuickTest::qWaitForPolish(ventana, kEspera));
    }

    QQuickItem *item(const QString &nombre, QQuickItem *dentro = nullptr)
    {
        if (!dentro)
            asentar();
        return buscar(dentro ? dentro : ventana->contentItem(), nombre);
    }

    // Waits until a popup of the window has finished opening.
    bool abierto(const char *nombre) const
    {
        QObject *popup = ventana->findChild<QObject *>(QLatin1String(nombre));
        return popup && esperarA([popup] { return popup->property("opened").toBool(); });
    }

    // The copy record of `nombre` as the page shows it.
    QVariantMap registro(const QString &nombre) const
    {
        for (const QVariant &c : copias())
            if (c.toMap().value("nombre").toString() == nombre)
                return c.toMap();
        return {};
    }

    // The names shown for the saves of one side of the Use confirmation.
    QStringList nombresEnVista(const QString &lado)
    {
        QStringList nombres;
        QQuickItem *vista = item(lado);
        if (!vista)
            return nombres;
        std::function<void(QQuickItem *)> recorrer = [&](QQuickItem *i) {
            for (QQuickItem *h : i->childItems()) {
                if (h->objectName() == QLatin1String("nombreVista") && h->isVisible())
                    nombres << h->property("text").toString();
                recorrer(h);
            }
        };
        recorrer(vista);
        return nombres;
    }

    // Picks an option of a drop-down by clicks: the control, then the option with that text.
    void elegirOpcion(QQuickItem *selector, const QString &texto)
    {
        pulsarEn(selector);
        QQuickItem *opcion = nullptr;
        QVERIFY(esperarA([&] {
            std::function<QQuickItem *(QQuickItem *)> buscarOpcion = [&](QQuickItem *i) -> QQuickItem * {
                for (QQuickItem *h : i->childItems()) {
                    if (h->inherits("QQuickItemDelegate") && h->isVisible()
                        && h->property("modelData").toMap().value("texto").toString() == texto)
                        return h;
                    if (QQuickItem *r = buscarOpcion(h))
                        return r;
                }
                return nullptr;
            };
            opcion = buscarOpcion(ventana->contentItem());
            return opcion && opcion->height() > 0;
        }));
        QVERIFY(QQuickTest::qWaitForPolish(ventana, kEspera));
        pulsarEn(opcion);
    }

    // A click in the middle of any item.
    void pulsarEn(QQuickItem *destino)
    {
        QVERIFY(destino);
        const QPointF centro = destino->mapToScene(QPointF(destino->width() / 2, destino->height() / 2));
        QTest::mouseClick(ventana, Qt::LeftButton, {}, centro.toPoint());
    }

    // A visible button of the window by its text.
    QQuickItem *botonConTexto(const QString &texto, QQuickItem *raiz = nullptr)
    {
        if (!raiz)
            asentar();
        for (QQuickItem *i : (raiz ? raiz : ventana->contentItem())->childItems()) {
            if (i->isVisible() && i->inherits("QQuickAbstractButton") && i->property("text").toString() == texto)
                return i;
            if (QQuickItem *hallado = botonConTexto(texto, i))
                return hallado;
        }
        return nullptr;
    }

    // A click in the middle of a button, which must be the one that receives it. The button may
    // be gone afterwards (Delete rebuilds the row it sits in).
    void pulsar(QQuickItem *boton)
    {
        QVERIFY(boton);
        const QString nombre = boton->objectName();
        QVERIFY2(boton->isVisible() && boton->isEnabled(), qPrintable(nombre));
        QSignalSpy pulsado(boton, SIGNAL(clicked()));
        const QPointF centro = boton->mapToScene(QPointF(boton->width() / 2, boton->height() / 2));
        QTest::mouseClick(ventana, Qt::LeftButton, {}, centro.toPoint());
        QVERIFY2(pulsado.size() == 1, qPrintable("the click missed " + nombre));
    }

    QQuickItem *filaCopia(const QString &nombre) { return item("copia_" + nombre); }

    // Delete on a copy's row, then the confirmation's own Delete.
    void borrarCopia(const QString &nombre)
    {
        pulsar(item("borrar", filaCopia(nombre)));
        QVERIFY(abierto("confirmarBorrado"));
        QObject *dialogo = ventana->findChild<QObject *>(QStringLiteral("confirmarBorrado"));
        auto *contenido = dialogo->property("contentItem").value<QQuickItem *>();
        pulsar(item("aceptar", contenido));
        QVERIFY(esperarA([dialogo] { return !dialogo->property("visible").toBool(); }));
    }

    QStringList origenes() const
    {
        QStringList salida;
        for (const QVariant &c : copias())
            salida << c.toMap().value("origen").toString();
        return salida;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));

        runner = tmp.filePath("build/ve2rRuntime/ps2EntryRunner");
        QVERIFY(QDir().mkpath(QFileInfo(runner).path()));
        QVERIFY(QFile::copy(QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"), runner));

        // The game folder: the executable, its card with two saves, their names and pictures.
        elf = tmp.filePath("game/SCUS_973.99");
        QVERIFY(escribirArchivo(elf, QByteArray("\x7F" "ELF", 4) + QByteArray(64, 'x')));
        CardImage tarjeta;
        tarjeta.addGame(kJuego, {partida(0, 0, 1, 3725.0f, "uno"), partida(2, 1, 2, 60.0f, "dos")});
        QVERIFY(tarjeta.save(tmp.filePath("game/Mcd001.ps2").toStdString(), true));
        QVERIFY(escribirArchivo(tmp.filePath("game/.kal-save-slots/directory"), QByteArray(kJuego) + "\n"));
        QVERIFY(escribirArchivo(tmp.filePath("game/.kal-save-slots/1.name"), "The Gate of Ashes\n"));
        QVERIFY(escribirArchivo(tmp.filePath("game/.kal-save-slots/2.name"), "Ember Wastes\n"));
        for (int n : {1, 2}) {
            QImage imagen(128, 80, QImage::Format_RGB32);
            imagen.fill(n == 1 ? Qt::darkRed : Qt::darkBlue);
            QVERIFY(imagen.save(tmp.filePath(QStringLiteral("game/.kal-save-slots/%1.png").arg(n))));
        }
        carpeta = tmp.filePath("saves");
        QVERIFY(QDir().mkpath(carpeta));

        lanzador = std::make_unique<Lanzador>();
        motor = std::make_unique<QQmlApplicationEngine>();
        motor->addImportPath(QStringLiteral("qrc:/qt/qml"));
        motor->rootContext()->setContextProperty("lanzador", lanzador.get());
        motor->loadData(kVentana);
        QCOMPARE(motor->rootObjects().size(), 1);
        ventana = qobject_cast<QQuickWindow *>(motor->rootObjects().constFirst());
        QVERIFY(ventana);
        QVERIFY(QTest::qWaitForWindowExposed(ventana));
        pagina = qvariant_cast<QQuickItem *>(ventana->property("pagina"));
        QVERIFY(pagina);
        pagina->setProperty("carpeta", carpeta);
        pagina->setProperty("elf", elf);
    }

    void cleanupTestCase()
    {
        if (lanzador && lanzador->jugando()) {
            lanzador->detener();
            esperarA([this] { return !lanzador->jugando(); });
        }
        motor.reset();
        lanzador.reset();
    }

    // The card's saves with the names and pictures beside the card, slot and play time.
    void partidasDeLaTarjeta()
    {
        QCOMPARE(guardadas().size(), 2);
        QQuickItem *primera = item("slot_0");
        QQuickItem *tercera = item("slot_2");
        QVERIFY(primera && tercera);
        QVERIFY(item("nombreSlot", primera) && item("tiempoSlot", primera) && item("imagenSlot", primera));
        QVERIFY(item("sinSlots") && item("sinCopias"));
        QCOMPARE(item("nombreSlot", primera)->property("text").toString(), QStringLiteral("The Gate of Ashes"));
        QCOMPARE(item("nombreSlot", tercera)->property("text").toString(), QStringLiteral("Ember Wastes"));
        QCOMPARE(item("tiempoSlot", primera)->property("text").toString(), QStringLiteral("Play time: 1 h 2 min"));
        for (QQuickItem *t : {primera, tercera}) {
            QQuickItem *imagen = item("imagenSlot", t);
            ESPERAR_IGUAL(imagen->property("status").toInt(), 1, 15000); // Image.Ready
            QCOMPARE(imagen->property("sourceSize").toSize(), QSize(128, 80));
        }
        QVERIFY(!item("sinSlots")->isVisible());
        QVERIFY(item("sinCopias")->isVisible());
    }

    // Save makes a launcher copy with the label; Import adds a card file as a copy and refuses
    // anything else; Use puts a copy back after keeping the card as a backup; Delete removes.
    void copiasDeLaTarjeta()
    {
        QSignalSpy avisos(pagina, SIGNAL(aviso(QString)));
        QObject *campo = item("campoEtiqueta");
        campo->setProperty("text", "  before the boss  ");
        pulsar(item("botonGuardar"));
        QCOMPARE(copias().size(), 1);
        QCOMPARE(avisos.last().at(0).toString(), QStringLiteral("Memory card copy saved."));
        QCOMPARE(campo->property("text").toString(), QString());
        const QVariantMap hecha = copias().constFirst().toMap();
        QCOMPARE(hecha.value("etiqueta").toString(), QStringLiteral("before the boss"));
        QCOMPARE(hecha.value("origen").toString(), QStringLiteral("launcher"));
        QVERIFY(filaCopia(hecha.value("nombre").toString()));
        QVERIFY(!item("sinCopias")->isVisible());

        // Import: a real 8 MB card, then a file that is not one.
        CardImage otra;
        otra.addGame(kJuego, {partida(1, 0, 7, 10.0f, "otra")});
        const QString archivo = tmp.filePath("import/otra.ps2");
        QDir().mkpath(tmp.filePath("import"));
        QVERIFY(otra.save(archivo.toStdString(), true));
        // The file is read in the background: the notice follows.
        qsizetype vistos = avisos.size();
        QVERIFY(QMetaObject::invokeMethod(pagina, "importar", Q_ARG(QVariant, archivo)));
        QTRY_COMPARE_WITH_TIMEOUT(avisos.size(), vistos + 1, 30000);
        QCOMPARE(avisos.last().at(0).toString(), QStringLiteral("Card added as a copy."));
        QCOMPARE(copias().size(), 2);
        QVERIFY(origenes().contains("import"));
        // Neither a short file nor 8 MB that the card reader does not read as a card.
        QVERIFY(escribirArchivo(tmp.filePath("import/corta.ps2"), QByteArray(1000, 'x')));
        QVERIFY(escribirArchivo(tmp.filePath("import/basura.ps2"), QByteArray(8650752, 'x')));
        for (const char *nombre : {"import/corta.ps2", "import/basura.ps2"}) {
            vistos = avisos.size();
            QVERIFY(QMetaObject::invokeMethod(pagina, "importar", Q_ARG(QVariant, tmp.filePath(nombre))));
            QTRY_COMPARE_WITH_TIMEOUT(avisos.size(), vistos + 1, 30000);
            QCOMPARE(avisos.last().at(0).toString(),
                     QStringLiteral("Not a PS2 memory card the launcher can read (an 8 MB .ps2 file, with or without ECC)."));
        }
        QCOMPARE(copias().size(), 2);

        // Use the imported copy: confirmation, then the card is that copy, the old one a backup.
        QString importada;
        for (const QVariant &c : copias())
            if (c.toMap().value("origen") == "import")
                importada = c.toMap().value("nombre").toString();
        const QByteArray tarjetaAntes = leerArchivo(tmp.filePath("game/Mcd001.ps2"));
        pulsar(item("usar", filaCopia(importada)));
        QVERIFY(abierto("confirmarUsar"));
        // The copy's saves beside the current card's, read by the card reader.
        QCOMPARE(nombresEnVista("vistaCopia"), QStringList{QStringLiteral("Slot 2 · otra")});
        QCOMPARE(nombresEnVista("vistaActual"), (QStringList{QStringLiteral("The Gate of Ashes"), QStringLiteral("Ember Wastes")}));
        QVERIFY(!item("noUsable")->isVisible());
        QQuickItem *confirmar = item("confirmarUsarBoton");
        QVERIFY(confirmar);
        QCOMPARE(confirmar->property("text").toString(), QStringLiteral("Use"));
        pulsar(confirmar);
        QCOMPARE(avisos.last().at(0).toString(), QStringLiteral("Card restored: start the game and load."));
        QVERIFY(leerArchivo(tmp.filePath("game/Mcd001.ps2")) == leerArchivo(archivo));
        // The former card is kept first as a backup copy named after the copy put in its place.
        QVariantMap respaldo;
        for (const QVariant &c : copias())
            if (c.toMap().value("origen") == "backup")
                respaldo = c.toMap();
        QCOMPARE(respaldo.value("etiqueta").toString(), "before " + importada);
        QVERIFY(leerArchivo(respaldo.value("ruta").toString() + "/Mcd001.ps2") == tarjetaAntes);
        QVERIFY(filaCopia(respaldo.value("nombre").toString()));
        // The saves follow the card now in use: the imported card's one save, in slot 2.
        QCOMPARE(guardadas().size(), 1);
        QCOMPARE(guardadas().constFirst().toMap().value("slot").toInt(), 1);
        QVERIFY(item("slot_1") && !item("slot_0") && !item("slot_2"));

        // Put the first card back for the plays below, then delete the imported copy.
        QVERIFY(lanzador->restaurarPartida(carpeta, respaldo.value("nombre").toString(), elf));
        QVERIFY(QMetaObject::invokeMethod(pagina, "refrescar"));
        QCOMPARE(guardadas().size(), 2);
        const int antes = copias().size();
        borrarCopia(importada);
        QCOMPARE(copias().size(), antes - 1);
        QVERIFY(!QDir(carpeta + "/" + importada).exists());
        QVERIFY(!filaCopia(importada));
    }

    // A copy the card reader does not read as a card (the game left one half-written, say) is
    // shown as such and cannot be used; the card stays as it was.
    void usarRechazaLoQueNoEsTarjeta()
    {
        QVERIFY(escribirArchivo(carpeta + "/20240101-000000/Mcd001.ps2", QByteArray(8650752, 'z')));
        QVERIFY(escribirArchivo(carpeta + "/20240101-000000/save.json", "{\"source\": \"auto\"}"));
        // The back-end sees the folder change and lists it on its own thread.
        ESPERAR(filaCopia("20240101-000000"), kEspera);
        const QByteArray antes = leerArchivo(tmp.filePath("game/Mcd001.ps2"));
        pulsar(item("usar", filaCopia("20240101-000000")));
        QVERIFY(abierto("confirmarUsar"));
        QQuickItem *aviso = item("avisoLectura", item("vistaCopia"));
        QVERIFY(aviso && aviso->isVisible());
        QCOMPARE(aviso->property("text").toString(), QStringLiteral("Does not read as a PS2 memory card."));
        QVERIFY(nombresEnVista("vistaCopia").isEmpty());
        QCOMPARE(nombresEnVista("vistaActual").size(), 2);
        QVERIFY(item("noUsable")->isVisible());
        QVERIFY(!item("confirmarUsarBoton")->isEnabled());
        pulsar(botonConTexto("Cancel"));
        QVERIFY(esperarA([this] { return !ventana->findChild<QObject *>("confirmarUsar")->property("visible").toBool(); }));
        QCOMPARE(leerArchivo(tmp.filePath("game/Mcd001.ps2")), antes);
        borrarCopia("20240101-000000");
        QVERIFY(!filaCopia("20240101-000000"));
    }

    // Pin and unpin a copy; the copies' size on the disk; the retention setting by its list.
    void fijarTamanoYConservar()
    {
        const QString nombre = copias().constLast().toMap().value("nombre").toString();
        QQuickItem *fijar = item("fijar", filaCopia(nombre));
        QCOMPARE(fijar->property("text").toString(), QStringLiteral("Pin"));
        pulsar(fijar);
        QVERIFY(registro(nombre).value("fijada").toBool());
        QCOMPARE(item("fijar", filaCopia(nombre))->property("text").toString(), QStringLiteral("Unpin"));
        QVERIFY(filaCopia(nombre)->property("descripcion").toString().contains(QStringLiteral("  ·  Pinned  ·  ")));
        pulsar(item("fijar", filaCopia(nombre)));
        QVERIFY(!registro(nombre).value("fijada").toBool());

        const double bytes = lanzador->resumenPartidas(carpeta).value("bytes").toDouble();
        QVERIFY(bytes >= 8650752);
        // The totals follow the rows with the back-end's next listing.
        ESPERAR_IGUAL(item("tamanoCopias")->property("text").toString(),
                      QStringLiteral("%1 copies · %2 MB on disk").arg(copias().size()).arg(bytes / 1e6, 0, 'f', 1), kEspera);

        QQuickItem *selector = item("selectorConservar");
        QCOMPARE(item("textoMostrado", selector)->property("text").toString(), QStringLiteral("30"));
        elegirOpcion(selector, QStringLiteral("10"));
        QCOMPARE(lanzador->conservarCopias(carpeta), 10);
        ESPERAR_IGUAL(item("textoMostrado", selector)->property("text").toString(), QStringLiteral("10"), 15000);
        elegirOpcion(item("selectorConservar"), QStringLiteral("All"));
        QCOMPARE(lanzador->conservarCopias(carpeta), 0);
        QVERIFY(lanzador->ponerConservarCopias(carpeta, 30));
    }

    // Load on slot 3 asks first, then starts the game with "load.request" holding 2. While the
    // game runs, Save and Use are off, Delete and Load on; Load queues the slot for the running
    // game and starts nothing.
    void cargarInicia()
    {
        QSignalSpy inicios(pagina, SIGNAL(iniciarSlot()));
        QSignalSpy terminado(lanzador.get(), &Lanzador::juegoTerminado);
        // The window's play button builds the request; here the slot's start goes straight to it.
        connect(pagina, SIGNAL(iniciarSlot()), this, SLOT(jugar()));
        qputenv("FAKE_RUNNER_COMMANDS", "load 5000\nload 15000\nexit 0");

        pulsar(item("cargar_2"));
        QVERIFY(abierto("confirmarCarga"));
        QQuickItem *ok = botonConTexto("OK");
        pulsar(ok);
        QCOMPARE(inicios.size(), 1);
        QVERIFY(iniciado);
        ESPERAR(lanzador->jugando(), kEspera);

        // Playing: the buttons follow the game's state.
        ESPERAR(!item("botonGuardar")->isEnabled(), 15000);
        const QString primera = copias().constFirst().toMap().value("nombre").toString();
        QVERIFY(!item("usar", filaCopia(primera))->isEnabled());
        QVERIFY(item("borrar", filaCopia(primera))->isEnabled());
        QVERIFY(item("cargar_0")->isEnabled());

        // The first load request reached the game; Load now queues slot 1 for the running game.
        QVERIFY(esperarA([this] { return leerArchivo(lanzador->rutaRegistro()).contains("load.request 2\n"); }));
        pulsar(item("cargar_0"));
        QVERIFY(abierto("confirmarCarga"));
        ok = botonConTexto("OK");
        pulsar(ok);
        QCOMPARE(inicios.size(), 1);
        QVERIFY(terminado.wait(kEspera));
        QVERIFY2(leerArchivo(lanzador->rutaRegistro()).contains("load.request 0\n"), leerArchivo(lanzador->rutaRegistro()).constData());
        ESPERAR(item("botonGuardar")->isEnabled(), 15000);
        disconnect(pagina, SIGNAL(iniciarSlot()), this, SLOT(jugar()));
    }

    // The stand-in game breaks the card's file system: at the end the launcher offers the copy
    // it made before the play; bringing it back puts the card as it was (the broken one is kept
    // as a backup copy).
    void tarjetaRotaTrasJugar()
    {
        QSignalSpy avisos(pagina, SIGNAL(aviso(QString)));
        QSignalSpy terminado(lanzador.get(), &Lanzador::juegoTerminado);
        const QByteArray antes = leerArchivo(tmp.filePath("game/Mcd001.ps2"));
        qputenv("FAKE_RUNNER_COMMANDS", "card-poke 0 Sony PS3\nexit 0");
        jugar();
        QVERIFY(iniciado);
        QVERIFY(terminado.wait(kEspera));
        QCOMPARE(leerArchivo(tmp.filePath("game/Mcd001.ps2")).left(8), QByteArray("Sony PS3"));
        QVERIFY(abierto("dialogoTarjeta"));
        QObject *dialogo = ventana->findChild<QObject *>("dialogoTarjeta");
        const QString copia = dialogo->property("copia").toString();
        QCOMPARE(lanzador->partidas(carpeta).constFirst().toMap().value("nombre").toString(), copia);
        QVERIFY(item("texto", qvariant_cast<QQuickItem *>(dialogo->property("contentItem")))
                    ->property("text").toString().contains(dialogo->property("fecha").toString()));
        pulsar(item("traerCopia"));
        QCOMPARE(avisos.last().at(0).toString(), QStringLiteral("Card restored: start the game and load."));
        QCOMPARE(leerArchivo(tmp.filePath("game/Mcd001.ps2")), antes);
        QCOMPARE(lanzador->partidas(carpeta).constFirst().toMap().value("origen").toString(), QStringLiteral("backup"));
    }

public slots:
    void jugar()
    {
        iniciado = lanzador->iniciar({{"ejecutable", runner}, {"elf", elf}, {"idioma", "en"}, {"partidas", carpeta}}, {});
    }
};

// Not a test: the pictures that scripts/capture-saves.sh asks for, in a program run with
// KAL_CAPTURA_PARTIDAS=<folder> and KAL_CAPTURA_IDIOMA=<language>: the copies list with sizes,
// pins and the retention setting, the Use confirmation, the Delete question, and the offer after
// a broken card.
class CapturaPartidasUi : public TestPartidasUi
{
    Q_OBJECT

private slots:
    void captura()
    {
        const QString salida = qEnvironmentVariable("KAL_CAPTURA_PARTIDAS");
        const QString idioma = qEnvironmentVariable("KAL_CAPTURA_IDIOMA", QStringLiteral("en"));
        QVERIFY(QMetaObject::invokeMethod(ventana, "ponerIdioma", Q_ARG(QVariant, idioma)));
        auto copiaHecha = [this](const QString &nombre, const QByteArray &bytes, const QString &etiqueta,
                                 const QString &origen, bool fijada) {
            QVERIFY(escribirArchivo(carpeta + "/" + nombre + "/Mcd001.ps2", bytes));
            const QString fecha = QDateTime::fromString(nombre, "yyyyMMdd-HHmmss").toString("yyyy-MM-dd HH:mm:ss");
            QJsonObject datos{{"label", etiqueta}, {"time", fecha}, {"source", origen}};
            if (fijada)
                datos.insert("pinned", true);
            QVERIFY(escribirArchivo(carpeta + "/" + nombre + "/save.json", QJsonDocument(datos).toJson()));
        };
        // Copies of every origin; two identical automatic ones, stored once after a play.
        const QByteArray actual = leerArchivo(tmp.filePath("game/Mcd001.ps2"));
        auto tarjetaCon = [](float segundos, int dia, int hora) {
            CardImage card;
            CardImage::Save s = partida(0, 0, 1, segundos, "uno");
            s.modified = CardImage::stamp(2026, 12, dia, hora, 30, 0);
            card.addGame(kJuego, {s});
            const std::vector<std::uint8_t> imagen = card.image(true);
            return QByteArray(reinterpret_cast<const char *>(imagen.data()), qsizetype(imagen.size()));
        };
        const QByteArray anterior = tarjetaCon(412.0f, 12, 3);
        const QByteArray otra = tarjetaCon(95.0f, 10, 18);
        copiaHecha("20261212-201500", actual, "before the boss", "launcher", true);
        copiaHecha("20261212-193000", actual, "", "auto", false);
        copiaHecha("20261212-190000", actual, "", "preplay", false);
        copiaHecha("20261211-183000", anterior, "", "auto", false);
        copiaHecha("20261210-090000", otra, "", "F1", false);
        copiaHecha("20261209-120000", anterior, "a friend", "import", true);
        lanzador->mantenerCopias(carpeta);
        ESPERAR(filaCopia("20261209-120000"), kEspera);
        QTest::mouseMove(ventana, QPoint(2, 2));

        // The copies list, the page scrolled to its end in a tall window.
        ventana->resize(1000, 1000);
        QQuickItem *desplazable = item("desplazable");
        QVERIFY(desplazable);
        asentar();
        desplazable->setProperty("contentY", std::max(0.0, desplazable->property("contentHeight").toDouble()
                                                               - desplazable->height()));
        QTest::qWait(500);
        QVERIFY(ventana->grabWindow().save(salida + "/saves-" + idioma + "-copies.png"));

        // The confirmation for a copy whose saves differ from the card's.
        pulsar(item("usar", filaCopia("20261211-183000")));
        QVERIFY(abierto("confirmarUsar"));
        QTest::qWait(500);
        QVERIFY(ventana->grabWindow().save(salida + "/saves-" + idioma + "-use.png"));
        pulsar(item("cancelarUso"));
        QTest::qWait(400);

        // The question before a copy is deleted.
        pulsar(item("borrar", filaCopia("20261212-201500")));
        QVERIFY(abierto("confirmarBorrado"));
        QTest::qWait(500);
        QVERIFY(ventana->grabWindow().save(salida + "/saves-" + idioma + "-delete.png"));
        QObject *borrado = ventana->findChild<QObject *>(QStringLiteral("confirmarBorrado"));
        pulsar(item("cancelar", borrado->property("contentItem").value<QQuickItem *>()));
        QTest::qWait(400);

        // The offer after a play that broke the card.
        QObject *dialogo = ventana->findChild<QObject *>("dialogoTarjeta");
        QVERIFY(QMetaObject::invokeMethod(dialogo, "ofrecer", Q_ARG(QVariant, carpeta),
                                          Q_ARG(QVariant, QStringLiteral("20261212-190000")), Q_ARG(QVariant, elf)));
        QVERIFY(abierto("dialogoTarjeta"));
        QTest::qWait(500);
        QVERIFY(ventana->grabWindow().save(salida + "/saves-" + idioma + "-broken-card.png"));
    }
};

KAL_TEST_MAIN_CON_VARIANTE(TestPartidasUi, CapturaPartidasUi, "KAL_CAPTURA_PARTIDAS")
#include "tst_partidas_ui.moc"
