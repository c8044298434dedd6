// Lanzador's care of the copies as a whole: their size on the disk, pins, the retention setting
// for the automatic copies, identical cards stored once (a second name of the same file), and
// the safety copy before every play.
//
// Two small files of the launcher's own sit in the saves folder beside the copies, both written
// through the durable writer: ".kal-copias.json" (the retention setting) and ".kal-huellas.json"
// (the cards' fingerprints, a hint that spares reading every copy to find an identical one; a
// lost or stale hint only costs a read). The running game adds copies to the same folder, so
// nothing here removes or rewrites a copy while a play runs.
#include "lanzador.h"

#include "lanzador_partidas.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <optional>

using partidas::kDatos;
using partidas::kTarjeta;

namespace {

const QString kAjustes = QStringLiteral(".kal-copias.json");
const QString kHuellas = QStringLiteral(".kal-huellas.json");
constexpr int kConservarPredeterminado = 30;
constexpr int kConservarMaximo = 9999;
constexpr qint64 kMaxJson = 4 * 1024 * 1024;

QJsonObject leerJson(const QString &ruta)
{
    QFile archivo(ruta);
    if (QFileInfo(ruta).isSymLink() || !archivo.open(QIODevice::ReadOnly) || archivo.size() > kMaxJson)
        return {};
    return QJsonDocument::fromJson(archivo.readAll()).object();
}

bool nombreDeCopia(const QString &nombre)
{
    return !nombre.isEmpty() && !nombre.contains(QLatin1Char('/')) && !nombre.contains(QLatin1Char('\\'))
        && nombre != QLatin1String(".") && nombre != QLatin1String("..");
}

// One listed copy, as the retention setting sees it.
struct Copia
{
    QString nombre;
    QString ruta;
    QString origen;
    bool fijada = false;
};

// The copies of a saves folder, newest first (the order of Lanzador::partidas): folders, not
// links, holding a card that is a regular file and not a link either.
QList<Copia> listarCopias(const QString &carpeta)
{
    QList<Copia> copias;
    const QFileInfoList carpetas = QDir(carpeta).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::Reversed);
    for (const QFileInfo &info : carpetas) {
        const QFileInfo card(info.absoluteFilePath() + QLatin1Char('/') + kTarjeta);
        if (partidas::esEnlace(info) || partidas::esEnlace(card) || !card.isFile())
            continue;
        const QJsonObject datos = leerJson(info.absoluteFilePath() + QLatin1Char('/') + kDatos);
        copias.append({info.fileName(), info.absoluteFilePath(), datos.value(QStringLiteral("source")).toString(),
                       datos.value(QStringLiteral("pinned")).toBool()});
    }
    return copias;
}

// The fingerprints noted for the copies' cards. An entry counts only while the card still has
// the size and modification time it was noted with.
class Huellas
{
public:
    explicit Huellas(const QString &carpeta)
        : ruta(carpeta + QLatin1Char('/') + kHuellas),
          entradas(leerJson(ruta).value(QStringLiteral("copias")).toObject())
    {
    }

    QStringList nombres() const { return entradas.keys(); }

    std::optional<quint64> de(const QString &nombre, const QFileInfo &card) const
    {
        const QJsonObject e = entradas.value(nombre).toObject();
        if (e.value(QStringLiteral("bytes")).toInteger(-1) != card.size()
            || e.value(QStringLiteral("mtime")).toInteger(-1) != card.lastModified().toMSecsSinceEpoch())
            return std::nullopt;
        bool ok = false;
        const quint64 h = e.value(QStringLiteral("huella")).toString().toULongLong(&ok, 16);
        return ok ? std::optional<quint64>(h) : std::nullopt;
    }

    void poner(const QString &nombre, const QFileInfo &card, quint64 h)
    {
        const QJsonObject e{
            {QStringLiteral("bytes"), double(card.size())},
            {QStringLiteral("mtime"), double(card.lastModified().toMSecsSinceEpoch())},
            {QStringLiteral("huella"), QString::number(h, 16)},
        };
        if (entradas.value(nombre).toObject() != e) {
            entradas.insert(nombre, e);
            cambiada = true;
        }
    }

    void conservarSolo(const QSet<QString> &presentes)
    {
        for (const QString &nombre : entradas.keys()) {
            if (!presentes.contains(nombre)) {
                entradas.remove(nombre);
                cambiada = true;
            }
        }
    }

    bool guardar()
    {
        if (!cambiada)
            return true;
        cambiada = false;
        return partidas::escribirAtomico(
            ruta, QJsonDocument(QJsonObject{{QStringLiteral("copias"), entradas}}).toJson(QJsonDocument::Compact));
    }

private:
    QString ruta;
    QJsonObject entradas;
    bool cambiada = false;
};

// Whether the file `ruta` holds exactly `bytes`, read a block at a time (no second copy of a
// card in memory, and a different card is told apart at its first different block).
bool mismoContenido(const QString &ruta, const QByteArray &bytes)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly) || archivo.size() != bytes.size())
        return false;
    constexpr qint64 kBloque = 256 * 1024;
    QByteArray bloque(kBloque, Qt::Uninitialized);
    for (qint64 hecho = 0; hecho < bytes.size();) {
        const qint64 leidos = archivo.read(bloque.data(), std::min(kBloque, bytes.size() - hecho));
        if (leidos <= 0 || std::memcmp(bloque.constData(), bytes.constData() + hecho, size_t(leidos)) != 0)
            return false;
        hecho += leidos;
    }
    return true;
}

// Removes what writers killed halfway left in the saves folder: temporary files of the durable
// writer (and of a link being put in place), and folders that never became a copy or were left
// halfway through their removal (a description of the launcher's or the game's without its card,
// and nothing else).
void limpiarRestos(const QString &carpeta)
{
    const QDir dir(carpeta);
    for (const QString &nombre : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (platform::isSaveFileLeftover(nombre, kHuellas) || platform::isSaveFileLeftover(nombre, kAjustes))
            QFile::remove(dir.filePath(nombre));
    }
    const QFileInfoList carpetas = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : carpetas) {
        if (partidas::esEnlace(info))
            continue;
        QDir copia(info.absoluteFilePath());
        QStringList resto;
        for (const QFileInfo &f : copia.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (f.isFile() && !f.isSymLink()
                && (platform::isSaveFileLeftover(f.fileName(), kTarjeta) || platform::isSaveFileLeftover(f.fileName(), kDatos)))
                QFile::remove(f.absoluteFilePath());
            else
                resto << f.fileName();
        }
        if (resto == QStringList{kDatos}
            && !leerJson(copia.filePath(kDatos)).value(QStringLiteral("source")).toString().isEmpty())
            copia.removeRecursively();
    }
}

} // namespace

namespace partidas {

quint64 huella(const QByteArray &bytes)
{
    // Word-wise multiply-rotate mixing (in the manner of MurmurHash3's 64-bit rounds), then
    // the same finaliser: fast enough to take a card's fingerprint in a few milliseconds.
    constexpr quint64 k1 = 0x87C37B91114253D5ull, k2 = 0x4CF5AD432745937Full;
    auto rotl = [](quint64 x, int r) { return (x << r) | (x >> (64 - r)); };
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(bytes.size());
    const char *p = bytes.constData();
    const qsizetype palabras = bytes.size() / 8;
    for (qsizetype i = 0; i < palabras; ++i) {
        quint64 w;
        std::memcpy(&w, p + i * 8, 8);
        h ^= rotl(w * k1, 31) * k2;
        h = rotl(h, 27) * 5 + 0x52DCE729;
    }
    for (qsizetype i = palabras * 8; i < bytes.size(); ++i)
        h = (h ^ quint8(p[i])) * 0x100000001B3ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

QString buscarIgual(const QString &carpeta, const QByteArray &bytes, quint64 h)
{
    const Huellas huellas(carpeta);
    for (const QString &nombre : huellas.nombres()) {
        if (!nombreDeCopia(nombre))
            continue;
        const QFileInfo copia(carpeta + QLatin1Char('/') + nombre);
        const QFileInfo card(copia.absoluteFilePath() + QLatin1Char('/') + kTarjeta);
        if (esEnlace(copia) || esEnlace(card) || !card.isFile() || card.size() != bytes.size())
            continue;
        const std::optional<quint64> anotada = huellas.de(nombre, card);
        if (anotada && *anotada == h && mismoContenido(card.absoluteFilePath(), bytes))
            return card.absoluteFilePath();
    }
    return {};
}

void anotarHuella(const QString &carpeta, const QString &nombre, quint64 h)
{
    Huellas huellas(carpeta);
    huellas.poner(nombre, QFileInfo(carpeta + QLatin1Char('/') + nombre + QLatin1Char('/') + kTarjeta), h);
    huellas.guardar();
}

} // namespace partidas

QVariantMap Lanzador::resumenPartidas(const QString &carpeta) const
{
    qint64 bytes = 0;
    int automaticas = 0;
    const QList<Copia> copias = carpeta.isEmpty() ? QList<Copia>() : listarCopias(carpeta);
    QSet<QString> contados;
    for (const Copia &copia : copias) {
        if (partidas::esAutomatica(copia.origen) && !copia.fijada)
            ++automaticas;
        const QFileInfoList archivos = QDir(copia.ruta).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &archivo : archivos) {
            const QString identidad = platform::fileIdentity(archivo.absoluteFilePath());
            if (identidad.isEmpty() || !contados.contains(identidad)) {
                contados.insert(identidad);
                bytes += archivo.size();
            }
        }
    }
    return {
        {QStringLiteral("copias"), int(copias.size())},
        {QStringLiteral("bytes"), double(bytes)},
        {QStringLiteral("automaticas"), automaticas},
        {QStringLiteral("conservar"), conservarCopias(carpeta)},
    };
}

bool Lanzador::fijarPartida(const QString &carpeta, const QString &nombre, bool fijada) const
{
    if (carpeta.isEmpty() || !nombreValido(nombre))
        return false;
    const QFileInfo copia(QDir(carpeta).filePath(nombre));
    const QFileInfo card(copia.absoluteFilePath() + QLatin1Char('/') + kTarjeta);
    const QFileInfo json(copia.absoluteFilePath() + QLatin1Char('/') + kDatos);
    if (partidas::esEnlace(copia) || !copia.isDir() || partidas::esEnlace(card) || !card.isFile()
        || partidas::esEnlace(json))
        return false;
    QJsonObject datos = leerJson(json.absoluteFilePath());
    if (fijada)
        datos.insert(QStringLiteral("pinned"), true);
    else
        datos.remove(QStringLiteral("pinned"));
    return partidas::escribirAtomico(json.absoluteFilePath(), QJsonDocument(datos).toJson(QJsonDocument::Indented));
}

int Lanzador::conservarCopias(const QString &carpeta) const
{
    if (carpeta.isEmpty())
        return kConservarPredeterminado;
    const QJsonValue valor = leerJson(carpeta + QLatin1Char('/') + kAjustes).value(QStringLiteral("conservar"));
    const qint64 n = valor.toInteger(-1);
    return valor.isDouble() && n >= 0 && n <= kConservarMaximo ? int(n) : kConservarPredeterminado;
}

bool Lanzador::ponerConservarCopias(const QString &carpeta, int cuantas) const
{
    if (carpeta.isEmpty() || cuantas < 0 || cuantas > kConservarMaximo || !QDir().mkpath(carpeta))
        return false;
    return partidas::escribirAtomico(carpeta + QLatin1Char('/') + kAjustes,
                                     QJsonDocument(QJsonObject{{QStringLiteral("conservar"), cuantas}}).toJson());
}

QString Lanzador::copiaAntesDeJugar(const QString &carpeta, const QString &elf)
{
    antesDeJugar = AntesDeJugar{carpeta, elf, rutaTarjeta(elf), QString(), false};
    QByteArray bytes;
    if (carpeta.isEmpty() || antesDeJugar.tarjeta.isEmpty() || !partidas::leerTodo(antesDeJugar.tarjeta, bytes))
        return {};
    antesDeJugar.legible = partidas::leer(bytes, directorioJuego(elf)).partidas;

    // The newest copy by name (the game's copy after its last save point, as a rule): when it
    // holds these very bytes it already is the safety copy.
    const QStringList nombres = QDir(carpeta).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::Reversed);
    for (const QString &nombre : nombres) {
        const QFileInfo card(carpeta + QLatin1Char('/') + nombre + QLatin1Char('/') + kTarjeta);
        if (partidas::esEnlace(card) || !card.isFile())
            continue;
        if (mismoContenido(card.absoluteFilePath(), bytes))
            antesDeJugar.copia = nombre;
        break;
    }
    if (antesDeJugar.copia.isEmpty())
        antesDeJugar.copia = nuevaPartida(carpeta, bytes, QString(), QStringLiteral("preplay"));
    return antesDeJugar.copia;
}

void Lanzador::mantenerCopias(const QString &carpeta, const QString &exenta)
{
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir() || jugandoAhora())
        return;
    limpiarRestos(carpeta);

    // The newest automatic copies that are not pinned are kept, as many as the setting says.
    QList<Copia> copias = listarCopias(carpeta);
    const int conservar = conservarCopias(carpeta);
    if (conservar > 0) {
        int vistas = 0;
        for (qsizetype i = 0; i < copias.size(); ++i) {
            const Copia &copia = copias.at(i);
            if (!partidas::esAutomatica(copia.origen) || copia.fijada || copia.nombre == exenta)
                continue;
            if (++vistas > conservar && partidas::quitarCopia(copia.ruta))
                copias.removeAt(i--);
        }
    }

    // Identical cards stored once: from the oldest copy on, a card equal to an earlier one
    // becomes a second name of the earlier one's file.
    Huellas huellas(carpeta);
    QHash<quint64, QStringList> porHuella;
    QHash<QString, quint64> porIdentidad; // a file already fingerprinted under another name
    QSet<QString> presentes;
    for (auto it = copias.crbegin(); it != copias.crend(); ++it) {
        presentes.insert(it->nombre);
        const QString ruta = it->ruta + QLatin1Char('/') + kTarjeta;
        const QFileInfo card(ruta);
        const QString identidad = platform::fileIdentity(ruta);
        std::optional<quint64> h = huellas.de(it->nombre, card);
        if (!h && !identidad.isEmpty() && porIdentidad.contains(identidad))
            h = porIdentidad.value(identidad);
        QByteArray bytes;
        if (!h) {
            if (!partidas::leerTodo(ruta, bytes))
                continue;
            h = partidas::huella(bytes);
        }
        if (!identidad.isEmpty())
            porIdentidad.insert(identidad, *h);
        bool enlazada = false;
        for (const QString &anterior : porHuella.value(*h)) {
            if (!identidad.isEmpty() && platform::fileIdentity(anterior) == identidad) {
                enlazada = true;
                break;
            }
            if (bytes.isEmpty() && !partidas::leerTodo(ruta, bytes))
                break;
            if (mismoContenido(anterior, bytes) && platform::linkFile(anterior, ruta)) {
                enlazada = true;
                break;
            }
        }
        if (!enlazada)
            porHuella[*h].append(ruta);
        huellas.poner(it->nombre, QFileInfo(ruta), *h);
    }
    huellas.conservarSolo(presentes);
    huellas.guardar();
}
