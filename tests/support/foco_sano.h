// Where the focus must be after every key for a player without a pointer: on an item that is
// shown, enabled and inside the window (not cut off by the view that scrolls it), inside the
// top-most layer (an open modal dialog, else the overlay that covers the window), with the
// focus ring drawn around it.
#pragma once

#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QTest>

namespace foco_sano {

inline QRectF enEscena(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

inline bool dentroDe(const QQuickItem *item, const QQuickItem *ancestro)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestro)
            return true;
    return false;
}

inline QString nombre(const QQuickItem *item)
{
    return QStringLiteral("\"%1\" (%2)").arg(item->objectName(), QString::fromLatin1(item->metaObject()->className()));
}

// The popup items of the modal popups open in the window.
inline QList<QQuickItem *> dialogosAbiertos(QQuickWindow *ventana)
{
    QSet<QObject *> objetos;
    for (QObject *o : ventana->findChildren<QObject *>())
        objetos.insert(o);
    for (QObject *o : ventana->contentItem()->findChildren<QObject *>())
        objetos.insert(o);
    QList<QQuickItem *> items;
    for (QObject *o : std::as_const(objetos)) {
        if (!o->inherits("QQuickPopup") || !o->property("visible").toBool() || !o->property("modal").toBool())
            continue;
        if (auto *contenido = qvariant_cast<QQuickItem *>(o->property("contentItem")); contenido && contenido->parentItem())
            items << contenido->parentItem();
    }
    return items;
}

// The overlay Navegacion keeps the focus in, or null.
inline QQuickItem *capa(QQuickWindow *ventana)
{
    QQmlEngine *motor = qmlEngine(ventana);
    if (!motor)
        return nullptr;
    const int tipo = qmlTypeId("Velkarn", 1, 0, "Navegacion");
    QObject *navegacion = tipo >= 0 ? motor->singletonInstance<QObject *>(tipo) : nullptr;
    return navegacion ? qvariant_cast<QQuickItem *>(navegacion->property("capa")) : nullptr;
}

// What is wrong with the focus now, or an empty text.
inline QString fallo(QQuickWindow *ventana)
{
    QQuickItem *foco = ventana->activeFocusItem();
    if (!foco || foco == ventana->contentItem())
        return QStringLiteral("nothing has the focus");
    if (!foco->isVisible())
        return nombre(foco) + QStringLiteral(" has the focus but is hidden");
    if (!foco->isEnabled())
        return nombre(foco) + QStringLiteral(" has the focus but is disabled");
    const QRectF r = enEscena(foco);
    if (r.isEmpty() || !QRectF(QPointF(0, 0), ventana->size()).adjusted(-1, -1, 1, 1).contains(r))
        return nombre(foco) + QStringLiteral(" has the focus outside the window");
    for (QQuickItem *p = foco->parentItem(); p; p = p->parentItem()) {
        if (p->clip() && !enEscena(p).adjusted(-1, -1, 1, 1).contains(r))
            return nombre(foco) + QStringLiteral(" has the focus but its view ") + nombre(p) + QStringLiteral(" cuts it off");
    }
    const QList<QQuickItem *> dialogos = dialogosAbiertos(ventana);
    if (!dialogos.isEmpty()) {
        for (QQuickItem *d : dialogos)
            if (dentroDe(foco, d))
                return {};
        return nombre(foco) + QStringLiteral(" has the focus behind an open dialog");
    }
    if (QQuickItem *c = capa(ventana); c && c->isVisible() && !dentroDe(foco, c))
        return nombre(foco) + QStringLiteral(" has the focus behind the overlay ") + nombre(c);
    return {};
}

// The ring is drawn around the focused item (it follows it once the item is measured).
inline bool anilloAlrededor(QQuickWindow *ventana, QQuickItem *anillo, int ms = 5000)
{
    return QTest::qWaitFor([&] {
        QQuickItem *foco = ventana->activeFocusItem();
        if (!anillo || !foco || !anillo->isVisible())
            return false;
        const QRectF a = enEscena(anillo);
        const QRectF i = enEscena(foco);
        return a.contains(i) && a.adjusted(6, 6, -6, -6).width() <= i.width();
    }, ms);
}

} // namespace foco_sano
