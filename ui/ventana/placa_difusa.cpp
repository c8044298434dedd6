#include "placa_difusa.h"

#include "textura_calculada.h"

#include <QSGImageNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kNiveles = 6;

// The deviation of the Gaussian that stands for each of FastBlur's six levels, in pixels of the
// item, fitted to FastBlur's own output for plates 200 to 360 pixels wide and 40 to 64 high at
// radii 20 to 64 (at most 8 of 255 levels apart anywhere, about half a level on average).
constexpr std::array<double, kNiveles> kDesviacionNivel = {0.452, 1.726, 3.46, 7.868, 17.31, 29.899};

// FastBlur's weights of its levels for a radius (its calculateWeights()).
std::array<double, kNiveles> pesosNiveles(double radio)
{
    const double lod = std::sqrt(radio / 64.0) * 1.2 - 0.2;
    const auto peso = [](double v) { return v <= 0 ? 1.0 : v >= 0.5 ? 0.0 : 1.0 - v * 2.0; };
    std::array<double, kNiveles> w{};
    double suma = 0;
    for (int k = 0; k < kNiveles; ++k) {
        w[size_t(k)] = peso(std::abs(lod - (0.1 + 0.2 * k)));
        suma += w[size_t(k)];
    }
    for (double &p : w)
        p /= suma;
    return w;
}

// How much of each pixel along one axis the blurred span [desde, hasta) covers: the box's
// convolution with a Gaussian of deviation `s`, taken at the pixel's centre. With no blur, the
// share of the pixel inside the span.
std::vector<float> perfil(int pixeles, double desde, double hasta, double s)
{
    std::vector<float> v(size_t(std::max(0, pixeles)));
    for (int i = 0; i < pixeles; ++i) {
        double cubre;
        if (s <= 0) {
            cubre = std::clamp(std::min(hasta, i + 1.0) - std::max(desde, double(i)), 0.0, 1.0);
        } else {
            const double c = i + 0.5, k = 1.0 / (s * std::sqrt(2.0));
            cubre = 0.5 * (std::erf((c - desde) * k) - std::erf((c - hasta) * k));
        }
        v[size_t(i)] = float(std::clamp(cubre, 0.0, 1.0));
    }
    return v;
}

} // namespace

PlacaDifusa::PlacaDifusa(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void PlacaDifusa::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    polish();
    emit aspectoChanged();
}

void PlacaDifusa::setRadio(qreal radio)
{
    radio = std::clamp(radio, 0.0, 64.0);
    if (qFuzzyCompare(m_radio + 1, radio + 1))
        return;
    m_radio = radio;
    polish();
    emit aspectoChanged();
}

int PlacaDifusa::margen(qreal radio)
{
    return radio > 0 ? 64 : 0;
}

QImage PlacaDifusa::dibujar(const QSizeF &tamano, const QColor &color, qreal radio)
{
    if (!(tamano.width() > 0 && tamano.height() > 0))
        return {};
    radio = std::clamp(radio, 0.0, 64.0);
    const int m = margen(radio);
    const int ancho = int(std::ceil(tamano.width())) + 2 * m, alto = int(std::ceil(tamano.height())) + 2 * m;
    if (qint64(ancho) * alto > 16 * 1024 * 1024)
        return {};
    // Each level blurs the box separably: its share of a pixel is the product of its profiles
    // along x and y.
    struct Nivel
    {
        double peso;
        std::vector<float> x, y;
    };
    std::vector<Nivel> niveles;
    if (radio > 0) {
        const std::array<double, kNiveles> pesos = pesosNiveles(radio);
        for (int k = 0; k < kNiveles; ++k) {
            if (pesos[size_t(k)] <= 0)
                continue;
            const double s = kDesviacionNivel[size_t(k)];
            niveles.push_back({pesos[size_t(k)], perfil(ancho, m, m + tamano.width(), s),
                               perfil(alto, m, m + tamano.height(), s)});
        }
    } else {
        niveles.push_back({1.0, perfil(ancho, 0, tamano.width(), 0), perfil(alto, 0, tamano.height(), 0)});
    }
    std::vector<float> cobertura(size_t(ancho) * size_t(alto));
    for (int y = 0; y < alto; ++y) {
        for (int x = 0; x < ancho; ++x) {
            double suma = 0;
            for (const Nivel &n : niveles)
                suma += n.peso * n.x[size_t(x)] * n.y[size_t(y)];
            cobertura[size_t(y) * size_t(ancho) + size_t(x)] = float(suma);
        }
    }
    return tenirCobertura(cobertura, ancho, alto, color);
}

void PlacaDifusa::updatePolish()
{
    m_imagen = dibujar(size(), m_color, m_radio);
    m_imagenNueva = true;
    update();
}

void PlacaDifusa::geometryChange(const QRectF &nueva, const QRectF &vieja)
{
    QQuickItem::geometryChange(nueva, vieja);
    if (nueva.size() != vieja.size())
        polish();
}

QSGNode *PlacaDifusa::updatePaintNode(QSGNode *anterior, UpdatePaintNodeData *)
{
    QSGImageNode *nodo = nodoImagen(this, anterior, m_imagen, m_imagenNueva);
    if (!nodo)
        return nullptr;
    const int m = margen(m_radio);
    nodo->setRect(QRectF(-m, -m, m_imagen.width(), m_imagen.height()));
    nodo->setSourceRect(QRectF(0, 0, m_imagen.width(), m_imagen.height()));
    return nodo;
}
