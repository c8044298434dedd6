// ModsModel: the mod list, profiles and launch preparation, through the checkout's mod tool.
// One per process, exposed as "modeloMods". The tool runs as a child process watched through
// its signals on the GUI thread, one run at a time, so the window never waits for it. An
// operation is a chain of such runs: `busy` holds while it lasts, another operation asked for
// meanwhile is refused (a launch preparation waits for its turn instead), and every accepted
// operation ends with `terminado`. What the player reads (failures, notices) crosses as a text
// key of the catalogue and the text put in for its "%1", as Lanzador's `error` does.
#pragma once

#include "game_checkout.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QProcess;

class ModsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList mods READ mods NOTIFY modsChanged)
    Q_PROPERTY(QVariantList diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool preparando READ preparando NOTIFY preparandoChanged)
    Q_PROPERTY(QVariantMap notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap lastError READ lastError NOTIFY stateChanged)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY modsChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY stateChanged)
    Q_PROPERTY(bool pythonReady READ pythonReady NOTIFY stateChanged)
    Q_PROPERTY(QString modsDir READ modsDir NOTIFY stateChanged)
    Q_PROPERTY(QString profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY profilesChanged)
    Q_PROPERTY(QVariantMap lastRun READ lastRun NOTIFY stateChanged)
    Q_PROPERTY(bool requiresRebuild READ requiresRebuild NOTIFY stateChanged)

public:
    // A text for the player: a key of the UI's text catalogue and the text put in for its "%1".
    struct Mensaje
    {
        QString clave;
        QString detalle;

        bool vacio() const { return clave.isEmpty(); }
        // {"clave", "detalle"}; both empty strings when there is no text.
        QVariantMap mapa() const;
        bool operator==(const Mensaje &) const = default;
    };

    // The outcome of one run of the mod tool.
    struct Salida
    {
        bool ok = false;      // ran, exited normally and returned 0
        int codigo = -1;      // exit code; -1 when the tool did not run to its end
        QString texto;        // standard output, UTF-8, trimmed
        QString error;        // standard error, UTF-8, trimmed
        Mensaje fallo;        // why the run failed, for the player; empty when `ok`
    };
    using AlTerminar = std::function<void(const Salida &)>;

    explicit ModsModel(const Checkout &checkout, QObject *parent = nullptr);
    ~ModsModel() override;

    QVariantList mods() const { return m_mods; }
    QVariantList diagnostics() const { return m_diagnostics; }
    bool busy() const { return m_busy; }
    // A launch preparation has been asked for and has not ended (waiting for its turn or running).
    bool preparando() const { return m_preparando; }
    QVariantMap notice() const { return m_notice.mapa(); }
    QVariantMap lastError() const { return m_lastError.mapa(); }
    int enabledCount() const { return m_enabledCount; }
    bool active() const { return m_planActivo && m_perfilEstado == m_profile; }
    bool stale() const { return m_stale; }
    bool pythonReady() const { return !python().isEmpty(); }
    QString profile() const { return m_profile; }
    QVariantList profiles() const { return m_profiles; }
    QVariantMap lastRun() const { return m_lastRun; }
    bool requiresRebuild() const { return m_requiresRebuild; }

    // The checkout's root, its mods folder and the mod tool's script.
    QString repoRoot() const;
    QString modsDir() const;
    QString cli() const;
    // The interpreter (Checkout::modToolPython), chosen when first needed so that building the
    // model starts no process; empty when none was found.
    QString python() const;

    // Starts one run of the mod tool with `args` after "-I" and the script; `alTerminar` is
    // called once, later, on this thread, with its outcome. False, and nothing started, while
    // another run is in progress. Virtual so that a harness can answer for the tool without a
    // process.
    virtual bool ejecutar(const QStringList &args, int timeoutMs, AlTerminar alTerminar);
    // The outcome of a run that ended by itself: normally or not, its exit code, its two outputs.
    static Salida salidaDe(bool normal, int codigo, const QByteArray &salida, const QByteArray &errores);
    // The process id of the tool's run in progress; 0 when none runs.
    qint64 pidHerramienta() const;
    // White space simplified; longer than `limit` characters: the first limit-1 and "…".
    static QString recortar(const QString &text, int limit);
    // A name read from outside as a message can show it: line breaks escaped, other control
    // characters as "?", at most `limit` characters.
    static QString nombreVisible(const QString &nombre, int limit);
    // The headline problem of a diagnostics array: the first error's message, else the first
    // diagnostic's message. `count` receives the array's size.
    static QString primerError(const QJsonArray &diagnostics, int &count);
    // A profile name the launcher stores and reads back: 1 to 32 characters, each a lower-case
    // letter a-z, a digit, "_" or "-".
    static bool perfilValido(const QString &nombre);

    // The operations. Each returns true when it was accepted and will end with `terminado`
    // (named by the method, with a result map holding `ok`, and `clave` and `detalle` when it
    // failed); false when it was refused and nothing happens (another operation is running,
    // or the request is empty or not allowed).
    Q_INVOKABLE bool refresh();
    Q_INVOKABLE bool setEnabled(const QString &key, bool enabled);
    Q_INVOKABLE bool setEnabledBatch(const QStringList &keys, bool enabled);
    Q_INVOKABLE bool importarArchivos(const QStringList &rutas);
    // A name outside perfilValido is refused at once: it ends with "modsPerfilNoValido".
    Q_INVOKABLE bool cambiarPerfil(const QString &nombre);
    Q_INVOKABLE bool crearPerfil(const QString &nombre, const QString &copiarDe);
    Q_INVOKABLE bool borrarPerfil(const QString &nombre);
    Q_INVOKABLE bool exportar(const QString &key);
    Q_INVOKABLE void abrirExportaciones();
    Q_INVOKABLE bool analizar();
    // Stages the enabled mods for the next start. Asked for while another operation runs, it
    // waits and starts when that one ends; refused only while a preparation is already pending.
    Q_INVOKABLE bool prepararEntorno(const QString &pacoteManual, const QString &elf,
                                     const QString &runner);
    // Stops a pending or running preparation: the tool's process is killed, a staging it had
    // begun is undone, and the preparation ends with the key "modsCancelado". False when no
    // preparation is pending.
    Q_INVOKABLE bool cancelarPreparacion();
    Q_INVOKABLE bool descartar();
    Q_INVOKABLE bool importar(const QString &carpeta, bool reemplazar);
    Q_INVOKABLE void abrirCarpeta();
    Q_INVOKABLE void abrirCarpetaPaquete(const QString &ruta);

    // Copies a folder tree; stops with false at the first symbolic link or failed copy.
    static bool copiarCarpeta(const QString &origen, const QString &destino);

signals:
    void modsChanged();
    void diagnosticsChanged();
    void busyChanged();
    void preparandoChanged();
    void stateChanged();
    void profileChanged();
    void profilesChanged();
    // An accepted operation ended; `operacion` is the method's name.
    void terminado(const QString &operacion, const QVariantMap &resultado);

private:
    struct Preparacion
    {
        QString pacoteManual;
        QString elf;
        QString runner;
    };
    enum class Fase { Arrancando, Corriendo, Matado };

    // Operation bookkeeping: `empezar` takes `busy` (false when it is taken), `terminar` gives it
    // back, emits `terminado` and starts a preparation that was waiting.
    bool empezar(const QString &operacion);
    void terminar(const QVariantMap &resultado);
    // `terminar` on the next turn of the event loop, for operations that end without a run.
    void terminarLuego(const QVariantMap &resultado);
    static QVariantMap fallido(const Mensaje &fallo, QVariantMap resultado = {});

    // The tool's run: its time limits and its end.
    void limiteVencido();
    void matar(const Mensaje &motivo);
    void juzgar();
    void entregar(const Salida &salida);

    void setBusy(bool busy);
    void setPreparando(bool preparando);
    // The list, the tool's state and the profiles read again; `luego` gets whether the list was read.
    void refrescar(std::function<void(bool)> luego);
    void iniciarPreparacion(const Preparacion &peticion);
    void prepararConPlan(const Preparacion &peticion, const Salida &plan);
    void aplicar(const Preparacion &peticion, const QJsonObject &plan);
    QVariantMap entornoPreparado(const QJsonObject &plan);
    // A cancelled preparation that may have begun to change the staged files removes them.
    void terminarCancelada(bool deshacer);
    void leerPerfilActivo();
    bool escribirPerfilActivo(const QString &nombre) const;
    void leerEstado();
    void cargarEstado(const QJsonObject &state);
    void leerUltimaEjecucion();
    static QVariantList diagnosticos(const QJsonArray &array);
    // `refused` (the launcher's own warnings, variablesRechazadas) come first in the list.
    void anotarDiagnosticos(const QJsonArray &issues, const QJsonArray &warnings,
                            const QJsonArray &conflicts, const QJsonArray &excluded,
                            const QJsonArray &refused = {});
    // The plan's environment entries that a mod may not set (runner_environment_mods.h), as
    // warnings naming the mod and the variable; each is also written once to the launcher's log.
    QJsonArray variablesRechazadas(const QJsonObject &plan) const;
    QString carpetaPaquetes() const;
    QString buscarPython() const;

    Checkout m_checkout;
    mutable QString m_python;
    mutable bool m_pythonChosen = false;

    QVariantList m_mods;
    QVariantList m_diagnostics;
    bool m_busy = false;
    bool m_preparando = false;
    Mensaje m_notice;
    Mensaje m_lastError;
    int m_enabledCount = 0;
    bool m_stale = false;
    QString m_profile;
    QVariantList m_profiles;
    QVariantMap m_lastRun;
    bool m_requiresRebuild = false;

    // Copied from the tool's state object.
    bool m_planActivo = false;
    QString m_carpetaStaging;
    QString m_perfilEstado;

    // The operation in progress (its method's name), a preparation waiting for its turn, and
    // whether the running preparation was cancelled.
    QString m_operacion;
    std::optional<Preparacion> m_preparacionEnCola;
    bool m_cancelada = false;

    // The tool's run in progress.
    QProcess *m_proceso = nullptr;
    bool m_entregaPendiente = false;
    AlTerminar m_alTerminar;
    QTimer m_limite;
    int m_limiteMs = 0;
    Fase m_fase = Fase::Arrancando;
    Mensaje m_motivo;
};
