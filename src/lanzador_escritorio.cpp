// Lanzador's desktop services: the launcher's shortcut, the home page's cover copy, the
// cut-out test, and opening folders and the game log in the desktop's own programs.
#include "lanzador.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A value of type string in a desktop entry: backslash, line breaks and tabs escaped.
QString escaparCadena(const QString &valor)
{
    QString resultado;
    resultado.reserve(valor.size() + 8);
    for (const QChar c : valor) {
        switch (c.unicode()) {
        case '\\': resultado += QLatin1String("\\\\"); break;
        case '\n': resultado += QLatin1String("\\n"); break;
        case '\r': resultado += QLatin1String("\\r"); break;
        case '\t': resultado += QLatin1String("\\t"); break;
        default: resultado += c;
        }
    }
    return resultado;
}

// The program as the Exec key's single argument: always quoted, with ", `, $ and \ escaped by
// a backslash inside the quotes and % doubled (field codes); the string escaping is applied
// on top, so a literal backslash ends up as four.
QString argumentoExec(const QString &programa)
{
    QString citado = QStringLiteral("\"");
    for (const QChar c : programa) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            citado += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            citado += QLatin1Char('%');
        citado += c;
    }
    citado += QLatin1Char('"');
    return escaparCadena(citado);
}

} // namespace

bool Lanzador::crearAccesoDirecto(bool escritorio) const
{
#ifdef Q_OS_WIN
    const QString nombre = QStringLiteral("Kaldrith.lnk");
#else
    const QString nombre = QStringLiteral("Kaldrith.desktop");
#endif
    const QString carpeta = QStandardPaths::writableLocation(
        escritorio ? QStandardPaths::DesktopLocation : QStandardPaths::ApplicationsLocation);
    if (carpeta.isEmpty() || !QDir().mkpath(carpeta))
        return false;
    const QString ruta = carpeta + QLatin1Char('/') + nombre;
    const QString programa = QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
    if (QFileInfo::exists(ruta))
        return false;
    return QFile::link(programa, ruta);
#else
    const QString entrada = QStringLiteral("[Desktop Entry]\n"
                                           "Version=1.0\n"
                                           "Type=Application\n"
                                           "Name=Kaldrith\n"
                                           "Comment=Play Kaldrith natively\n"
                                           "Exec=%1\n"
                                           "Icon=%2\n"
                                           "Terminal=false\n"
                                           "Categories=Game;\n")
                                .arg(argumentoExec(programa), escaparCadena(rutaIcono()));
    QFile archivo(ruta);
    // NewOnly: an existing entry of that name (ours or the player's) is never replaced.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = entrada.toUtf8();
    if (archivo.write(bytes) != bytes.size() || !archivo.flush()) {
        archivo.close();
        archivo.remove();
        return false;
    }
    archivo.close();
    // Desktop folders launch only entries marked executable.
    if (escritorio)
        archivo.setPermissions(archivo.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
#endif
}

QString Lanzador::guardarPortada(const QString &origen) const
{
    QImageReader lector(origen);
    lector.setDecideFormatFromContent(true);
    if (origen.isEmpty() || lector.read().isNull())
        return {};
    borrarPortada();
    const QString carpeta = carpetaDatos();
    QDir().mkpath(carpeta);
    const QString destino = carpeta + QStringLiteral("/portada-")
        + QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('.')
        + QFileInfo(origen).suffix().toLower();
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
    const QString destino = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(destino));
}
