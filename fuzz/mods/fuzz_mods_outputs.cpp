// libFuzzer target: what the mod tool and the runner leave for ModsModel to read: the tool's
// output for list, status, profiles, plan (with env, vfs, patches, textures), apply, deactivate
// and export, and the files state.json, last-vfs-stats.json, hooks/plan.json and
// active-profile.txt in the mods folder.
//
// Input: sections. A section named after a tool command ("list", "status", "profiles", "plan",
// "apply", "deactivate", "export", "enable") is that command's standard output; "<command>.exit"
// its exit code (a number; "crash" for a tool killed by a signal) and "<command>.stderr" its
// standard error. A command without a section prints nothing and exits with 0. Sections named
// "state.json", "last-vfs-stats.json", "hooks/plan.json" and "active-profile.txt" are written into
// the mods folder. The model answers for the tool through ModsModel::salidaDe, as ejecutar does
// for a real run.
//
// The model then refreshes, analyses, prepares twice (without and with the launcher's texture
// pack), exports, creates and deletes a profile, switches profile and restores. What must hold,
// beside no crash or hang: no operation leaves `busy` set; every mod record carries its key,
// label and name and a headline of at most 220 characters; at most 16 diagnostics of at most 220
// characters; a preparation always returns `ok` and the seven variables, with an `error` when not
// ok, and when ok at most 32 labels of at most 120 characters without separators, and never a
// KAL_MOD_VFS_TRACE or KAL_MOD_VFS_LOG from the plan.
#include "fuzz_support.h"
#include "game_checkout.h"
#include "mods_model.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <functional>

namespace {

QString root;
QList<fuzz::Section> current;

// Answers for the tool from the input's sections, later on the event loop, as a run's outcome
// arrives.
class ToolAnswers : public ModsModel
{
public:
    explicit ToolAnswers(const Checkout &checkout) : ModsModel(checkout) {}

    bool ejecutar(const QStringList &args, int, AlTerminar alTerminar) override
    {
        if (m_running)
            return false;
        const QByteArray command = args.value(0).toUtf8();
        const QByteArray exit = fuzz::section(current, (command + ".exit").constData()).trimmed();
        const bool crashed = exit == "crash";
        const int code = exit.isEmpty() || crashed ? 0 : exit.toInt();
        const Salida salida = salidaDe(!crashed, code, fuzz::section(current, command.constData()),
                                       fuzz::section(current, (command + ".stderr").constData()));
        m_running = true;
        QMetaObject::invokeMethod(
            this,
            [this, salida, alTerminar = std::move(alTerminar)] {
                m_running = false;
                alTerminar(salida);
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    bool m_running = false;
};

// Runs one operation to its end: the event loop turns until the model reports it with `terminado`.
// An operation that was refused reports nothing, and none may be refused here: nothing else runs.
QVariantMap operate(ModsModel &model, const char *name, const std::function<bool()> &start)
{
    QVariantMap result;
    bool ended = false;
    QEventLoop loop;
    const auto connection = QObject::connect(&model, &ModsModel::terminado, &loop,
                                             [&](const QString &operation, const QVariantMap &outcome) {
                                                 fuzz::require(operation == QLatin1String(name),
                                                               "an operation ends under its own name", operation);
                                                 result = outcome;
                                                 ended = true;
                                                 loop.quit();
                                             });
    fuzz::require(start(), "an operation is accepted while no other runs", QString::fromLatin1(name));
    if (!ended)
        loop.exec();
    QObject::disconnect(connection);
    fuzz::require(result.value(QStringLiteral("ok")).typeId() == QMetaType::Bool, "a result says ok or not",
                  QString::fromLatin1(name));
    if (!result.value(QStringLiteral("ok")).toBool())
        fuzz::require(!result.value(QStringLiteral("clave")).toString().isEmpty(), "a failure names its text",
                      QString::fromLatin1(name));
    return result;
}

void checkModel(const ModsModel &model, const char *after)
{
    fuzz::require(!model.busy(), "no operation leaves busy set", QString::fromLatin1(after));
    const QVariantList mods = model.mods();
    fuzz::require(model.enabledCount() >= 0 && model.enabledCount() <= mods.size(), "enabled mods are mods");
    for (const QVariant &value : mods) {
        const QVariantMap mod = value.toMap();
        for (const char *key : {"key", "label", "name", "issueText"})
            fuzz::require(mod.value(QLatin1String(key)).typeId() == QMetaType::QString, "a mod record has its texts",
                          QString::fromLatin1(key));
        fuzz::require(mod.value("issueText").toString().size() <= 220, "a headline is short",
                      mod.value("issueText").toString());
        fuzz::require(mod.value("issueCount").toInt() >= 0, "an issue count is a count");
    }
    const QVariantList diagnostics = model.diagnostics();
    fuzz::require(diagnostics.size() <= 16, "at most 16 diagnostics");
    for (const QVariant &value : diagnostics) {
        const QString message = value.toMap().value(QStringLiteral("message")).toString();
        fuzz::require(!message.isEmpty() && message.size() <= 220, "a diagnostic has a short message", message);
    }
}

void checkPrepared(const QVariantMap &result)
{
    const QVariantMap env = result.value(QStringLiteral("env")).toMap();
    for (const char *name : {"KAL_ACTIVE_MODS", "KAL_MOD_VFS_TABLE", "KAL_MOD_VFS_STATS", "KAL_MOD_VFS_TRACE",
                             "KAL_MOD_VFS_LOG", "KAL_MOD_PATCH_TABLE", "KAL_MOD_PATCH_LOG"})
        fuzz::require(env.contains(QLatin1String(name)), "the seven variables are always there",
                      QString::fromLatin1(name));
    fuzz::require(env.value("KAL_MOD_VFS_TRACE").toString().isEmpty() && env.value("KAL_MOD_VFS_LOG").toString().isEmpty(),
                  "the plan never sets the file-override variables");
    if (!result.value(QStringLiteral("ok")).toBool())
        return;
    const QString labels = env.value(QStringLiteral("KAL_ACTIVE_MODS")).toString();
    const QStringList parts = labels.isEmpty() ? QStringList() : labels.split(QLatin1Char(';'));
    fuzz::require(parts.size() <= 32, "at most 32 labels", labels.left(300));
    fuzz::require(result.value(QStringLiteral("applied")).toInt() == 0 || !parts.isEmpty(),
                  "staged mods are labelled");
    for (const QString &label : parts) {
        fuzz::require(label.size() <= 120 && !label.contains(QLatin1Char('\n')) && !label.contains(QLatin1Char('\r'))
                          && !label.contains(QLatin1Char('\t')),
                      "a label is short and on one line", label);
    }
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        fuzz::require(it.value().typeId() == QMetaType::QString, "variables are texts", it.key());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    root = fuzz::home() + QStringLiteral("/checkout");
    // The portable interpreter's place holds a file, so the model has an interpreter; it never runs.
    const QString python = root + QStringLiteral("/data/_tools/python/bin/python3");
    fuzz::writeFile(python, "#!/bin/sh\nexit 1\n");
    QFile::setPermissions(python, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fuzz::writeFile(root + QStringLiteral("/tools/mods/kal_mods_cli.py"), "# answered by the harness\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    current = fuzz::sections(data, size);
    const QString mods = root + QStringLiteral("/data/mods");
    QDir(mods).removeRecursively();
    for (const char *file : {"state.json", "last-vfs-stats.json", "hooks/plan.json", "active-profile.txt"}) {
        const QByteArray content = fuzz::section(current, file);
        if (!content.isNull())
            fuzz::writeFile(mods + QLatin1Char('/') + QLatin1String(file), content);
    }

    ToolAnswers model(Checkout::at(root));
    const QString elf = root + QStringLiteral("/discs/en/SCUS_904.21");
    const QString runner = root + QStringLiteral("/build/ve2rRuntime/ps2EntryRunner");
    operate(model, "refresh", [&] { return model.refresh(); });
    checkModel(model, "refresh");
    const QVariantMap analysis = operate(model, "analizar", [&] { return model.analizar(); });
    checkModel(model, "analizar");
    if (analysis.value(QStringLiteral("ok")).toBool()) {
        for (const char *key : {"mods", "excluded", "diagnostics"})
            fuzz::require(analysis.value(QLatin1String(key)).toInt() >= 0, "analysis counts are counts");
    }
    checkPrepared(operate(model, "prepararEntorno", [&] { return model.prepararEntorno(QString(), elf, runner); }));
    checkModel(model, "prepararEntorno");
    checkPrepared(operate(model, "prepararEntorno", [&] {
        return model.prepararEntorno(root + QStringLiteral("/texturas"), elf, runner);
    }));
    checkModel(model, "prepararEntorno with a texture pack");
    operate(model, "exportar", [&] { return model.exportar(QStringLiteral("mod-a")); });
    operate(model, "crearPerfil", [&] { return model.crearPerfil(QStringLiteral("nuevo"), QStringLiteral("launcher")); });
    operate(model, "borrarPerfil", [&] { return model.borrarPerfil(QStringLiteral("nuevo")); });
    operate(model, "cambiarPerfil", [&] { return model.cambiarPerfil(QStringLiteral("otro")); });
    checkModel(model, "cambiarPerfil");
    operate(model, "descartar", [&] { return model.descartar(); });
    checkModel(model, "descartar");
    return 0;
}
