/*
 * Opens the launcher's main window over a test checkout and tears it down again. abrir builds the
 * back-end objects, the QML engine and the window, then waits for exposure, optional focus and the
 * installer's state; cerrar stops a running play before anything is destroyed. Every lookup goes
 * through objeto, which searches the visual tree before the object tree; dentro, the property
 * readers and mostrado build on it. Clicks are real pointer events sent through xdotool once the
 * target is shown and the window has drawn.
 */
#include "ventana_prueba.h"

#include "entrada_real.h"
#include "esperar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickStyle>
#include <QSettings>
#include <QTest>

void VentanaPrueba::identidad()
{
    QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAL_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

void VentanaPrueba::ajustesIniciales(const QVariantMap &ajustes)
{
    QSettings almacen;
    // Removing the group first drops keys left by an earlier test, so only the given map is in
    // force; sync writes it out before a window reads the store.
    almacen.remove(QStringLiteral("ajustes"));
    almacen.beginGroup(QStringLiteral("ajustes"));
    for (auto it = ajustes.cbegin(); it != ajustes.cend(); ++it)
        almacen.setValue(it.key(), it.value());
    almacen.endGroup();
    almacen.sync();
}

void VentanaPrueba::abrir(const QString &raiz, int pestana, const QString &idioma, bool activar)
{
    // Calling cerrar first lets one fixture reopen the window, for another checkout, page or
    // language.
    cerrar();
    const Checkout checkout = Checkout::at(raiz);
    m_lanzador = std::make_unique<Lanzador>();
    m_installer = std::make_unique<InstallerBackend>(checkout);
    m_mods = std::make_unique<ModsModel>(checkout);
    m_mando = std::make_unique<Mando>();
    m_motor = std::make_unique<QQmlApplicationEngine>();
    m_ventana = cargarVentanaLanzador(*m_motor, m_lanzador.get(), m_installer.get(), m_mods.get(), m_mando.get(),
                                      pestana, idioma);
    // On failure QVERIFY2 returns from abrir, so the placement and waits below run only with a
    // loaded window.
    QVERIFY2(m_ventana, "the main window did not load");
    m_ventana->setPosition(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(m_ventana, 20000));
    if (activar) {
        m_ventana->requestActivate();
        ESPERAR(m_ventana->isActive(), 20000);
    }
    // The installation's state, read after the first frame.
    ESPERAR(m_installer->stateKnown(), 30000);
}

void VentanaPrueba::cerrar()
{
    if (m_lanzador && m_lanzador->jugando()) {
        // The wait's result is ignored: teardown goes on even if the play has not ended after 15
        // seconds.
        m_lanzador->detener();
        (void)QTest::qWaitFor([this] { return !m_lanzador->jugando(); }, 15000);
    }
    // The engine goes before the back-end objects the window was given; m_ventana is only cleared
    // here, not deleted.
    m_motor.reset();
    m_ventana = nullptr;
    m_mando.reset();
    m_mods.reset();
    m_installer.reset();
    m_lanzador.reset();
}

QObject *VentanaPrueba::objeto(const QString &nombre) const
{
    if (!m_ventana)
        return nullptr;
    // A visual-tree match wins over an object-tree object of the same name.
    if (QQuickItem *item = buscarVisual(m_ventana->contentItem(), nombre))
        return item;
    return m_ventana->findChild<QObject *>(nombre);
}

QQuickItem *VentanaPrueba::dentro(const QString &parte, const QString &nombre) const
{
    QObject *p = objeto(parte);
    if (!p)
        return nullptr;
    // Searched in order: the part's object tree, its visual tree, then a popup's contentItem.
    if (auto *hallado = p->findChild<QQuickItem *>(nombre))
        return hallado;
    if (auto *item = qobject_cast<QQuickItem *>(p)) {
        if (QQuickItem *hallado = buscarVisual(item, nombre))
            return hallado;
    }
    // A popup keeps its content under its own item, outside its object tree.
    auto *contenido = qvariant_cast<QQuickItem *>(p->property("contentItem"));
    return contenido ? buscarVisual(contenido, nombre) : nullptr;
}

bool VentanaPrueba::abierto(const QString &nombre) const
{
    const QObject *o = objeto(nombre);
    // A missing "opened" property reads as an invalid QVariant, which gives false.
    return o && o->property("opened").toBool();
}

bool VentanaPrueba::mostrandose(const QString &nombre) const
{
    const QObject *o = objeto(nombre);
    return o && o->property("visible").toBool();
}

QObject *VentanaPrueba::ajustes() const
{
    return m_ventana ? qvariant_cast<QObject *>(m_ventana->property("ajustesGuardados")) : nullptr;
}

QVariant VentanaPrueba::ajuste(const char *clave) const
{
    QObject *a = ajustes();
    return a ? a->property(clave) : QVariant();
}

int VentanaPrueba::pagina() const
{
    // -1 when no window is open.
    return m_ventana ? m_ventana->property("pagina").toInt() : -1;
}

QByteArray VentanaPrueba::mostrado() const
{
    QObject *d = objeto(QStringLiteral("dialogoError"));
    QObject *t = objeto(QStringLiteral("tostada"));
    // With neither object made yet, the text is "dialog: ; notice: ".
    return (QStringLiteral("dialog: ")
            + (d ? d->property("texto").toString() + " / " + d->property("detalle").toString() : QString())
            + QStringLiteral("; notice: ") + (t ? t->property("texto").toString() : QString()))
        .toUtf8();
}

void VentanaPrueba::clic(QQuickItem *destino) const
{
    QVERIFY(destino);
    // A zero width means the item has not been laid out, and the click's coordinates would be
    // wrong.
    ESPERAR(destino->isVisible() && destino->width() > 0, 15000);
    QVERIFY(dibujado(m_ventana));
    const QString fallo = ejecutarXdotool(clicXdotool(destino));
    QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
}

void VentanaPrueba::xdotool(const QStringList &args) const
{
    const QString fallo = ejecutarXdotool(args);
    QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
}

QByteArray leerArchivo(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool escribirArchivo(const QString &ruta, const QByteArray &contenido)
{
    // The result of mkpath is not checked; a folder that could not be made shows up as the open
    // failing below.
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    // A short write also returns false, not only a failed open.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenido) == contenido.size();
}
