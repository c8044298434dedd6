// ModsModel: the mod list, profiles and launch preparation, through the checkout's mod tool.
// One per process, exposed as "modeloMods". Every tool run is synchronous and blocks the GUI
// thread until the tool ends or its time limit passes; `busy` keeps operations from overlapping.
#pragma once

#include "game_checkout.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class ModsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList mods READ mods NOTIFY modsChanged)
    Q_PROPERTY(QVariantList diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY stateChanged)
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
    // The outcome of one run of the mod tool.
    struct Salida
    {
        bool ok = false;      // ran, exited normally and returned 0
        int codigo = -1;      // exit code; -1 when the tool did not run to its end
        QString texto;        // standard output, UTF-8, trimmed
        QString error;        // standard error, UTF-8, trimmed, or the launcher's own failure text
    };

    explicit ModsModel(const Checkout &checkout, QObject *parent = nullptr);
    ~ModsModel() override;

    QVariantList mods() const { return m_mods; }
    QVariantList diagnostics() const { return m_diagnostics; }
    bool busy() const { return m_busy; }
    QString notice() const { return m_notice; }
    QString lastError() const { return m_lastError; }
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

    // One synchronous run of the mod tool with `args` after "-I" and the script.
    Salida ejecutar(const QStringList &args, int timeoutMs) const;
    // White space simplified; longer than `limit` characters: the first limit-1 and "…".
    static QString recortar(const QString &text, int limit);
    // The headline problem of a diagnostics array: the first error's message, else the first
    // diagnostic's message. `count` receives the array's size.
    static QString primerError(const QJsonArray &diagnostics, int &count);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE bool setEnabled(const QString &key, bool enabled);
    Q_INVOKABLE bool setEnabledBatch(const QStringList &keys, bool enabled);
    Q_INVOKABLE QVariantMap importarArchivos(const QStringList &rutas);
    Q_INVOKABLE QVariantMap cambiarPerfil(const QString &nombre);
    Q_INVOKABLE QVariantMap crearPerfil(const QString &nombre, const QString &copiarDe);
    Q_INVOKABLE QVariantMap borrarPerfil(const QString &nombre);
    Q_INVOKABLE QVariantMap exportar(const QString &key);
    Q_INVOKABLE void abrirExportaciones();
    Q_INVOKABLE QVariantMap analizar();
    Q_INVOKABLE QVariantMap prepararEntorno(const QString &pacoteManual, const QString &elf,
                                            const QString &runner);
    Q_INVOKABLE bool descartar();
    Q_INVOKABLE QVariantMap importar(const QString &carpeta, bool reemplazar);
    Q_INVOKABLE void abrirCarpeta();
    Q_INVOKABLE void abrirCarpetaPaquete(const QString &ruta);

    // Copies a folder tree; stops with false at the first symbolic link or failed copy.
    static bool copiarCarpeta(const QString &origen, const QString &destino);

signals:
    void modsChanged();
    void diagnosticsChanged();
    void busyChanged();
    void stateChanged();
    void profileChanged();
    void profilesChanged();

private:
    // Sets `busy` back to false when an operation leaves its scope, whichever way.
    class Guard
    {
    public:
        explicit Guard(ModsModel *model) : m_model(model) { m_model->setBusy(true); }
        ~Guard() { m_model->setBusy(false); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        ModsModel *m_model;
    };

    void setBusy(bool busy);
    void leerPerfilActivo();
    bool escribirPerfilActivo(const QString &nombre) const;
    void leerEstado();
    void cargarEstado(const QJsonObject &state);
    void refrescarPerfiles();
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
    QString m_notice;
    QString m_lastError;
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
};
