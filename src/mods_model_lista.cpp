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
// Upper bound on m_diagnostics. It caps each array in diagnosticos and also the combined list that
// anotarDiagnosticos builds.
constexpr int kMaxDiagnosticos = 16;
// state.json and last-vfs-stats.json are small records; anything larger is not one.
constexpr qint64 kMaxArchivoEstado = 4 * 1024 * 1024;

// Returns an empty object both for a missing or bad file and for a file holding "{}". Callers tell
// the two apart through *esObjeto, which is true only when the file opened, was at most 4 MiB and
// parsed to a JSON object.
QJsonObject leerObjeto(const QString &ruta, bool *esObjeto)
{
    *esObjeto = false;
    QFile archivo(ruta);
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (!archivo.open(QIODevice::ReadOnly) || archivo.size() > kMaxArchivoEstado)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(archivo.readAll());
    *esObjeto = doc.isObject();
    return doc.object();
}

// Result map that terminar receives when an operation succeeds.
const QVariantMap kHecho{{QStringLiteral("ok"), true}};

} // namespace

// Returns false only when empezar refuses. Otherwise it returns true before the work finishes, and
// the outcome arrives later through terminar: kHecho, or fallido with the refresh's error.
bool ModsModel::refresh()
{
    if (!empezar(QStringLiteral("refresh")))
        return false;
    refrescar([this](bool leida) { terminar(leida ? kHecho : fallido(m_lastError)); });
    return true;
}

// Runs three tool commands in a chain, each started from the previous one's callback: list, then
// status, then profiles. luego(false) is called only when the list fails or cannot be read; status
// and profiles are then skipped and the old m_mods stays. luego(true) follows the profiles step
// whatever status and profiles returned.
void ModsModel::refrescar(std::function<void(bool)> luego)
{
    // Cleared first so an earlier failure does not outlive a successful refresh. importar and
    // descartar put their own error back after this.
    m_lastError = {};
    const QStringList args{QStringLiteral("list"), QStringLiteral("-p"), m_profile, QStringLiteral("--json")};
    ejecutar(args, kListaMs, [this, luego](const Salida &lista) {
        if (!lista.ok) {
            m_lastError = lista.fallo;
            emit stateChanged();
            luego(false);
            return;
        }
        QJsonParseError parseo;
        const QJsonDocument doc = QJsonDocument::fromJson(lista.texto.toUtf8(), &parseo);
        // A valid JSON answer that is not an array is also rejected, with the detail "not an
        // array".
        if (parseo.error != QJsonParseError::NoError || !doc.isArray()) {
            const QString detalle = parseo.error != QJsonParseError::NoError
                                        ? parseo.errorString()
                                        : QStringLiteral("not an array");
            m_lastError = Mensaje{QStringLiteral("modsListaIlegible"), detalle};
            emit stateChanged();
            luego(false);
            return;
        }

        QVariantList registros;
        int activos = 0;
        bool reconstruir = false;
        for (const QJsonValue &valor : doc.array()) {
            // A non-object element becomes an empty object, which gives a record with empty key,
            // label and name.
            const QJsonObject mod = valor.toObject();
            QVariantMap registro = mod.toVariantMap();
            const QString id = mod.value(QStringLiteral("mod")).toString();
            registro.insert(QStringLiteral("key"), id);
            registro.insert(QStringLiteral("label"), id);
            const QString nombre = mod.value(QStringLiteral("name")).toString();
            // The display name falls back to the id when "name" is missing or empty. For example,
            // {"mod":"x"} gets name "x".
            registro.insert(QStringLiteral("name"), nombre.isEmpty() ? id : nombre);

            const QJsonArray issues = mod.value(QStringLiteral("issues")).toArray();
            const QJsonArray warnings = mod.value(QStringLiteral("warnings")).toArray();
            int cuenta = 0;
            // cuenta is passed to primerError and stored as issueCount in whatever state the call
            // leaves it. A warning's message, cut to 220 characters, is used only when primerError
            // returns no text.
            QString texto = primerError(issues, cuenta);
            if (texto.isEmpty() && !warnings.isEmpty())
                texto = recortar(warnings.first().toObject().value(QStringLiteral("message")).toString(), 220);
            registro.insert(QStringLiteral("issueText"), texto);
            registro.insert(QStringLiteral("issueCount"), cuenta);

            if (mod.value(QStringLiteral("enabled")).toBool()) {
                ++activos;
                // Once one enabled mod lists the "data_patch" capability the flag stays true, and
                // the remaining mods' capabilities are not scanned.
                if (!reconstruir) {
                    const QJsonArray capacidades = mod.value(QStringLiteral("capabilities")).toArray();
                    reconstruir = capacidades.contains(QJsonValue(QStringLiteral("data_patch")));
                }
            }
            registros.append(registro);
        }
        // The members are replaced only after the whole array has been processed, so a rejected
        // answer above leaves the previous list untouched.
        m_mods = registros;
        m_enabledCount = activos;
        m_requiresRebuild = reconstruir;

        // The tool's state and the profile list follow; a failure of either keeps what was there.
        ejecutar({QStringLiteral("status"), QStringLiteral("--json")}, kEstadoMs, [this, luego](const Salida &estado) {
            if (estado.ok) {
                const QJsonDocument docEstado = QJsonDocument::fromJson(estado.texto.toUtf8());
                if (docEstado.isObject()) {
                    const QJsonObject objeto = docEstado.object();
                    // A status answer that fails or is not an object leaves m_stale and the
                    // staged-plan fields as they were. A missing "stale" key reads as false.
                    m_stale = objeto.value(QStringLiteral("stale")).toBool(false);
                    cargarEstado(objeto.value(QStringLiteral("state")).toObject());
                }
            }
            // m_notice is dropped here, before the caller's continuation runs. That is why
            // descartar and importar re-apply their own texts after refrescar.
            if (m_lastError.vacio())
                m_notice = {};
            ejecutar({QStringLiteral("profiles"), QStringLiteral("--json")}, kPerfilesMs,
                     [this, luego](const Salida &perfiles) {
                         if (perfiles.ok) {
                             const QJsonDocument docPerfiles = QJsonDocument::fromJson(perfiles.texto.toUtf8());
                             if (docPerfiles.isArray()) {
                                 // The profile list is replaced only when the answer is an array.
                                 // Any other answer keeps the old list without reporting anything.
                                 m_profiles = docPerfiles.array().toVariantList();
                                 emit profilesChanged();
                             }
                         }
                         // The last-run statistics are re-read from disk on every refresh that got
                         // past the list step.
                         leerUltimaEjecucion();
                         // Both signals are emitted once, after all three steps, so views see the
                         // list and the state change together.
                         emit modsChanged();
                         emit stateChanged();
                         luego(true);
                     });
        });
    });
}

// The plan counts as active whenever "activePlan" is present and not null. For example,
// {"activePlan": false} still sets m_planActivo to true. Missing "staging" or "profile" keys
// become empty strings.
void ModsModel::cargarEstado(const QJsonObject &state)
{
    const QJsonValue plan = state.value(QStringLiteral("activePlan"));
    m_planActivo = !plan.isUndefined() && !plan.isNull();
    m_carpetaStaging = state.value(QStringLiteral("staging")).toString();
    m_perfilEstado = state.value(QStringLiteral("profile")).toString();
}

// Used before and after tool commands that change staged files. When state.json is missing or is
// not an object, all three fields are reset so a removed plan no longer shows as active.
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

void ModsModel::leerUltimaEjecucion()
{
    bool esObjeto = false;
    const QJsonObject stats = leerObjeto(modsDir() + QStringLiteral("/last-vfs-stats.json"), &esObjeto);
    if (!esObjeto)
        return;
    // Replaces the whole map, so keys missing from the new file do not linger. A missing or bad
    // file keeps the old map and emits nothing.
    m_lastRun = stats.toVariantMap();
    emit stateChanged();
}

// Returns false without starting anything when busy, when the key is empty, or when enabling a mod
// whose record has "valid" set to false. A record without "valid", or a key not found in m_mods,
// goes on to the tool. Disabling is never checked.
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
    empezar(QStringLiteral("setEnabled"));
    const QStringList args{enabled ? QStringLiteral("enable") : QStringLiteral("disable"),
                           QStringLiteral("-p"), m_profile, key};
    ejecutar(args, kActivarUnoMs, [this](const Salida &salida) {
        if (salida.ok) {
            // After a successful change the list is refreshed, and the operation reports kHecho
            // whatever the refresh returned. A refresh failure is visible only through
            // m_lastError.
            refrescar([this](bool) { terminar(kHecho); });
            return;
        }
        m_lastError = salida.fallo;
        emit stateChanged();
        terminar(fallido(salida.fallo));
    });
    return true;
}

// Every key goes to one tool call, for example "enable -p <profile> a b" for keys {a, b}, with the
// longer batch time limit. Unlike setEnabled, no key is checked against the "valid" field.
bool ModsModel::setEnabledBatch(const QStringList &keys, bool enabled)
{
    if (m_busy || keys.isEmpty())
        return false;
    empezar(QStringLiteral("setEnabledBatch"));
    const QStringList args = QStringList{enabled ? QStringLiteral("enable") : QStringLiteral("disable"),
                                         QStringLiteral("-p"), m_profile}
                             + keys;
    ejecutar(args, kActivarVariosMs, [this](const Salida &salida) {
        if (salida.ok) {
            refrescar([this](bool) { terminar(kHecho); });
            return;
        }
        m_lastError = salida.fallo;
        emit stateChanged();
        terminar(fallido(salida.fallo));
    });
    return true;
}

// Turns a JSON array into at most 16 entries. Entries whose message is empty after trimming to 220
// characters are skipped. "severity" defaults to "warning" when it is missing or not a string, and
// "mod" defaults to an empty string.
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

// The arrays fill the 16 slots in this order: refused, issues, warnings, conflicts, excluded. For
// example, with 10 refused and 10 issues the loop stops at 20 entries, and the trim keeps the 10
// refused and the first 6 issues.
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
    // The last array appended can push the total past 16, so the combined list is cut again.
    m_diagnostics = todos.mid(0, kMaxDiagnosticos);
    emit diagnosticsChanged();
}
