// velkarn-galeria: shows the component gallery in a window and saves it as a PNG.
//   velkarn-galeria <out.png> [language]
// Items of the gallery whose objectName starts with "flotar" are pictured hovered: the
// pointer is moved over each in turn and that part of the window is taken from its own grab.
#include "platform/platform.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

// How far a hovered sample's picture reaches beyond the item (the Play button's glow).
constexpr int kMargen = 22;

QRect rectanguloEnVentana(QQuickItem *item)
{
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return r.toAlignedRect().adjusted(-kMargen, -kMargen, kMargen, kMargen);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: velkarn-galeria <out.png> [language]\n");
        return 2;
    }
    const QString salida = args.at(1);
    const QString idioma = args.size() > 2 ? args.at(2) : QStringLiteral("en");

    QQuickView vista;
    vista.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    vista.rootContext()->setContextProperty(QStringLiteral("fuenteTitulo"), platform::titleFontFamily());
    vista.setInitialProperties({{QStringLiteral("idioma"), idioma}});
    vista.setResizeMode(QQuickView::SizeViewToRootObject);
    vista.setSource(QUrl(QStringLiteral("qrc:/galeria/Galeria.qml")));
    if (vista.status() != QQuickView::Ready || !vista.rootObject()) {
        for (const QQmlError &e : vista.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    vista.show();
    if (!QTest::qWaitForWindowExposed(&vista))
        return 1;

    // The pointer rests in an empty corner; particles and the glow get time to build up.
    const QPoint reposo(vista.width() - 2, vista.height() - 2);
    QTest::mouseMove(&vista, reposo);
    QTest::qWait(4000);
    QImage imagen = vista.grabWindow();

    QList<QQuickItem *> flotantes;
    for (QQuickItem *item : vista.rootObject()->findChildren<QQuickItem *>()) {
        if (item->objectName().startsWith(QLatin1String("flotar")))
            flotantes.append(item);
    }
    std::sort(flotantes.begin(), flotantes.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->objectName() < b->objectName(); });

    QPainter pintor(&imagen);
    const qreal escala = imagen.devicePixelRatio();
    for (QQuickItem *item : flotantes) {
        const QPointF centro = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(&vista, centro.toPoint());
        QTest::qWait(400);
        const QImage conFlotar = vista.grabWindow();
        const QRect zona = rectanguloEnVentana(item);
        const QRect zonaPixeles(zona.topLeft() * escala, zona.size() * escala);
        pintor.drawImage(zona, conFlotar.copy(zonaPixeles));
        QTest::mouseMove(&vista, reposo);
        QTest::qWait(200);
    }
    pintor.end();

    if (!imagen.save(salida, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(salida));
        return 1;
    }
    std::printf("%s: %dx%d, %lld hovered samples\n", qPrintable(salida), imagen.width(),
                imagen.height(), static_cast<long long>(flotantes.size()));
    return 0;
}
