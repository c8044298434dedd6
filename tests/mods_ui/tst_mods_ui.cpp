// The Mods page in the launcher's window, end to end: the real window (module Velkarn) with the
// real back-end objects on a checkout whose mod tool is the stand-in, on a private X server.
// Two archives dropped onto the page (Qt's drag events sent to the window) are installed in
// one go; a profile created, switched to and deleted with real clicks and typing (xdotool)
// changes the tool's state on disk; PLAY shows the mods being prepared and can be cancelled;
// a failure of the mod model reaches the error dialog in the window's language.
#include "installer_backend.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_checkout.h"
#include "mods_model.h"
#include "platform/platform.h"
#include "entrada_real.h"
#include "esperar.h"
#include "ventana_prueba.h"
#include "private_display.h"
#include "variante.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

QTemporaryDir *hogar = nullptr;
QProcess *servidorX = nullptr;

// Every click runs the mod tool a few times over: slow on a busy machine.
constexpr int kEspera = 30000;

QStringList habilitados(const QString &rutaPerfil)
{
    QFile f(rutaPerfil);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("enabled")).toArray())
        ids << v.toString();
    ids.sort();
    return ids;
}

} // namespace

class PruebaModsUi : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        const PrivateDisplay pantalla = startPrivateDisplay();
        hogar = pantalla.home;
        servidorX = pantalla.xServer;
    }

protected:
    QQuickItem *item(const QString &nombre) const { return v.item(nombre); }
    QQuickItem *pagina() const { return item(QStringLiteral("paginaMods")); }

    // What the window is showing, for failure messages: the error dialog and the notice.
    QByteArray mostrado() const
    {
        if (!v.ventana())
            return {};
        return v.mostrado() + (QStringLiteral("; lastError: ") + v.modeloMods()->lastError().value(QStringLiteral("clave")).toString()
                + QStringLiteral(" ") + v.modeloMods()->lastError().value(QStringLiteral("detalle")).toString())
            .toUtf8();
    }

    void xdotool(const QStringList &args) { v.xdotool(args); }

    // A real click in the middle of an item: the pointer moves there and presses.
    void clic(QQuickItem *destino)
    {
        QVERIFY(destino);
        ESPERAR(destino->isVisible() && destino->width() > 0 && destino->isEnabled(), 15000);
        xdotool(clicXdotool(destino));
    }

    // A zip archive holding mod.json for `id`, outside the checkout.
    QString archivo(const QString &id)
    {
        const QString carpetaMod = fuera.filePath(id);
        QDir().mkpath(carpetaMod);
        QFile manifiesto(carpetaMod + QStringLiteral("/mod.json"));
        if (!manifiesto.open(QIODevice::WriteOnly))
            return {};
        manifiesto.write(QStringLiteral("{\"id\": \"%1\", \"version\": \"1.0\", \"name\": \"%1\"}").arg(id).toUtf8());
        manifiesto.close();
        const QString zip = fuera.filePath(id + QStringLiteral(".zip"));
        QProcess p;
        p.setWorkingDirectory(carpetaMod);
        p.start(QStringLiteral("zip"), {QStringLiteral("-q"), zip, QStringLiteral("mod.json")});
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return {};
        return zip;
    }

    QString perfilActivo() const
    {
        QFile f(checkout->path(QStringLiteral("data/mods/active-profile.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    QString rutaPerfil(const QString &nombre) const
    {
        return checkout->path(QStringLiteral("data/mods/profiles/%1.json").arg(nombre));
    }

    // Creates a profile through New: a click, the name typed, a click on OK.
    void crear(const QString &nombre)
    {
        clic(item(QStringLiteral("perfilNuevo")));
        QQuickItem *campo = item(QStringLiteral("nombrePerfil"));
        QVERIFY(campo);
        ESPERAR(campo->isVisible() && campo->hasActiveFocus(), 15000);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), nombre});
        ESPERAR_IGUAL(campo->property("text").toString(), nombre, 15000);
        clic(item(QStringLiteral("aceptarPerfil")));
        ESPERAR(!campo->isVisible(), kEspera);
        ESPERAR2(v.modeloMods()->profile() == nombre, kEspera, QString::fromUtf8(mostrado()));
    }

    // The window on `raiz`, opened on the Mods page.
    void abrir(const QString &raiz, const QString &idioma = QStringLiteral("en"))
    {
        v.abrir(raiz, 9, idioma);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(v.modeloMods()->pythonReady());
        QCOMPARE(v.pagina(), 9);
        QVERIFY(pagina());
        ESPERAR(pagina()->isVisible(), 15000);
    }

    // The window and its back-end objects go; the checkout stays.
    void cerrarVentana()
    {
        v.cerrar();
    }

    void cerrar()
    {
        cerrarVentana();
        checkout.reset();
    }

    // The mod model has read the list the page asked for when it was made.
    void esperarLista(int mods)
    {
        ESPERAR2(!v.modeloMods()->busy() && v.modeloMods()->mods().size() == mods, kEspera, QString::fromUtf8(mostrado()));
    }

private slots:
    void initTestCase()
    {
        VentanaPrueba::identidad();
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
    }

    void init()
    {
        if (qstrcmp(QTest::currentTestFunction(), "captura") == 0)
            return;
        checkout = std::make_unique<ModsCheckout>();
        checkout->addMod(QStringLiteral("alpha"), {{"name", "Alpha"}});
        checkout->setEnabled(QStringLiteral("launcher"), {QStringLiteral("alpha")});
        QSettings almacen;
        almacen.remove(QStringLiteral("ajustes"));
        almacen.setValue(QStringLiteral("ajustes/minimizarAlJugar"), false);
        almacen.sync();
        abrir(checkout->root());
        esperarLista(1);
        checkout->clearCalls();
    }

    void cleanup()
    {
        cerrar();
    }

    void cleanupTestCase()
    {
        if (servidorX) {
            servidorX->terminate();
            servidorX->waitForFinished(5000);
        }
    }

    // Two archives dropped onto the page: the overlay shows while the drag hovers, both are
    // installed by one call, the notice counts them, and the window's cover is left alone.
    void soltarDosArchivos()
    {
        const QString a = archivo(QStringLiteral("drop-one"));
        const QString b = archivo(QStringLiteral("drop-two"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QSignalSpy fallos(pagina(), SIGNAL(fallo(QString,QString)));
        QVERIFY(fallos.isValid());
        QQuickItem *capa = item(QStringLiteral("capaSoltar"));
        QVERIFY(capa);
        QVERIFY(!capa->isVisible());

        QMimeData datos;
        datos.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        const QPoint punto = pagina()->mapToScene(QPointF(pagina()->width() / 2, pagina()->height() / 2)).toPoint();
        QDragEnterEvent entrar(punto, Qt::CopyAction | Qt::MoveAction, &datos, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.ventana(), &entrar);
        QVERIFY(entrar.isAccepted());
        QDragMoveEvent mover(punto + QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &datos, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.ventana(), &mover);
        QVERIFY(mover.isAccepted());
        ESPERAR(capa->isVisible(), 15000);
        QVERIFY(pagina()->property("arrastrando").toBool());

        QDropEvent soltar(QPointF(punto + QPoint(5, 5)), Qt::CopyAction | Qt::MoveAction, &datos, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.ventana(), &soltar);
        QVERIFY(soltar.isAccepted());
        QCOMPARE(soltar.dropAction(), Qt::CopyAction);

        QQuickItem *tostada = item(QStringLiteral("tostada"));
        QVERIFY(tostada);
        ESPERAR_IGUAL(tostada->property("texto").toString(), QStringLiteral("2 mod(s) installed"), kEspera);
        QCOMPARE(fallos.count(), 0);
        QVERIFY(!capa->isVisible());
        QVERIFY(QFile::exists(checkout->path(QStringLiteral("data/mods/mods/drop-one.zip"))));
        QVERIFY(QFile::exists(checkout->path(QStringLiteral("data/mods/mods/drop-two.zip"))));
        QStringList ids;
        for (const QVariant &m : v.modeloMods()->mods())
            ids << m.toMap().value(QStringLiteral("mod")).toString();
        QCOMPARE(ids, (QStringList{QStringLiteral("alpha"), QStringLiteral("drop-one"), QStringLiteral("drop-two")}));
        ESPERAR_IGUAL(item(QStringLiteral("tarjetas"))->property("count").toInt(), 3, 15000);
        // One install: the list is read once afterwards, not once per archive.
        QCOMPARE(checkout->commands().count(QStringLiteral("list")), 1);
        // The window's cover drop did not take the archive.
        QSettings almacen;
        QVERIFY(almacen.value(QStringLiteral("ajustes/portada")).toString().isEmpty());
    }

    // New creates the profile on disk (copying the current selection) and switches to it; the
    // drop-down switches back; Delete removes the current profile; "launcher" cannot be deleted.
    void perfiles()
    {
        QQuickItem *borrar = item(QStringLiteral("perfilBorrar"));
        QVERIFY(borrar);
        QVERIFY(!borrar->isEnabled());

        crear(QStringLiteral("uno"));
        QCOMPARE(habilitados(rutaPerfil(QStringLiteral("uno"))), QStringList{QStringLiteral("alpha")});
        QCOMPARE(perfilActivo(), QStringLiteral("uno"));
        crear(QStringLiteral("dos"));
        QVERIFY(QFile::exists(rutaPerfil(QStringLiteral("dos"))));
        QCOMPARE(perfilActivo(), QStringLiteral("dos"));

        // The drop-down: open it, pick the entry "uno".
        QQuickItem *selector = item(QStringLiteral("perfiles"));
        clic(selector);
        QObject *lista = selector->property("popup").value<QObject *>();
        QVERIFY(lista);
        ESPERAR(lista->property("opened").toBool(), 15000);
        QQuickItem *entrada = nullptr;
        ESPERAR((entrada = buscarVisual(v.ventana()->contentItem(), [](QQuickItem *i) {
                     return i->inherits("QQuickItemDelegate") && i->isVisible()
                            && i->property("modelData").toMap().value(QStringLiteral("texto")).toString()
                                   == QLatin1String("uno");
                 })),
                15000);
        clic(entrada);
        ESPERAR2(v.modeloMods()->profile() == QLatin1String("uno"), kEspera, QString::fromUtf8(mostrado()));
        QCOMPARE(perfilActivo(), QStringLiteral("uno"));

        clic(borrar);
        ESPERAR2(!QFile::exists(rutaPerfil(QStringLiteral("uno"))), kEspera, QString::fromUtf8(mostrado()));
        QVERIFY(QFile::exists(rutaPerfil(QStringLiteral("dos"))));
        ESPERAR_IGUAL(v.modeloMods()->profile(), QStringLiteral("launcher"), 15000);
        QCOMPARE(perfilActivo(), QStringLiteral("launcher"));
        ESPERAR(!borrar->isEnabled(), 15000);
        ESPERAR_IGUAL(item(QStringLiteral("perfiles"))->property("displayText").toString(), QStringLiteral("launcher"), 15000);
    }

    // PLAY with a mod enabled: while the tool stages it (held halfway by the stand-in) the window
    // shows "Preparing mods…" and still takes clicks; Cancel kills the tool's process, the
    // half-staged plan is removed and no play starts. The same click without the hold starts
    // the game, so the check for no play above could have seen one.
    void cancelarPreparacionAlJugar()
    {
        checkout->addRuntimeSources();
        QFile juego(QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"));
        QVERIFY(juego.open(QIODevice::ReadOnly));
        checkout->addBuild(checkout->root() + QStringLiteral("/build"), juego.readAll());
        checkout->addLanguage(QStringLiteral("en"), QStringLiteral("English — USA"));
        checkout->setControl({{"apply", QJsonObject{{"pause", 600}}}});
        // The window reads the installation again, as it does when the player comes back to it.
        QSignalSpy leido(v.installer(), &InstallerBackend::buildStateRead);
        v.installer()->refreshState();
        ESPERAR(leido.size() >= 1 && v.installer()->languagesState().size() == 1, kEspera);
        QSignalSpy jugadas(v.lanzador(), &Lanzador::jugandoCambiado);
        clic(buscarVisual(v.ventana()->contentItem(), QStringLiteral("nav0")));
        ESPERAR(v.ventana()->property("pagina").toInt() == 0, 15000);
        QQuickItem *capa = item(QStringLiteral("capaPreparando"));
        QVERIFY(capa);
        QVERIFY(!capa->isVisible());
        clic(item(QStringLiteral("botonJugar")));
        ESPERAR2(capa->isVisible(), kEspera, QString::fromUtf8(mostrado()));
        QCOMPARE(item(QStringLiteral("textoPreparando"))->property("text").toString(), QStringLiteral("Preparing mods…"));
        ESPERAR(checkout->commands().contains(QStringLiteral("apply"))
                    && QFile::exists(checkout->path(QStringLiteral("data/mods/hooks/plan.json"))),
                kEspera);
        const qint64 pid = v.modeloMods()->pidHerramienta();
        QVERIFY(procesoVivo(pid));

        clic(item(QStringLiteral("cancelarPreparacion")));
        ESPERAR2(!capa->isVisible(), kEspera, QString::fromUtf8(mostrado()));
        QVERIFY(!procesoVivo(pid));
        ESPERAR_IGUAL(item(QStringLiteral("tostada"))->property("texto").toString(),
                      QStringLiteral("Mod preparation was cancelled; the game was not started."), 15000);
        QVERIFY(entregadoLoPendiente(v.ventana()));
        QCOMPARE(jugadas.count(), 0);
        QVERIFY(!v.lanzador()->jugando());
        QVERIFY(!v.abierto(QStringLiteral("dialogoError")));
        QCOMPARE(checkout->commands().last(), QStringLiteral("deactivate"));
        QVERIFY(!QFileInfo::exists(checkout->path(QStringLiteral("data/mods/hooks"))));

        checkout->setControl({});
        QSignalSpy terminados(v.lanzador(), &Lanzador::juegoTerminado);
        clic(item(QStringLiteral("botonJugar")));
        ESPERAR2(terminados.count() == 1, 60000, QString::fromUtf8(mostrado()));
        QVERIFY(jugadas.count() >= 1);
        QVERIFY(QFile::exists(checkout->path(QStringLiteral("data/mods/hooks/plan.json"))));
    }

    // A failure of the mod model crosses as a text key and a detail: the window shows both in
    // its own language. Here an export whose answer cannot be read, in Spanish.
    void falloEnElIdiomaDeLaVentana()
    {
        cerrarVentana();
        abrir(checkout->root(), QStringLiteral("es"));
        esperarLista(1);
        checkout->setControl({{"export", QJsonObject{{"stdout", "[\"x\"]"}}}});
        clic(buscarVisual(pagina(), [](QQuickItem *i) { return i->objectName() == QLatin1String("exportar"); }));
        ESPERAR2(v.abierto(QStringLiteral("dialogoError")), kEspera, QString::fromUtf8(mostrado()));
        QObject *dialogo = v.ventana()->findChild<QObject *>(QStringLiteral("dialogoError"));
        QCOMPARE(dialogo->property("texto").toString(), QStringLiteral("Error al exportar"));
        QCOMPARE(dialogo->property("detalle").toString(),
                 QStringLiteral("No se pudo leer el resultado de la exportación."));
    }

protected:
    QTemporaryDir fuera;
    std::unique_ptr<ModsCheckout> checkout;
    VentanaPrueba v;
};

// Not a test: the picture of the page that scripts/capture-mods.sh asks for, in a program run
// with KAL_CAPTURA_MODS set.
class CapturaModsUi : public PruebaModsUi
{
    Q_OBJECT

private slots:
    // With KAL_CAPTURA_MODS=<png> and KAL_CAPTURA_CHECKOUT=<checkout> (scripts/capture-mods.sh):
    // the page on that checkout after a click on Check, so the plan's checks show, scrolled to
    // its end and saved as a picture.
    void captura()
    {
        const QString png = qEnvironmentVariable("KAL_CAPTURA_MODS");
        abrir(qEnvironmentVariable("KAL_CAPTURA_CHECKOUT"), qEnvironmentVariable("KAL_CAPTURA_IDIOMA", QStringLiteral("en")));
        if (QTest::currentTestFailed())
            return;
        v.ventana()->resize(1400, 990);
        clic(item(QStringLiteral("comprobar")));
        ESPERAR2(item(QStringLiteral("comprobaciones"))->isVisible(), kEspera, QString::fromUtf8(mostrado()));
        // The pointer off the buttons, the page scrolled to its end, the notice fully shown.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
        QQuickItem *desplazable = buscarVisual(pagina(), [](QQuickItem *i) {
            return i->objectName() == QLatin1String("desplazable");
        });
        QVERIFY(desplazable);
        desplazable->setProperty("contentY", std::max(0.0, desplazable->property("contentHeight").toDouble()
                                                               - desplazable->height()));
        ESPERAR(item(QStringLiteral("tostada"))->opacity() > 0.99, 15000);
        QVERIFY(v.ventana()->grabWindow().save(png));
    }
};

KAL_TEST_MAIN_CON_VARIANTE(PruebaModsUi, CapturaModsUi, "KAL_CAPTURA_MODS")

#include "tst_mods_ui.moc"
