#include "sombra_texto.h"

#include "textura_calculada.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSGImageNode>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The blur's weights: a Gaussian over 2 × radius + 1 taps with the deviation DropShadow gives
// a radius, (radius + 1) / 3.3333, normalised to 1.
std::vector<float> pesos(int radio)
{
    std::vector<float> w(size_t(2 * radio + 1));
    const double desviacion = (radio + 1) / 3.3333;
    double suma = 0;
    for (int i = -radio; i <= radio; ++i) {
        const double p = std::exp(-double(i) * i / (2 * desviacion * desviacion));
        w[size_t(i + radio)] = float(p);
        suma += p;
    }
    for (float &p : w)
        p = float(p / suma);
    return w;
}

// One pass of the separable blur over `a` (ancho × alto), along x when `paso` is 1, along y when
// it is `ancho`; taps outside the image count as transparent.
std::vector<float> pasada(const std::vector<float> &a, int ancho, int alto, bool horizontal, const std::vector<float> &w)
{
    const int radio = int(w.size() / 2);
    const size_t paso = horizontal ? 1 : size_t(ancho);
    const int largo = horizontal ? ancho : alto;
    std::vector<float> b(a.size(), 0.0f);
    for (int y = 0; y < alto; ++y) {
        for (int x = 0; x < ancho; ++x) {
            // Only the taps inside the image, in the same order.
            const int i = horizontal ? x : y;
            const int desde = std::max(-radio, -i), hasta = std::min(radio, largo - 1 - i);
            const size_t centro = size_t(y) * size_t(ancho) + size_t(x);
            const float *fuente = a.data() + centro;
            float s = 0;
            for (int k = desde; k <= hasta; ++k)
                s += w[size_t(k + radio)] * fuente[std::ptrdiff_t(k) * std::ptrdiff_t(paso)];
            b[centro] = s;
        }
    }
    return b;
}

} // namespace

SombraTexto::SombraTexto(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void SombraTexto::cambiar()
{
    polish();
    emit aspectoChanged();
}

void SombraTexto::setTexto(const QString &texto)
{
    if (m_texto == texto)
        return;
    m_texto = texto;
    cambiar();
}

void SombraTexto::setFuente(const QFont &fuente)
{
    if (m_fuente == fuente)
        return;
    m_fuente = fuente;
    cambiar();
}

void SombraTexto::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    cambiar();
}

void SombraTexto::setRadio(int radio)
{
    radio = std::clamp(radio, 0, 64);
    if (m_radio == radio)
        return;
    m_radio = radio;
    cambiar();
}

void SombraTexto::setDesplazamiento(const QPointF &desplazamiento)
{
    if (m_desplazamiento == desplazamiento)
        return;
    m_desplazamiento = desplazamiento;
    update();
    emit aspectoChanged();
}

QImage SombraTexto::dibujar(const QString &texto, const QFont &fuente, const QColor &color, int radio)
{
    if (texto.isEmpty())
        return {};
    radio = std::clamp(radio, 0, 64);
    const QFontMetricsF medidas(fuente);
    const int ancho = int(std::ceil(medidas.horizontalAdvance(texto))) + 2 * radio + 2;
    const int alto = int(std::ceil(medidas.height())) + 2 * radio + 2;
    if (ancho <= 0 || alto <= 0 || qint64(ancho) * alto > 16 * 1024 * 1024)
        return {};

    // The text's coverage, laid out and drawn as Qt Quick's own text rendering does it: design
    // metrics and unhinted outlines, first line at the top.
    QFont sinAjuste(fuente);
    sinAjuste.setHintingPreference(QFont::PreferNoHinting);
    QTextLayout disposicion(texto, sinAjuste);
    QTextOption opciones;
    opciones.setUseDesignMetrics(true);
    opciones.setWrapMode(QTextOption::NoWrap);
    disposicion.setTextOption(opciones);
    disposicion.beginLayout();
    QTextLine linea = disposicion.createLine();
    if (linea.isValid())
        linea.setPosition(QPointF(0, 0));
    disposicion.endLayout();
    QImage cobertura(ancho, alto, QImage::Format_Alpha8);
    cobertura.fill(0);
    {
        QPainter p(&cobertura);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::black);
        disposicion.draw(&p, QPointF(radio + 1, radio + 1));
    }
    std::vector<float> a(size_t(ancho) * size_t(alto));
    for (int y = 0; y < alto; ++y) {
        const uchar *fila = cobertura.constScanLine(y);
        for (int x = 0; x < ancho; ++x)
            a[size_t(y) * size_t(ancho) + size_t(x)] = fila[x] / 255.0f;
    }
    // Each of DropShadow's two passes divides its result by 0.98 (its "thickness" with no
    // spread), clamped to 1.
    const auto engrosar = [](std::vector<float> v) {
        for (float &x : v)
            x = std::min(1.0f, x / 0.98f);
        return v;
    };
    if (radio > 0) {
        const std::vector<float> w = pesos(radio);
        a = engrosar(pasada(engrosar(pasada(a, ancho, alto, true, w)), ancho, alto, false, w));
    }

    return tenirCobertura(a, ancho, alto, color);
}

void SombraTexto::updatePolish()
{
    m_imagen = dibujar(m_texto, m_fuente, m_color, m_radio);
    m_imagenNueva = true;
    update();
}

void SombraTexto::geometryChange(const QRectF &nueva, const QRectF &vieja)
{
    QQuickItem::geometryChange(nueva, vieja);
    if (nueva.size() != vieja.size())
        update();
}

QSGNode *SombraTexto::updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *)
{
    QSGImageNode *nodo = nodoImagen(this, anterior, m_imagen, m_imagenNueva);
    if (!nodo)
        return nullptr;
    // Inside the item's box grown by the radius, as DropShadow draws it as a layer effect with a
    // transparent border.
    const QRectF sombra(QPointF(-m_radio - 1, -m_radio - 1) + m_desplazamiento, m_imagen.size());
    const QRectF caja(0, 0, std::ceil(width()), std::ceil(height())); // the layer's texture, in whole pixels
    const QRectF visible = sombra.intersected(caja.adjusted(-m_radio, -m_radio, m_radio, m_radio));
    if (visible.isEmpty()) {
        delete nodo;
        return nullptr;
    }
    nodo->setRect(visible);
    nodo->setSourceRect(visible.translated(-sombra.topLeft()));
    return nodo;
}
