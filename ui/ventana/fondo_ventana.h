// FondoVentana: the window's background, a vertical gradient with a crimson glow low on the
// right, drawn as one opaque mesh whose vertices carry the finished colours. Under a software
// renderer a frame then costs what a plain gradient costs: nothing is blended and no texture
// or per-pixel shader is sampled, while the embers move above it.
#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickItem>

class FondoVentana : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor arriba MEMBER m_arriba WRITE setArriba NOTIFY aspectoChanged)
    Q_PROPERTY(QColor abajo MEMBER m_abajo WRITE setAbajo NOTIFY aspectoChanged)
    // The glow's centre as fractions of the width and height, its radius as a fraction of the
    // height, and its colours at the centre, at `tramo` of the radius, and (transparent) at the rim.
    Q_PROPERTY(QPointF centro MEMBER m_centro WRITE setCentro NOTIFY aspectoChanged)
    Q_PROPERTY(qreal radio MEMBER m_radio WRITE setRadio NOTIFY aspectoChanged)
    Q_PROPERTY(QColor brillo MEMBER m_brillo WRITE setBrillo NOTIFY aspectoChanged)
    Q_PROPERTY(QColor brilloMedio MEMBER m_brilloMedio WRITE setBrilloMedio NOTIFY aspectoChanged)
    Q_PROPERTY(qreal tramo MEMBER m_tramo WRITE setTramo NOTIFY aspectoChanged)

public:
    explicit FondoVentana(QQuickItem *parent = nullptr);

    void setArriba(const QColor &c);
    void setAbajo(const QColor &c);
    void setCentro(const QPointF &p);
    void setRadio(qreal r);
    void setBrillo(const QColor &c);
    void setBrilloMedio(const QColor &c);
    void setTramo(qreal t);

    // The finished colour at (x, y) of an item of size w × h: what the mesh puts at its vertices.
    Q_INVOKABLE QColor colorEn(qreal x, qreal y, qreal w, qreal h) const;

signals:
    void aspectoChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &nueva, const QRectF &vieja) override;

private:
    void cambiar();

    QColor m_arriba{0x10, 0x12, 0x17};
    QColor m_abajo{0x0b, 0x0c, 0x0f};
    QPointF m_centro{0.78, 1.1};
    qreal m_radio = 0.9;
    QColor m_brillo{0x5a, 0x14, 0x10};
    QColor m_brilloMedio{0x22, 0x10, 0x0e};
    qreal m_tramo = 0.45;
    bool m_sucio = true;
};
