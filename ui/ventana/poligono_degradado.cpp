/*
 * Fills a convex polygon with a linear gradient drawn as coloured triangles in the scene graph.
 * Each setter stores its value only when it changed and then calls cambiar(), which marks the
 * triangles stale and asks for a repaint; setParadas also parses and sorts the stops into m_lista.
 * updatePaintNode rebuilds the geometry only when m_sucio is set: it cuts the polygon into bands
 * at the stop positions with recortar(), fans each band into triangles and colours each vertex
 * through colorEnPosicion(posicionEn(p)). colorEn() gives QML the same colour with the
 * premultiplication undone.
 */
#include "poligono_degradado.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>

PoligonoDegradado::PoligonoDegradado(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void PoligonoDegradado::cambiar()
{
    // Without this flag updatePaintNode would keep drawing the old triangles, since update() alone
    // only schedules a repaint.
    m_sucio = true;
    update();
    emit aspectoChanged();
}

void PoligonoDegradado::setPuntos(const QList<QPointF> &p)
{
    if (m_puntos == p)
        return;
    m_puntos = p;
    cambiar();
}

void PoligonoDegradado::setDesde(const QPointF &p)
{
    if (m_desde == p)
        return;
    m_desde = p;
    cambiar();
}

void PoligonoDegradado::setHasta(const QPointF &p)
{
    if (m_hasta == p)
        return;
    m_hasta = p;
    cambiar();
}

void PoligonoDegradado::setParadas(const QVariantList &p)
{
    if (m_paradas == p)
        return;
    m_paradas = p;
    m_lista.clear();
    for (const QVariant &parada : p) {
        const QVariantList par = parada.toList();
        // Entries that are not two-element lists are dropped without notice.
        if (par.size() == 2)
            m_lista.append({par.at(0).toReal(), par.at(1).value<QColor>()});
    }
    // Stable, so stops at one position keep their given order: [[0.5, red], [0.5, blue]] stays a
    // hard edge from red to blue.
    std::stable_sort(m_lista.begin(), m_lista.end(),
                     [](const Parada &a, const Parada &b) { return a.posicion < b.posicion; });
    cambiar();
}

qreal PoligonoDegradado::posicionEn(QPointF p) const
{
    const QPointF eje = m_hasta - m_desde;
    const qreal largo = QPointF::dotProduct(eje, eje);
    // Projects p onto the axis and divides by its squared length, so desde maps to 0 and hasta to
    // 1; desde (0,0), hasta (0,100), p (30,50) gives 5000 / 10000 = 0.5. When desde equals hasta,
    // every point is at 0.
    return largo > 0 ? QPointF::dotProduct(p - m_desde, eje) / largo : 0;
}

// Between two stops the gradient runs in premultiplied colour, as Qt's own gradients do; so it is
// linear in the position, and the vertices can carry it exactly.
PoligonoDegradado::Premultiplicado PoligonoDegradado::colorEnPosicion(qreal t) const
{
    const auto pre = [](const QColor &c) {
        const float a = c.alphaF();
        return Premultiplicado{c.redF() * a, c.greenF() * a, c.blueF() * a, a};
    };
    if (m_lista.isEmpty())
        return {};
    if (t <= m_lista.first().posicion)
        return pre(m_lista.first().color);
    for (qsizetype i = 1; i < m_lista.size(); ++i) {
        const Parada &a = m_lista.at(i - 1), &b = m_lista.at(i);
        if (t <= b.posicion) {
            // With stops at 0.2 and 0.6, t = 0.3 gives f = 0.25; two stops at one position take
            // b's colour.
            const float f = b.posicion > a.posicion ? float((t - a.posicion) / (b.posicion - a.posicion)) : 1.0f;
            const Premultiplicado x = pre(a.color), y = pre(b.color);
            return {x.r + (y.r - x.r) * f, x.g + (y.g - x.g) * f, x.b + (y.b - x.b) * f, x.a + (y.a - x.a) * f};
        }
    }
    return pre(m_lista.last().color);
}

QColor PoligonoDegradado::colorEn(qreal x, qreal y) const
{
    const Premultiplicado c = colorEnPosicion(posicionEn(QPointF(x, y)));
    // A fully transparent colour has no hue to recover, and dividing by a zero alpha is avoided.
    if (c.a <= 0)
        return QColor::fromRgbF(0, 0, 0, 0);
    return QColor::fromRgbF(c.r / c.a, c.g / c.a, c.b / c.a, c.a);
}

namespace {

// The part of a convex polygon where `posicion` (linear in the point) lies between `a` and `b`:
// two half-plane cuts.
template<typename F>
QList<QPointF> recortar(const QList<QPointF> &poligono, F posicion, qreal a, qreal b)
{
    // One clipping pass: it keeps the vertices on the inside and adds the point where each edge
    // crosses the limit; tp != tq avoids dividing by zero on an edge parallel to the cut.
    const auto cortar = [&](const QList<QPointF> &entrada, auto dentro, qreal limite) {
        QList<QPointF> salida;
        for (qsizetype i = 0; i < entrada.size(); ++i) {
            const QPointF p = entrada.at(i), q = entrada.at((i + 1) % entrada.size());
            const qreal tp = posicion(p), tq = posicion(q);
            if (dentro(tp))
                salida.append(p);
            if (dentro(tp) != dentro(tq) && tp != tq)
                salida.append(p + (q - p) * ((limite - tp) / (tq - tp)));
        }
        return salida;
    };
    QList<QPointF> resultado = cortar(poligono, [a](qreal t) { return t >= a; }, a);
    return cortar(resultado, [b](qreal t) { return t <= b; }, b);
}

} // namespace

QSGNode *PoligonoDegradado::updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *)
{
    // Too few corners or no stops: returning null with the old node deleted clears whatever was
    // drawn.
    if (m_puntos.size() < 3 || m_lista.isEmpty()) {
        delete anterior;
        return nullptr;
    }
    auto *nodo = static_cast<QSGGeometryNode *>(anterior);
    if (!nodo) {
        nodo = new QSGGeometryNode;
        auto *geometria = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometria->setDrawingMode(QSGGeometry::DrawTriangles);
        nodo->setGeometry(geometria);
        nodo->setFlag(QSGNode::OwnsGeometry);
        nodo->setMaterial(new QSGVertexColorMaterial);
        nodo->setFlag(QSGNode::OwnsMaterial);
        // A fresh node has no vertices yet, so it must be built now even if nothing changed.
        m_sucio = true;
    }
    if (m_sucio) {
        m_sucio = false;
        // The bands between consecutive stops, and the two beyond them, each a fan of triangles.
        QList<qreal> cortes{-1e9};
        for (const Parada &p : std::as_const(m_lista))
            cortes.append(p.posicion);
        // The far sentinels make the two outer bands, where colorEnPosicion clamps to the end
        // colours.
        cortes.append(1e9);
        QList<QPointF> triangulos;
        const auto posicion = [this](QPointF p) { return posicionEn(p); };
        for (qsizetype i = 0; i + 1 < cortes.size(); ++i) {
            // Skips the empty band between stops at one position.
            if (cortes.at(i + 1) <= cortes.at(i))
                continue;
            const QList<QPointF> banda = recortar(m_puntos, posicion, cortes.at(i), cortes.at(i + 1));
            // A fan from the first vertex is valid because each band of a convex polygon is
            // convex; a band of under three vertices adds nothing.
            for (qsizetype k = 1; k + 1 < banda.size(); ++k)
                triangulos << banda.first() << banda.at(k) << banda.at(k + 1);
        }
        QSGGeometry *geometria = nodo->geometry();
        // triangulos holds three points per triangle, so its size is the vertex count.
        geometria->allocate(int(triangulos.size()));
        QSGGeometry::ColoredPoint2D *v = geometria->vertexDataAsColoredPoint2D();
        for (const QPointF &p : std::as_const(triangulos)) {
            // The renderer blends premultiplied colours.
            const Premultiplicado c = colorEnPosicion(posicionEn(p));
            const auto byte = [](float f) { return uchar(qRound(std::clamp(f, 0.0f, 1.0f) * 255)); };
            v->set(float(p.x()), float(p.y()), byte(c.r), byte(c.g), byte(c.b), byte(c.a));
            ++v;
        }
        nodo->markDirty(QSGNode::DirtyGeometry);
    }
    return nodo;
}
