// Lanzador's save-copy and slot methods: whole-card copies in a saves folder (make, import,
// restore, delete) and the individual saves inside the current card, one of which can be
// queued for the next start or sent to the running game. Every file written here goes through
// the durable writer, so a reader (or a crash, or a full disk) only ever sees the old or the
// complete new content.
#include "lanzador.h"

#include "copias_partidas.h"
#include "lanzador_partidas.h"
#include "memory_card.h"
#include "platform/files.h"
#include "regional_installations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <string>

namespace {

using partidas::kDatos;
using partidas::kTarjeta;
using partidas::escribirAtomico;
using partidas::esEnlace;
using partidas::leerTodo;
using partidas::tamanoDeTarjeta;

constexpr qint64 kMaxDirectorio = 32;
constexpr qint64 kMaxNombreSlot = 512;
constexpr int kMaxEtiqueta = 40;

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

namespace partidas {

bool escribirAtomico(const QString &ruta, const QByteArray &contenido)
{
    return platform::writeFileDurably(ruta, contenido);
}

bool leerTodo(const QString &ruta, QByteArray &contenido)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return false;
    contenido = archivo.readAll();
    return archivo.error() == QFileDevice::NoError;
}

bool tamanoDeTarjeta(qint64 bytes)
{
    return bytes == qint64(kal_native_saves::kCardSizeWithSpare) || bytes == qint64(kal_native_saves::kCardSize);
}

LecturaAcotada leerTarjetaAcotada(const QString &ruta, QByteArray &contenido)
{
    const QFileInfo info(ruta);
    const QString destino = info.isSymLink() ? info.canonicalFilePath() : ruta;
    QFile archivo;
    if (destino.isEmpty() || !platform::openRegularFileForReading(archivo, destino))
        return LecturaAcotada::NoAbre;
    const qint64 tamano = archivo.size();
    if (!tamanoDeTarjeta(tamano))
        return LecturaAcotada::Tamano;
    // One byte more than the size tells a file that grew meanwhile.
    contenido = archivo.read(tamano + 1);
    if (archivo.error() != QFileDevice::NoError)
        return LecturaAcotada::Error;
    return contenido.size() == tamano ? LecturaAcotada::Leida : LecturaAcotada::Tamano;
}

bool esEnlace(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

bool esAutomatica(const QString &origen)
{
    return origen == QLatin1String("auto") || origen == QLatin1String("preplay");
}

Lectura leer(const QByteArray &bytes, const QString &directorio)
{
    Lectura lectura;
    lectura.existe = true;
    if (!tamanoDeTarjeta(bytes.size())) {
        lectura.detalle = QStringLiteral("Unsupported memory card size");
        return lectura;
    }
    try {
        const kal_native_saves::Card card(std::vector<std::uint8_t>(bytes.cbegin(), bytes.cend()));
        card.root();
        lectura.tarjeta = true;
        if (!directorio.isEmpty())
            lectura.guardadas = card.entries(directorio.toStdString());
        lectura.partidas = true;
    } catch (const std::exception &e) {
        lectura.detalle = QString::fromStdString(e.what());
    } catch (...) {
        lectura.detalle = QStringLiteral("Cannot read memory card");
    }
    return lectura;
}

Lectura leerArchivo(const QString &ruta, const QString &directorio)
{
    QByteArray bytes;
    Lectura lectura;
    switch (ruta.isEmpty() ? LecturaAcotada::NoAbre : leerTarjetaAcotada(ruta, bytes)) {
    case LecturaAcotada::Leida:
        return leer(bytes, directorio);
    case LecturaAcotada::Tamano:
        lectura.existe = true;
        lectura.detalle = QStringLiteral("Unsupported memory card size");
        return lectura;
    case LecturaAcotada::NoAbre:
    case LecturaAcotada::Error:
        break;
    }
    lectura.detalle = QStringLiteral("Cannot open memory card");
    return lectura;
}

bool quitarCopia(const QString &ruta)
{
    const QString tarjeta = ruta + QLatin1Char('/') + kTarjeta;
    if ((QFileInfo::exists(tarjeta) || QFileInfo(tarjeta).isSymLink()) && !QFile::remove(tarjeta))
        return false;
    return QDir(ruta).removeRecursively();
}

} // namespace partidas

QString Lanzador::directorioJuego(const QString &elf)
{
    if (elf.isEmpty())
        return {};
    QByteArray crudo;
    if (!leerPequeno(carpetaSlots(elf) + QStringLiteral("/directory"), kMaxDirectorio, crudo))
        return {};
    const QString directorio = QString::fromUtf8(crudo).trimmed();
    if (directorio.contains(QLatin1Char('/')) || directorio.contains(QLatin1Char('\\')))
        return {};
    return directorio;
}

QVariantList Lanzador::registrosSlots(const std::vector<kal_native_saves::Slot> &leidos, const QString &elf)
{
    const QString assets = carpetaSlots(elf);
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

    // The next number of the folder's copies: the order of the copies goes by it, never by the
    // clock that named the folder.
    partidas::Numeracion numeracion = partidas::numeracion(carpeta);
    ++numeracion.secuencia;
    const QJsonObject datos{
        {QStringLiteral("label"), etiqueta.left(kMaxEtiqueta)},
        {QStringLiteral("time"), ahora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("source"), origen},
        {QStringLiteral("card"), kTarjeta},
        {QStringLiteral("bytes"), double(tarjeta.size())},
        {QStringLiteral("sequence"), double(numeracion.secuencia)},
    };
    // The description goes first: the folder counts as a copy only once its card is there, so a
    // copy is never listed without its origin (which the retention setting goes by).
    // A card equal to an existing copy's becomes a second name of that copy's file; where the
    // file system has no such names, it is written in full.
    const QString destino = ruta + QLatin1Char('/') + kTarjeta;
    const quint64 h = partidas::huella(tarjeta);
    bool escrita = escribirAtomico(ruta + QLatin1Char('/') + kDatos, QJsonDocument(datos).toJson(QJsonDocument::Indented));
    if (escrita) {
        const QString igual = partidas::buscarIgual(carpeta, tarjeta, h);
        escrita = (!igual.isEmpty() && platform::linkFile(igual, destino)) || escribirAtomico(destino, tarjeta);
    }
    if (!escrita) {
        QDir(ruta).removeRecursively();
        return {};
    }
    // A lost note only costs the order of the copies made before the care after the next play,
    // which takes the greatest number it finds.
    numeracion.ultima = nombre;
    partidas::anotarNumeracion(carpeta, numeracion);
    // The safety copy before a play leaves its fingerprint to the care of the copies after the
    // play: pressing PLAY waits for one durable write less.
    if (origen != QLatin1String("preplay"))
        partidas::anotarHuella(carpeta, nombre, h);
    copiasPartidas->anotar(carpeta, nombre);
    return nombre;
}

QVariantList Lanzador::partidas(const QString &carpeta) const
{
    QVariantList lista;
    if (carpeta.isEmpty())
        return lista;
    const QFileInfoList carpetas = QDir(carpeta).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    const QSet<QString> *previas = previasDeLaJugada(carpeta);
    // How many listed copies share each card file (identical cards stored once).
    QHash<QString, int> usos;
    struct Encontrada
    {
        partidas::Orden orden;
        QVariantMap registro;
        QString identidad;
    };
    QList<Encontrada> encontradas;
    for (const QFileInfo &info : carpetas) {
        const QString ruta = info.absoluteFilePath();
        const QFileInfo card(ruta + QLatin1Char('/') + kTarjeta);
        if (!card.isFile())
            continue;
        QJsonObject datos;
        QFile json(ruta + QLatin1Char('/') + kDatos);
        if (json.open(QIODevice::ReadOnly))
            datos = QJsonDocument::fromJson(json.readAll()).object();
        const QString identidad = platform::fileIdentity(card.absoluteFilePath());
        if (!identidad.isEmpty())
            ++usos[identidad];
        partidas::Orden orden;
        orden.nombre = info.fileName();
        orden.secuencia = partidas::secuenciaParaOrden(partidas::secuenciaDe(datos), orden.nombre, previas);
        encontradas.append({orden, partidas::registroCopia(info, datos, ruta, card.size()), identidad});
    }
    std::sort(encontradas.begin(), encontradas.end(),
              [](const Encontrada &a, const Encontrada &b) { return partidas::masReciente(a.orden, b.orden); });
    for (Encontrada &e : encontradas) {
        e.registro.insert(QStringLiteral("compartida"), !e.identidad.isEmpty() && usos.value(e.identidad) > 1);
        lista.append(e.registro);
    }
    return lista;
}

QVariantList Lanzador::partidasIndividuales(const QString &elf) const
{
    const QString directorio = directorioJuego(elf);
    if (directorio.isEmpty())
        return {};
    // One damaged record hides all the card's saves.
    const partidas::Lectura lectura = partidas::leerArchivo(rutaTarjeta(elf), directorio);
    return lectura.partidas ? registrosSlots(lectura.guardadas, elf) : QVariantList();
}

QVariantMap Lanzador::leerTarjeta(const QString &ruta, const QString &elf) const
{
    const partidas::Lectura lectura = partidas::leerArchivo(ruta, directorioJuego(elf));
    return {
        {QStringLiteral("existe"), lectura.existe},
        {QStringLiteral("tarjeta"), lectura.tarjeta},
        {QStringLiteral("partidas"), lectura.partidas},
        {QStringLiteral("slots"), registrosSlots(lectura.guardadas, elf)},
        {QStringLiteral("detalle"), lectura.detalle},
    };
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
    if (carpeta.isEmpty() || jugandoAhora() || tarjetaEnJuego(elf))
        return {};
    const QString tarjeta = rutaTarjeta(elf);
    QByteArray bytes;
    if (tarjeta.isEmpty() || !leerTodo(tarjeta, bytes))
        return {};
    return nuevaPartida(carpeta, bytes, etiqueta, QStringLiteral("launcher"));
}

namespace {

// A card file the player chose to import, read and checked; `clave` names why it was refused
// (empty when it reads as a card).
struct Importada
{
    QByteArray bytes;
    QString clave;
};

// Only what the card reader reads as a PS2 memory card, in either of its two sizes: a copy can
// become the card, and the game must be able to read it.
Importada leerParaImportar(const QString &archivo)
{
    Importada leida;
    switch (partidas::leerTarjetaAcotada(archivo, leida.bytes)) {
    case partidas::LecturaAcotada::Leida:
        if (!partidas::leer(leida.bytes, QString()).tarjeta)
            leida.clave = QStringLiteral("partidaNoEsTarjeta");
        break;
    case partidas::LecturaAcotada::NoAbre:
    case partidas::LecturaAcotada::Tamano:
        leida.clave = QStringLiteral("partidaNoEsTarjeta");
        break;
    case partidas::LecturaAcotada::Error:
        leida.clave = QStringLiteral("partidaImportarFallo");
        break;
    }
    if (!leida.clave.isEmpty())
        leida.bytes.clear();
    return leida;
}

} // namespace

QString Lanzador::importarPartida(const QString &carpeta, const QString &archivo) const
{
    if (carpeta.isEmpty() || archivo.isEmpty())
        return {};
    const Importada leida = leerParaImportar(archivo);
    if (!leida.clave.isEmpty())
        return {};
    return nuevaPartida(carpeta, leida.bytes, QFileInfo(archivo).completeBaseName(), QStringLiteral("import"));
}

void Lanzador::empezarImportacion(const QString &carpeta, const QString &archivo)
{
    if (carpeta.isEmpty() || archivo.isEmpty()) {
        emit importacionTerminada(archivo, QString(), QStringLiteral("partidaImportarFallo"));
        return;
    }
    // The read and the card reader's check run on a worker thread (the file may sit on a slow
    // disk); the copy is written here. The watcher goes with this object, the worker holds
    // nothing of it.
    auto *vigia = new QFutureWatcher<Importada>(this);
    connect(vigia, &QFutureWatcher<Importada>::finished, this, [this, vigia, carpeta, archivo] {
        vigia->deleteLater();
        const Importada leida = vigia->result();
        QString nombre;
        if (leida.clave.isEmpty())
            nombre = nuevaPartida(carpeta, leida.bytes, QFileInfo(archivo).completeBaseName(), QStringLiteral("import"));
        emit importacionTerminada(archivo, nombre,
                                  !leida.clave.isEmpty() ? leida.clave
                                  : nombre.isEmpty()     ? QStringLiteral("partidaImportarFallo")
                                                         : QString());
    });
    vigia->setFuture(QtConcurrent::run([archivo] { return leerParaImportar(archivo); }));
}

bool Lanzador::restaurarPartida(const QString &carpeta, const QString &nombre, const QString &elf)
{
    if (carpeta.isEmpty() || !nombreValido(nombre) || jugandoAhora() || tarjetaEnJuego(elf))
        return false;
    const QString tarjeta = rutaTarjeta(elf);
    if (tarjeta.isEmpty())
        return false;

    const QFileInfo copia(QDir(carpeta).filePath(nombre));
    const QFileInfo archivoCopia(copia.absoluteFilePath() + QLatin1Char('/') + kTarjeta);
    if (esEnlace(copia) || !copia.isDir() || esEnlace(archivoCopia) || !tamanoDeTarjeta(archivoCopia.size()))
        return false;
    QByteArray nueva;
    // A copy that does not read as a memory card would leave the game without one.
    if (!leerTodo(archivoCopia.absoluteFilePath(), nueva) || !partidas::leer(nueva, QString()).tarjeta)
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
    const bool quitada = partidas::quitarCopia(copia.absoluteFilePath());
    copiasPartidas->anotar(carpeta, nombre);
    return quitada;
}
