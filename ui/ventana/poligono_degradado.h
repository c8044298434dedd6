// PoligonoDegradado: a convex polygon filled with a linear gradient, drawn as vertex-coloured
// triangles. The polygon is cut along the lines where the gradient meets its stops; between two
// stops the colour is linear in the position, so the rasteriser's interpolation of the vertices'
// colours is the gradient itself. Under a software renderer that is far cheaper than a gradient
// looked up per pixel or a cached layer: nothing is sampled. Home's blades, the Play button's
// blade and triangle and the title bar's glyphs are drawn with it.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QVariantList>

class PoligonoDegradado : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The corners, in order, in the item's coordinates.
    Q_PROPERTY(QList<QPointF> puntos READ puntos WRITE setPuntos NOTIFY aspectoChanged)
    // The gradient runs from `desde` (position 0) to `hasta` (position 1), as LinearGradient's
    // x1/y1 and x2/y2; before the first and after the last stop it keeps their colours.
    Q_PROPERTY(QPointF desde READ desde WRITE setDesde NOTIFY aspectoChanged)
    Q_PROPERTY(QPointF hasta READ hasta WRITE setHasta NOTIFY aspectoChanged)
    // The stops: [[position, colour], ...] in increasing position.
    Q_PROPERTY(QVariantList paradas READ paradas WRITE setParadas NOTIFY aspectoChanged)

public:
    explicit PoligonoDegradado(QQuickItem *parent = nullptr);

    QList<QPointF> puntos() const { return m_puntos; }
    QPointF desde() const { return m_desde; }
    QPointF hasta() const { return m_hasta; }
    QVariantList paradas() const { return m_paradas; }
    void setPuntos(const QList<QPointF> &p);
    void setDesde(const QPointF &p);
    void setHasta(const QPointF &p);
    void setParadas(const QVariantList &p);

    // The gradient's colour at (x, y), not premultiplied.
    Q_INVOKABLE QColor colorEn(qreal x, qreal y) const;

signals:
    void aspectoChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *) override;

private:
    struct Parada
    {
        qreal posicion;
        QColor color;
    };
    struct Premultiplicado
    {
        float r = 0, g = 0, b = 0, a = 0;
    };

    void cambiar();
    qreal posicionEn(QPointF p) const;
    Premultiplicado colorEnPosicion(qreal t) const;

    QList<QPointF> m_puntos;
    QPointF m_desde;
    QPointF m_hasta{0, 1};
    QVariantList m_paradas;
    QList<Parada> m_lista;
    bool m_sucio = true;
};
