#include "fondo_ventana.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace {

// The vertex-colour material with blending off: every colour is opaque, so the renderer draws
// the mesh in its opaque pass.
class MaterialOpaco : public QSGVertexColorMaterial
{
public:
    MaterialOpaco() { setFlag(Blending, false); }
};

// Vertices per row and per column: the glow's rings stay round and its falloff smooth at any
// window size (cells of about 30 px at 1280 × 800).
constexpr int kColumnas = 44;
constexpr int kFilas = 28;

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
        auto *geometria = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), kColumnas * kFilas,
                                          (kColumnas - 1) * (kFilas - 1) * 6, QSGGeometry::UnsignedShortType);
        geometria->setDrawingMode(QSGGeometry::DrawTriangles);
        quint16 *indices = geometria->indexDataAsUShort();
        for (int f = 0; f + 1 < kFilas; ++f) {
            for (int c = 0; c + 1 < kColumnas; ++c) {
                const auto v = quint16(f * kColumnas + c);
                const quint16 celda[6] = {v, quint16(v + 1), quint16(v + kColumnas),
                                          quint16(v + 1), quint16(v + kColumnas + 1), quint16(v + kColumnas)};
                std::copy(std::begin(celda), std::end(celda), indices);
                indices += 6;
            }
        }
        nodo->setGeometry(geometria);
        nodo->setFlag(QSGNode::OwnsGeometry);
        nodo->setMaterial(new MaterialOpaco);
        nodo->setFlag(QSGNode::OwnsMaterial);
        m_sucio = true;
    }
    if (m_sucio) {
        m_sucio = false;
        QSGGeometry::ColoredPoint2D *v = nodo->geometry()->vertexDataAsColoredPoint2D();
        for (int f = 0; f < kFilas; ++f) {
            const qreal y = h * f / (kFilas - 1);
            for (int c = 0; c < kColumnas; ++c) {
                const qreal x = w * c / (kColumnas - 1);
                const QColor color = colorEn(x, y, w, h);
                v->set(float(x), float(y), uchar(color.red()), uchar(color.green()), uchar(color.blue()), 255);
                ++v;
            }
        }
        nodo->markDirty(QSGNode::DirtyGeometry);
    }
    return nodo;
}
