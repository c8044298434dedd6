#include "navegacion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

// How far the pointer must move before the focus ring gives way to it: a hand resting on the
// mouse does not hide the ring.
constexpr qreal umbralPuntero = 4;

// The room kept between a focused item and the edge of the list that scrolls it.
constexpr qreal margenVista = 24;

bool esModificador(int tecla)
{
    return tecla == Qt::Key_Shift || tecla == Qt::Key_Control || tecla == Qt::Key_Alt
        || tecla == Qt::Key_Meta || tecla == Qt::Key_AltGr || tecla == Qt::Key_CapsLock;
}

QRectF enEscena(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The cost of moving from `desde` to `a` in `direccion`, or infinity when `a` does not lie that
// way: the gap along the direction, plus a heavier price for the gap across it (items in the same
// row or column come first), plus a little for the centres' offset (the closest of equals wins).
qreal coste(const QRectF &desde, const QRectF &a, int direccion)
{
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const QPointF cd = desde.center();
    const QPointF ca = a.center();
    qreal avance = 0;
    qreal hueco = 0;
    qreal desvio = 0;
    switch (direccion) {
    case Navegacion::Abajo:
        if (ca.y() <= cd.y() + 1 || a.top() <= desde.top() + 1)
            return inf;
        avance = std::max<qreal>(0, a.top() - desde.bottom());
        hueco = std::max<qreal>(0, std::max(a.left() - desde.right(), desde.left() - a.right()));
        desvio = std::abs(ca.x() - cd.x());
        break;
    case Navegacion::Arriba:
        if (ca.y() >= cd.y() - 1 || a.bottom() >= desde.bottom() - 1)
            return inf;
        avance = std::max<qreal>(0, desde.top() - a.bottom());
        hueco = std::max<qreal>(0, std::max(a.left() - desde.right(), desde.left() - a.right()));
        desvio = std::abs(ca.x() - cd.x());
        break;
    case Navegacion::Derecha:
        if (ca.x() <= cd.x() + 1 || a.left() <= desde.left() + 1)
            return inf;
        avance = std::max<qreal>(0, a.left() - desde.right());
        hueco = std::max<qreal>(0, std::max(a.top() - desde.bottom(), desde.top() - a.bottom()));
        desvio = std::abs(ca.y() - cd.y());
        break;
    case Navegacion::Izquierda:
        if (ca.x() >= cd.x() - 1 || a.right() >= desde.right() - 1)
            return inf;
        avance = std::max<qreal>(0, desde.left() - a.right());
        hueco = std::max<qreal>(0, std::max(a.top() - desde.bottom(), desde.top() - a.bottom()));
        desvio = std::abs(ca.y() - cd.y());
        break;
    default:
        return inf;
    }
    return avance + 4 * hueco + 0.1 * desvio;
}

// The item of `items` (other than `desde`) that costs least to reach from `desde` in
// `direccion`, or null when none lies that way.
QQuickItem *masCercano(const QList<QQuickItem *> &items, const QQuickItem *desde, int direccion)
{
    if (!desde)
        return nullptr;
    const QRectF origen = enEscena(desde);
    QQuickItem *mejor = nullptr;
    qreal menor = std::numeric_limits<qreal>::infinity();
    for (QQuickItem *item : items) {
        if (item == desde)
            continue;
        const qreal c = coste(origen, enEscena(item), direccion);
        if (c < menor) {
            menor = c;
            mejor = item;
        }
    }
    return mejor;
}

bool enfocable(const QQuickItem *item)
{
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0
        && item->height() > 0;
}

bool esTexto(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// The focusable items under `raiz` in the order Tab visits them (children in order, depth
// first), leaving out the popups' layer.
void enfocablesBajo(QQuickItem *raiz, QList<QQuickItem *> &items)
{
    const QList<QQuickItem *> hijos = raiz->childItems();
    for (QQuickItem *hijo : hijos) {
        if (!hijo->isVisible() || hijo->inherits("QQuickOverlay"))
            continue;
        if (enfocable(hijo))
            items << hijo;
        enfocablesBajo(hijo, items);
    }
}

} // namespace

Navegacion::Navegacion(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

Navegacion::~Navegacion() = default;

void Navegacion::vigilar(QQuickWindow *ventana)
{
    if (m_ventana == ventana)
        return;
    if (m_ventana)
        m_ventana->contentItem()->removeEventFilter(this);
    m_ventana = ventana;
    if (!ventana)
        return;
    ventana->contentItem()->installEventFilter(this);
    // Queued: a window being torn down changes its focus item too.
    connect(ventana, &QQuickWindow::activeFocusItemChanged, this, &Navegacion::mostrarEnfocado, Qt::QueuedConnection);
    connect(ventana, &QQuickWindow::activeFocusItemChanged, this, &Navegacion::seguirEnfocado, Qt::QueuedConnection);
}

QQuickItem *Navegacion::capaActiva() const
{
    return m_capa && m_capa->isVisible() && m_capa->window() == m_ventana ? m_capa.data() : nullptr;
}

QList<QQuickItem *> Navegacion::itemsDeCapa() const
{
    QList<QQuickItem *> items;
    if (QQuickItem *capa = capaActiva())
        enfocablesBajo(capa, items);
    return items;
}

void Navegacion::ponerCapa(QQuickItem *capa)
{
    if (capa == m_capa)
        return;
    const bool habia = capaActiva() != nullptr;
    m_capa = capa;
    emit capaChanged();
    if (!m_ventana)
        return;
    if (capa) {
        // The place to come back to is the one before the first overlay, not an overlay's item.
        if (!habia) {
            QQuickItem *actual = m_ventana->activeFocusItem();
            m_antesDeLaCapa = actual && enfocable(actual) && !enPopup(actual) ? actual : m_antesDelPopup.data();
            m_marcoAntesDeLaCapa = m_antesDeLaCapa ? enEscena(m_antesDeLaCapa) : m_marcoAntes;
            m_capaDesdeLateral = m_antesDeLaCapa ? dentroDe(m_antesDeLaCapa, m_lateral) : m_antesEnLateral;
        }
        // Queued: the overlay's items show in the same round as the overlay.
        QMetaObject::invokeMethod(this, &Navegacion::entrarEnCapa, Qt::QueuedConnection);
        return;
    }
    QPointer<QQuickItem> antes = m_antesDeLaCapa;
    m_antesDeLaCapa = nullptr;
    QMetaObject::invokeMethod(this, [this, antes]() {
        QQuickItem *actual = m_ventana ? m_ventana->activeFocusItem() : nullptr;
        if (capaActiva() || enPopup(actual))
            return;
        if (antes && enfocable(antes)) {
            enfocar(antes);
            return;
        }
        // What had the focus before is gone (the page changed meanwhile): the nearest item to
        // where it was.
        m_antesDelPopup = nullptr;
        m_marcoAntes = m_marcoAntesDeLaCapa;
        m_antesEnLateral = m_capaDesdeLateral;
        recuperarFoco();
    }, Qt::QueuedConnection);
}

void Navegacion::entrarEnCapa()
{
    QQuickItem *capa = capaActiva();
    QQuickItem *actual = m_ventana ? m_ventana->activeFocusItem() : nullptr;
    // A dialog open over the overlay keeps the focus.
    if (!capa || enPopup(actual))
        return;
    auto *principal = qvariant_cast<QQuickItem *>(capa->property("principal"));
    if (principal && enfocable(principal) && dentroDe(principal, capa)) {
        if (actual != principal)
            enfocar(principal);
        return;
    }
    if (actual && enfocable(actual) && dentroDe(actual, capa))
        return;
    const QList<QQuickItem *> items = itemsDeCapa();
    if (!items.isEmpty())
        enfocar(items.first());
}

bool Navegacion::tabEnCapa(bool atras)
{
    const QList<QQuickItem *> items = itemsDeCapa();
    if (items.isEmpty())
        return false;
    const qsizetype i = items.indexOf(m_ventana->activeFocusItem());
    const qsizetype n = items.size();
    const qsizetype siguiente = i < 0 ? (atras ? n - 1 : 0) : (i + (atras ? n - 1 : 1)) % n;
    enfocar(items.at(siguiente));
    return true;
}

void Navegacion::pedirRecuperacion()
{
    // After the next frame: the items that replace the lost one (a list made again, a page
    // shown) are laid out by then.
    if (m_recuperacionPedida || !m_ventana)
        return;
    m_recuperacionPedida = true;
    connect(m_ventana, &QQuickWindow::frameSwapped, this, &Navegacion::recuperarFoco,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    m_ventana->update();
}

void Navegacion::recuperarFoco()
{
    m_recuperacionPedida = false;
    // An inactive window has no focus item: it gets its own back when it is active again.
    if (!m_ventana || !m_ventana->isActive())
        return;
    QQuickItem *actual = m_ventana->activeFocusItem();
    if (actual && actual != m_ventana->contentItem()
        && (enfocable(actual) || (enPopup(actual) && actual->isVisible())))
        return;
    if (capaActiva()) {
        entrarEnCapa();
        return;
    }
    if (m_antesDelPopup && enfocable(m_antesDelPopup)) {
        enfocar(m_antesDelPopup);
        return;
    }
    if (m_marcoAntes.isNull())
        return;
    // The nearest item to where the focus was, on the same side of the sidebar's edge; a text
    // field only when nothing else is near (it would bring up the on-screen keyboard).
    QList<QQuickItem *> items;
    enfocablesBajo(m_ventana->contentItem(), items);
    QQuickItem *mejor = nullptr;
    qreal menor = std::numeric_limits<qreal>::infinity();
    const QPointF centro = m_marcoAntes.center();
    for (QQuickItem *item : std::as_const(items)) {
        if (dentroDe(item, m_lateral) != m_antesEnLateral)
            continue;
        const QRectF r = enEscena(item);
        if (!QRectF(QPointF(0, 0), m_ventana->size()).intersects(r))
            continue;
        const QPointF d = r.center() - centro;
        const qreal distancia = std::hypot(d.x(), d.y()) + (esTexto(item) ? 400 : 0);
        if (distancia < menor) {
            menor = distancia;
            mejor = item;
        }
    }
    if (!mejor && m_entradaLateral && m_entradaLateral->isVisible())
        mejor = m_entradaLateral;
    enfocar(mejor);
}

void Navegacion::ponerEntrada(bool teclado, bool mando)
{
    if (teclado == m_teclado && mando == m_mando)
        return;
    m_teclado = teclado;
    m_mando = mando;
    emit entradaChanged();
    if (m_teclado)
        mostrarEnfocado();
}

void Navegacion::pulsar(int tecla, int modificadores, bool repetida)
{
    if (!m_ventana || m_capturando)
        return;
    const auto mods = Qt::KeyboardModifiers(modificadores);
    const QString texto = tecla == Qt::Key_Return ? QStringLiteral("\r") : QString();
    m_inyectando = true;
    QKeyEvent pulsada(QEvent::KeyPress, tecla, mods, texto, repetida);
    QCoreApplication::sendEvent(m_ventana, &pulsada);
    QKeyEvent soltada(QEvent::KeyRelease, tecla, mods, texto, repetida);
    QCoreApplication::sendEvent(m_ventana, &soltada);
    m_inyectando = false;
}

bool Navegacion::eventFilter(QObject *objeto, QEvent *evento)
{
    switch (evento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        if (objeto == m_ventana)
            ponerEntrada(false, false);
        break;
    case QEvent::MouseMove:
        if (objeto == m_ventana) {
            const QPointF donde = static_cast<QMouseEvent *>(evento)->globalPosition();
            if (m_ultimoPuntero.x() >= 0 && (donde - m_ultimoPuntero).manhattanLength() > umbralPuntero)
                ponerEntrada(false, false);
            m_ultimoPuntero = donde;
        }
        break;
    case QEvent::FocusIn:
        if (auto *item = qobject_cast<QQuickItem *>(objeto); item && m_ventana && item->window() == m_ventana) {
            if (enPopup(item)) {
                m_popupConFoco = true;
            } else if (enfocable(item)) {
                m_antesDelPopup = item;
                m_marcoAntes = enEscena(item);
                m_antesEnLateral = dentroDe(item, m_lateral);
            }
        }
        break;
    case QEvent::KeyPress: {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (objeto == m_ventana) {
            if (!esModificador(tecla->key()))
                ponerEntrada(true, m_inyectando);
            // The controller types on the on-screen keyboard while it shows.
            if (m_inyectando && m_panelTexto) {
                const int k = tecla->key();
                if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right
                    || k == Qt::Key_Return || k == Qt::Key_Escape) {
                    QVariant tomada;
                    QMetaObject::invokeMethod(m_panelTexto, "tecla", Q_RETURN_ARG(QVariant, tomada),
                                              Q_ARG(QVariant, k));
                    if (tomada.toBool())
                        return true;
                }
            }
            // Pages switch from anywhere but an open popup or overlay, before any item sees the
            // key; Tab stays inside the overlay.
            const bool tab = tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab;
            const bool atrasTab = tecla->key() == Qt::Key_Backtab || (tecla->modifiers() & Qt::ShiftModifier);
            if (tab && !(tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !m_capturando
                && capaActiva() && !enPopup(m_ventana->activeFocusItem()) && tabEnCapa(atrasTab))
                return true;
            if (tab && (tecla->modifiers() & Qt::ControlModifier) && !m_capturando) {
                if (!enPopup(m_ventana->activeFocusItem()) && !capaActiva()) {
                    const bool atras = tecla->key() == Qt::Key_Backtab || (tecla->modifiers() & Qt::ShiftModifier);
                    emit paginaPedida(atras ? -1 : 1);
                }
                return true;
            }
        } else if (m_ventana && objeto == m_ventana->contentItem() && !m_capturando) {
            // Only what no item took comes this far.
            return teclaSinDueno(tecla);
        } else if (m_ventana && !m_capturando && objeto->inherits("QQuickPopupItem")) {
            // A popup keeps every key from the window behind it: what its items left reaches
            // the popup itself. Escape stays the popup's own (it closes it).
            const int k = tecla->key();
            if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right
                || k == Qt::Key_Return || k == Qt::Key_Enter)
                return teclaSinDueno(tecla);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool Navegacion::teclaSinDueno(QKeyEvent *evento)
{
    const auto mods = evento->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    switch (evento->key()) {
    case Qt::Key_Up:
        return mover(Arriba);
    case Qt::Key_Down:
        return mover(Abajo);
    case Qt::Key_Left:
        return mover(Izquierda);
    case Qt::Key_Right:
        return mover(Derecha);
    case Qt::Key_Escape: {
        QQuickItem *actual = m_ventana->activeFocusItem();
        if (QQuickItem *capa = capaActiva(); capa && !enPopup(actual)) {
            // The overlay's own Escape; nothing behind it is reached.
            if (capa->metaObject()->indexOfMethod("escapar()") >= 0)
                QMetaObject::invokeMethod(capa, "escapar");
            return true;
        }
        if (!m_entradaLateral || !m_entradaLateral->isVisible() || enPopup(actual)
            || (actual && dentroDe(actual, m_lateral)))
            return false;
        enfocar(m_entradaLateral);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QQuickItem *actual = m_ventana->activeFocusItem();
        if (!actual || actual == m_ventana->contentItem() || !actual->activeFocusOnTab()
            || esTexto(actual))
            return false;
        // Buttons, switches and check boxes take Space; Enter does the same here.
        QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_ventana, &pulsada);
        QKeyEvent soltada(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_ventana, &soltada);
        return true;
    }
    default:
        return false;
    }
}

QList<QQuickItem *> Navegacion::cadena(QQuickItem *desde)
{
    QList<QQuickItem *> items;
    if (!desde)
        return items;
    QSet<QQuickItem *> vistos{desde};
    items << desde;
    QQuickItem *siguiente = desde->nextItemInFocusChain(true);
    while (siguiente && !vistos.contains(siguiente)) {
        vistos.insert(siguiente);
        if (enfocable(siguiente))
            items << siguiente;
        siguiente = siguiente->nextItemInFocusChain(true);
    }
    return items;
}

bool Navegacion::mover(int direccion)
{
    if (!m_ventana)
        return false;
    QQuickItem *actual = m_ventana->activeFocusItem();
    QQuickItem *capa = enPopup(actual) ? nullptr : capaActiva();
    if (capa && (!actual || !enfocable(actual) || !dentroDe(actual, capa))) {
        entrarEnCapa();
        return true;
    }
    if (actual && !enfocable(actual) && enPopup(actual)) {
        // A popup holds the focus but none of its items does yet: its first item.
        const QList<QQuickItem *> items = cadena(actual);
        if (items.size() < 2)
            return false;
        enfocar(items.at(1));
        return true;
    }
    if (!actual || actual == m_ventana->contentItem() || !enfocable(actual)) {
        // Nothing focused yet: the journey starts at the sidebar's current entry.
        QQuickItem *inicio = m_entradaLateral && m_entradaLateral->isVisible()
            ? m_entradaLateral.data()
            : primeroFueraDelLateral(m_ventana->contentItem());
        if (!inicio)
            return false;
        enfocar(inicio);
        return true;
    }

    const bool desdeLateral = m_lateral && dentroDe(actual, m_lateral);
    if (desdeLateral && direccion == Derecha) {
        if (QQuickItem *primero = primeroFueraDelLateral(actual)) {
            enfocar(primero);
            return true;
        }
        return false;
    }

    QQuickItem *mejor = masCercano(capa ? itemsDeCapa() : cadena(actual), actual, direccion);

    // Leaving the page to the left lands on the sidebar's entry for it, not on whichever entry
    // happens to be level with the item.
    if (!capa && !desdeLateral && direccion == Izquierda && m_entradaLateral && m_entradaLateral->isVisible()
        && !enPopup(actual) && (!mejor || dentroDe(mejor, m_lateral))) {
        enfocar(m_entradaLateral);
        return true;
    }
    if (!mejor)
        return false;
    enfocar(mejor);
    return true;
}

QQuickItem *Navegacion::vecino(const QVariantList &items, QQuickItem *desde, int direccion) const
{
    QList<QQuickItem *> lista;
    for (const QVariant &v : items) {
        if (auto *item = qobject_cast<QQuickItem *>(v.value<QObject *>()))
            lista << item;
    }
    return masCercano(lista, desde, direccion);
}

QQuickItem *Navegacion::primeroFueraDelLateral(QQuickItem *desde) const
{
    // The chain runs through the sidebar, then the page, then the title bar: from the sidebar
    // (or from nothing focused), the first item outside the sidebar is the page's first.
    const QList<QQuickItem *> todos = cadena(desde);
    for (QQuickItem *item : todos) {
        if (item != m_ventana->contentItem() && !dentroDe(item, m_lateral) && !enPopup(item))
            return item;
    }
    return nullptr;
}

void Navegacion::ocultarTeclado()
{
    QGuiApplication::inputMethod()->hide();
}

bool Navegacion::hayPopup() const
{
    if (!m_ventana)
        return false;
    const QList<QQuickItem *> hijos = m_ventana->contentItem()->childItems();
    for (QQuickItem *hijo : hijos) {
        if (!hijo->inherits("QQuickOverlay"))
            continue;
        const QList<QQuickItem *> popups = hijo->childItems();
        for (QQuickItem *popup : popups) {
            if (popup->inherits("QQuickPopupItem") && popup->isVisible())
                return true;
        }
    }
    return false;
}

void Navegacion::enfocar(QQuickItem *item)
{
    if (item)
        item->forceActiveFocus(Qt::TabFocusReason);
}

bool Navegacion::dentroDe(const QQuickItem *item, const QQuickItem *ancestro) const
{
    if (!ancestro)
        return false;
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p == ancestro)
            return true;
    }
    return false;
}

bool Navegacion::enPopup(const QQuickItem *item) const
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

void Navegacion::seguirEnfocado()
{
    for (const QMetaObject::Connection &c : std::as_const(m_seguimiento))
        disconnect(c);
    m_seguimiento.clear();
    m_seguido = m_ventana ? m_ventana->activeFocusItem() : nullptr;
    if (m_seguido && !m_seguido->window())
        m_seguido = nullptr;

    // A dialog that closes leaves the focus on the window's root: it goes back to the item that
    // had it before the dialog took it, so that the keyboard and the controller keep their place.
    // (Which item had it is noted as the focus moves, in eventFilter.)
    // A focus lost otherwise (its item hidden or destroyed) goes to the nearest item, and an
    // item outside the overlay that shows goes back into it.
    if (m_seguido && enPopup(m_seguido)) {
        m_popupConFoco = true;
    } else if (m_seguido && enfocable(m_seguido)) {
        m_popupConFoco = false;
        if (QQuickItem *capa = capaActiva(); capa && !dentroDe(m_seguido, capa)) {
            entrarEnCapa();
            return;
        }
    } else if (m_popupConFoco && m_antesDelPopup && enfocable(m_antesDelPopup)) {
        m_popupConFoco = false;
        enfocar(m_antesDelPopup);
        return;
    } else {
        m_popupConFoco = false;
        pedirRecuperacion();
    }
    if (m_seguido && enfocable(m_seguido)) {
        // The item moves on screen when it or any item holding it moves or resizes (a list
        // scrolling moves its content item).
        for (QQuickItem *p = m_seguido; p; p = p->parentItem()) {
            m_seguimiento << connect(p, &QQuickItem::xChanged, this, &Navegacion::pedirMedida)
                          << connect(p, &QQuickItem::yChanged, this, &Navegacion::pedirMedida)
                          << connect(p, &QQuickItem::widthChanged, this, &Navegacion::pedirMedida)
                          << connect(p, &QQuickItem::heightChanged, this, &Navegacion::pedirMedida)
                          << connect(p, &QQuickItem::visibleChanged, this, &Navegacion::pedirMedida)
                          << connect(p, &QQuickItem::enabledChanged, this, &Navegacion::pedirMedida)
                          << connect(p, &QQuickItem::parentChanged, this, &Navegacion::seguirEnfocado,
                                     Qt::QueuedConnection);
        }
    }
    medirEnfocado();
}

void Navegacion::pedirMedida()
{
    // Measured once the moves of this round are over, and never in the middle of an item's
    // destruction (items announce their last moves while they are torn down).
    if (m_medidaPedida)
        return;
    m_medidaPedida = true;
    QMetaObject::invokeMethod(this, [this]() {
        m_medidaPedida = false;
        medirEnfocado();
    }, Qt::QueuedConnection);
}

void Navegacion::medirEnfocado()
{
    const bool hay = m_seguido && enfocable(m_seguido);
    const QRectF marco = hay ? enEscena(m_seguido) : QRectF();
    if (hay && m_seguido == m_antesDelPopup)
        m_marcoAntes = marco;
    // An item hidden or disabled keeps the focus it had: it goes to the nearest item instead.
    if (!hay && m_seguido && m_ventana && m_ventana->activeFocusItem() == m_seguido && !enPopup(m_seguido))
        pedirRecuperacion();
    const bool texto = m_seguido && (m_seguido->inherits("QQuickTextInput") || m_seguido->inherits("QQuickTextEdit"))
        && !m_seguido->property("readOnly").toBool();
    if (hay == m_hayFoco && marco == m_marco && texto == m_texto)
        return;
    m_hayFoco = hay;
    m_marco = marco;
    m_texto = texto;
    emit marcoChanged();
}

void Navegacion::mostrarEnfocado()
{
    if (!m_teclado || !m_ventana)
        return;
    QQuickItem *item = m_ventana->activeFocusItem();
    if (!item || item == m_ventana->contentItem())
        return;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const QRectF r = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        const qreal alto = p->height();
        const qreal contenido = p->property("contentHeight").toReal();
        if (contenido <= alto)
            continue;
        const qreal y = p->property("contentY").toReal();
        const qreal origenY = p->property("originY").toReal() - p->property("topMargin").toReal();
        const qreal maximo = p->property("originY").toReal() + contenido + p->property("bottomMargin").toReal() - alto;
        qreal nuevo = y;
        if (r.height() + 2 * margenVista >= alto || r.top() < margenVista)
            nuevo = y + r.top() - margenVista;
        else if (r.bottom() > alto - margenVista)
            nuevo = y + r.bottom() - (alto - margenVista);
        nuevo = std::clamp(nuevo, origenY, std::max(origenY, maximo));
        if (!qFuzzyCompare(nuevo + 1, y + 1))
            p->setProperty("contentY", nuevo);
    }
}
