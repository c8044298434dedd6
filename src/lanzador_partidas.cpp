// Lanzador's save-copy and slot methods: whole-card copies in a saves folder (make, import,
// restore, delete) and the individual saves inside the current card, one of which can be
// queued for the next start or sent to the running game. Every file written here goes through
// the durable writer, so a reader (or a crash, or a full disk) only ever sees the old or the
// complete new content.
#include "lanzador.h"

#include "memory_card.h"
#include "platform/files.h"
#include "regional_installations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <string>

namespace {

const QString kTarjeta = QStringLiteral("Mcd001.ps2");
constexpr qint64 kTamanoTarjetaPcsx2 = 8650752;   // 16,384 pages of 528 bytes
constexpr qint64 kTamanoTarjetaSinEcc = 8388608;  // the same pages without their spare areas
constexpr qint64 kMaxDirectorio = 32;
constexpr qint64 kMaxNombreSlot = 512;
constexpr int kMaxEtiqueta = 40;

// Whole content to a file: true only when every byte reached the disk and the rename over the
// target succeeded; otherwise the previous file is left as it was.
bool escribirAtomico(const QString &ruta, const QByteArray &contenido)
{
    return platform::writeFileDurably(ruta, contenido);
}

// The sizes of a card image the card reader accepts: with or without the pages' spare areas.
bool tamanoDeTarjeta(qint64 bytes)
{
    return bytes == kTamanoTarjetaPcsx2 || bytes == kTamanoTarjetaSinEcc;
}

// A link in place of a copy folder (or its card) points outside the saves folder: restoring
// or deleting through it would read or erase someone else's files.
bool esEnlace(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

// The whole file, or nothing when it cannot be opened or read completely.
bool leerTodo(const QString &ruta, QByteArray &contenido)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return false;
    contenido = archivo.readAll();
    return archivo.error() == QFileDevice::NoError;
}

// Small text files of the slot assets folder, refused above `limite` bytes.
bool leerPequeno(const QString &ruta, qint64 limite, QByteArray &contenido)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly) || archivo.size() > limite)
        return false;
    contenido = archivo.read(limite + 1);
    return contenido.size() <= limite;
}

QString carpetaSlots(const QString &elf)
{
    return QFileInfo(elf).absolutePath() + QStringLiteral("/.kal-save-slots");
}

} // namespace

QString Lanzador::rutaTarjeta(const QString &elf) const
{
    const QVariantMap regional = RegionalInstallations::forElf(checkout, elf);
    if (!regional.isEmpty())
        return regional.value(QStringLiteral("card")).toString();
    const QString variable = qEnvironmentVariable("KAL_MC0");
    if (!variable.isEmpty() && variable != QLatin1String("0"))
        return variable;
    if (elf.isEmpty())
        return {};
    return QFileInfo(elf).absolutePath() + QLatin1Char('/') + kTarjeta;
}

bool Lanzador::nombreValido(const QString &nombre)
{
    return !nombre.isEmpty() && !nombre.contains(QLatin1Char('/')) && !nombre.contains(QLatin1Char('\\'))
        && nombre != QLatin1String(".") && nombre != QLatin1String("..");
}

QString Lanzador::nuevaPartida(const QString &carpeta, const QByteArray &tarjeta, const QString &etiqueta,
                               const QString &origen) const
{
    const QDateTime ahora = QDateTime::currentDateTime();
    const QString base = ahora.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(carpeta);
    QString nombre = base;
    for (int n = 2;; ++n) {
        const QFileInfo ocupado(dir.filePath(nombre));
        if (!ocupado.exists() && !ocupado.isSymLink())
            break;
        nombre = base + QLatin1Char('-') + QString::number(n);
    }

    // mkdir (not mkpath) for the copy itself: a folder that appeared meanwhile (the running
    // game saving in the same second) is never shared.
    if (!QDir().mkpath(carpeta) || !dir.mkdir(nombre))
        return {};
    const QString ruta = dir.filePath(nombre);

    const QJsonObject datos{
        {QStringLiteral("label"), etiqueta.left(kMaxEtiqueta)},
        {QStringLiteral("time"), ahora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("source"), origen},
        {QStringLiteral("card"), kTarjeta},
        {QStringLiteral("bytes"), double(tarjeta.size())},
    };
    if (!escribirAtomico(ruta + QLatin1Char('/') + kTarjeta, tarjeta)
        || !escribirAtomico(ruta + QStringLiteral("/save.json"), QJsonDocument(datos).toJson(QJsonDocument::Indented))) {
        QDir(ruta).removeRecursively();
        return {};
    }
    return nombre;
}

QVariantList Lanzador::partidas(const QString &carpeta) const
{
    QVariantList lista;
    if (carpeta.isEmpty())
        return lista;
    const QFileInfoList carpetas = QDir(carpeta).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::Reversed);
    for (const QFileInfo &info : carpetas) {
        const QString ruta = info.absoluteFilePath();
        if (!QFileInfo(ruta + QLatin1Char('/') + kTarjeta).isFile())
            continue;
        QJsonObject datos;
        QFile json(ruta + QStringLiteral("/save.json"));
        if (json.open(QIODevice::ReadOnly))
            datos = QJsonDocument::fromJson(json.readAll()).object();
        const QJsonValue fecha = datos.value(QStringLiteral("time"));
        lista.append(QVariantMap{
            {QStringLiteral("nombre"), info.fileName()},
            {QStringLiteral("etiqueta"), datos.value(QStringLiteral("label")).toString()},
            {QStringLiteral("fecha"), fecha.isString() ? fecha.toString() : info.fileName()},
            {QStringLiteral("origen"), datos.value(QStringLiteral("source")).toString()},
            {QStringLiteral("ruta"), ruta},
        });
    }
    return lista;
}

QVariantList Lanzador::partidasIndividuales(const QString &elf) const
{
    if (elf.isEmpty())
        return {};
    const QString assets = carpetaSlots(elf);
    QByteArray crudo;
    if (!leerPequeno(assets + QStringLiteral("/directory"), kMaxDirectorio, crudo))
        return {};
    const QString directorio = QString::fromUtf8(crudo).trimmed();
    if (directorio.isEmpty() || directorio.contains(QLatin1Char('/')) || directorio.contains(QLatin1Char('\\')))
        return {};
    const QString tarjeta = rutaTarjeta(elf);
    if (tarjeta.isEmpty())
        return {};

    std::vector<kal_native_saves::Slot> leidos;
    try {
        const QByteArray utf8 = tarjeta.toUtf8();
        const std::u8string ruta(reinterpret_cast<const char8_t *>(utf8.constData()), std::size_t(utf8.size()));
        leidos = kal_native_saves::read(std::filesystem::path(ruta), directorio.toStdString());
    } catch (...) {
        return {};
    }

    QVariantList lista;
    for (const kal_native_saves::Slot &slot : leidos) {
        const QString numero = QString::number(slot.number);
        QString nombre;
        QByteArray texto;
        if (leerPequeno(assets + QLatin1Char('/') + numero + QStringLiteral(".name"), kMaxNombreSlot, texto))
            nombre = QString::fromUtf8(texto).trimmed();
        if (nombre.isEmpty())
            nombre = QStringLiteral("Slot %1 · %2").arg(slot.index + 1).arg(QString::fromStdString(slot.label));
        const QString imagen = assets + QLatin1Char('/') + numero + QStringLiteral(".png");
        lista.append(QVariantMap{
            {QStringLiteral("slot"), slot.index},
            {QStringLiteral("file"), slot.file},
            {QStringLiteral("nombre"), nombre},
            {QStringLiteral("fecha"), QString::fromStdString(kal_native_saves::localTime(slot.modified))},
            {QStringLiteral("segundos"), double(slot.seconds)},
            {QStringLiteral("imagen"), QFileInfo::exists(imagen) ? QUrl::fromLocalFile(imagen) : QUrl()},
        });
    }
    return lista;
}

bool Lanzador::seleccionarPartida(const QString &elf, int slot)
{
    if (slot < 0 || slot > 3)
        return false;
    bool existe = false;
    for (const QVariant &registro : partidasIndividuales(elf))
        existe = existe || registro.toMap().value(QStringLiteral("slot")).toInt() == slot;
    if (!existe)
        return false;

    const QString ruta = QFileInfo(elf).canonicalFilePath();
    if (!jugandoAhora()) {
        elfActual = ruta;
        slotPendiente = slot;
        return true;
    }
    // During play the request goes straight to the game, once, and only to the build running.
    if (ruta.isEmpty() || ruta != elfActual || carpetaMenu.isEmpty())
        return false;
    const QString peticion = carpetaMenu + QStringLiteral("/load.request");
    if (QFileInfo(peticion).exists() || QFileInfo(peticion).isSymLink())
        return false;
    return escribirAtomico(peticion, QByteArray::number(slot) + '\n');
}

QString Lanzador::guardarPartida(const QString &carpeta, const QString &elf, const QString &etiqueta)
{
    // While a game runs it may be writing the card: a copy could catch it half-written.
    if (carpeta.isEmpty() || jugandoAhora())
        return {};
    const QString tarjeta = rutaTarjeta(elf);
    QByteArray bytes;
    if (tarjeta.isEmpty() || !leerTodo(tarjeta, bytes))
        return {};
    return nuevaPartida(carpeta, bytes, etiqueta, QStringLiteral("launcher"));
}

QString Lanzador::importarPartida(const QString &carpeta, const QString &archivo) const
{
    if (carpeta.isEmpty() || archivo.isEmpty())
        return {};
    const QFileInfo info(archivo);
    QByteArray bytes;
    if (!info.isFile() || info.size() != kTamanoTarjetaPcsx2 || !leerTodo(archivo, bytes)
        || bytes.size() != kTamanoTarjetaPcsx2)
        return {};
    return nuevaPartida(carpeta, bytes, info.completeBaseName(), QStringLiteral("import"));
}

bool Lanzador::restaurarPartida(const QString &carpeta, const QString &nombre, const QString &elf)
{
    if (carpeta.isEmpty() || !nombreValido(nombre) || jugandoAhora())
        return false;
    const QString tarjeta = rutaTarjeta(elf);
    if (tarjeta.isEmpty())
        return false;

    const QFileInfo copia(QDir(carpeta).filePath(nombre));
    const QFileInfo archivoCopia(copia.absoluteFilePath() + QLatin1Char('/') + kTarjeta);
    if (esEnlace(copia) || !copia.isDir() || esEnlace(archivoCopia) || !tamanoDeTarjeta(archivoCopia.size()))
        return false;
    QByteArray nueva;
    if (!leerTodo(archivoCopia.absoluteFilePath(), nueva) || !tamanoDeTarjeta(nueva.size()))
        return false;

    QFile actual(tarjeta);
    if (actual.open(QIODevice::ReadOnly)) {
        const QByteArray anterior = actual.readAll();
        const bool leida = actual.error() == QFileDevice::NoError;
        actual.close();
        // A card that cannot be read cannot be kept as a backup: it is not replaced either.
        if (!leida)
            return false;
        if (anterior == nueva)
            return true;
        if (nuevaPartida(carpeta, anterior, QStringLiteral("before ") + nombre, QStringLiteral("backup")).isEmpty())
            return false;
    } else if (QFileInfo::exists(tarjeta)) {
        // A card that exists but cannot be opened (held by another program, no permission)
        // would be lost without a backup.
        return false;
    }
    return escribirAtomico(tarjeta, nueva);
}

bool Lanzador::borrarPartida(const QString &carpeta, const QString &nombre) const
{
    if (carpeta.isEmpty() || !nombreValido(nombre))
        return false;
    const QFileInfo copia(QDir(carpeta).filePath(nombre));
    // removeRecursively on a link to a folder would empty the folder it points to.
    if (esEnlace(copia) || !copia.isDir())
        return false;
    if (!QFileInfo::exists(copia.absoluteFilePath() + QLatin1Char('/') + kTarjeta)
        && !QFileInfo(copia.absoluteFilePath() + QLatin1Char('/') + kTarjeta).isSymLink())
        return false;
    return QDir(copia.absoluteFilePath()).removeRecursively();
}
