// ModsModel: finding the checkout and the interpreter, running the mod tool, and the
// bookkeeping of operations.
#include "mods_model.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <utility>

namespace {

// Startup allowance: a process still in Fase::Arrancando when `m_limite` fires after 5000 ms is
// killed with "modsNoArranca".
constexpr int kArranqueMs = 5000;
// Time a killed process gets to be reaped before the run is given up; the destructor waits this
// long too.
constexpr int kTrasMatarMs = 2000;

} // namespace

QVariantMap ModsModel::Mensaje::mapa() const
{
    return {{QStringLiteral("clave"), clave}, {QStringLiteral("detalle"), detalle}};
}

// The profile stays "launcher" unless active-profile.txt holds a name that passes perfilValido.
// The single-shot `m_limite` serves all three phases, and limiteVencido reads `m_fase` to tell
// which limit ran out.
ModsModel::ModsModel(const Checkout &checkout, QObject *parent)
    : QObject(parent), m_checkout(checkout), m_profile(QStringLiteral("launcher"))
{
    leerPerfilActivo();
    m_limite.setSingleShot(true);
    connect(&m_limite, &QTimer::timeout, this, &ModsModel::limiteVencido);
}

ModsModel::~ModsModel()
{
    // A run still going when the model goes (the window closed meanwhile) is stopped here;
    // nothing of it is delivered any more.
    if (m_proceso) {
        // Disconnecting first keeps the started, errorOccurred and finished handlers from reaching
        // back into a model that is being destroyed.
        m_proceso->disconnect(this);
        if (m_proceso->state() != QProcess::NotRunning) {
            m_proceso->kill();
            m_proceso->waitForFinished(kTrasMatarMs);
        }
    }
}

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
    // The lookup runs once; an empty result is remembered too, so a missing interpreter is not
    // searched for again.
    if (!m_pythonChosen) {
        m_python = buscarPython();
        m_pythonChosen = true;
    }
    return m_python;
}

bool ModsModel::ejecutar(const QStringList &args, int timeoutMs, AlTerminar alTerminar)
{
    // `m_entregaPendiente` holds the slot until a queued pre-check failure is delivered, so two
    // outcomes are never pending at once.
    if (m_proceso || m_entregaPendiente)
        return false;
    Salida previa;
    if (python().isEmpty())
        previa.fallo = Mensaje{QStringLiteral("modsSinPython"), {}};
    else if (!QFileInfo(cli()).isFile())
        previa.fallo = Mensaje{QStringLiteral("modsFaltaHerramienta"), {}};
    // Delivered on a queued call, so `alTerminar` never runs inside ejecutar itself, whether or
    // not a process was started.
    if (!previa.fallo.vacio()) {
        // Nothing to run: the outcome still arrives later, as a run's would.
        m_entregaPendiente = true;
        QMetaObject::invokeMethod(
            this,
            [this, previa, alTerminar = std::move(alTerminar)] {
                m_entregaPendiente = false;
                alTerminar(previa);
            },
            Qt::QueuedConnection);
        return true;
    }

    auto *proceso = new QProcess(this);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Both variables make the tool write UTF-8, which salidaDe assumes when it decodes the two
    // outputs.
    entorno.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));
    entorno.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    proceso->setProcessEnvironment(entorno);
    proceso->setWorkingDirectory(repoRoot());
    proceso->setProcessChannelMode(QProcess::SeparateChannels);
    // Once started, the startup allowance is replaced by the run's own limit, so the two are
    // measured separately. A start reported after a kill (Matado) changes nothing.
    connect(proceso, &QProcess::started, this, [this, proceso] {
        if (proceso != m_proceso || m_fase != Fase::Arrancando)
            return;
        m_fase = Fase::Corriendo;
        m_limite.start(m_limiteMs);
    });
    // Any other error is followed by `finished` and judged there. If the start was already killed
    // for its time limit, the kill's reason is reported instead of the start error.
    connect(proceso, &QProcess::errorOccurred, this, [this, proceso](QProcess::ProcessError error) {
        // A process that never started sends no `finished`.
        if (proceso != m_proceso || error != QProcess::FailedToStart)
            return;
        m_limite.stop();
        m_proceso = nullptr;
        proceso->deleteLater();
        Salida salida;
        salida.fallo = m_fase == Fase::Matado ? m_motivo
                                               : Mensaje{QStringLiteral("modsNoArranca"), proceso->errorString()};
        entregar(salida);
    });
    connect(proceso, &QProcess::finished, this, [this, proceso] {
        if (proceso == m_proceso)
            juzgar();
    });

    // Every handler compares its process with `m_proceso`, so these fields describe the new run
    // before start() is called.
    m_proceso = proceso;
    m_alTerminar = std::move(alTerminar);
    m_limiteMs = timeoutMs;
    m_fase = Fase::Arrancando;
    m_motivo = {};
    m_limite.start(kArranqueMs);
    // Python's "-I" isolated mode ignores PYTHON* environment variables and the user's
    // site-packages.
    proceso->start(python(), QStringList{QStringLiteral("-I"), cli()} + args);
    return true;
}

qint64 ModsModel::pidHerramienta() const
{
    return m_proceso ? m_proceso->processId() : 0;
}

void ModsModel::limiteVencido()
{
    if (!m_proceso)
        return;
    switch (m_fase) {
    case Fase::Arrancando:
        matar(Mensaje{QStringLiteral("modsNoArranca"), m_proceso->errorString()});
        break;
    case Fase::Corriendo:
        matar(Mensaje{QStringLiteral("modsSinRespuesta"), {}});
        break;
    // The process ignores its kill. `m_proceso` is cleared so a new run may start, and the old
    // object frees itself if it ever finishes.
    case Fase::Matado: {
        // Killed and still not reaped after the allowance: the run is given up; the process
        // object goes once the process has ended.
        QProcess *proceso = std::exchange(m_proceso, nullptr);
        proceso->disconnect(this);
        connect(proceso, &QProcess::finished, proceso, &QObject::deleteLater);
        Salida salida;
        salida.fallo = m_motivo;
        entregar(salida);
        break;
    }
    }
}

void ModsModel::matar(const Mensaje &motivo)
{
    m_fase = Fase::Matado;
    m_motivo = motivo;
    // The run ends either through `finished` (juzgar's Matado branch) or, after kTrasMatarMs,
    // through limiteVencido giving up.
    m_proceso->kill();
    m_limite.start(kTrasMatarMs);
}

void ModsModel::juzgar()
{
    m_limite.stop();
    QProcess *proceso = std::exchange(m_proceso, nullptr);
    // Deletion is deferred, so the exit status and outputs can still be read below.
    proceso->deleteLater();
    Salida salida;
    if (m_fase == Fase::Matado) {
        // Killed for its time limit or a cancellation: it did not run to its end.
        salida.fallo = m_motivo;
        entregar(salida);
        return;
    }

    entregar(salidaDe(proceso->exitStatus() == QProcess::NormalExit, proceso->exitCode(),
                      proceso->readAllStandardOutput(), proceso->readAllStandardError()));
}

ModsModel::Salida ModsModel::salidaDe(bool normal, int codigo, const QByteArray &salidaEstandar,
                                      const QByteArray &errores)
{
    Salida salida;
    // A tool killed by a signal did not run to its end: no exit code of its own.
    salida.codigo = normal ? codigo : -1;
    salida.texto = QString::fromUtf8(salidaEstandar).trimmed();
    salida.error = QString::fromUtf8(errores).trimmed();
    salida.ok = normal && salida.codigo == 0;

    // Worked cases: exit 2 with stderr "bad" gives modsTextoHerramienta with "bad". Exit 2 with
    // empty stderr and stdout {"ok":false} gives modsFalloSinMensaje. Exit 2 with stdout "No such
    // mod" shows that text, cut to 220 characters.
    if (!salida.ok) {
        if (!salida.error.isEmpty())
            salida.fallo = Mensaje{QStringLiteral("modsTextoHerramienta"), salida.error};
        else if (salida.texto.isEmpty() || salida.texto.startsWith(QLatin1Char('{'))
                 || salida.texto.startsWith(QLatin1Char('[')))
            salida.fallo = Mensaje{QStringLiteral("modsFalloSinMensaje"), {}};
        else
            salida.fallo = Mensaje{QStringLiteral("modsTextoHerramienta"), recortar(salida.texto, 220)};
    }
    return salida;
}

void ModsModel::entregar(const Salida &salida)
{
    // The callback is taken out before it runs, so it may start another run, which sets
    // `m_alTerminar` anew, and a second entregar delivers nothing.
    AlTerminar alTerminar = std::exchange(m_alTerminar, {});
    if (alTerminar)
        alTerminar(salida);
}

QString ModsModel::nombreVisible(const QString &nombre, int limit)
{
    QString visible;
    // Breaks are escaped before recortar simplifies white space, which would otherwise turn them
    // into spaces. For example, "a\nb" becomes the four characters a\nb.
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
    return recortar(visible, limit);
}

QString ModsModel::recortar(const QString &text, int limit)
{
    const QString simple = text.simplified();
    if (simple.size() <= limit)
        return simple;
    // For example, "abcdefg" with limit 5 gives "abcd…": the ellipsis counts toward the limit.
    return simple.left(limit - 1) + QChar(0x2026);
}

QString ModsModel::primerError(const QJsonArray &diagnostics, int &count)
{
    count = int(diagnostics.size());
    for (const QJsonValue &valor : diagnostics) {
        const QJsonObject d = valor.toObject();
        // Only the first error is considered. If its message is empty, the loop stops and the
        // first diagnostic's message is used. For example, [warning "w", error ""] gives "w".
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

bool ModsModel::empezar(const QString &operacion)
{
    if (m_busy)
        return false;
    m_operacion = operacion;
    setBusy(true);
    return true;
}

void ModsModel::terminar(const QVariantMap &resultado)
{
    // `busy` is released before `terminado` is emitted, so a handler of that signal may start
    // another operation. `preparando` stays true while a preparation waits in the queue.
    const QString operacion = std::exchange(m_operacion, QString());
    m_cancelada = false;
    setBusy(false);
    if (operacion == QLatin1String("prepararEntorno") && !m_preparacionEnCola)
        setPreparando(false);
    emit terminado(operacion, resultado);
    // A preparation asked for meanwhile starts now, unless the reaction to this end took the turn.
    if (!m_busy && m_preparacionEnCola) {
        const Preparacion peticion = *std::exchange(m_preparacionEnCola, std::nullopt);
        iniciarPreparacion(peticion);
    }
}

void ModsModel::terminarLuego(const QVariantMap &resultado)
{
    // Queued rather than called directly, so `terminado` never arrives before the operation's
    // method has returned true.
    QMetaObject::invokeMethod(this, [this, resultado] { terminar(resultado); }, Qt::QueuedConnection);
}

QVariantMap ModsModel::fallido(const Mensaje &fallo, QVariantMap resultado)
{
    resultado.insert(QStringLiteral("ok"), false);
    resultado.insert(QStringLiteral("clave"), fallo.clave);
    resultado.insert(QStringLiteral("detalle"), fallo.detalle);
    return resultado;
}

void ModsModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ModsModel::setPreparando(bool preparando)
{
    if (m_preparando == preparando)
        return;
    m_preparando = preparando;
    emit preparandoChanged();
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
    if (perfilValido(nombre))
        m_profile = nombre;
}

bool ModsModel::perfilValido(const QString &nombre)
{
    // \A and \z anchor the whole string, so a name with a trailing line break does not match.
    static const QRegularExpression valido(QStringLiteral("\\A[a-z0-9_-]{1,32}\\z"));
    return valido.match(nombre).hasMatch();
}

bool ModsModel::escribirPerfilActivo(const QString &nombre) const
{
    // A failure of mkpath is not reported on its own; the write's result decides the return value.
    QDir().mkpath(modsDir());
    return platform::writeFileDurably(modsDir() + QStringLiteral("/active-profile.txt"), nombre.toUtf8());
}
