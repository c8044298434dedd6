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

#include "copias_partidas.h"
#include "lanzador_partidas.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <QDirIterator>

#include <algorithm>
#include <cmath>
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
struct Copia : partidas::Orden
{
    QString ruta;
};

// The copies of a saves folder, newest first (the order of Lanzador::partidas): folders, not
// links, holding a card that is a regular file and not a link either.
QList<Copia> listarCopias(const QString &carpeta)
{
    QList<Copia> copias;
    const QFileInfoList carpetas = QDir(carpeta).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : carpetas) {
        const QFileInfo card(info.absoluteFilePath() + QLatin1Char('/') + kTarjeta);
        if (partidas::esEnlace(info) || partidas::esEnlace(card) || !card.isFile())
            continue;
        const QJsonObject datos = leerJson(info.absoluteFilePath() + QLatin1Char('/') + kDatos);
        Copia copia;
        copia.nombre = info.fileName();
        copia.secuencia = partidas::secuenciaDe(datos);
        copia.origen = datos.value(QStringLiteral("source")).toString();
        copia.fijada = datos.value(QStringLiteral("pinned")).toBool();
        copia.ruta = info.absoluteFilePath();
        copias.append(copia);
    }
    std::sort(copias.begin(), copias.end(), partidas::masReciente);
    return copias;
}

// Gives the next numbers to the copies `nuevas` (the game's copies of the last play, which it
// wrote without one), in the order of their folder names, after `ultima`; their descriptions
// keep everything else. Returns the last number given.
qint64 numerar(QList<Copia> &copias, const QSet<QString> &nuevas, qint64 ultima)
{
    QList<Copia *> porNombre;
    for (Copia &copia : copias) {
        if (copia.secuencia == 0 && nuevas.contains(copia.nombre))
            porNombre.append(&copia);
    }
    std::sort(porNombre.begin(), porNombre.end(), [](const Copia *a, const Copia *b) { return a->nombre < b->nombre; });
    for (Copia *copia : porNombre) {
        const QString json = copia->ruta + QLatin1Char('/') + kDatos;
        if (partidas::esEnlace(QFileInfo(json)))
            continue;
        QJsonObject datos = leerJson(json);
        datos.insert(QStringLiteral("sequence"), double(ultima + 1));
        if (partidas::escribirAtomico(json, QJsonDocument(datos).toJson(QJsonDocument::Indented)))
            copia->secuencia = ++ultima;
    }
    return ultima;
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

QVariantMap registroCopia(const QFileInfo &carpeta, const QJsonObject &datos, const QString &ruta, qint64 bytes)
{
    const QJsonValue fecha = datos.value(QStringLiteral("time"));
    return QVariantMap{
        {QStringLiteral("nombre"), carpeta.fileName()},
        {QStringLiteral("etiqueta"), datos.value(QStringLiteral("label")).toString()},
        {QStringLiteral("fecha"), fecha.isString() ? fecha.toString() : carpeta.fileName()},
        {QStringLiteral("origen"), datos.value(QStringLiteral("source")).toString()},
        {QStringLiteral("ruta"), ruta},
        {QStringLiteral("fijada"), datos.value(QStringLiteral("pinned")).toBool()},
        {QStringLiteral("bytes"), double(bytes)},
    };
}

qint64 secuenciaDe(const QJsonObject &datos)
{
    const QJsonValue valor = datos.value(QStringLiteral("sequence"));
    const double n = valor.toDouble(0);
    return valor.isDouble() && n >= 1 && n < 9.0e15 && std::trunc(n) == n ? qint64(n) : 0;
}

qint64 secuenciaParaOrden(qint64 secuencia, const QString &nombre, const QSet<QString> *previas)
{
    constexpr qint64 kProvisional = qint64(1) << 53;
    return secuencia == 0 && previas && !previas->contains(nombre) ? kProvisional : secuencia;
}

bool masReciente(const Orden &a, const Orden &b)
{
    if (a.secuencia != b.secuencia)
        return a.secuencia > b.secuencia;
    return a.nombre > b.nombre;
}

QStringList sobrantes(QList<Orden> copias, int conservar, const QSet<QString> &exentas, const QString &deLaJugada)
{
    QStringList quitar;
    if (conservar <= 0)
        return quitar;
    std::sort(copias.begin(), copias.end(), masReciente);
    std::stable_partition(copias.begin(), copias.end(), [&](const Orden &c) { return c.nombre == deLaJugada; });
    int vistas = 0;
    for (const Orden &copia : copias) {
        if (!esAutomatica(copia.origen) || copia.fijada || exentas.contains(copia.nombre))
            continue;
        if (++vistas > conservar)
            quitar.append(copia.nombre);
    }
    return quitar;
}

Numeracion numeracion(const QString &carpeta)
{
    const QJsonObject ajustes = leerJson(carpeta + QLatin1Char('/') + kAjustes);
    Numeracion n;
    n.secuencia = secuenciaDe(QJsonObject{{QStringLiteral("sequence"), ajustes.value(QStringLiteral("secuencia"))}});
    n.ultima = ajustes.value(QStringLiteral("ultima")).toString();
    if (!nombreDeCopia(n.ultima))
        n.ultima.clear();
    return n;
}

bool anotarNumeracion(const QString &carpeta, const Numeracion &numeracion)
{
    const QString ruta = carpeta + QLatin1Char('/') + kAjustes;
    QJsonObject ajustes = leerJson(ruta);
    const QJsonObject antes = ajustes;
    ajustes.insert(QStringLiteral("secuencia"), double(numeracion.secuencia));
    if (numeracion.ultima.isEmpty())
        ajustes.remove(QStringLiteral("ultima"));
    else
        ajustes.insert(QStringLiteral("ultima"), numeracion.ultima);
    return ajustes == antes || escribirAtomico(ruta, QJsonDocument(ajustes).toJson());
}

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

const QSet<QString> *Lanzador::previasDeLaJugada(const QString &carpeta) const
{
    if (!juegoPropio() || carpeta.isEmpty() || antesDeJugar.carpeta.isEmpty()
        || QFileInfo(carpeta).absoluteFilePath() != QFileInfo(antesDeJugar.carpeta).absoluteFilePath())
        return nullptr;
    return &antesDeJugar.previas;
}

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
    const bool escrita = partidas::escribirAtomico(json.absoluteFilePath(), QJsonDocument(datos).toJson(QJsonDocument::Indented));
    copiasPartidas->anotar(carpeta, nombre);
    return escrita;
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
    // The numbering's state shares the file: it stays as it is.
    const QString ruta = carpeta + QLatin1Char('/') + kAjustes;
    QJsonObject ajustes = leerJson(ruta);
    ajustes.insert(QStringLiteral("conservar"), cuantas);
    const bool escrita = partidas::escribirAtomico(ruta, QJsonDocument(ajustes).toJson());
    copiasPartidas->refrescar();
    return escrita;
}

QString Lanzador::copiaAntesDeJugar(const QString &carpeta, const QString &elf)
{
    antesDeJugar = AntesDeJugar{carpeta, elf, rutaTarjeta(elf), QString(), false, {}};
    if (carpeta.isEmpty())
        return {};
    // The folder's entries as the play finds them: whatever the game adds is told apart at its
    // end. Names only, no copy is read.
    QString mayor;
    QDirIterator entradas(carpeta, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (entradas.hasNext()) {
        const QString nombre = QFileInfo(entradas.next()).fileName();
        antesDeJugar.previas.insert(nombre);
        mayor = std::max(mayor, nombre);
    }

    QByteArray bytes;
    if (antesDeJugar.tarjeta.isEmpty() || !partidas::leerTodo(antesDeJugar.tarjeta, bytes))
        return {};
    antesDeJugar.legible = partidas::leer(bytes, directorioJuego(elf)).partidas;

    // The newest copy (the game's copy after its last save point, as a rule): when it holds
    // these very bytes it already is the safety copy. The numbering names it; before any
    // numbering, the greatest name.
    QString ultima = partidas::numeracion(carpeta).ultima;
    if (ultima.isEmpty() || !antesDeJugar.previas.contains(ultima))
        ultima = mayor;
    if (!ultima.isEmpty()) {
        const QFileInfo card(carpeta + QLatin1Char('/') + ultima + QLatin1Char('/') + kTarjeta);
        if (!partidas::esEnlace(QFileInfo(card.absolutePath())) && !partidas::esEnlace(card) && card.isFile()
            && mismoContenido(card.absoluteFilePath(), bytes))
            antesDeJugar.copia = ultima;
    }
    if (antesDeJugar.copia.isEmpty()) {
        antesDeJugar.copia = nuevaPartida(carpeta, bytes, QString(), QStringLiteral("preplay"));
        if (!antesDeJugar.copia.isEmpty())
            antesDeJugar.previas.insert(antesDeJugar.copia);
    }
    return antesDeJugar.copia;
}

void Lanzador::mantenerCopias(const QString &carpeta, const QString &exenta,
                              const std::optional<QSet<QString>> &previas)
{
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir() || jugandoAhora())
        return;
    limpiarRestos(carpeta);

    QList<Copia> copias = listarCopias(carpeta);
    partidas::Numeracion numeracion = partidas::numeracion(carpeta);
    for (const Copia &copia : copias)
        numeracion.secuencia = std::max(numeracion.secuencia, copia.secuencia);

    // The game's copies of the play that just ended get their numbers now, after every copy
    // before them whatever their names say; the newest of them is never removed.
    QSet<QString> exentas;
    if (!exenta.isEmpty())
        exentas.insert(exenta);
    QString deLaJugada;
    if (previas) {
        QSet<QString> nuevas;
        for (const Copia &copia : copias) {
            if (!previas->contains(copia.nombre))
                nuevas.insert(copia.nombre);
        }
        const qint64 antes = numeracion.secuencia;
        numeracion.secuencia = numerar(copias, nuevas, numeracion.secuencia);
        for (const Copia &copia : copias) {
            if (copia.secuencia == numeracion.secuencia && numeracion.secuencia > antes)
                deLaJugada = copia.nombre;
        }
        std::sort(copias.begin(), copias.end(), partidas::masReciente);
    }

    // The newest automatic copies that are not pinned are kept, as many as the setting says.
    const QList<partidas::Orden> orden(copias.cbegin(), copias.cend());
    const QStringList quitar = partidas::sobrantes(orden, conservarCopias(carpeta), exentas, deLaJugada);
    const QSet<QString> aQuitar(quitar.cbegin(), quitar.cend());
    for (qsizetype i = 0; i < copias.size(); ++i) {
        if (aQuitar.contains(copias.at(i).nombre) && partidas::quitarCopia(copias.at(i).ruta))
            copias.removeAt(i--);
    }
    numeracion.ultima = copias.isEmpty() ? QString() : copias.constFirst().nombre;
    partidas::anotarNumeracion(carpeta, numeracion);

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
    // The play's end: the Saves page's lists follow.
    copiasPartidas->refrescar();
}
