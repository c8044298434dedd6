// Lanzador's desktop services: the launcher's shortcut, the home page's cover copy, the
// cut-out test, and opening folders and the game log in the desktop's own programs.
#include "lanzador.h"

#include "platform/shortcut.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUrl>

// Hands the platform writer the chosen place, the running launcher's own program path and the icon
// path; the result is that writer's success.
bool Lanzador::crearAccesoDirecto(bool escritorio) const
{
    return platform::writeShortcut(escritorio ? platform::ShortcutPlace::Desktop : platform::ShortcutPlace::ProgramMenu,
                                   QCoreApplication::applicationFilePath(), rutaIcono());
}

QString Lanzador::guardarPortada(const QString &origen) const
{
    QImageReader lector(origen);
    // The format is judged from the bytes, so an image with a wrong extension is still accepted;
    // an empty path or undecodable content returns an empty string before any old cover is
    // removed.
    lector.setDecideFormatFromContent(true);
    if (origen.isEmpty() || lector.read().isNull())
        return {};
    // Only one cover copy is kept: earlier ones are deleted before the new copy is made.
    borrarPortada();
    const QString carpeta = carpetaDatos();
    QDir().mkpath(carpeta);
    // A new name on each call, keeping the source suffix lowercased, e.g. "Cover.PNG" gives a name
    // ending ".png".
    const QString destino = carpeta + QStringLiteral("/portada-")
        + QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('.')
        + QFileInfo(origen).suffix().toLower();
    // If the copy fails the old cover is already gone and the caller gets an empty string.
    return QFile::copy(origen, destino) ? destino : QString();
}

void Lanzador::borrarPortada() const
{
    const QDir carpeta(carpetaDatos());
    const QFileInfoList copias = carpeta.entryInfoList({QStringLiteral("portada-*")},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &copia : copias) {
        if (copia.isFile() && !copia.isSymLink())
            QFile::remove(copia.filePath());
    }
}

// Samples every second pixel of the top row and both side columns; alpha below 16 counts as
// transparent, and at least 70% transparent means a cut-out, e.g. 70 of 100 samples gives 700 >=
// 700.
bool Lanzador::esRecorte(const QString &ruta) const
{
    QImage imagen(ruta);
    if (imagen.isNull() || !imagen.hasAlphaChannel())
        return false;
    imagen.convertTo(QImage::Format_ARGB32);
    const int ancho = imagen.width();
    const int alto = imagen.height();
    qint64 muestras = 0;
    qint64 transparentes = 0;
    auto muestra = [&](int x, int y) {
        ++muestras;
        if (qAlpha(imagen.pixel(x, y)) < 16)
            ++transparentes;
    };
    for (int x = 0; x < ancho; x += 2)
        muestra(x, 0);
    for (int y = 0; y < alto; y += 2) {
        muestra(0, y);
        muestra(ancho - 1, y);
    }
    return muestras > 0 && 10 * transparentes >= 7 * muestras;
}

void Lanzador::abrirCarpeta(const QString &ruta) const
{
    const QFileInfo info(ruta);
    // A file opens its containing folder, which is created first if missing.
    const QString carpeta = info.isFile() ? info.absolutePath() : ruta;
    if (carpeta.isEmpty())
        return;
    QDir().mkpath(carpeta);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(carpeta).absoluteFilePath()));
}

void Lanzador::abrirRegistro() const
{
    const QString registro = rutaRegistro();
    const QFileInfo info(registro);
    // With no log yet, the folder it would be written to opens instead.
    const QString destino = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(destino));
}
