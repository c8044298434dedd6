// ModsModel: profiles, dropped packages, the tool's import and export, and the mod folders.
#include "mods_model.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

namespace {

constexpr int kPerfilesMs = 15000;
constexpr int kDesactivarMs = 30000;
constexpr int kImportarMs = 30000;
constexpr int kExportarMs = 30000;

const char kLeeme[] = "Drop .zip files or unpacked mod folders here.\n"
                      "They are installed and enabled automatically when the launcher refreshes.\n"
                      "Delete a file here to uninstall its mod.\n";

// True when `ruta` is `carpeta` itself or lies below it (both resolved).
bool dentroDe(const QString &ruta, const QString &carpeta)
{
    const QString a = QDir::cleanPath(ruta);
    const QString b = QDir::cleanPath(carpeta);
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

} // namespace

QVariantMap ModsModel::cambiarPerfil(const QString &nombre)
{
    QVariantMap resultado{{QStringLiteral("ok"), false}};
    if (m_busy || nombre.isEmpty())
        return resultado;
    if (nombre == m_profile) {
        resultado[QStringLiteral("ok")] = true;
        return resultado;
    }
    leerEstado();
    if (m_planActivo) {
        // A staged plan belongs to the old selection: remove it so the next start stages afresh.
        // While it cannot be removed the old profile stays, or the game would start with mods
        // the new profile does not hold.
        Salida salida;
        {
            Guard guard(this);
            salida = ejecutar({QStringLiteral("deactivate"), QStringLiteral("--reason"),
                               QStringLiteral("profile-switch")},
                              kDesactivarMs);
        }
        if (!salida.ok) {
            resultado[QStringLiteral("message")] = salida.error;
            return resultado;
        }
    }
    if (!escribirPerfilActivo(nombre)) {
        resultado[QStringLiteral("message")] = QStringLiteral("Could not save the active profile.");
        return resultado;
    }
    m_profile = nombre;
    emit profileChanged();
    refresh();
    resultado[QStringLiteral("ok")] = true;
    return resultado;
}

QVariantMap ModsModel::crearPerfil(const QString &nombre, const QString &copiarDe)
{
    QVariantMap resultado{{QStringLiteral("ok"), false}};
    if (m_busy || nombre.isEmpty())
        return resultado;
    QStringList args{QStringLiteral("profiles"), QStringLiteral("--create"), nombre};
    if (!copiarDe.isEmpty())
        args << QStringLiteral("--from") << copiarDe;
    args << QStringLiteral("--json");
    Salida salida;
    {
        Guard guard(this);
        salida = ejecutar(args, kPerfilesMs);
    }
    if (!salida.ok) {
        resultado[QStringLiteral("message")] = salida.error;
        return resultado;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(salida.texto.toUtf8());
    if (doc.isArray()) {
        m_profiles = doc.array().toVariantList();
        emit profilesChanged();
    }
    resultado[QStringLiteral("ok")] = true;
    return resultado;
}

QVariantMap ModsModel::borrarPerfil(const QString &nombre)
{
    QVariantMap resultado{{QStringLiteral("ok"), false}};
    if (m_busy || nombre.isEmpty() || nombre == QLatin1String("launcher"))
        return resultado;
    Salida salida;
    {
        Guard guard(this);
        salida = ejecutar({QStringLiteral("profiles"), QStringLiteral("--delete"), nombre,
                           QStringLiteral("--json")},
                          kPerfilesMs);
    }
    if (!salida.ok) {
        resultado[QStringLiteral("message")] = salida.error;
        return resultado;
    }
    if (nombre == m_profile) {
        m_profile = QStringLiteral("launcher");
        escribirPerfilActivo(m_profile);
        emit profileChanged();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(salida.texto.toUtf8());
    if (doc.isArray()) {
        m_profiles = doc.array().toVariantList();
        emit profilesChanged();
    }
    resultado[QStringLiteral("ok")] = true;
    return resultado;
}

QVariantMap ModsModel::importarArchivos(const QStringList &rutas)
{
    QVariantMap resultado{{QStringLiteral("ok"), false}};
    if (m_busy) {
        resultado[QStringLiteral("message")] = QStringLiteral("The mod manager is busy.");
        return resultado;
    }
    const QString destino = carpetaPaquetes();
    if (!QDir().mkpath(destino)) {
        resultado[QStringLiteral("message")] = QStringLiteral("Could not create the mods folder.");
        return resultado;
    }

    int instalados = 0;
    QStringList fallidos;
    {
        Guard guard(this);
        const QString destinoReal = QFileInfo(destino).canonicalFilePath();
        for (const QString &ruta : rutas) {
            const QFileInfo item(ruta);
            const bool esZip = item.isFile()
                               && item.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
            const bool esCarpeta = item.isDir();
            if (!item.exists() || (!esZip && !esCarpeta)) {
                fallidos << ruta;
                continue;
            }
            QString objetivo = destino + QLatin1Char('/') + item.fileName();
            for (int n = 2; QFileInfo::exists(objetivo) || QFileInfo(objetivo).isSymLink(); ++n) {
                objetivo = destino + QLatin1Char('/') + item.completeBaseName() + QLatin1Char('-')
                           + QString::number(n) + (esZip ? QStringLiteral(".zip") : QString());
            }
            bool copiado = false;
            if (esZip) {
                copiado = QFile::copy(ruta, objetivo);
            } else {
                // A folder that holds the packages folder would be copied into itself without end.
                const QString origenReal = item.canonicalFilePath();
                copiado = !dentroDe(destinoReal, origenReal) && copiarCarpeta(ruta, objetivo);
                // The target name was free: what a failed copy left there is only a broken package.
                if (!copiado)
                    QDir(objetivo).removeRecursively();
            }
            if (copiado)
                ++instalados;
            else
                fallidos << ruta;
        }
    }

    resultado[QStringLiteral("installed")] = instalados;
    resultado[QStringLiteral("ok")] = instalados > 0;
    if (!fallidos.isEmpty())
        resultado[QStringLiteral("message")] = fallidos.join(QStringLiteral(", "));
    refresh();
    return resultado;
}

bool ModsModel::copiarCarpeta(const QString &origen, const QString &destino)
{
    if (!QDir().mkpath(destino))
        return false;
    const QDir raiz(origen);
    QDirIterator it(origen, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        const QFileInfo info = it.fileInfo();
        // A link could point anywhere on the machine; such a package is refused.
        if (info.isSymLink())
            return false;
        const QString copia = destino + QLatin1Char('/') + raiz.relativeFilePath(ruta);
        if (info.isDir()) {
            if (!QDir().mkpath(copia))
                return false;
        } else {
            if (QFileInfo::exists(copia) && !QFile::remove(copia))
                return false;
            if (!QFile::copy(ruta, copia))
                return false;
        }
    }
    return true;
}

QVariantMap ModsModel::importar(const QString &carpeta, bool reemplazar)
{
    QVariantMap resultado{{QStringLiteral("ok"), false}};
    if (m_busy)
        return resultado;
    if (!QFileInfo(carpeta).isDir()) {
        resultado[QStringLiteral("message")] = QStringLiteral("The chosen folder does not exist.");
        return resultado;
    }
    m_lastError.clear();
    QStringList args{QStringLiteral("import"), QDir::toNativeSeparators(carpeta)};
    if (reemplazar)
        args << QStringLiteral("--replace");
    Salida salida;
    {
        Guard guard(this);
        salida = ejecutar(args, kImportarMs);
    }
    resultado[QStringLiteral("ok")] = salida.ok;
    if (salida.ok) {
        resultado[QStringLiteral("message")] = salida.texto;
    } else {
        resultado[QStringLiteral("message")] = salida.error;
        m_lastError = salida.error;
    }
    refresh();
    // The refresh starts by clearing lastError; the import's failure stays visible after it
    // unless the refresh failed on its own.
    if (!salida.ok && m_lastError.isEmpty()) {
        m_lastError = salida.error;
        emit stateChanged();
    }
    return resultado;
}

QVariantMap ModsModel::exportar(const QString &key)
{
    QVariantMap resultado{{QStringLiteral("ok"), false}};
    if (m_busy || key.isEmpty())
        return resultado;
    Salida salida;
    {
        Guard guard(this);
        salida = ejecutar({QStringLiteral("export"), key, QStringLiteral("--json")}, kExportarMs);
    }
    if (!salida.ok) {
        resultado[QStringLiteral("message")] = salida.error;
        return resultado;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(salida.texto.toUtf8());
    if (!doc.isObject()) {
        resultado[QStringLiteral("message")] = QStringLiteral("Could not read the export result.");
        return resultado;
    }
    const QString ruta = doc.object().value(QStringLiteral("path")).toString();
    resultado[QStringLiteral("ok")] = true;
    resultado[QStringLiteral("path")] = ruta;
    m_notice = QStringLiteral("Mod exported to ") + ruta;
    emit stateChanged();
    return resultado;
}

void ModsModel::abrirCarpeta()
{
    const QString carpeta = carpetaPaquetes();
    QDir().mkpath(carpeta);
    const QString leeme = carpeta + QStringLiteral("/README.txt");
    if (!QFileInfo::exists(leeme)) {
        QFile archivo(leeme);
        if (archivo.open(QIODevice::WriteOnly))
            archivo.write(kLeeme);
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(carpeta));
}

void ModsModel::abrirExportaciones()
{
    const QString carpeta = modsDir() + QStringLiteral("/exports");
    QDir().mkpath(carpeta);
    QDesktopServices::openUrl(QUrl::fromLocalFile(carpeta));
}

void ModsModel::abrirCarpetaPaquete(const QString &ruta)
{
    if (ruta.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
}
