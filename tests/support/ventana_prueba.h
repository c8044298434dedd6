// VentanaPrueba: the launcher's main window on a test checkout, for the end-to-end window tests.
// It owns the real back-end objects (made for the checkout the test names), the engine and the
// window, and tears them down in order; lookups in the window, real clicks through xdotool and
// the settings store are here once. Use it with a private display (private_display.h).
#pragma once

#include "installer_backend.h"
#include "lanzador.h"
#include "mando.h"
#include "mods_model.h"

#include <QByteArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <memory>

class VentanaPrueba
{
public:
    VentanaPrueba() = default;
    ~VentanaPrueba() { cerrar(); }
    VentanaPrueba(const VentanaPrueba &) = delete;
    VentanaPrueba &operator=(const VentanaPrueba &) = delete;

    // The application identity every window test runs under (the launcher's settings store),
    // the Basic style. Call from initTestCase().
    static void identidad();
    // Empties the settings group "ajustes" and writes `ajustes` into it.
    static void ajustesIniciales(const QVariantMap &ajustes = {});

    // Makes the back-end objects for the checkout at `raiz` and opens the window on page
    // `pestana` in `idioma` (empty: the settings' own), placed at the top left and exposed (a
    // window with nothing installed turns to the Install page once it has read the state), and
    // waits until the installation's state is known.
    // `activar` also waits until it has the keyboard focus. Fails the current test otherwise;
    // check QTest::currentTestFailed() after it.
    void abrir(const QString &raiz, int pestana, const QString &idioma = QStringLiteral("en"),
               bool activar = false);
    // Ends a play still running, then destroys the window, the engine and the back-end objects.
    void cerrar();

    Lanzador *lanzador() const { return m_lanzador.get(); }
    InstallerBackend *installer() const { return m_installer.get(); }
    ModsModel *modeloMods() const { return m_mods.get(); }
    Mando *mando() const { return m_mando.get(); }
    QQuickWindow *ventana() const { return m_ventana; }

    // The object named `nombre` anywhere in the window: the visual tree first (repeater
    // delegates, loader and popup contents hang only there), then the object tree.
    QObject *objeto(const QString &nombre) const;
    QQuickItem *item(const QString &nombre) const { return qobject_cast<QQuickItem *>(objeto(nombre)); }
    // An item inside one of the window's parts (a page, a dialog, the sidebar), by object name.
    QQuickItem *dentro(const QString &parte, const QString &nombre) const;
    // Whether the window's dialog `nombre` is open, or shown at all; the window makes each
    // dialog the first time it opens, so one never opened is neither.
    bool abierto(const QString &nombre) const;
    bool mostrandose(const QString &nombre) const;
    // The player's settings as the window holds them, and one of them.
    QObject *ajustes() const;
    QVariant ajuste(const char *clave) const;
    int pagina() const;
    // What the window is showing, for failure messages: the error dialog and the notice.
    QByteArray mostrado() const;

    // A real click in the middle of `destino` once it is shown and placed. Fails the test
    // otherwise.
    void clic(QQuickItem *destino) const;
    // Runs xdotool with these arguments (keys, typing); fails the test when it fails.
    void xdotool(const QStringList &args) const;

private:
    std::unique_ptr<Lanzador> m_lanzador;
    std::unique_ptr<InstallerBackend> m_installer;
    std::unique_ptr<ModsModel> m_mods;
    std::unique_ptr<Mando> m_mando;
    std::unique_ptr<QQmlApplicationEngine> m_motor;
    QQuickWindow *m_ventana = nullptr;
};

// Files the window tests read and write.
QByteArray leerArchivo(const QString &ruta);
// Writes `contenido` to `ruta`, creating its folder; false when it could not.
bool escribirArchivo(const QString &ruta, const QByteArray &contenido);
