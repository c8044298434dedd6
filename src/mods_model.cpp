// ModsModel: finding the checkout and the interpreter, and running the mod tool.
#include "mods_model.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

constexpr int kArranqueMs = 5000;
constexpr int kTrasMatarMs = 2000;

} // namespace

ModsModel::ModsModel(const Checkout &checkout, QObject *parent)
    : QObject(parent), m_checkout(checkout), m_profile(QStringLiteral("launcher"))
{
    leerPerfilActivo();
}

ModsModel::~ModsModel() = default;

QString ModsModel::repoRoot() const
{
    return m_checkout.root();
}

QString ModsModel::modsDir() const
{
    return m_checkout.modsDir();
}

QString ModsModel::cli() const
{
    return m_checkout.modTool();
}

QString ModsModel::carpetaPaquetes() const
{
    return modsDir() + QStringLiteral("/mods");
}

QString ModsModel::buscarPython() const
{
    return m_checkout.modToolPython();
}

QString ModsModel::python() const
{
    if (!m_pythonChosen) {
        m_python = buscarPython();
        m_pythonChosen = true;
    }
    return m_python;
}

ModsModel::Salida ModsModel::ejecutar(const QStringList &args, int timeoutMs) const
{
    Salida salida;
    if (python().isEmpty()) {
        salida.error = QStringLiteral("Python 3.11+ was not found.");
        return salida;
    }
    const QString script = cli();
    if (!QFileInfo(script).isFile()) {
        salida.error = QStringLiteral("tools/mods/kal_mods_cli.py is missing.");
        return salida;
    }

    QProcess proceso;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));
    entorno.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    proceso.setProcessEnvironment(entorno);
    proceso.setWorkingDirectory(repoRoot());
    proceso.setProcessChannelMode(QProcess::SeparateChannels);
    proceso.start(python(), QStringList{QStringLiteral("-I"), script} + args);

    if (!proceso.waitForStarted(kArranqueMs)) {
        salida.error = QStringLiteral("The mod manager could not start Python: ") + proceso.errorString();
        if (proceso.state() != QProcess::NotRunning) {
            proceso.kill();
            proceso.waitForFinished(kTrasMatarMs);
        }
        return salida;
    }
    if (!proceso.waitForFinished(timeoutMs) && proceso.state() != QProcess::NotRunning) {
        proceso.kill();
        proceso.waitForFinished(kTrasMatarMs);
        salida.error = QStringLiteral("The mod manager did not respond (timeout).");
        return salida;
    }

    const bool normal = proceso.exitStatus() == QProcess::NormalExit;
    // A tool killed by a signal did not run to its end: no exit code of its own.
    salida.codigo = normal ? proceso.exitCode() : -1;
    salida.texto = QString::fromUtf8(proceso.readAllStandardOutput()).trimmed();
    salida.error = QString::fromUtf8(proceso.readAllStandardError()).trimmed();
    salida.ok = normal && salida.codigo == 0;

    if (!salida.ok && salida.error.isEmpty() && !salida.texto.isEmpty()) {
        if (salida.texto.startsWith(QLatin1Char('{')) || salida.texto.startsWith(QLatin1Char('[')))
            salida.error = QStringLiteral("The mod manager failed without a diagnostic message.");
        else
            salida.error = recortar(salida.texto, 220);
    }
    return salida;
}

QString ModsModel::recortar(const QString &text, int limit)
{
    const QString simple = text.simplified();
    if (simple.size() <= limit)
        return simple;
    return simple.left(limit - 1) + QChar(0x2026);
}

QString ModsModel::primerError(const QJsonArray &diagnostics, int &count)
{
    count = int(diagnostics.size());
    for (const QJsonValue &valor : diagnostics) {
        const QJsonObject d = valor.toObject();
        if (d.value(QStringLiteral("severity")).toString() == QLatin1String("error")) {
            const QString mensaje = recortar(d.value(QStringLiteral("message")).toString(), 220);
            if (!mensaje.isEmpty())
                return mensaje;
            break;
        }
    }
    if (diagnostics.isEmpty())
        return {};
    return recortar(diagnostics.first().toObject().value(QStringLiteral("message")).toString(), 220);
}

void ModsModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ModsModel::leerPerfilActivo()
{
    QFile archivo(modsDir() + QStringLiteral("/active-profile.txt"));
    if (!archivo.open(QIODevice::ReadOnly))
        return;
    // A valid name is at most 32 characters: a large file cannot hold one.
    if (archivo.size() > 4096)
        return;
    const QString nombre = QString::fromUtf8(archivo.readAll()).trimmed();
    static const QRegularExpression valido(QStringLiteral("\\A[a-z0-9_-]{1,32}\\z"));
    if (valido.match(nombre).hasMatch())
        m_profile = nombre;
}

bool ModsModel::escribirPerfilActivo(const QString &nombre) const
{
    QDir().mkpath(modsDir());
    return platform::writeFileDurably(modsDir() + QStringLiteral("/active-profile.txt"), nombre.toUtf8());
}
