// CopiasPartidas: the listing on the worker thread, and its result applied to the model row by
// row on the GUI thread.
#include "copias_partidas.h"

#include "lanzador.h"
#include "lanzador_partidas.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using partidas::kDatos;
using partidas::kTarjeta;

namespace {

constexpr int kDemoraMs = 250;

// What tells a copy's files apart from the last listing: the folder (an entry added, removed or
// renamed over), the card (its file, size and times) and the description.
QByteArray sello(const QFileInfo &carpeta, const QFileInfo &card, const QFileInfo &json, const QString &identidad)
{
    QByteArray s;
    for (const QFileInfo *i : {&carpeta, &card, &json}) {
        s += QByteArray::number(i->exists() ? i->size() : -1) + ':'
            + QByteArray::number(i->lastModified().toMSecsSinceEpoch()) + ':'
            + QByteArray::number(i->metadataChangeTime().toMSecsSinceEpoch()) + ';';
    }
    return s + identidad.toUtf8();
}

} // namespace

// One listing: the folder's copies, newest first, their totals, the folders that are no copy
// yet (their card still to come), and the card's saves.
struct CopiasPartidas::Resultado
{
    QString carpeta;
    QString elf;
    quint64 generacion = 0;
    // The play's entries before it, while one runs (partidas::secuenciaParaOrden).
    std::optional<QSet<QString>> previas;
    QList<Fila> filas;
    QVariantMap resumen;
    QStringList pendientes;
    QVariantList guardadas;
    QHash<QString, Fila> cache;
};

namespace {

// One copy folder as a listing reads it; none when it is no copy (no card). `anterior` is the
// last listing's entry, taken as it is when the stamps did not change.
std::optional<CopiasPartidas::Fila> leerCopia(const QFileInfo &info, const CopiasPartidas::Fila *anterior)
{
    const QString ruta = info.absoluteFilePath();
    const QFileInfo card(ruta + QLatin1Char('/') + kTarjeta);
    if (!card.isFile())
        return std::nullopt;
    const QFileInfo json(ruta + QLatin1Char('/') + kDatos);
    const QString identidad = platform::fileIdentity(card.absoluteFilePath());
    const QByteArray s = sello(info, card, json, identidad);
    if (anterior && anterior->sello == s && anterior->nombre == info.fileName())
        return *anterior;
    QJsonObject datos;
    QFile archivo(json.absoluteFilePath());
    if (archivo.open(QIODevice::ReadOnly))
        datos = QJsonDocument::fromJson(archivo.readAll()).object();
    CopiasPartidas::Fila fila;
    fila.nombre = info.fileName();
    fila.sello = s;
    fila.secuencia = partidas::secuenciaDe(datos);
    fila.orden = fila.secuencia;
    fila.identidad = identidad;
    fila.registro = partidas::registroCopia(info, datos, ruta, card.size());
    fila.registro.insert(QStringLiteral("compartida"), false);
    // The totals count a copy's files on the disk once each, a file shared by identical copies
    // once; a card that is a link is no copy they count.
    fila.cuenta = !partidas::esEnlace(card);
    if (fila.cuenta) {
        for (const QFileInfo &f : QDir(ruta).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            fila.archivos.append({platform::fileIdentity(f.absoluteFilePath()), f.size()});
    }
    return fila;
}

bool filaMasReciente(const CopiasPartidas::Fila &a, const CopiasPartidas::Fila &b)
{
    return partidas::masReciente({a.nombre, a.orden, {}, false}, {b.nombre, b.orden, {}, false});
}

// The copies of `carpeta` as Lanzador::partidas lists them, newest first, each read again only
// when its stamps differ from its entry in `cache` (which is brought up to date); `resumen` gets
// Lanzador::resumenPartidas' counts but "conservar", and `pendientes` the folders without a card.
QList<CopiasPartidas::Fila> listar(const QString &carpeta, QHash<QString, CopiasPartidas::Fila> &cache,
                                   QVariantMap &resumen, QStringList &pendientes, const QSet<QString> *previas,
                                   const std::atomic<bool> *detener)
{
    QList<CopiasPartidas::Fila> filas;
    QHash<QString, CopiasPartidas::Fila> vista;
    QHash<QString, int> usos;
    QSet<QString> contados;
    qint64 bytes = 0;
    int automaticas = 0;
    int copias = 0;
    const QFileInfoList carpetas = carpeta.isEmpty()
        ? QFileInfoList()
        : QDir(carpeta).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : carpetas) {
        if (detener && detener->load(std::memory_order_relaxed))
            return {};
        const auto antes = cache.constFind(info.fileName());
        const std::optional<CopiasPartidas::Fila> fila = leerCopia(info, antes == cache.cend() ? nullptr : &*antes);
        if (!fila) {
            pendientes.append(info.absoluteFilePath());
            continue;
        }
        vista.insert(fila->nombre, *fila);
        if (!fila->identidad.isEmpty())
            ++usos[fila->identidad];
        if (fila->cuenta) {
            ++copias;
            if (partidas::esAutomatica(fila->registro.value(QStringLiteral("origen")).toString())
                && !fila->registro.value(QStringLiteral("fijada")).toBool())
                ++automaticas;
            for (const auto &[identidad, tamano] : fila->archivos) {
                if (identidad.isEmpty() || !contados.contains(identidad)) {
                    contados.insert(identidad);
                    bytes += tamano;
                }
            }
        }
        filas.append(*fila);
        filas.last().orden = partidas::secuenciaParaOrden(fila->secuencia, fila->nombre, previas);
    }
    cache = vista;
    std::sort(filas.begin(), filas.end(), filaMasReciente);
    for (CopiasPartidas::Fila &fila : filas)
        fila.registro.insert(QStringLiteral("compartida"), !fila.identidad.isEmpty() && usos.value(fila.identidad) > 1);
    resumen = {
        {QStringLiteral("copias"), copias},
        {QStringLiteral("bytes"), double(bytes)},
        {QStringLiteral("automaticas"), automaticas},
    };
    return filas;
}

} // namespace

CopiasPartidas::CopiasPartidas(const Lanzador *lanzadorDueno, QObject *parent)
    : QAbstractListModel(parent), lanzador(lanzadorDueno)
{
    // The game writes a copy in a few steps (folder, description, card): one listing for all.
    demora.setSingleShot(true);
    demora.setInterval(kDemoraMs);
    connect(&demora, &QTimer::timeout, this, &CopiasPartidas::lanzar);
    connect(&vigilante, &QFileSystemWatcher::directoryChanged, this, [this] { demora.start(); });
    connect(&vigilante, &QFileSystemWatcher::fileChanged, this, [this] { demora.start(); });
    connect(&trabajo, &QFutureWatcher<std::shared_ptr<Resultado>>::finished, this, [this] {
        const std::shared_ptr<Resultado> resultado = trabajo.result();
        if (resultado)
            aplicar(*resultado);
        if (pendiente) {
            pendiente = false;
            lanzar();
        }
        emit listandoCambiado();
    });
}

CopiasPartidas::~CopiasPartidas()
{
    detener = true;
    trabajo.waitForFinished();
}

void CopiasPartidas::ponerCarpeta(const QString &carpeta)
{
    if (carpeta == carpeta_)
        return;
    carpeta_ = carpeta;
    cache.clear();
    aplicarFilas({});
    if (!resumen_.isEmpty()) {
        resumen_.clear();
        emit resumenCambiado();
    }
    emit carpetaCambiada();
    refrescar();
}

void CopiasPartidas::ponerElf(const QString &elf)
{
    if (elf == elf_)
        return;
    elf_ = elf;
    if (!guardadas_.isEmpty()) {
        guardadas_.clear();
        emit guardadasCambiadas();
    }
    emit elfCambiado();
    refrescar();
}

void CopiasPartidas::refrescar()
{
    demora.stop();
    lanzar();
}

void CopiasPartidas::lanzar()
{
    const bool antes = listando();
    if (trabajo.isRunning()) {
        pendiente = true;
    } else {
        auto resultado = std::make_shared<Resultado>();
        resultado->carpeta = carpeta_;
        resultado->elf = elf_;
        resultado->generacion = generacion;
        if (const QSet<QString> *previas = lanzador->previasDeLaJugada(carpeta_))
            resultado->previas = *previas;
        resultado->cache = cache;
        const Lanzador *l = lanzador;
        const std::atomic<bool> *parar = &detener;
        trabajo.setFuture(QtConcurrent::run([resultado, l, parar]() -> std::shared_ptr<Resultado> {
            resultado->filas = listar(resultado->carpeta, resultado->cache, resultado->resumen,
                                      resultado->pendientes, resultado->previas ? &*resultado->previas : nullptr,
                                      parar);
            if (!resultado->elf.isEmpty())
                resultado->guardadas = l->partidasIndividuales(resultado->elf);
            return resultado;
        }));
    }
    if (antes != listando())
        emit listandoCambiado();
}

void CopiasPartidas::aplicar(const Resultado &resultado)
{
    // A listing of a folder or card no longer shown is dropped; one is under way for the new.
    if (resultado.carpeta != carpeta_ || resultado.elf != elf_)
        return;
    if (resultado.generacion != generacion) {
        pendiente = true;
        return;
    }
    cache = resultado.cache;
    aplicarFilas(resultado.filas);
    QVariantMap resumen = carpeta_.isEmpty() ? QVariantMap() : resultado.resumen;
    if (!carpeta_.isEmpty()) {
        const QJsonObject ajustes = QJsonDocument::fromJson([this] {
            QFile f(carpeta_ + QStringLiteral("/.kal-copias.json"));
            return f.size() < 4 * 1024 * 1024 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }()).object();
        const QJsonValue valor = ajustes.value(QStringLiteral("conservar"));
        const qint64 n = valor.toInteger(-1);
        resumen.insert(QStringLiteral("conservar"), valor.isDouble() && n >= 0 && n <= 9999 ? int(n) : 30);
    }
    if (resumen != resumen_) {
        resumen_ = resumen;
        emit resumenCambiado();
    }
    if (resultado.guardadas != guardadas_) {
        guardadas_ = resultado.guardadas;
        emit guardadasCambiadas();
    }
    vigilar(resultado.pendientes);
}

void CopiasPartidas::vigilar(const QStringList &pendientes)
{
    // The saves folder, the folders that are no copy yet, and the current card (written in
    // place by the game; a card put in place by a rename is watched again after the listing).
    QStringList carpetas;
    if (!carpeta_.isEmpty() && QFileInfo(carpeta_).isDir())
        carpetas << QFileInfo(carpeta_).absoluteFilePath();
    carpetas << pendientes;
    QStringList archivos;
    const QString tarjeta = elf_.isEmpty() ? QString() : lanzador->rutaTarjeta(elf_);
    if (!tarjeta.isEmpty() && QFileInfo(tarjeta).isFile())
        archivos << QFileInfo(tarjeta).absoluteFilePath();
    const QStringList directorios = vigilante.directories();
    const QStringList ficheros = vigilante.files();
    for (const QString &d : directorios) {
        if (!carpetas.contains(d))
            vigilante.removePath(d);
    }
    for (const QString &f : ficheros) {
        if (!archivos.contains(f))
            vigilante.removePath(f);
    }
    for (const QString &ruta : carpetas + archivos) {
        if (!directorios.contains(ruta) && !ficheros.contains(ruta))
            vigilante.addPath(ruta);
    }
}

void CopiasPartidas::aplicarFilas(QList<Fila> nuevas)
{
    // Rows are removed, inserted and changed a run at a time; only a change of order (the
    // numbers a play's copies get at its end) starts the model again.
    QHash<QString, qsizetype> enNuevas;
    for (qsizetype i = 0; i < nuevas.size(); ++i)
        enNuevas.insert(nuevas.at(i).nombre, i);
    const qsizetype ultimaAntes = filas.size() - 1;
    bool cambio = false;
    for (qsizetype i = filas.size() - 1; i >= 0; --i) {
        if (enNuevas.contains(filas.at(i).nombre))
            continue;
        qsizetype desde = i;
        while (desde > 0 && !enNuevas.contains(filas.at(desde - 1).nombre))
            --desde;
        beginRemoveRows({}, int(desde), int(i));
        filas.remove(desde, i - desde + 1);
        endRemoveRows();
        i = desde;
        cambio = true;
    }
    qsizetype previo = -1;
    bool enOrden = true;
    for (const Fila &f : std::as_const(filas)) {
        const qsizetype j = enNuevas.value(f.nombre);
        enOrden = enOrden && j > previo;
        previo = j;
    }
    if (!enOrden) {
        beginResetModel();
        filas = std::move(nuevas);
        endResetModel();
        rehacerLista();
        return;
    }
    // The rows left are in the new order: rows 0..j-1 already match the new list.
    for (qsizetype j = 0; j < nuevas.size(); ++j) {
        if (j < filas.size() && filas.at(j).nombre == nuevas.at(j).nombre) {
            const bool distinta = filas.at(j).registro != nuevas.at(j).registro;
            filas[j] = nuevas.at(j);
            if (distinta) {
                emit dataChanged(index(int(j)), index(int(j)), {Registro});
                cambio = true;
            }
            continue;
        }
        qsizetype hasta = j;
        while (hasta + 1 < nuevas.size() && (j >= filas.size() || nuevas.at(hasta + 1).nombre != filas.at(j).nombre))
            ++hasta;
        beginInsertRows({}, int(j), int(hasta));
        for (qsizetype k = j; k <= hasta; ++k)
            filas.insert(k, nuevas.at(k));
        endInsertRows();
        j = hasta;
        cambio = true;
    }
    if (!cambio)
        return;
    // The last row has no separator: the former and the new last rows change.
    const qsizetype ultima = filas.size() - 1;
    if (ultimaAntes != ultima) {
        if (ultimaAntes >= 0 && ultimaAntes < filas.size())
            emit dataChanged(index(int(ultimaAntes)), index(int(ultimaAntes)), {Ultima});
        if (ultima >= 0)
            emit dataChanged(index(int(ultima)), index(int(ultima)), {Ultima});
    }
    rehacerLista();
}

void CopiasPartidas::rehacerLista()
{
    listaVieja = true;
    emit listaCambiada();
}

QVariantList CopiasPartidas::lista() const
{
    if (listaVieja) {
        QVariantList lista;
        lista.reserve(filas.size());
        for (const Fila &f : filas)
            lista.append(f.registro);
        lista_ = lista;
        listaVieja = false;
    }
    return lista_;
}

int CopiasPartidas::rowCount(const QModelIndex &padre) const
{
    return padre.isValid() ? 0 : int(filas.size());
}

QVariant CopiasPartidas::data(const QModelIndex &indice, int rol) const
{
    if (!indice.isValid() || indice.row() >= filas.size())
        return {};
    if (rol == Registro)
        return filas.at(indice.row()).registro;
    if (rol == Ultima)
        return indice.row() == filas.size() - 1;
    return {};
}

QHash<int, QByteArray> CopiasPartidas::roleNames() const
{
    return {{Registro, "registro"}, {Ultima, "ultima"}};
}

QVariantMap CopiasPartidas::registro(const QString &nombre) const
{
    for (const Fila &f : filas) {
        if (f.nombre == nombre)
            return f.registro;
    }
    return {};
}

void CopiasPartidas::anotar(const QString &carpeta, const QString &nombre)
{
    if (carpeta.isEmpty() || carpeta_.isEmpty()
        || QFileInfo(carpeta).absoluteFilePath() != QFileInfo(carpeta_).absoluteFilePath())
        return;
    // The one copy, read now, in its place among the rows; the totals and its twins' "shared"
    // marks follow with the listing asked for below.
    QList<Fila> nuevas = filas;
    nuevas.erase(std::remove_if(nuevas.begin(), nuevas.end(), [&](const Fila &f) { return f.nombre == nombre; }),
                 nuevas.end());
    const QFileInfo info(QDir(carpeta_).filePath(nombre));
    if (!partidas::esEnlace(info) && info.isDir()) {
        if (std::optional<Fila> fila = leerCopia(info, nullptr)) {
            fila->orden = partidas::secuenciaParaOrden(fila->secuencia, fila->nombre,
                                                       lanzador->previasDeLaJugada(carpeta_));
            nuevas.insert(std::lower_bound(nuevas.begin(), nuevas.end(), *fila, filaMasReciente), *fila);
        }
    }
    ++generacion;
    aplicarFilas(nuevas);
    demora.start();
}
