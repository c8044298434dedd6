// ModsModel: the mod list of the current profile, the tool's state and enabling mods.
#include "mods_model.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

constexpr int kListaMs = 20000;
constexpr int kEstadoMs = 15000;
constexpr int kPerfilesMs = 15000;
constexpr int kActivarUnoMs = 20000;
constexpr int kActivarVariosMs = 30000;
constexpr int kMaxDiagnosticos = 16;
// state.json and last-vfs-stats.json are small records; anything larger is not one.
constexpr qint64 kMaxArchivoEstado = 4 * 1024 * 1024;

QJsonObject leerObjeto(const QString &ruta, bool *esObjeto)
{
    *esObjeto = false;
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly) || archivo.size() > kMaxArchivoEstado)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(archivo.readAll());
    *esObjeto = doc.isObject();
    return doc.object();
}

} // namespace

void ModsModel::refresh()
{
    if (m_busy)
        return;
    if (python().isEmpty()) {
        m_lastError = QStringLiteral("Python 3.11+ was not found.");
        emit stateChanged();
        return;
    }
    setBusy(true);
    m_lastError.clear();

    const Salida lista = ejecutar({QStringLiteral("list"), QStringLiteral("-p"), m_profile,
                                   QStringLiteral("--json")},
                                  kListaMs);
    if (!lista.ok) {
        m_lastError = lista.error;
        setBusy(false);
        emit stateChanged();
        return;
    }
    QJsonParseError parseo;
    const QJsonDocument doc = QJsonDocument::fromJson(lista.texto.toUtf8(), &parseo);
    if (parseo.error != QJsonParseError::NoError || !doc.isArray()) {
        const QString detalle = parseo.error != QJsonParseError::NoError
                                    ? parseo.errorString()
                                    : QStringLiteral("not an array");
        m_lastError = QStringLiteral("Could not read the mod list: ") + detalle;
        setBusy(false);
        emit stateChanged();
        return;
    }

    QVariantList registros;
    int activos = 0;
    bool reconstruir = false;
    for (const QJsonValue &valor : doc.array()) {
        const QJsonObject mod = valor.toObject();
        QVariantMap registro = mod.toVariantMap();
        const QString id = mod.value(QStringLiteral("mod")).toString();
        registro.insert(QStringLiteral("key"), id);
        registro.insert(QStringLiteral("label"), id);
        const QString nombre = mod.value(QStringLiteral("name")).toString();
        registro.insert(QStringLiteral("name"), nombre.isEmpty() ? id : nombre);

        const QJsonArray issues = mod.value(QStringLiteral("issues")).toArray();
        const QJsonArray warnings = mod.value(QStringLiteral("warnings")).toArray();
        int cuenta = 0;
        QString texto = primerError(issues, cuenta);
        if (texto.isEmpty() && !warnings.isEmpty())
            texto = recortar(warnings.first().toObject().value(QStringLiteral("message")).toString(), 220);
        registro.insert(QStringLiteral("issueText"), texto);
        registro.insert(QStringLiteral("issueCount"), cuenta);

        if (mod.value(QStringLiteral("enabled")).toBool()) {
            ++activos;
            if (!reconstruir) {
                const QJsonArray capacidades = mod.value(QStringLiteral("capabilities")).toArray();
                reconstruir = capacidades.contains(QJsonValue(QStringLiteral("data_patch")));
            }
        }
        registros.append(registro);
    }
    m_mods = registros;
    m_enabledCount = activos;
    m_requiresRebuild = reconstruir;

    const Salida estado = ejecutar({QStringLiteral("status"), QStringLiteral("--json")}, kEstadoMs);
    if (estado.ok) {
        const QJsonDocument docEstado = QJsonDocument::fromJson(estado.texto.toUtf8());
        if (docEstado.isObject()) {
            const QJsonObject objeto = docEstado.object();
            m_stale = objeto.value(QStringLiteral("stale")).toBool(false);
            cargarEstado(objeto.value(QStringLiteral("state")).toObject());
        }
    }
    if (m_lastError.isEmpty())
        m_notice.clear();

    setBusy(false);
    refrescarPerfiles();
    leerUltimaEjecucion();
    emit modsChanged();
    emit stateChanged();
}

void ModsModel::cargarEstado(const QJsonObject &state)
{
    const QJsonValue plan = state.value(QStringLiteral("activePlan"));
    m_planActivo = !plan.isUndefined() && !plan.isNull();
    m_carpetaStaging = state.value(QStringLiteral("staging")).toString();
    m_perfilEstado = state.value(QStringLiteral("profile")).toString();
}

void ModsModel::leerEstado()
{
    bool esObjeto = false;
    const QJsonObject estado = leerObjeto(modsDir() + QStringLiteral("/state.json"), &esObjeto);
    if (esObjeto) {
        cargarEstado(estado);
        return;
    }
    m_planActivo = false;
    m_carpetaStaging.clear();
    m_perfilEstado.clear();
}

void ModsModel::refrescarPerfiles()
{
    const Salida salida = ejecutar({QStringLiteral("profiles"), QStringLiteral("--json")}, kPerfilesMs);
    if (!salida.ok)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(salida.texto.toUtf8());
    if (!doc.isArray())
        return;
    m_profiles = doc.array().toVariantList();
    emit profilesChanged();
}

void ModsModel::leerUltimaEjecucion()
{
    bool esObjeto = false;
    const QJsonObject stats = leerObjeto(modsDir() + QStringLiteral("/last-vfs-stats.json"), &esObjeto);
    if (!esObjeto)
        return;
    m_lastRun = stats.toVariantMap();
    emit stateChanged();
}

bool ModsModel::setEnabled(const QString &key, bool enabled)
{
    if (m_busy || key.isEmpty())
        return false;
    if (enabled) {
        for (const QVariant &valor : std::as_const(m_mods)) {
            const QVariantMap registro = valor.toMap();
            if (registro.value(QStringLiteral("key")).toString() == key
                && registro.contains(QStringLiteral("valid"))
                && !registro.value(QStringLiteral("valid")).toBool())
                return false;
        }
    }
    setBusy(true);
    const Salida salida = ejecutar({enabled ? QStringLiteral("enable") : QStringLiteral("disable"),
                                    QStringLiteral("-p"), m_profile, key},
                                   kActivarUnoMs);
    if (salida.ok) {
        setBusy(false);
        refresh();
        return true;
    }
    m_lastError = salida.error;
    setBusy(false);
    emit stateChanged();
    return false;
}

bool ModsModel::setEnabledBatch(const QStringList &keys, bool enabled)
{
    if (m_busy || keys.isEmpty())
        return false;
    setBusy(true);
    const QStringList args = QStringList{enabled ? QStringLiteral("enable") : QStringLiteral("disable"),
                                         QStringLiteral("-p"), m_profile}
                             + keys;
    const Salida salida = ejecutar(args, kActivarVariosMs);
    if (!salida.ok)
        m_lastError = salida.error;
    setBusy(false);
    if (salida.ok)
        refresh();
    else
        emit stateChanged();
    return salida.ok;
}

QVariantList ModsModel::diagnosticos(const QJsonArray &array)
{
    QVariantList registros;
    for (const QJsonValue &valor : array) {
        if (registros.size() >= kMaxDiagnosticos)
            break;
        const QJsonObject d = valor.toObject();
        const QString mensaje = recortar(d.value(QStringLiteral("message")).toString(), 220);
        if (mensaje.isEmpty())
            continue;
        const QString severidad = d.value(QStringLiteral("severity")).toString(QStringLiteral("warning"));
        registros.append(QVariantMap{{QStringLiteral("severity"), severidad},
                                     {QStringLiteral("message"), mensaje},
                                     {QStringLiteral("mod"), d.value(QStringLiteral("mod")).toString()}});
    }
    return registros;
}

void ModsModel::anotarDiagnosticos(const QJsonArray &issues, const QJsonArray &warnings,
                                   const QJsonArray &conflicts, const QJsonArray &excluded,
                                   const QJsonArray &refused)
{
    QVariantList todos;
    for (const QJsonArray *array : {&refused, &issues, &warnings, &conflicts, &excluded}) {
        todos += diagnosticos(*array);
        if (todos.size() >= kMaxDiagnosticos)
            break;
    }
    m_diagnostics = todos.mid(0, kMaxDiagnosticos);
    emit diagnosticsChanged();
}
