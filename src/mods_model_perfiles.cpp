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

const QVariantMap kHecho{{QStringLiteral("ok"), true}};

// True when `ruta` is `carpeta` itself or lies below it (both resolved).
bool dentroDe(const QString &ruta, const QString &carpeta)
{
    const QString a = QDir::cleanPath(ruta);
    const QString b = QDir::cleanPath(carpeta);
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

} // namespace

bool ModsModel::cambiarPerfil(const QString &nombre)
{
    if (nombre.isEmpty() || !empezar(QStringLiteral("cambiarPerfil")))
        return false;
    // Only a name the next start reads back (leerPerfilActivo) is stored: any other would be
    // dropped there without a word, and the game would start with the default profile.
    if (!perfilValido(nombre)) {
        const QString visible = QLatin1Char('"') + nombreVisible(nombre, 40) + QLatin1Char('"');
        terminarLuego(fallido(Mensaje{QStringLiteral("modsPerfilNoValido"), visible}));
        return true;
    }
    if (nombre == m_profile) {
        terminarLuego(kHecho);
        return true;
    }
    // The switch proper, once a staged plan is out of the way.
    const auto cambiar = [this, nombre] {
        if (!escribirPerfilActivo(nombre)) {
            terminar(fallido(Mensaje{QStringLiteral("modsPerfilNoGuardado"), {}}));
            return;
        }
        m_profile = nombre;
        emit profileChanged();
        refrescar([this](bool) { terminar(kHecho); });
    };
    leerEstado();
    if (!m_planActivo) {
        cambiar();
        return true;
    }
    // A staged plan belongs to the old selection: remove it so the next start stages afresh.
    // While it cannot be removed the old profile stays, or the game would start with mods the
    // new profile does not hold.
    const QStringList args{QStringLiteral("deactivate"), QStringLiteral("--reason"), QStringLiteral("profile-switch")};
    ejecutar(args, kDesactivarMs, [this, cambiar](const Salida &salida) {
        if (!salida.ok) {
            terminar(fallido(salida.fallo));
            return;
        }
        cambiar();
    });
    return true;
}

bool ModsModel::crearPerfil(const QString &nombre, const QString &copiarDe)
{
    if (nombre.isEmpty() || !empezar(QStringLiteral("crearPerfil")))
        return false;
    QStringList args{QStringLiteral("profiles"), QStringLiteral("--create"), nombre};
    if (!copiarDe.isEmpty())
        args << QStringLiteral("--from") << copiarDe;
    args << QStringLiteral("--json");
    ejecutar(args, kPerfilesMs, [this](const Salida &salida) {
        if (!salida.ok) {
            terminar(fallido(salida.fallo));
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(salida.texto.toUtf8());
        if (doc.isArray()) {
            m_profiles = doc.array().toVariantList();
            emit profilesChanged();
        }
        terminar(kHecho);
    });
    return true;
}

bool ModsModel::borrarPerfil(const QString &nombre)
{
    if (nombre.isEmpty() || nombre == QLatin1String("launcher") || !empezar(QStringLiteral("borrarPerfil")))
        return false;
    const QStringList args{QStringLiteral("profiles"), QStringLiteral("--delete"), nombre, QStringLiteral("--json")};
    ejecutar(args, kPerfilesMs, [this, nombre](const Salida &salida) {
        if (!salida.ok) {
            terminar(fallido(salida.fallo));
            return;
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
        terminar(kHecho);
    });
    return true;
}

bool ModsModel::importarArchivos(const QStringList &rutas)
{
    if (rutas.isEmpty() || !empezar(QStringLiteral("importarArchivos")))
        return false;
    const QString destino = carpetaPaquetes();
    if (!QDir().mkpath(destino)) {
        terminarLuego(fallido(Mensaje{QStringLiteral("modsCarpetaNoCreada"), {}}, {{QStringLiteral("installed"), 0}}));
        return true;
    }

    int instalados = 0;
    QStringList fallidos;
    const QString destinoReal = QFileInfo(destino).canonicalFilePath();
    for (const QString &ruta : rutas) {
        const QFileInfo item(ruta);
        const bool esZip = item.isFile() && item.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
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

    QVariantMap resultado{{QStringLiteral("installed"), instalados}};
    // Items that were not packages or did not copy are named, whether or not others went in.
    if (!fallidos.isEmpty())
        resultado = fallido(Mensaje{QStringLiteral("modsNoInstalados"), fallidos.join(QStringLiteral(", "))}, resultado);
    resultado.insert(QStringLiteral("ok"), instalados > 0);
    // The refresh lets the tool pick the new packages up.
    refrescar([this, resultado](bool) { terminar(resultado); });
    return true;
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

bool ModsModel::importar(const QString &carpeta, bool reemplazar)
{
    if (!empezar(QStringLiteral("importar")))
        return false;
    if (!QFileInfo(carpeta).isDir()) {
        terminarLuego(fallido(Mensaje{QStringLiteral("modsCarpetaNoExiste"), carpeta}));
        return true;
    }
    m_lastError = {};
    QStringList args{QStringLiteral("import"), QDir::toNativeSeparators(carpeta)};
    if (reemplazar)
        args << QStringLiteral("--replace");
    ejecutar(args, kImportarMs, [this](const Salida &salida) {
        QVariantMap resultado{{QStringLiteral("ok"), true}, {QStringLiteral("salida"), salida.texto}};
        if (!salida.ok) {
            resultado = fallido(salida.fallo);
            m_lastError = salida.fallo;
        }
        refrescar([this, salida, resultado](bool) {
            // The refresh starts by clearing lastError; the import's failure stays visible after
            // it unless the refresh failed on its own.
            if (!salida.ok && m_lastError.vacio()) {
                m_lastError = salida.fallo;
                emit stateChanged();
            }
            terminar(resultado);
        });
    });
    return true;
}

bool ModsModel::exportar(const QString &key)
{
    if (key.isEmpty() || !empezar(QStringLiteral("exportar")))
        return false;
    ejecutar({QStringLiteral("export"), key, QStringLiteral("--json")}, kExportarMs, [this](const Salida &salida) {
        if (!salida.ok) {
            terminar(fallido(salida.fallo));
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(salida.texto.toUtf8());
        if (!doc.isObject()) {
            terminar(fallido(Mensaje{QStringLiteral("modsExportIlegible"), {}}));
            return;
        }
        const QString ruta = doc.object().value(QStringLiteral("path")).toString();
        m_notice = Mensaje{QStringLiteral("modsExportado"), ruta};
        emit stateChanged();
        terminar({{QStringLiteral("ok"), true}, {QStringLiteral("path"), ruta}});
    });
    return true;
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
