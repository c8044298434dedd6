// PlacaDifusa: a plain rectangle of one colour, blurred as Qt5Compat's FastBlur blurs it with
// `transparentBorder`, drawn as one texture computed once on the processor. It stands where
// FastBlur blurred a coloured Rectangle (the Play button's glow): that effect builds its shader
// programs in JavaScript and loads Qt's shader compiler while it is created, and renders seven
// passes on the first frame. FastBlur mixes six ever smaller copies of its source, weighted by
// the radius; for a box, each copy is close to a Gaussian blur, which along each axis is a
// difference of two error functions. So the picture takes one pass over its pixels.
// The rectangle fills the item; the blur reaches 64 pixels beyond it, as FastBlur's does.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>

class PlacaDifusa : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY aspectoChanged)
    // The blur's radius, as FastBlur's `radius` (0 to 64); 0 draws the rectangle sharp.
    Q_PROPERTY(qreal radio READ radio WRITE setRadio NOTIFY aspectoChanged)

public:
    explicit PlacaDifusa(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    qreal radio() const { return m_radio; }
    void setColor(const QColor &color);
    void setRadio(qreal radio);

    // How far the blur reaches beyond the rectangle, in whole pixels.
    static int margen(qreal radio);
    // The blurred rectangle of `tamano`, premultiplied, its top-left corner margen(radio) pixels
    // above and to the left of the rectangle's.
    static QImage dibujar(const QSizeF &tamano, const QColor &color, qreal radio);

signals:
    void aspectoChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &nueva, const QRectF &vieja) override;
    QSGNode *updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *) override;

private:
    QColor m_color{Qt::white};
    qreal m_radio = 0;
    QImage m_imagen;
    bool m_imagenNueva = false;
};
