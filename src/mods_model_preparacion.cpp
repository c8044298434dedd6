// ModsModel: checking the plan, staging the enabled mods for the next start, and restoring
// the original files.
#include "mods_model.h"

#include "launcher_log.h"
#include "runner_environment_mods.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

constexpr int kPlanMs = 25000;
constexpr int kAplicarMs = 60000;
constexpr int kDesactivarMs = 25000;
constexpr int kDescartarMs = 30000;
constexpr int kMaxEtiquetas = 32;
constexpr int kMaxEtiqueta = 120;
constexpr qint64 kMaxPlanArchivo = 16 * 1024 * 1024;

// The variables every preparation hands back; an empty one is removed from the runner's environment.
QVariantMap entornoVacio()
{
    QVariantMap env;
    for (const char *nombre : {"KAL_ACTIVE_MODS", "KAL_MOD_VFS_TABLE", "KAL_MOD_VFS_STATS",
                               "KAL_MOD_VFS_TRACE", "KAL_MOD_VFS_LOG", "KAL_MOD_PATCH_TABLE",
                               "KAL_MOD_PATCH_LOG"})
        env.insert(QString::fromLatin1(nombre), QString());
    return env;
}

QString primerErrorGrave(const QJsonArray &issues)
{
    for (const QJsonValue &valor : issues) {
        const QJsonObject d = valor.toObject();
        if (d.value(QStringLiteral("severity")).toString() == QLatin1String("error"))
            return ModsModel::recortar(d.value(QStringLiteral("message")).toString(), 220);
    }
    return {};
}

bool hayErrorGrave(const QJsonArray &issues)
{
    for (const QJsonValue &valor : issues) {
        if (valor.toObject().value(QStringLiteral("severity")).toString() == QLatin1String("error"))
            return true;
    }
    return false;
}

QString textoDe(const QJsonValue &valor)
{
    if (valor.isObject())
        return valor.toObject().value(QStringLiteral("value")).toString();
    return valor.toString();
}

// A variable name as a message can show it: control characters escaped, at most 80 characters.
QString nombreVisible(const QString &nombre)
{
    QString visible;
    for (const QChar c : nombre) {
        if (c == QLatin1Char('\n'))
            visible += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            visible += QStringLiteral("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            visible += QLatin1Char('?');
        else
            visible += c;
    }
    return ModsModel::recortar(visible, 80);
}

} // namespace

QVariantMap ModsModel::prepararEntorno(const QString &pacoteManual, const QString &elf,
                                       const QString &runner)
{
    QVariantMap resultado{{QStringLiteral("ok"), false}, {QStringLiteral("env"), entornoVacio()}};
    const QString kError = QStringLiteral("error");
    if (m_busy) {
        resultado[kError] = QStringLiteral("The mod manager is busy.");
        return resultado;
    }
    if (python().isEmpty()) {
        resultado[kError] = QStringLiteral("Python 3.11+ was not found.");
        return resultado;
    }
    Guard guard(this);
    leerEstado();

    const QStringList seleccion{QStringLiteral("--selected-elf"), elf,
                                QStringLiteral("--selected-runner"), runner};
    const Salida plan = ejecutar(QStringList{QStringLiteral("plan"), QStringLiteral("-p"), m_profile,
                                             QStringLiteral("--json")}
                                     + seleccion,
                                 kPlanMs);
    if (!plan.ok) {
        resultado[kError] = plan.error;
        return resultado;
    }
    QJsonParseError parseo;
    const QJsonDocument doc = QJsonDocument::fromJson(plan.texto.toUtf8(), &parseo);
    if (parseo.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString detalle = parseo.error != QJsonParseError::NoError
                                    ? parseo.errorString()
                                    : QStringLiteral("not an object");
        resultado[kError] = QStringLiteral("Could not read the mod plan: ") + detalle;
        return resultado;
    }
    const QJsonObject objeto = doc.object();
    const QJsonArray mods = objeto.value(QStringLiteral("mods")).toArray();
    const QJsonArray excluidos = objeto.value(QStringLiteral("excluded")).toArray();
    const QJsonArray issues = objeto.value(QStringLiteral("issues")).toArray();
    m_requiresRebuild = objeto.value(QStringLiteral("requiresRebuild")).toBool(false);
    emit stateChanged();
    anotarDiagnosticos(issues, objeto.value(QStringLiteral("warnings")).toArray(),
                       objeto.value(QStringLiteral("conflicts")).toArray(), excluidos,
                       variablesRechazadas(objeto));

    if (hayErrorGrave(issues)) {
        resultado[kError] = primerErrorGrave(issues);
        return resultado;
    }

    if (mods.isEmpty()) {
        if (m_planActivo && m_perfilEstado == m_profile) {
            ejecutar({QStringLiteral("deactivate"), QStringLiteral("--reason"),
                      QStringLiteral("launcher-ui")},
                     kDesactivarMs);
            leerEstado();
        }
        if (excluidos.isEmpty()) {
            m_notice = QStringLiteral("No mods enabled; the original game is used.");
            resultado[QStringLiteral("ok")] = true;
            resultado[QStringLiteral("applied")] = 0;
            emit stateChanged();
            return resultado;
        }
        const QString mensaje = excluidos.first().toObject().value(QStringLiteral("message")).toString();
        resultado[kError] = mensaje.isEmpty() ? QStringLiteral("Every enabled mod was excluded.") : mensaje;
        return resultado;
    }

    const QJsonObject texturas = objeto.value(QStringLiteral("textures")).toObject();
    if (!texturas.isEmpty() && !pacoteManual.isEmpty()) {
        resultado[kError] = QStringLiteral("A texture-pack mod and the launcher's texture pack are both "
                                           "selected. Disable one of them.");
        return resultado;
    }

    const Salida aplicar = ejecutar(QStringList{QStringLiteral("apply"), QStringLiteral("-p"), m_profile}
                                        + seleccion,
                                    kAplicarMs);
    if (!aplicar.ok) {
        resultado[kError] = aplicar.error;
        return resultado;
    }

    leerEstado();
    if (!m_planActivo || m_carpetaStaging.isEmpty()) {
        resultado[kError] = QStringLiteral("The mod activation did not produce a staging folder.");
        return resultado;
    }

    const QString carpeta = modsDir();
    {
        QFile archivo(carpeta + QStringLiteral("/hooks/plan.json"));
        bool igual = false;
        if (archivo.open(QIODevice::ReadOnly) && archivo.size() <= kMaxPlanArchivo) {
            const QJsonObject escrito = QJsonDocument::fromJson(archivo.readAll()).object();
            igual = escrito.value(QStringLiteral("planId")) == objeto.value(QStringLiteral("planId"));
        }
        if (!igual) {
            resultado[kError] = QStringLiteral("The selected build or mods changed during preparation. "
                                               "Try again.");
            return resultado;
        }
    }

    QVariantMap env = entornoVacio();
    if (!objeto.value(QStringLiteral("patches")).toArray().isEmpty())
        env[QStringLiteral("KAL_MOD_PATCH_TABLE")]
            = QDir::toNativeSeparators(carpeta + QStringLiteral("/hooks/data-patches.tsv"));
    if (!objeto.value(QStringLiteral("vfs")).toObject().isEmpty()) {
        env[QStringLiteral("KAL_MOD_VFS_TABLE")]
            = QDir::toNativeSeparators(carpeta + QStringLiteral("/hooks/vfs-overrides.tsv"));
        env[QStringLiteral("KAL_MOD_VFS_STATS")]
            = QDir::toNativeSeparators(carpeta + QStringLiteral("/last-vfs-stats.json"));
    }
    if (!texturas.isEmpty())
        env[QStringLiteral("KAL_TEXTURE_PACK")]
            = QDir::toNativeSeparators(m_carpetaStaging + QStringLiteral("/textures"));

    const QJsonObject planEnv = objeto.value(QStringLiteral("env")).toObject();
    for (auto it = planEnv.begin(); it != planEnv.end(); ++it) {
        const QString nombre = it.key();
        const QString texto = textoDe(it.value());
        // The file-override variables point at the launcher's own hooks; the plan never sets them.
        if (nombre.startsWith(QLatin1String("KAL_MOD_VFS_")) || texto.isEmpty())
            continue;
        if (!modvariables::accepted(nombre))
            continue; // reported by variablesRechazadas

        if (nombre == QLatin1String("KAL_TEXTURE_PACK") && !texturas.isEmpty())
            continue;
        env[nombre] = texto;
    }

    QStringList etiquetas;
    for (const QJsonValue &valor : mods) {
        if (etiquetas.size() >= kMaxEtiquetas)
            break;
        const QJsonObject mod = valor.toObject();
        QString etiqueta = mod.value(QStringLiteral("id")).toVariant().toString() + QStringLiteral(" @ ")
                           + mod.value(QStringLiteral("version")).toVariant().toString();
        for (QChar &c : etiqueta) {
            if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
                || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        etiquetas << etiqueta.left(kMaxEtiqueta);
    }
    env[QStringLiteral("KAL_ACTIVE_MODS")] = etiquetas.join(QLatin1Char(';'));

    const int aplicados = int(mods.size());
    resultado[QStringLiteral("env")] = env;
    resultado[QStringLiteral("ok")] = true;
    resultado[QStringLiteral("applied")] = aplicados;
    resultado[QStringLiteral("warnings")] = int(m_diagnostics.size());
    m_notice = QStringLiteral("%1 mod(s) staged for the next launch").arg(aplicados);
    m_stale = false;
    emit stateChanged();
    return resultado;
}

QVariantMap ModsModel::analizar()
{
    QVariantMap resultado{{QStringLiteral("ok"), false}};
    const QString kError = QStringLiteral("error");
    if (m_busy) {
        resultado[kError] = QStringLiteral("The mod manager is busy.");
        return resultado;
    }
    if (python().isEmpty()) {
        resultado[kError] = QStringLiteral("Python 3.11+ was not found.");
        return resultado;
    }
    Guard guard(this);
    const Salida plan = ejecutar({QStringLiteral("plan"), QStringLiteral("-p"), m_profile,
                                  QStringLiteral("--json")},
                                 kPlanMs);
    if (!plan.ok) {
        resultado[kError] = plan.error;
        m_lastError = plan.error;
        emit stateChanged();
        return resultado;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(plan.texto.toUtf8());
    if (!doc.isObject()) {
        resultado[kError] = QStringLiteral("Could not read the mod plan.");
        return resultado;
    }
    const QJsonObject objeto = doc.object();
    const QJsonArray issues = objeto.value(QStringLiteral("issues")).toArray();
    m_requiresRebuild = objeto.value(QStringLiteral("requiresRebuild")).toBool(false);
    emit stateChanged();
    anotarDiagnosticos(issues, objeto.value(QStringLiteral("warnings")).toArray(),
                       objeto.value(QStringLiteral("conflicts")).toArray(),
                       objeto.value(QStringLiteral("excluded")).toArray(), variablesRechazadas(objeto));
    if (hayErrorGrave(issues)) {
        resultado[kError] = primerErrorGrave(issues);
        return resultado;
    }
    resultado[QStringLiteral("ok")] = true;
    resultado[QStringLiteral("mods")] = int(objeto.value(QStringLiteral("mods")).toArray().size());
    resultado[QStringLiteral("excluded")] = int(objeto.value(QStringLiteral("excluded")).toArray().size());
    resultado[QStringLiteral("diagnostics")] = int(m_diagnostics.size());
    return resultado;
}

bool ModsModel::descartar()
{
    if (m_busy)
        return false;
    // A staged plan is removed whichever profile staged it: the original files come back.
    Salida salida;
    {
        Guard guard(this);
        salida = ejecutar({QStringLiteral("deactivate"), QStringLiteral("--reason"),
                           QStringLiteral("launcher-ui")},
                          kDescartarMs);
    }
    // The refresh below clears both texts; what this operation reports is put back after it.
    QString aviso;
    QString fallo;
    if (salida.ok)
        aviso = QStringLiteral("Original files restored; the staged mods were removed.");
    else
        fallo = salida.error;
    m_notice = aviso;
    if (!salida.ok)
        m_lastError = fallo;
    refresh();
    bool cambiado = false;
    if (salida.ok && m_lastError.isEmpty() && m_notice != aviso) {
        m_notice = aviso;
        cambiado = true;
    }
    if (!salida.ok && m_lastError.isEmpty()) {
        m_lastError = fallo;
        cambiado = true;
    }
    if (cambiado)
        emit stateChanged();
    return salida.ok;
}

QJsonArray ModsModel::variablesRechazadas(const QJsonObject &plan) const
{
    // The plan's env names no mod for a plain string; then only a plan of one mod tells.
    const QJsonArray mods = plan.value(QStringLiteral("mods")).toArray();
    const QString unico = mods.size() == 1
        ? mods.first().toObject().value(QStringLiteral("id")).toVariant().toString()
        : QString();
    QJsonArray rechazadas;
    const QJsonObject planEnv = plan.value(QStringLiteral("env")).toObject();
    for (auto it = planEnv.begin(); it != planEnv.end(); ++it) {
        const QString nombre = it.key();
        if (nombre.startsWith(QLatin1String("KAL_MOD_VFS_")) || textoDe(it.value()).isEmpty()
            || modvariables::accepted(nombre))
            continue;
        QString mod = it.value().toObject().value(QStringLiteral("mod")).toVariant().toString();
        if (mod.isEmpty())
            mod = unico;
        const QString variable = nombreVisible(nombre);
        const QString mensaje = mod.isEmpty()
            ? QStringLiteral("A mod may not set %1; the variable was left out.").arg(variable)
            : QStringLiteral("The mod \"%1\" may not set %2; the variable was left out.")
                  .arg(nombreVisible(mod), variable);
        launcherlog::reportOnce(repoRoot(), QStringLiteral("kal1"), QStringLiteral("mods"), mensaje);
        rechazadas.append(QJsonObject{{QStringLiteral("severity"), QStringLiteral("warning")},
                                      {QStringLiteral("message"), mensaje},
                                      {QStringLiteral("mod"), mod}});
    }
    return rechazadas;
}
