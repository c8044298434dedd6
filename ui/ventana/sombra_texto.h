// SombraTexto: the soft shadow of one line of text, blurred once on the processor and drawn as
// one texture. It gives the look of Qt5Compat's DropShadow (a Gaussian blur with `radio` as its
// radius and 2 × `radio` + 1 samples) without its cost at start: that effect builds its shader
// program in JavaScript several times while it is created, about a tenth of the window's time
// to its first frame. Like that effect set as the Text's layer effect, it draws inside the
// item's box grown by the radius. Placed inside the Text it shadows, filling it, below it:
//     Text { id: t; SombraTexto { z: -1; anchors.fill: parent; texto: t.text; fuente: t.font } }
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QQuickItem>

class SombraTexto : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString texto READ texto WRITE setTexto NOTIFY aspectoChanged)
    Q_PROPERTY(QFont fuente READ fuente WRITE setFuente NOTIFY aspectoChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY aspectoChanged)
    // The blur's radius in pixels, as DropShadow's `radius` (with `samples` 2 × radius + 1).
    Q_PROPERTY(int radio READ radio WRITE setRadio NOTIFY aspectoChanged)
    // Where the shadow falls, as DropShadow's horizontalOffset and verticalOffset.
    Q_PROPERTY(QPointF desplazamiento READ desplazamiento WRITE setDesplazamiento NOTIFY aspectoChanged)

public:
    explicit SombraTexto(QQuickItem *parent = nullptr);

    QString texto() const { return m_texto; }
    QFont fuente() const { return m_fuente; }
    QColor color() const { return m_color; }
    int radio() const { return m_radio; }
    QPointF desplazamiento() const { return m_desplazamiento; }
    void setTexto(const QString &texto);
    void setFuente(const QFont &fuente);
    void setColor(const QColor &color);
    void setRadio(int radio);
    void setDesplazamiento(const QPointF &desplazamiento);

    // The shadow as drawn, premultiplied, its top-left corner `radio` + 1 pixels above and to
    // the left of the item's (before the offset).
    static QImage dibujar(const QString &texto, const QFont &fuente, const QColor &color, int radio);

signals:
    void aspectoChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &nueva, const QRectF &vieja) override;
    QSGNode *updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *) override;

private:
    void cambiar();

    QString m_texto;
    QFont m_fuente;
    QColor m_color{0, 0, 0, 153};
    int m_radio = 12;
    QPointF m_desplazamiento;
    QImage m_imagen;
    bool m_imagenNueva = false;
};
