// ModsModel: checking the plan, staging the enabled mods for the next start, and restoring
// the original files.
#include "mods_model.h"

#include "launcher_log.h"
#include "platform/pipeline.h"
#include "runner_environment_mods.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcessEnvironment>

namespace {

// Time limits passed to ejecutar: 25 s for plan and for deactivate after a plan, 60 s for apply,
// and 30 s for a discard.
constexpr int kPlanMs = 25000;
constexpr int kAplicarMs = 60000;
constexpr int kDesactivarMs = 25000;
constexpr int kDescartarMs = 30000;
// Caps for KAL_ACTIVE_MODS: at most 32 mod labels, each cut to 120 characters.
constexpr int kMaxEtiquetas = 32;
constexpr int kMaxEtiqueta = 120;
// plan.json is compared only when it is at most 16 MiB. A larger file counts as a changed plan.
constexpr qint64 kMaxPlanArchivo = 16 * 1024 * 1024;

const QVariantMap kHecho{{QStringLiteral("ok"), true}};

// The variables every preparation hands back; an empty one is removed from the runner's environment.
QVariantMap entornoVacio()
{
    QVariantMap env;
    // Each name maps to an empty string. KAL_TEXTURE_PACK is not in this set; it appears only when
    // entornoPreparado adds it.
    for (const char *nombre : {"KAL_ACTIVE_MODS", "KAL_MOD_VFS_TABLE", "KAL_MOD_VFS_STATS",
                               "KAL_MOD_VFS_TRACE", "KAL_MOD_VFS_LOG", "KAL_MOD_PATCH_TABLE",
                               "KAL_MOD_PATCH_LOG"})
        env.insert(QString::fromLatin1(nombre), QString());
    return env;
}

// The start of every preparation's result: nothing may start with mods yet.
QVariantMap sinEntorno()
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("env"), entornoVacio()}};
}

// The chosen executable and runner, passed to both plan and apply so that the staged result
// matches the checked plan. analizar does not send them.
QStringList seleccion(const QString &elf, const QString &runner)
{
    return {QStringLiteral("--selected-elf"), elf, QStringLiteral("--selected-runner"), runner};
}

// Returns the message of the first entry with severity "error", cut to 220 characters, or an empty
// string. Callers test hayErrorGrave separately, so an error with an empty message still stops
// them.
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

// A plan's env value is either a plain string or an object whose "value" holds the text. For
// example, {"value":"x","mod":"m"} gives "x", while a number or array gives an empty string.
QString textoDe(const QJsonValue &valor)
{
    if (valor.isObject())
        return valor.toObject().value(QStringLiteral("value")).toString();
    return valor.toString();
}

// The mod a plan's env entry belongs to: the one its value names, else the plan's only mod.
QString modDe(const QJsonValue &valor, const QString &unico)
{
    // toVariant() then toString() lets a numeric mod id come out as text. A plain-string env value
    // has no "mod", so it falls back to unico.
    const QString mod = valor.toObject().value(QStringLiteral("mod")).toVariant().toString();
    return mod.isEmpty() ? unico : mod;
}

// Room kept in the environment's total for the variables the launcher sets itself (a few
// dozen short values and paths).
constexpr qint64 kReservaLanzador = 32 * 1024;

// The mods' variables that the runner could not be started with, as "<mod>" (NAME) for the
// message; empty when they fit. One entry longer than the system takes makes the start fail
// (execve's E2BIG), and so do all of them together with the launcher's own environment.
QString entornoExcesivo(const QJsonObject &plan)
{
    const QJsonArray mods = plan.value(QStringLiteral("mods")).toArray();
    // unico is set only when the plan holds exactly one mod. With several mods, an entry without
    // "mod" cannot be attributed to any of them.
    const QString unico = mods.size() == 1
        ? mods.first().toObject().value(QStringLiteral("id")).toVariant().toString()
        : QString();
    // Builds the name shown in the message: "\"mod\" (NAME)" with the mod cut to 80 characters, or
    // just NAME when no mod is known.
    const auto nombrar = [&](const QString &variable, const QJsonValue &valor) {
        const QString mod = modDe(valor, unico);
        return mod.isEmpty() ? variable
                             : QStringLiteral("\"%1\" (%2)").arg(ModsModel::recortar(mod, 80), variable);
    };
    const platform::EnvironmentLimits limites = platform::environmentLimits();
    // Each entry also costs a pointer, for its slot in the environment array handed to the new
    // process.
    constexpr qint64 puntero = sizeof(void *);
    qint64 total = kReservaLanzador;
    const QProcessEnvironment propio = QProcessEnvironment::systemEnvironment();
    // The launcher's current environment is counted first, on top of the reserve, because the
    // runner inherits it.
    for (const QString &nombre : propio.keys())
        total += platform::environmentEntryBytes(nombre, propio.value(nombre)) + puntero;
    qint64 mayor = 0;
    QString masGrande;
    const QJsonObject planEnv = plan.value(QStringLiteral("env")).toObject();
    for (auto it = planEnv.begin(); it != planEnv.end(); ++it) {
        // Names that modvariables rejects are skipped, as in entornoPreparado, because they never
        // reach the runner.
        if (!modvariables::accepted(it.key()))
            continue; // left out, never reaches the runner
        const qint64 bytes = platform::environmentEntryBytes(it.key(), textoDe(it.value()));
        // A single entry over the per-entry limit is reported at once, without checking the total.
        if (bytes > limites.entryBytes)
            return nombrar(it.key(), it.value());
        // This loop does not skip KAL_MOD_VFS_ names or empty values, so they also count toward
        // the total here.
        total += bytes + puntero;
        // Only a strictly larger entry replaces the remembered one, so between equal sizes the
        // first one keeps the blame when the total overflows.
        if (bytes > mayor) {
            mayor = bytes;
            masGrande = nombrar(it.key(), it.value());
        }
    }
    // For example, entries that each fit but together exceed limites.totalBytes return the name of
    // the largest one.
    return total > limites.totalBytes ? masGrande : QString();
}

// The plan object of the tool's answer, or why it is not one.
QJsonObject leerPlan(const QString &texto, QString *problema)
{
    // *problema is written only on failure, so callers must pass an empty string and test it
    // afterwards. A non-object answer still returns an empty object.
    QJsonParseError parseo;
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &parseo);
    if (parseo.error != QJsonParseError::NoError)
        *problema = parseo.errorString();
    else if (!doc.isObject())
        *problema = QStringLiteral("not an object");
    return doc.object();
}

} // namespace

// Refuses a second request while one is running or queued. When another operation holds the model,
// the request is queued, but m_preparando is set at once so a repeat call is refused. Returns true
// in both cases.
bool ModsModel::prepararEntorno(const QString &pacoteManual, const QString &elf, const QString &runner)
{
    if (m_preparando)
        return false;
    const Preparacion peticion{pacoteManual, elf, runner};
    setPreparando(true);
    if (m_busy)
        m_preparacionEnCola = peticion;
    else
        iniciarPreparacion(peticion);
    return true;
}

bool ModsModel::cancelarPreparacion()
{
    // A queued request never called empezar, so it is dropped here and terminado is emitted
    // directly, with modsCancelado and the emptied variables.
    if (m_preparacionEnCola) {
        m_preparacionEnCola.reset();
        setPreparando(false);
        emit terminado(QStringLiteral("prepararEntorno"),
                       fallido(Mensaje{QStringLiteral("modsCancelado"), {}}, sinEntorno()));
        return true;
    }
    // Returns false when no preparation is running or queued.
    if (m_operacion != QLatin1String("prepararEntorno"))
        return false;
    // Only the first call acts. The process is killed only when one exists and is not already
    // being killed.
    if (!m_cancelada) {
        m_cancelada = true;
        // The run's end reports the cancellation; the steps after it look at m_cancelada.
        if (m_proceso && m_fase != Fase::Matado)
            matar(Mensaje{QStringLiteral("modsCancelado"), {}});
    }
    return true;
}

void ModsModel::iniciarPreparacion(const Preparacion &peticion)
{
    // The state is read before the plan so that m_planActivo and m_perfilEstado are current for
    // the no-mods branch in prepararConPlan.
    empezar(QStringLiteral("prepararEntorno"));
    leerEstado();
    const QStringList args = QStringList{QStringLiteral("plan"), QStringLiteral("-p"), m_profile, QStringLiteral("--json")}
                             + seleccion(peticion.elf, peticion.runner);
    ejecutar(args, kPlanMs, [this, peticion](const Salida &plan) { prepararConPlan(peticion, plan); });
}

// The checks run in this order: cancellation, tool failure, unreadable answer, error issues,
// environment size, no mods, double textures. Apply runs only after all of them pass.
void ModsModel::prepararConPlan(const Preparacion &peticion, const Salida &plan)
{
    if (m_cancelada) {
        // The plan step only reads, so there are no staged files to undo.
        terminarCancelada(false); // a plan changes nothing
        return;
    }
    if (!plan.ok) {
        terminar(fallido(plan.fallo, sinEntorno()));
        return;
    }
    QString problema;
    const QJsonObject objeto = leerPlan(plan.texto, &problema);
    if (!problema.isEmpty()) {
        terminar(fallido(Mensaje{QStringLiteral("modsPlanIlegible"), problema}, sinEntorno()));
        return;
    }
    const QJsonArray mods = objeto.value(QStringLiteral("mods")).toArray();
    const QJsonArray excluidos = objeto.value(QStringLiteral("excluded")).toArray();
    const QJsonArray issues = objeto.value(QStringLiteral("issues")).toArray();
    m_requiresRebuild = objeto.value(QStringLiteral("requiresRebuild")).toBool(false);
    emit stateChanged();
    // Diagnostics are recorded before the stopping checks, so the page still lists them when the
    // preparation fails below.
    anotarDiagnosticos(issues, objeto.value(QStringLiteral("warnings")).toArray(),
                       objeto.value(QStringLiteral("conflicts")).toArray(), excluidos,
                       variablesRechazadas(objeto));

    // An error issue stops the preparation before anything is staged.
    if (hayErrorGrave(issues)) {
        terminar(fallido(Mensaje{QStringLiteral("modsTextoHerramienta"), primerErrorGrave(issues)}, sinEntorno()));
        return;
    }
    // Refused before anything is staged: the game could not be started with it.
    if (const QString excesivo = entornoExcesivo(objeto); !excesivo.isEmpty()) {
        terminar(fallido(Mensaje{QStringLiteral("modsEntornoGrande"), excesivo}, sinEntorno()));
        return;
    }

    if (mods.isEmpty()) {
        // Nothing to stage: the original game, unless every enabled mod was left out.
        const auto sinMods = [this, excluidos] {
            // With nothing excluded, the result is a success with applied 0 and every variable
            // emptied, so the runner starts without mods.
            if (excluidos.isEmpty()) {
                m_notice = Mensaje{QStringLiteral("modsNingunoActivo"), {}};
                emit stateChanged();
                QVariantMap resultado = sinEntorno();
                resultado.insert(QStringLiteral("ok"), true);
                resultado.insert(QStringLiteral("applied"), 0);
                terminar(resultado);
                return;
            }
            // Only the first exclusion's message is shown. When it is empty, the generic
            // modsTodosExcluidos text is used instead.
            const QString mensaje = excluidos.first().toObject().value(QStringLiteral("message")).toString();
            terminar(fallido(mensaje.isEmpty() ? Mensaje{QStringLiteral("modsTodosExcluidos"), {}}
                                               : Mensaje{QStringLiteral("modsTextoHerramienta"), mensaje},
                             sinEntorno()));
        };
        // Only a plan staged for this same profile is removed. A plan staged by another profile
        // stays in place.
        if (m_planActivo && m_perfilEstado == m_profile) {
            // The profile's plan staged earlier goes; its outcome does not stop the start.
            const QStringList args{QStringLiteral("deactivate"), QStringLiteral("--reason"), QStringLiteral("launcher-ui")};
            // The deactivate answer is ignored. Cancellation is checked only after the command has
            // ended.
            ejecutar(args, kDesactivarMs, [this, sinMods](const Salida &) {
                if (m_cancelada) {
                    // true makes terminarCancelada deactivate again, in case the interrupted
                    // command left files behind.
                    terminarCancelada(true);
                    return;
                }
                // The state is re-read so the Mods page no longer shows the removed plan.
                leerEstado();
                sinMods();
            });
            return;
        }
        sinMods();
        return;
    }

    const QJsonObject texturas = objeto.value(QStringLiteral("textures")).toObject();
    // Plan textures and a manually chosen pack together are refused before staging.
    if (!texturas.isEmpty() && !peticion.pacoteManual.isEmpty()) {
        terminar(fallido(Mensaje{QStringLiteral("modsTexturasDobles"), {}}, sinEntorno()));
        return;
    }
    aplicar(peticion, objeto);
}

// Stages the plan, then confirms it: state.json must report an active plan with a staging folder,
// and hooks/plan.json must carry the same planId as the plan that was checked.
void ModsModel::aplicar(const Preparacion &peticion, const QJsonObject &plan)
{
    const QStringList args = QStringList{QStringLiteral("apply"), QStringLiteral("-p"), m_profile}
                             + seleccion(peticion.elf, peticion.runner);
    ejecutar(args, kAplicarMs, [this, plan](const Salida &aplicado) {
        // Cancelled while apply was running: the staged files may be incomplete, so
        // terminarCancelada(true) deactivates them.
        if (m_cancelada) {
            terminarCancelada(true);
            return;
        }
        if (!aplicado.ok) {
            terminar(fallido(aplicado.fallo, sinEntorno()));
            return;
        }
        leerEstado();
        if (!m_planActivo || m_carpetaStaging.isEmpty()) {
            terminar(fallido(Mensaje{QStringLiteral("modsSinStaging"), {}}, sinEntorno()));
            return;
        }
        QFile archivo(modsDir() + QStringLiteral("/hooks/plan.json"));
        bool igual = false;
        // A plan.json that cannot be opened or is larger than 16 MiB leaves igual false, and the
        // preparation fails as modsPlanCambiado.
        if (archivo.open(QIODevice::ReadOnly) && archivo.size() <= kMaxPlanArchivo) {
            const QJsonObject escrito = QJsonDocument::fromJson(archivo.readAll()).object();
            igual = escrito.value(QStringLiteral("planId")) == plan.value(QStringLiteral("planId"));
        }
        if (!igual) {
            terminar(fallido(Mensaje{QStringLiteral("modsPlanCambiado"), {}}, sinEntorno()));
            return;
        }
        terminar(entornoPreparado(plan));
    });
}

// Builds the runner's variables on top of the emptied set. The table paths are filled in only when
// the plan has patches or vfs entries, and the texture path only when it has textures. After that
// come the plan's accepted variables and the mod list.
QVariantMap ModsModel::entornoPreparado(const QJsonObject &objeto)
{
    const QString carpeta = modsDir();
    const QJsonArray mods = objeto.value(QStringLiteral("mods")).toArray();
    const QJsonObject texturas = objeto.value(QStringLiteral("textures")).toObject();
    QVariantMap env = entornoVacio();
    if (!objeto.value(QStringLiteral("patches")).toArray().isEmpty())
        env[QStringLiteral("KAL_MOD_PATCH_TABLE")]
            = QDir::toNativeSeparators(carpeta + QStringLiteral("/hooks/data-patches.tsv"));
    if (!objeto.value(QStringLiteral("vfs")).toObject().isEmpty()) {
        env[QStringLiteral("KAL_MOD_VFS_TABLE")]
            = QDir::toNativeSeparators(carpeta + QStringLiteral("/hooks/vfs-overrides.tsv"));
        // This is the file that leerUltimaEjecucion reads on the next refresh.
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
        // The plan's entries are written after the paths above, so an accepted name equal to one
        // of them replaces it.
        env[nombre] = texto;
    }

    QStringList etiquetas;
    for (const QJsonValue &valor : mods) {
        if (etiquetas.size() >= kMaxEtiquetas)
            break;
        const QJsonObject mod = valor.toObject();
        QString etiqueta = mod.value(QStringLiteral("id")).toVariant().toString() + QStringLiteral(" @ ")
                           + mod.value(QStringLiteral("version")).toVariant().toString();
        // ';' separates labels and line breaks or tabs would break the value, so all four become
        // spaces. For example, id "a;b" with version 2 becomes "a b @ 2".
        for (QChar &c : etiqueta) {
            if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
                || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        // The label is cut after the replacement, so a label is at most 120 characters long.
        etiquetas << etiqueta.left(kMaxEtiqueta);
    }
    env[QStringLiteral("KAL_ACTIVE_MODS")] = etiquetas.join(QLatin1Char(';'));

    // "applied" counts every mod in the plan, including those beyond the 32 labelled ones.
    const int aplicados = int(mods.size());
    m_notice = Mensaje{QStringLiteral("modsPreparados"), QString::number(aplicados)};
    m_stale = false;
    emit stateChanged();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("env"), env},
            {QStringLiteral("applied"), aplicados},
            {QStringLiteral("warnings"), int(m_diagnostics.size())}};
}

// With deshacer false the cancellation is reported at once. With true the staged files are
// deactivated first, and the result stays modsCancelado whatever the deactivate returns.
void ModsModel::terminarCancelada(bool deshacer)
{
    const QVariantMap resultado = fallido(Mensaje{QStringLiteral("modsCancelado"), {}}, sinEntorno());
    if (!deshacer) {
        terminar(resultado);
        return;
    }
    // The tool was stopped while it changed the staged files: they go, so no half-staged plan
    // stays behind for the Mods page to show or a later start to find.
    const QStringList args{QStringLiteral("deactivate"), QStringLiteral("--reason"), QStringLiteral("launcher-ui")};
    ejecutar(args, kDesactivarMs, [this, resultado](const Salida &salida) {
        // A failed deactivate appears in m_lastError but does not change the reported result.
        if (!salida.ok)
            m_lastError = salida.fallo;
        leerEstado();
        emit stateChanged();
        terminar(resultado);
    });
}

// Checks the plan without staging and without the executable and runner selection. It only records
// diagnostics and m_requiresRebuild.
bool ModsModel::analizar()
{
    if (!empezar(QStringLiteral("analizar")))
        return false;
    // Without a Python path the operation ends at once through terminarLuego, and no tool command
    // is run.
    if (python().isEmpty()) {
        terminarLuego(fallido(Mensaje{QStringLiteral("modsSinPython"), {}}));
        return true;
    }
    const QStringList args{QStringLiteral("plan"), QStringLiteral("-p"), m_profile, QStringLiteral("--json")};
    ejecutar(args, kPlanMs, [this](const Salida &plan) {
        if (!plan.ok) {
            m_lastError = plan.fallo;
            emit stateChanged();
            terminar(fallido(plan.fallo));
            return;
        }
        QString problema;
        const QJsonObject objeto = leerPlan(plan.texto, &problema);
        if (!problema.isEmpty()) {
            terminar(fallido(Mensaje{QStringLiteral("modsPlanIlegible"), problema}));
            return;
        }
        const QJsonArray issues = objeto.value(QStringLiteral("issues")).toArray();
        m_requiresRebuild = objeto.value(QStringLiteral("requiresRebuild")).toBool(false);
        emit stateChanged();
        anotarDiagnosticos(issues, objeto.value(QStringLiteral("warnings")).toArray(),
                           objeto.value(QStringLiteral("conflicts")).toArray(),
                           objeto.value(QStringLiteral("excluded")).toArray(), variablesRechazadas(objeto));
        if (hayErrorGrave(issues)) {
            terminar(fallido(Mensaje{QStringLiteral("modsTextoHerramienta"), primerErrorGrave(issues)}));
            return;
        }
        // Reports the counts of planned mods, excluded mods and recorded diagnostics.
        terminar({{QStringLiteral("ok"), true},
                  {QStringLiteral("mods"), int(objeto.value(QStringLiteral("mods")).toArray().size())},
                  {QStringLiteral("excluded"), int(objeto.value(QStringLiteral("excluded")).toArray().size())},
                  {QStringLiteral("diagnostics"), int(m_diagnostics.size())}});
    });
    return true;
}

bool ModsModel::descartar()
{
    if (!empezar(QStringLiteral("descartar")))
        return false;
    // A staged plan is removed whichever profile staged it: the original files come back.
    const QStringList args{QStringLiteral("deactivate"), QStringLiteral("--reason"), QStringLiteral("launcher-ui")};
    ejecutar(args, kDescartarMs, [this](const Salida &salida) {
        // The refresh below clears both texts; what this operation reports is put back after it.
        const Mensaje aviso = salida.ok ? Mensaje{QStringLiteral("modsRestaurado"), {}} : Mensaje{};
        m_notice = aviso;
        if (!salida.ok)
            m_lastError = salida.fallo;
        refrescar([this, salida, aviso](bool) {
            bool cambiado = false;
            // After the refresh, the restore notice is put back only when the refresh reported no
            // error of its own and the notice differs. stateChanged is emitted only if a text
            // actually changed.
            if (salida.ok && m_lastError.vacio() && m_notice != aviso) {
                m_notice = aviso;
                cambiado = true;
            }
            // The deactivate failure is put back only when the refresh did not set an error of its
            // own.
            if (!salida.ok && m_lastError.vacio()) {
                m_lastError = salida.fallo;
                cambiado = true;
            }
            if (cambiado)
                emit stateChanged();
            // The result follows the deactivate outcome, not the refresh.
            terminar(salida.ok ? kHecho : fallido(salida.fallo));
        });
    });
    return true;
}

// Lists the plan's variables that modvariables rejects. It skips the same KAL_MOD_VFS_ names and
// empty values that entornoPreparado drops, so the warnings match what is actually left out.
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
        const QString mod = modDe(it.value(), unico);
        // Names are shown through nombreVisible, capped at 80 characters, both in the log and in
        // the diagnostics.
        const QString variable = nombreVisible(nombre, 80);
        const QString mensaje = mod.isEmpty()
            ? QStringLiteral("A mod may not set %1; the variable was left out.").arg(variable)
            : QStringLiteral("The mod \"%1\" may not set %2; the variable was left out.")
                  .arg(nombreVisible(mod, 80), variable);
        // The same message is also written to the launcher log through reportOnce.
        launcherlog::reportOnce(repoRoot(), QStringLiteral("kal1"), QStringLiteral("mods"), mensaje);
        rechazadas.append(QJsonObject{{QStringLiteral("severity"), QStringLiteral("warning")},
                                      {QStringLiteral("message"), mensaje},
                                      {QStringLiteral("mod"), mod}});
    }
    // The caller passes this array first to anotarDiagnosticos, so refused variables take the
    // first diagnostic slots.
    return rechazadas;
}
