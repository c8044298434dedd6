#include "fondo_ventana.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The vertex-colour material with blending off: every colour is opaque, so the renderer draws
// the mesh in its opaque pass.
class MaterialOpaco : public QSGVertexColorMaterial
{
public:
    MaterialOpaco() { setFlag(Blending, false); }
};

// The mesh is a fan of rays from the glow's centre across the window. Along a ray the colour
// changes its slope only at the end of the glow's first stretch, inside the fading ring, at the
// rim and nowhere after it (the gradient below is linear in the height), so five vertices per
// ray carry it: the centre, the first stretch's end, halfway to the rim, the rim, and where the
// ray leaves the window. Rays at most 3 degrees apart keep the rings round to a fraction of a
// pixel, and one ray through each corner the window seen from the centre keeps the fan's outer edge
// on the window's edges. A few hundred large triangles: under a software renderer each triangle
// has a cost of its own, on top of its pixels.
constexpr int kPorRayo = 5;
constexpr qreal kPi = 3.14159265358979323846;
constexpr qreal kPasoMaximo = 3.0 * kPi / 180.0;

// The directions of the rays from `c` that cover the rectangle w × h, one through each corner
// among them.
QList<qreal> rayos(QPointF c, qreal w, qreal h)
{
    const QPointF esquinas[4] = {QPointF(0, 0), QPointF(w, 0), QPointF(0, h), QPointF(w, h)};
    const bool dentro = c.x() >= 0 && c.x() <= w && c.y() >= 0 && c.y() <= h;
    // Measured from the direction of the rectangle's middle: from outside, the rectangle spans
    // less than half a turn, bounded by its corners; from inside, the whole turn.
    const qreal medio = dentro ? 0 : std::atan2(h / 2 - c.y(), w / 2 - c.x());
    qreal desde = dentro ? -kPi : 0, hasta = dentro ? kPi : 0;
    QList<qreal> angulos;
    for (const QPointF &esquina : esquinas) {
        const qreal a = std::remainder(std::atan2(esquina.y() - c.y(), esquina.x() - c.x()) - medio, 2 * kPi);
        angulos.append(a);
        if (!dentro) {
            desde = std::min(desde, a);
            hasta = std::max(hasta, a);
        }
    }
    const int pasos = std::max(1, int(std::ceil((hasta - desde) / kPasoMaximo)));
    for (int i = 0; i <= pasos; ++i)
        angulos.append(desde + (hasta - desde) * i / pasos);
    std::sort(angulos.begin(), angulos.end());
    for (qreal &a : angulos)
        a += medio;
    return angulos;
}

// How far a ray from `c` in direction `u` runs until it has left the rectangle w × h: the
// nearest of the far sides it heads to.
qreal salida(QPointF c, QPointF u, qreal w, qreal h)
{
    qreal sale = std::numeric_limits<qreal>::max();
    const qreal origen[2] = {c.x(), c.y()}, paso[2] = {u.x(), u.y()}, limite[2] = {w, h};
    for (int eje = 0; eje < 2; ++eje) {
        if (paso[eje] > 1e-12)
            sale = std::min(sale, (limite[eje] - origen[eje]) / paso[eje]);
        else if (paso[eje] < -1e-12)
            sale = std::min(sale, -origen[eje] / paso[eje]);
    }
    return std::max<qreal>(sale, 0);
}

QColor mezclar(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

FondoVentana::FondoVentana(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

#define KAL_FONDO_SETTER(nombre, miembro, Tipo)                                                                        \
    void FondoVentana::nombre(const Tipo &valor)                                                                       \
    {                                                                                                                  \
        if (miembro == valor)                                                                                          \
            return;                                                                                                    \
        miembro = valor;                                                                                               \
        cambiar();                                                                                                     \
    }
KAL_FONDO_SETTER(setArriba, m_arriba, QColor)
KAL_FONDO_SETTER(setAbajo, m_abajo, QColor)
KAL_FONDO_SETTER(setCentro, m_centro, QPointF)
KAL_FONDO_SETTER(setBrillo, m_brillo, QColor)
KAL_FONDO_SETTER(setBrilloMedio, m_brilloMedio, QColor)
#undef KAL_FONDO_SETTER

void FondoVentana::setRadio(qreal r)
{
    if (qFuzzyCompare(m_radio, r))
        return;
    m_radio = r;
    cambiar();
}

void FondoVentana::setTramo(qreal t)
{
    if (qFuzzyCompare(m_tramo, t))
        return;
    m_tramo = t;
    cambiar();
}

void FondoVentana::cambiar()
{
    m_sucio = true;
    update();
    emit aspectoChanged();
}

void FondoVentana::geometryChange(const QRectF &nueva, const QRectF &vieja)
{
    QQuickItem::geometryChange(nueva, vieja);
    if (nueva.size() != vieja.size()) {
        m_sucio = true;
        update();
    }
}

QColor FondoVentana::colorEn(qreal x, qreal y, qreal w, qreal h) const
{
    const QColor base = mezclar(m_arriba, m_abajo, h > 0 ? std::clamp(y / h, 0.0, 1.0) : 0.0);
    const qreal radio = m_radio * h;
    if (radio <= 0)
        return base;
    const qreal t = std::hypot(x - m_centro.x() * w, y - m_centro.y() * h) / radio;
    if (t >= 1)
        return base;
    // Inside the first stretch the glow is opaque; beyond it the middle colour fades out toward
    // the rim, laid over the gradient below.
    if (t <= m_tramo)
        return mezclar(m_brillo, m_brilloMedio, m_tramo > 0 ? t / m_tramo : 1.0);
    const qreal cubre = 1 - (t - m_tramo) / (1 - m_tramo);
    return mezclar(base, m_brilloMedio, cubre);
}

QSGNode *FondoVentana::updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *)
{
    const qreal w = width(), h = height();
    if (w <= 0 || h <= 0) {
        delete anterior;
        return nullptr;
    }
    auto *nodo = static_cast<QSGGeometryNode *>(anterior);
    if (!nodo) {
        nodo = new QSGGeometryNode;
        auto *geometria = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                          QSGGeometry::UnsignedShortType);
        geometria->setDrawingMode(QSGGeometry::DrawTriangles);
        nodo->setGeometry(geometria);
        nodo->setFlag(QSGNode::OwnsGeometry);
        nodo->setMaterial(new MaterialOpaco);
        nodo->setFlag(QSGNode::OwnsMaterial);
        m_sucio = true;
    }
    if (m_sucio) {
        m_sucio = false;
        const QPointF c(m_centro.x() * w, m_centro.y() * h);
        const qreal radio = std::max<qreal>(0, m_radio * h);
        const qreal tramo = std::clamp<qreal>(m_tramo, 0, 1);
        const QList<qreal> angulos = rayos(c, w, h);
        QSGGeometry *geometria = nodo->geometry();
        geometria->allocate(int(angulos.size()) * kPorRayo, int(angulos.size() - 1) * (kPorRayo - 1) * 6);
        QSGGeometry::ColoredPoint2D *v = geometria->vertexDataAsColoredPoint2D();
        for (const qreal angulo : angulos) {
            const QPointF u(std::cos(angulo), std::sin(angulo));
            // A pixel past the edge: the fan's outer chords stay outside the window.
            const qreal fin = std::max(radio, salida(c, u, w, h)) + 1;
            const qreal distancias[kPorRayo] = {0, radio * tramo, radio * (1 + tramo) / 2, radio, fin};
            for (const qreal d : distancias) {
                const QPointF p = c + u * d;
                const QColor color = colorEn(p.x(), p.y(), w, h);
                v->set(float(p.x()), float(p.y()), uchar(color.red()), uchar(color.green()), uchar(color.blue()), 255);
                ++v;
            }
        }
        quint16 *indices = geometria->indexDataAsUShort();
        for (int r = 0; r + 1 < angulos.size(); ++r) {
            for (int k = 0; k + 1 < kPorRayo; ++k) {
                const auto a = quint16(r * kPorRayo + k), b = quint16(a + kPorRayo);
                const quint16 celda[6] = {a, b, quint16(a + 1), quint16(a + 1), b, quint16(b + 1)};
                std::copy(std::begin(celda), std::end(celda), indices);
                indices += 6;
            }
        }
        nodo->markDirty(QSGNode::DirtyGeometry);
    }
    return nodo;
}
