#include "menu_settings.h"

#include "platform/files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <cmath>

namespace {

const QSet<QString> kBooleanos = {
    QStringLiteral("fxaa"), QStringLiteral("vsync"), QStringLiteral("mostrarFps"),
    QStringLiteral("estirar"), QStringLiteral("qteAuto"), QStringLiteral("audioMute")};

const QSet<QString> kTrucos = {
    QStringLiteral("inmortal"), QStringLiteral("un_golpe"), QStringLiteral("magia"),
    QStringLiteral("furia"), QStringLiteral("orbes"), QStringLiteral("mejoras"),
    QStringLiteral("poderes"), QStringLiteral("medidores"), QStringLiteral("extras")};

const QSet<QString> kAcciones = {
    QStringLiteral("square"), QStringLiteral("triangle"), QStringLiteral("circle"), QStringLiteral("cross"),
    QStringLiteral("l1"), QStringLiteral("r1"), QStringLiteral("l2"), QStringLiteral("r2"),
    QStringLiteral("l3"), QStringLiteral("r3"), QStringLiteral("up"), QStringLiteral("down"),
    QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("start"), QStringLiteral("select"),
    QStringLiteral("alabarda"), QStringLiteral("furia"), QStringLiteral("oleaje"), QStringLiteral("petrea"),
    QStringLiteral("centella"), QStringLiteral("legion"), QStringLiteral("li_arriba"), QStringLiteral("li_abajo"),
    QStringLiteral("li_izq"), QStringLiteral("li_der"), QStringLiteral("ld_arriba"), QStringLiteral("ld_abajo"),
    QStringLiteral("ld_izq"), QStringLiteral("ld_der"), QStringLiteral("ld_mod"), QStringLiteral("qte_stick")};

const QString kAlias = QStringLiteral("_modifierAliases");

// A JSON number whose value is a whole number; `entero` receives it.
bool numeroEntero(const QJsonValue &valor, qint64 &entero)
{
    if (!valor.isDouble())
        return false;
    const double d = valor.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
        return false;
    entero = qint64(d);
    return true;
}

enum class Mapa { Teclas, Mando };

bool codigoValido(qint64 c, Mapa mapa)
{
    if (mapa == Mapa::Teclas)
        return (c >= 32 && c <= 348) || (c >= 1000 && c <= 1006);
    return c >= 1 && c <= 17 && c != 14;
}

bool mapaValido(const QJsonValue &valor, Mapa mapa)
{
    if (!valor.isObject())
        return false;
    const QJsonObject objeto = valor.toObject();
    if (objeto.isEmpty() || objeto.size() > 40)
        return false;
    for (auto it = objeto.constBegin(); it != objeto.constEnd(); ++it) {
        if (mapa == Mapa::Teclas && it.key() == kAlias) {
            if (!it.value().isBool())
                return false;
            continue;
        }
        if (!kAcciones.contains(it.key()) || !it.value().isArray())
            return false;
        const QJsonArray codigos = it.value().toArray();
        if (codigos.size() > 8)
            return false;
        for (const QJsonValue &codigo : codigos) {
            qint64 c = 0;
            if (!numeroEntero(codigo, c) || !codigoValido(c, mapa))
                return false;
        }
    }
    return true;
}

bool trucosValidos(const QString &trucos)
{
    if (trucos.size() >= 256)
        return false;
    const QStringList partes = trucos.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::all_of(partes.cbegin(), partes.cend(), [](const QString &p) { return kTrucos.contains(p); });
}

// The handed-on value of one member, or an invalid variant when the member is rejected.
QVariant valorAceptado(const QString &clave, const QJsonValue &valor)
{
    if (kBooleanos.contains(clave))
        return valor.isBool() ? QVariant(valor.toBool()) : QVariant();
    if (clave == QLatin1String("nitidez")) {
        if (!valor.isDouble())
            return {};
        const double d = valor.toDouble();
        return std::isfinite(d) && d >= 0.0 && d <= 1.0 ? QVariant(d) : QVariant();
    }
    if (clave == QLatin1String("audioVolume")) {
        qint64 v = 0;
        return numeroEntero(valor, v) && v >= 0 && v <= 100 ? QVariant(int(v)) : QVariant();
    }
    if (clave == QLatin1String("fpsLimite")) {
        static const QList<qint64> permitidos = {0, 30, 60, 120, 144, 165, 240};
        qint64 v = 0;
        return numeroEntero(valor, v) && permitidos.contains(v) ? QVariant(int(v)) : QVariant();
    }
    if (clave == QLatin1String("filtro")) {
        const QString s = valor.toString();
        return valor.isString() && (s == QLatin1String("bilineal") || s == QLatin1String("fsr")) ? QVariant(s)
                                                                                                  : QVariant();
    }
    if (clave == QLatin1String("anisotropico")) {
        static const QStringList permitidos = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                                               QStringLiteral("8"), QStringLiteral("16")};
        return valor.isString() && permitidos.contains(valor.toString()) ? QVariant(valor.toString()) : QVariant();
    }
    if (clave == QLatin1String("trucos"))
        return valor.isString() && trucosValidos(valor.toString()) ? QVariant(valor.toString()) : QVariant();
    if (clave == QLatin1String("teclas") || clave == QLatin1String("mando")) {
        if (!mapaValido(valor, clave == QLatin1String("teclas") ? Mapa::Teclas : Mapa::Mando))
            return {};
        return QString::fromUtf8(QJsonDocument(valor.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// The base name (before the first dot) as an unsigned decimal number of at most 32 bits.
bool numeroDeArchivo(const QString &base)
{
    if (base.isEmpty() || base.size() > 10)
        return false;
    for (const QChar c : base) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return base.toULongLong() <= 0xFFFFFFFFull;
}

// The numeric sort key of a change file's base name; 0 when it is not a number.
quint64 ordenDeArchivo(const QString &base)
{
    bool ok = false;
    const quint64 valor = base.toULongLong(&ok, 10);
    return ok ? valor : 0;
}


// The accepted values of one change file, or an empty map when it is rejected. `leidos` counts
// the bytes read, which bound the work of one call.
QVariantMap leerCambio(const QFileInfo &info, qint64 &leidos)
{
    if (!numeroDeArchivo(info.baseName()) || info.isSymLink() || info.size() > MenuSettings::kMaxFileBytes)
        return {};
    QFile archivo;
    if (!platform::openRegularFileForReading(archivo, info.filePath()))
        return {};
    const QByteArray datos = archivo.read(MenuSettings::kMaxFileBytes + 1);
    archivo.close();
    leidos += datos.size();
    if (datos.size() > MenuSettings::kMaxFileBytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument documento = QJsonDocument::fromJson(datos, &error);
    if (error.error != QJsonParseError::NoError || !documento.isObject())
        return {};
    return MenuSettings::validate(documento.object());
}

// A rejected file is moved into the play's "rejected" folder, out of the names scanned, so
// that it neither counts against later calls nor starves the files behind it. A file changed
// in the last moments may be one the game is still writing: it stays for the next call.
enum class Apartado { Joven, Movido, Atascado };

Apartado apartarRechazado(const QFileInfo &info, const QDateTime &ahora)
{
    const qint64 edad = info.lastModified().msecsTo(ahora);
    if (std::llabs(edad) < MenuSettings::kRejectAfterMs)
        return Apartado::Joven;
    QDir jugada = info.dir();
    if (!jugada.mkpath(QStringLiteral("rejected")))
        return Apartado::Atascado;
    const QString destino = jugada.filePath(QStringLiteral("rejected/") + info.fileName());
    QFile::remove(destino);
    return QFile::rename(info.filePath(), destino) ? Apartado::Movido : Apartado::Atascado;
}

// What consume remembers of a play folder between calls, so that a call costs what is new in
// the folder, not what has piled up there. A folder whose identity and modification time are
// those of its last listing holds the same names (a name added or removed changes the time), so
// it is not listed again; a time that was too recent when it was listed is not trusted (a name
// added in the same tick of the file system's clock would leave it unchanged).
struct EstadoJugada
{
    QString firma;           // the folder's identity and modification time at its last listing
    bool firmaFiable = false;
    QStringList pendientes;  // names still to examine, in numeric order
    QSet<QString> atascados; // files that could not be moved aside or deleted: never read again
};

constexpr qint64 kFirmaFiableMs = 2000;

QMutex cerrojoEstados;
QHash<QString, EstadoJugada> estados; // by the folder's path

QString firmaDe(const QFileInfo &carpeta)
{
    return platform::fileIdentity(carpeta.filePath()) + QLatin1Char('@')
        + QString::number(carpeta.lastModified().toMSecsSinceEpoch());
}

// Lists the change files of `carpeta` again, in numeric order, leaving out the stuck ones.
void listar(const QFileInfo &carpeta, EstadoJugada &estado)
{
    const QDateTime antes = QDateTime::currentDateTimeUtc();
    const QString firma = firmaDe(carpeta);
    QSet<QString> atascados;
    struct Cambio
    {
        QString nombre;
        quint64 orden;
    };
    QList<Cambio> cambios;
    // The names are matched here rather than by a name filter: a folder of thousands of files is
    // listed at every change that reaches it.
    QDirIterator archivos(carpeta.filePath(), QDir::Files);
    while (archivos.hasNext()) {
        archivos.next();
        const QString nombre = archivos.fileName();
        if (!nombre.endsWith(QLatin1String(".json")))
            continue;
        if (estado.atascados.contains(nombre))
            atascados.insert(nombre);
        else
            cambios.append({nombre, ordenDeArchivo(nombre.left(nombre.indexOf(QLatin1Char('.'))))});
    }
    std::stable_sort(cambios.begin(), cambios.end(), [](const Cambio &a, const Cambio &b) { return a.orden < b.orden; });
    estado.pendientes.clear();
    estado.pendientes.reserve(cambios.size());
    for (const Cambio &cambio : std::as_const(cambios))
        estado.pendientes.append(cambio.nombre);
    // Only names still there are remembered.
    estado.atascados = std::move(atascados);
    estado.firma = firma;
    estado.firmaFiable = carpeta.lastModified().msecsTo(antes) >= kFirmaFiableMs;
}

// Writes `valores` into the group "ajustes" of the application's settings store so that a
// failed write (a full disk) leaves the store's file exactly as it was. QSettings itself can put
// a short file in place when its final flush fails, so the new content is made in a copy beside
// the store, read back under another name to prove it whole, and only then put in place by the
// durable writer.
bool guardarAjustes(const QVariantMap &valores)
{
    const QString ruta = QSettings().fileName();
    const QFileInfo info(ruta);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QByteArray anterior;
    if (info.exists()) {
        QFile actual;
        if (!platform::openRegularFileForReading(actual, ruta))
            return false;
        anterior = actual.readAll();
        if (actual.error() != QFileDevice::NoError)
            return false;
    }
    const QString marca = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString copia = ruta + QStringLiteral(".menu-") + marca;
    const QString prueba = copia + QStringLiteral("-check");
    const auto limpiar = [&] {
        QFile::remove(copia);
        QFile::remove(prueba);
    };
    if (!platform::writeFileDurably(copia, anterior)) {
        limpiar();
        return false;
    }
    QMap<QString, QVariant> esperado;
    {
        QSettings nuevo(copia, QSettings::IniFormat);
        nuevo.beginGroup(QStringLiteral("ajustes"));
        for (auto it = valores.constBegin(); it != valores.constEnd(); ++it)
            nuevo.setValue(it.key(), it.value());
        nuevo.endGroup();
        nuevo.sync();
        if (nuevo.status() != QSettings::NoError) {
            limpiar();
            return false;
        }
        for (const QString &clave : nuevo.allKeys())
            esperado.insert(clave, nuevo.value(clave));
    }
    // Another name, so that QSettings parses the file from the disk instead of its cache.
    bool entero = QFile::rename(copia, prueba);
    QByteArray contenido;
    if (entero) {
        QSettings leido(prueba, QSettings::IniFormat);
        const QStringList claves = leido.allKeys();
        entero = leido.status() == QSettings::NoError && claves.size() == esperado.size();
        for (const QString &clave : claves) {
            const QVariant v = leido.value(clave);
            const QVariant e = esperado.value(clave);
            entero = entero && esperado.contains(clave) && (v == e || v.toString() == e.toString());
        }
        QFile archivo;
        entero = entero && platform::openRegularFileForReading(archivo, prueba);
        if (entero) {
            contenido = archivo.readAll();
            entero = archivo.error() == QFileDevice::NoError;
        }
    }
    entero = entero && platform::writeFileDurably(ruta, contenido);
    limpiar();
    return entero;
}

} // namespace

QVariantMap MenuSettings::validate(const QJsonObject &object)
{
    QVariantMap aceptados;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QVariant valor = valorAceptado(it.key(), it.value());
        if (!valor.isValid())
            return {};
        aceptados.insert(it.key(), valor);
    }
    return aceptados;
}

QVariantMap MenuSettings::consume(const QString &root)
{
    if (root.isEmpty())
        return {};
    struct Aceptado
    {
        QString carpeta;
        QString nombre;
        QVariantMap valores;
    };
    QList<Aceptado> aceptados;
    int examinados = 0;
    qint64 leidos = 0;
    const QDateTime ahora = QDateTime::currentDateTimeUtc();

    const QMutexLocker bloqueo(&cerrojoEstados);
    const QDir raiz(root);
    const QString prefijo = QDir::cleanPath(raiz.absolutePath()) + QLatin1Char('/');
    const QFileInfoList jugadas = raiz.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                     QDir::Name);
    // The folders of this root that are gone are forgotten.
    QSet<QString> presentes;
    for (const QFileInfo &jugada : jugadas)
        presentes.insert(prefijo + jugada.fileName());
    for (auto it = estados.begin(); it != estados.end();) {
        if (it.key().startsWith(prefijo) && !presentes.contains(it.key()))
            it = estados.erase(it);
        else
            ++it;
    }

    bool agotado = false;
    for (const QFileInfo &jugada : jugadas) {
        if (agotado)
            break;
        const QString clave = prefijo + jugada.fileName();
        EstadoJugada &estado = estados[clave];
        if (!estado.firmaFiable || estado.firma != firmaDe(jugada))
            listar(jugada, estado);

        QStringList quedan;
        for (qsizetype i = 0; i < estado.pendientes.size(); ++i) {
            const QString &nombre = estado.pendientes.at(i);
            if (examinados >= kMaxFilesPerCall || leidos >= kMaxBytesPerCall) {
                agotado = true;
                quedan += estado.pendientes.mid(i);
                break;
            }
            const QFileInfo info(clave + QLatin1Char('/') + nombre);
            if (!info.exists() && !info.isSymLink())
                continue;
            ++examinados;
            const QVariantMap valores = leerCambio(info, leidos);
            if (!valores.isEmpty()) {
                aceptados.append({clave, nombre, valores});
                quedan.append(nombre);
                continue;
            }
            switch (apartarRechazado(info, ahora)) {
            case Apartado::Joven:
                quedan.append(nombre);
                break;
            case Apartado::Movido:
                break;
            case Apartado::Atascado:
                estado.atascados.insert(nombre);
                break;
            }
        }
        estado.pendientes = quedan;
    }
    if (aceptados.isEmpty())
        return {};

    // Later files override earlier ones; the store is written once for the whole call.
    QVariantMap resultado;
    for (const Aceptado &a : std::as_const(aceptados)) {
        for (auto it = a.valores.constBegin(); it != a.valores.constEnd(); ++it)
            resultado.insert(it.key(), it.value());
    }
    // A store that cannot be written keeps every file for a later call.
    if (!guardarAjustes(resultado))
        return {};
    // A taken file that cannot be deleted is not taken again.
    for (const Aceptado &a : std::as_const(aceptados)) {
        EstadoJugada &estado = estados[a.carpeta];
        estado.pendientes.removeOne(a.nombre);
        if (!QFile::remove(a.carpeta + QLatin1Char('/') + a.nombre))
            estado.atascados.insert(a.nombre);
    }
    return resultado;
}

QString MenuSettings::createPlayFolder(const QString &root, const QString &inUse)
{
    if (root.isEmpty())
        return {};
    QDir raiz(root);
    const QString enUso = inUse.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(inUse).absoluteFilePath());
    // rmdir removes only empty folders, so a folder that still holds a change file, a rejected
    // file or a load request stays.
    const QStringList anteriores = raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &anterior : anteriores) {
        if (QDir::cleanPath(raiz.absoluteFilePath(anterior)) != enUso)
            raiz.rmdir(anterior);
    }
    // A folder's own listing does not shrink when entries go; when nothing is left, the root is
    // made anew so that listing it costs what it did after the first play.
    if (!anteriores.isEmpty())
        QDir().rmdir(raiz.absolutePath());

    const QString nombre = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
        + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString carpeta = raiz.absoluteFilePath(nombre);
    return QDir().mkpath(carpeta) ? carpeta : QString();
}
