// Navegacion: the window driven without a pointer, from the keyboard or a game controller.
//
// It watches one window (vigilar) and keeps
// - whether the focus ring shows: after a key or a controller press, not after the pointer moved,
//   clicked or scrolled (`teclado`), and whether the last such input came from a controller
//   (`mando`, for the on-screen keyboard);
// - the arrow keys no item took: the focus moves to the nearest focusable item that way, inside
//   the open popup when one holds the focus; out of the sidebar into the page's first item and
//   from the page back to the sidebar's current entry;
// - Escape no item took: the focus returns to the sidebar's current entry;
// - Enter and Return no item took: the focused item is pressed as with Space;
// - Ctrl+Tab and Ctrl+Shift+Tab (outside popups and overlays): `paginaPedida(+1 / -1)`;
// - the overlay over the whole window (`capa`): while it shows, the focus is inside it, Tab and
//   the arrows stay inside it, Escape is its own; when it goes, the focus returns where it was;
// - a focus lost (its item hidden, disabled or destroyed, a dialog closed over a page that
//   changed): the focus goes back to the item that had it, else to the nearest item where it was;
// - the focused item kept inside the view of the list that scrolls it.
// The controller's presses arrive as keys through pulsar(), so both inputs share one path.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class Navegacion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool teclado READ teclado NOTIFY entradaChanged)
    Q_PROPERTY(bool mando READ mando NOTIFY entradaChanged)
    // The sidebar, and its entry for the page shown.
    Q_PROPERTY(QQuickItem *lateral MEMBER m_lateral NOTIFY lateralChanged)
    Q_PROPERTY(QQuickItem *entradaLateral MEMBER m_entradaLateral NOTIFY lateralChanged)
    // Where the focused item lies in the window, and whether a focusable item has the focus: what
    // the window's one focus ring follows (also through the lists that scroll it).
    Q_PROPERTY(QRectF marco READ marco NOTIFY marcoChanged)
    Q_PROPERTY(bool hayFoco READ hayFoco NOTIFY marcoChanged)
    // True while a text field has the focus.
    Q_PROPERTY(bool texto READ texto NOTIFY marcoChanged)
    // The on-screen keyboard while it shows for the controller: the controller's arrows, Enter
    // and Escape go to its function `tecla(key)` (true when it took the key) instead.
    Q_PROPERTY(QQuickItem *panelTexto MEMBER m_panelTexto NOTIFY panelTextoChanged)
    // The overlay over the whole window (the loading screen, the mods' preparation), or null.
    // It may name the item the focus takes when it shows (`principal`) and take Escape
    // (a function `escapar()`).
    Q_PROPERTY(QQuickItem *capa READ capa WRITE ponerCapa NOTIFY capaChanged)
    // Set while a capture of the Controls page listens: no navigation meanwhile.
    Q_PROPERTY(bool capturando MEMBER m_capturando NOTIFY capturandoChanged)

public:
    enum Direccion { Arriba, Abajo, Izquierda, Derecha };
    Q_ENUM(Direccion)

    explicit Navegacion(QObject *parent = nullptr);
    ~Navegacion() override;

    bool teclado() const { return m_teclado; }
    bool mando() const { return m_mando; }
    QRectF marco() const { return m_marco; }
    bool hayFoco() const { return m_hayFoco; }
    bool texto() const { return m_texto; }
    QQuickItem *capa() const { return m_capa; }
    void ponerCapa(QQuickItem *capa);

    Q_INVOKABLE void vigilar(QQuickWindow *ventana);

    // A key press and its release from the controller, delivered to the window like a real key.
    Q_INVOKABLE void pulsar(int tecla, int modificadores = 0, bool repetida = false);

    // Moves the focus one step in `direccion` from the focused item; false when nothing lies that
    // way.
    Q_INVOKABLE bool mover(int direccion);

    // The item of `items` nearest to `desde` in `direccion` (by the rule the arrows follow), or
    // null.
    Q_INVOKABLE QQuickItem *vecino(const QVariantList &items, QQuickItem *desde, int direccion) const;

    // Puts the on-screen keyboard away (the input method's panel).
    Q_INVOKABLE void ocultarTeclado();

    // True while a popup or dialog is open.
    Q_INVOKABLE bool hayPopup() const;

    // The items the focus visits from `desde` (included) in tab order, inside its popup when it
    // is in one: the set arrows and Tab move through.
    static QList<QQuickItem *> cadena(QQuickItem *desde);

signals:
    void entradaChanged();
    void lateralChanged();
    void capturandoChanged();
    void panelTextoChanged();
    void marcoChanged();
    void capaChanged();
    void paginaPedida(int paso);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void ponerEntrada(bool teclado, bool mando);
    bool teclaSinDueno(QKeyEvent *evento);
    void enfocar(QQuickItem *item);
    void mostrarEnfocado();
    void seguirEnfocado();
    void medirEnfocado();
    void pedirMedida();
    bool dentroDe(const QQuickItem *item, const QQuickItem *ancestro) const;
    bool enPopup(const QQuickItem *item) const;
    QQuickItem *primeroFueraDelLateral(QQuickItem *desde) const;
    QQuickItem *capaActiva() const;
    QList<QQuickItem *> itemsDeCapa() const;
    void entrarEnCapa();
    bool tabEnCapa(bool atras);
    void pedirRecuperacion();
    void recuperarFoco();

    QPointer<QQuickWindow> m_ventana;
    QPointer<QQuickItem> m_lateral;
    QPointer<QQuickItem> m_entradaLateral;
    QPointer<QQuickItem> m_panelTexto;
    bool m_teclado = false;
    bool m_mando = false;
    bool m_capturando = false;
    bool m_inyectando = false;
    QPointF m_ultimoPuntero{-1, -1};
    QRectF m_marco;
    bool m_hayFoco = false;
    bool m_medidaPedida = false;
    bool m_texto = false;
    QPointer<QQuickItem> m_seguido;
    // The last focusable item that had the focus outside popups, and where it was.
    QPointer<QQuickItem> m_antesDelPopup;
    QRectF m_marcoAntes;
    bool m_antesEnLateral = false;
    bool m_popupConFoco = false;
    bool m_recuperacionPedida = false;
    QPointer<QQuickItem> m_capa;
    QPointer<QQuickItem> m_antesDeLaCapa;
    QRectF m_marcoAntesDeLaCapa;
    bool m_capaDesdeLateral = false;
    QList<QMetaObject::Connection> m_seguimiento;
};
