/*
 * Builds a scratch mod checkout for tests, plus helpers that run ModsModel to completion.
 * ModsCheckout's constructor calls addGameToml, copies kal_mods_cli.py from the test support
 * directory into tools/mods, and makes the checkout root the current directory until destruction.
 * addMod, setEnabled and setControl write JSON files under that root, and calls() reads back the
 * argument lists recorded in tools/mods/calls.jsonl. BusyWatch, completar and correr wait on
 * ModsModel's signals or its callback.
 */
#include "mods_checkout.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <optional>
#include <signal.h>

namespace {

// The "python3" first on PATH may be a launcher script (pyenv's shim costs a shell and several
// processes per run). Put a link to the interpreter it resolves to first on PATH, once per
// test process, so each tool run starts the interpreter itself, as a plain installation does.
void pythonDirectoFirstOnPath()
{
    // The static guard means only the first ModsCheckout in a process does the lookup, and a
    // failed lookup is not tried again.
    static bool hecho = false;
    if (hecho)
        return;
    hecho = true;
    QProcess p;
    // -I runs the interpreter isolated, so user site and PYTHON environment settings don't change
    // what it prints.
    p.start(QStringLiteral("python3"), {QStringLiteral("-I"), QStringLiteral("-c"),
                                        QStringLiteral("import sys; print(sys.executable)")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return;
    const QString real = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (real.isEmpty())
        return;
    // Static, so the link's directory lives as long as the process and stays on PATH.
    static QTemporaryDir bin;
    if (!QFile::link(real, bin.path() + QStringLiteral("/python3")))
        return;
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
}

} // namespace

ModsCheckout::ModsCheckout()
{
    pythonDirectoFirstOnPath();
    addGameToml();
    QFile tool(QStringLiteral(KAL_TEST_SUPPORT_DIR "/standins/kal_mods_cli.py"));
    if (!tool.open(QIODevice::ReadOnly))
        qFatal("ModsCheckout: the stand-in mod tool is missing");
    write(QStringLiteral("tools/mods/kal_mods_cli.py"), tool.readAll());
    m_previousDir = QDir::currentPath();
    // The old directory is saved first so the destructor can restore it; aqui() depends on the
    // root being the current directory.
    QDir::setCurrent(root());
}

Checkout ModsCheckout::aqui()
{
    return Checkout::at(QDir::currentPath());
}

ModsCheckout::~ModsCheckout()
{
    QDir::setCurrent(m_previousDir);
}

void ModsCheckout::addMod(const QString &id, const QJsonObject &manifest, const QString &folder)
{
    // id and version 1.0 are only defaults: any key in manifest, id included, overrides them, and
    // the folder defaults to id.
    QJsonObject m{{"id", id}, {"version", "1.0"}};
    for (auto it = manifest.begin(); it != manifest.end(); ++it)
        m.insert(it.key(), it.value());
    write(QStringLiteral("data/mods/mods/%1/mod.json").arg(folder.isEmpty() ? id : folder),
          QJsonDocument(m).toJson());
}

void ModsCheckout::setEnabled(const QString &profile, const QStringList &ids)
{
    write(QStringLiteral("data/mods/profiles/%1.json").arg(profile),
          QJsonDocument(QJsonObject{{"enabled", QJsonArray::fromStringList(ids)}}).toJson());
}

void ModsCheckout::setControl(const QJsonObject &control)
{
    // An empty object removes the control file instead of writing {}.
    if (control.isEmpty())
        QFile::remove(path(QStringLiteral("tools/mods/standin-control.json")));
    else
        write(QStringLiteral("tools/mods/standin-control.json"), QJsonDocument(control).toJson());
}

QList<QStringList> ModsCheckout::calls() const
{
    QList<QStringList> result;
    QFile file(path(QStringLiteral("tools/mods/calls.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // Each line holds one JSON array; blank lines are skipped, and a line that doesn't parse gives
    // an empty list.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList args;
        for (const QJsonValue &v : QJsonDocument::fromJson(line).array())
            args << v.toString();
        result << args;
    }
    return result;
}

QStringList ModsCheckout::commands() const
{
    QStringList result;
    for (const QStringList &args : calls())
        result << args.value(0);
    return result;
}

void ModsCheckout::clearCalls()
{
    QFile::remove(path(QStringLiteral("tools/mods/calls.jsonl")));
}

BusyWatch::BusyWatch(ModsModel &model) : m_model(model), m_spy(&model, &ModsModel::busyChanged)
{
}

bool BusyWatch::settled() const
{
    // Settled means not busy and an even number of busyChanged signals since construction, so a
    // run that started and ended counts, but one that has only started does not.
    return !m_model.busy() && m_spy.count() % 2 == 0;
}

QVariantMap completar(ModsModel &model, const std::function<bool()> &inicio, int ms)
{
    // The spy exists before inicio() runs, so a terminado emitted inside it is caught; that is why
    // the wait is skipped when the spy is not empty.
    QSignalSpy fin(&model, &ModsModel::terminado);
    if (!inicio())
        return {};
    if (fin.isEmpty() && !fin.wait(ms))
        return {};
    // Returns the second argument of the first terminado as a map, or an empty map if the run
    // fails to start or times out.
    return fin.first().at(1).toMap();
}

ModsModel::Salida correr(ModsModel &model, const QStringList &args, int timeoutMs, int ms)
{
    ModsModel::Salida sinFin;
    sinFin.fallo = {QStringLiteral("not started"), {}};
    // Shared so the callback's copy keeps the slot alive even if it fires after correr has
    // returned.
    auto salida = std::make_shared<std::optional<ModsModel::Salida>>();
    if (!model.ejecutar(args, timeoutMs, [salida](const ModsModel::Salida &s) { *salida = s; }))
        return sinFin;
    if (!QTest::qWaitFor([&] { return salida->has_value(); }, ms))
        return sinFin;
    return **salida;
}

bool procesoVivo(qint64 pid)
{
    // Signal 0 only tests whether the process exists; EPERM means it exists but signalling it is
    // not allowed.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
