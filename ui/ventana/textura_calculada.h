// What the module's C++ types that draw a picture computed on the processor (SombraTexto,
// PlacaDifusa) share: the coverage tinted into a premultiplied image, and the one image node that
// draws it.
#pragma once

#include <QColor>
#include <QImage>

#include <vector>

class QQuickItem;
class QSGImageNode;
class QSGNode;

// `cobertura` (ancho × alto values, row by row, each clamped to 0..1) tinted with `color`,
// premultiplied.
QImage tenirCobertura(const std::vector<float> &cobertura, int ancho, int alto, const QColor &color);

// For updatePaintNode(): the item's image node, made at its first call, its texture replaced from
// `imagen` when `nueva` (which it then clears). None, and `anterior` deleted, when there is no
// image or no window. The caller places the node (setRect, setSourceRect).
QSGImageNode *nodoImagen(QQuickItem *item, QSGNode *anterior, const QImage &imagen, bool &nueva);
