/*
 * Turns a coverage buffer into a premultiplied image and keeps one scene-graph image node per
 * item. Callers build the image first, then call nodoImagen from updatePaintNode; the texture is
 * rebuilt only while the caller's flag is set.
 */
#include "textura_calculada.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

QImage tenirCobertura(const std::vector<float> &cobertura, int ancho, int alto, const QColor &color)
{
    QImage imagen(ancho, alto, QImage::Format_ARGB32_Premultiplied);
    const float r = float(color.redF()), g = float(color.greenF()), b = float(color.blueF()), alfa = float(color.alphaF());
    for (int y = 0; y < alto; ++y) {
        auto *fila = reinterpret_cast<QRgb *>(imagen.scanLine(y));
        for (int x = 0; x < ancho; ++x) {
            // Coverage 0.5 with colour alpha 0.6 gives cubre 0.3, so an alpha byte of lround(76.5)
            // = 77.
            const float cubre = std::clamp(cobertura[size_t(y) * size_t(ancho) + size_t(x)], 0.0f, 1.0f) * alfa;
            // Scaling each channel by cubre as well keeps the pixel premultiplied; white gives 77
            // in every channel.
            const auto canal = [cubre](float c) { return int(std::lround(c * cubre * 255)); };
            fila[x] = qRgba(canal(r), canal(g), canal(b), int(std::lround(cubre * 255)));
        }
    }
    return imagen;
}

QSGImageNode *nodoImagen(QQuickItem *item, QSGNode *anterior, const QImage &imagen, bool &nueva)
{
    QQuickWindow *ventana = item->window();
    if (imagen.isNull() || !ventana) {
        delete anterior;
        return nullptr;
    }
    auto *nodo = static_cast<QSGImageNode *>(anterior);
    if (!nodo) {
        nodo = ventana->createImageNode();
        nodo->setOwnsTexture(true);
        // A fresh node has no texture yet, so it must take one even when the caller's flag was
        // clear.
        nueva = true;
    }
    if (nueva) {
        nueva = false;
        nodo->setTexture(ventana->createTextureFromImage(imagen));
    }
    return nodo;
}
