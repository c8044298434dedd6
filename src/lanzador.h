// Lanzador: the launcher's back-end for everything around running the game: finding and
// checking the installation, starting and ending plays through kal-session, the graphics
// adapter choice, the in-game menu exchange, shortcuts and cover art, and the save copies.
// One instance per process, owned by main() and exposed to QML as "lanzador".
#pragma once

#include "build_config.h"
#include "game_checkout.h"
#include "informe_previo.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace kal_native_saves {
struct Slot;
}

class CopiasPartidas;

class Lanzador : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool jugando READ jugando NOTIFY jugandoCambiado)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString sistema READ sistema CONSTANT)
    Q_PROPERTY(QString carpetaDatos READ carpetaDatos CONSTANT)
    Q_PROPERTY(QString rutaIcono READ rutaIcono CONSTANT)
    Q_PROPERTY(QVariantMap capacidades READ capacidades CONSTANT)
    /// The report archive's preview (prepararInforme fills it).
    Q_PROPERTY(QObject *informe READ informe CONSTANT)
    /// The Saves page's lists of copies and saves (CopiasPartidas), kept off the GUI thread.
    Q_PROPERTY(QObject *copias READ copias CONSTANT)

public:
    /// A back-end for the checkout seen from the launcher program (Checkout::find).
    explicit Lanzador(QObject *parent = nullptr);
    explicit Lanzador(const Checkout &checkout, QObject *parent = nullptr);
    ~Lanzador() override;

    bool jugando() const;
    QString version() const;
    QString sistema() const;
    QString carpetaDatos() const;
    QString rutaIcono() const;
    // What this system offers, for the window to ask instead of the system's name
    // (platform::Capabilities as a map).
    QVariantMap capacidades() const;

    // Graphics adapters (platform layer): the machine's adapters as maps.
    Q_INVOKABLE QVariantList tarjetasGraficas() const;
    // Primary display: ancho, alto (physical pixels), hz.
    Q_INVOKABLE QVariantMap pantalla() const;
    // Runner, game executable and disc image found near the launcher program.
    Q_INVOKABLE QVariantMap rutasDetectadas() const;
    Q_INVOKABLE QVariantMap comprobarJuego(const QString &elf) const;
    Q_INVOKABLE QVariantMap comprobarDatos(const QString &elf, const QString &iso) const;
    Q_INVOKABLE QVariantMap comprobarEjecutable(const QString &ruta) const;
    Q_INVOKABLE QString carpetaMemoria(const QString &elf) const;
    Q_INVOKABLE QString rutaDesdeUrl(const QUrl &url) const;
    Q_INVOKABLE QUrl urlDesdeRuta(const QString &ruta) const;

    // Play: start, stop and follow the game through kal-session.
    Q_INVOKABLE bool iniciar(const QVariantMap &ajustes, const QVariantMap &entornoMods);
    Q_INVOKABLE void detener();
    Q_INVOKABLE QVariantMap sincronizarMenu();
    Q_INVOKABLE void abrirCarpeta(const QString &ruta) const;
    Q_INVOKABLE void abrirRegistro() const;
    Q_INVOKABLE void exportDiagnostics();
    /// Opens the report preview on the current or latest session: informeAbierto, then the
    /// entries read in the background; with no session yet (nothing played), the error
    /// diagnosticsSinSesion with no detail: a state to tell, not a failure.
    /// Its archive ends like exportDiagnostics: diagnosticsExported or error.
    Q_INVOKABLE void prepararInforme();
    /// True when a session has been recorded (one runs, or one is kept): a report can be made.
    Q_INVOKABLE bool hayInforme() { return !carpetaInforme().isEmpty(); }
    QObject *informe() { return &informePrevio; }
    QObject *copias() const;
    Q_INVOKABLE bool markDiagnostic(const QString &note);
    Q_INVOKABLE bool crearAccesoDirecto(bool escritorio) const;
    Q_INVOKABLE QString guardarPortada(const QString &origen) const;
    Q_INVOKABLE void borrarPortada() const;

    // Save copies and slots.
    Q_INVOKABLE QString rutaTarjeta(const QString &elf) const;
    Q_INVOKABLE QVariantList partidas(const QString &carpeta) const;
    Q_INVOKABLE QVariantList partidasIndividuales(const QString &elf) const;
    Q_INVOKABLE bool seleccionarPartida(const QString &elf, int slot);
    Q_INVOKABLE QString guardarPartida(const QString &carpeta, const QString &elf,
                                       const QString &etiqueta);
    Q_INVOKABLE QString importarPartida(const QString &carpeta, const QString &archivo) const;
    // importarPartida with the file read and checked off the GUI thread; importacionTerminada
    // tells the outcome.
    Q_INVOKABLE void empezarImportacion(const QString &carpeta, const QString &archivo);
    Q_INVOKABLE bool restaurarPartida(const QString &carpeta, const QString &nombre,
                                      const QString &elf);
    Q_INVOKABLE bool borrarPartida(const QString &carpeta, const QString &nombre) const;
    Q_INVOKABLE bool esRecorte(const QString &ruta) const;
    // What the card reader makes of the card file `ruta`, with the saves of `elf`'s game: existe,
    // tarjeta (it reads as a PS2 memory card), partidas (its saves read too), slots (records as
    // partidasIndividuales gives them) and detalle (the reader's message when something failed).
    Q_INVOKABLE QVariantMap leerTarjeta(const QString &ruta, const QString &elf) const;
    // The copies as a whole: copias, bytes (their files on the disk, a file shared by identical
    // copies once), automaticas (those the retention setting counts), conservar (that setting).
    Q_INVOKABLE QVariantMap resumenPartidas(const QString &carpeta) const;
    // A pinned copy is never removed by the retention setting.
    Q_INVOKABLE bool fijarPartida(const QString &carpeta, const QString &nombre, bool fijada) const;
    // How many automatic copies (after a save point, before a play) a saves folder keeps, the
    // newest first; 0 keeps them all.
    Q_INVOKABLE int conservarCopias(const QString &carpeta) const;
    Q_INVOKABLE bool ponerConservarCopias(const QString &carpeta, int cuantas) const;

    // Before a play: keeps the current card of `elf` as a copy of origin "preplay" in `carpeta`
    // unless the newest copy already holds the same bytes, and remembers for the play's end
    // whether the card read and which copy holds it as it is now. Gives that copy's name, or
    // empty without a card (or when the copy could not be written).
    QString copiaAntesDeJugar(const QString &carpeta, const QString &elf);
    // After a play, never while one runs: the game's copies of the play numbered (those not in
    // `previas`, the folder's entries before it; without `previas` nothing is numbered), the
    // retention setting applied to the automatic copies (`exenta` and the newest copy the play
    // made kept whatever it says), identical cards stored once, and what killed writers left in
    // the saves folder removed.
    void mantenerCopias(const QString &carpeta, const QString &exenta = QString(),
                        const std::optional<QSet<QString>> &previas = std::nullopt);

    // The log of the current or last play ("runtime.log" of its session), or empty.
    QString rutaRegistro() const;
    // Puts the chosen adapter's preference into the runner's environment.
    void aplicarTarjeta(const QString &tarjeta, const QString &runner, QProcessEnvironment &entorno) const;

    // Upward search: `relativa` in `inicio` and at most five of its ancestors; cleaned path or empty.
    static QString buscarHaciaArriba(const QString &inicio, const QString &relativa);
    // rutasDetectadas for a launcher program in the folder `inicio`.
    static QVariantMap rutasDetectadasDesde(const QString &inicio);
    // The first "*.iso"/"*.ISO" regular file of `carpeta` by name, or empty.
    static QString primeraIso(const QString &carpeta);

    // The word fold of the supported disc's executable (SCUS_904.21): the exclusive-or of all
    // its 32-bit little-endian words. comprobarJuego accepts a file only when it folds to this.
    // Set at configure time (KAL_EXPECTED_ELF_FOLD).
    static constexpr quint32 kHuellaEjecutable = KAL_EXPECTED_ELF_FOLD;

signals:
    void jugandoCambiado();
    void juegoTerminado(int codigo, bool fallo, int segundos, const QString &resumen);
    void error(const QString &clave, const QString &detalle);
    void diagnosticsExported(const QString &path);
    void informeAbierto();
    // Settings the player changed in the game's menu, taken in while a play runs (every half
    // second) and once more when it ends.
    void cambiosMenu(const QVariantMap &cambios);
    // After a play whose card read before it and no longer does; `copia` (in `carpeta`) holds
    // the card as it was before the play.
    void tarjetaIlegible(const QString &carpeta, const QString &copia, const QString &elf);
    // The end of empezarImportacion for `archivo`: the new copy's name, or empty with the
    // catalogue key of the reason ("partidaNoEsTarjeta", "partidaImportarFallo").
    void importacionTerminada(const QString &archivo, const QString &nombre, const QString &clave);

public slots:
    void terminado(int codigoSalida, QProcess::ExitStatus estado);

private:
    // The save tests drive a real child process as the running game.
    friend class TestPartidas;
    // The Saves page's lists order the copies a running play adds as this launcher does.
    friend class CopiasPartidas;
    // While this launcher's own play runs on the saves folder `carpeta`: its entries before the
    // play (partidas::secuenciaParaOrden); otherwise none.
    const QSet<QString> *previasDeLaJugada(const QString &carpeta) const;

    // Save-copy helpers.
    QString nuevaPartida(const QString &carpeta, const QByteArray &tarjeta, const QString &etiqueta,
                         const QString &origen) const;
    static bool nombreValido(const QString &nombre);
    // The game's save directory on the card, from the slot assets beside `elf`; empty when unknown.
    static QString directorioJuego(const QString &elf);
    static QVariantList registrosSlots(const std::vector<kal_native_saves::Slot> &leidos, const QString &elf);

    // A play of this launcher's own: its kal-session has been started and has not ended.
    bool juegoPropio() const;
    // Looks at the play lock now for a play this launcher did not start (one an earlier
    // launcher started before it closed). While one runs, this launcher counts as playing and
    // works on its session, menu folder and executable, and looks again every second until it
    // ends; jugandoCambiado is emitted when it appears and when it ends. Returns whether it runs.
    bool seguirJugadaAjena();
    // Whether any play runs, looked at now: the check before every action that must not
    // overlap a play.
    bool jugandoAhora();
    // Whether a play holds the card of `elf` now, whichever data folder its launcher has (the
    // card's own lock, SessionDiagnostics::cardInPlay): the check, with jugandoAhora, before
    // the card is replaced, copied or played.
    bool tarjetaEnJuego(const QString &elf) const;
    // One exchange with the game's menu; cambiosMenu when it brought changes.
    void intercambiarMenu();
    // The session store's clean-up (the ten newest finished sessions, the ends of sessions whose
    // recorder was killed recovered once) on a worker thread, `nueva` (just created) spared:
    // pressing PLAY costs the same whatever earlier plays left.
    void limpiarSesiones(const QString &registros, const QString &nueva);

    std::unique_ptr<QProcess> proceso;
    bool jugadaAjena = false;
    QTimer vigilancia;
    QTimer temporizadorMenu;
    Checkout checkout;
    QElapsedTimer reloj;
    QString sesion;
    QString carpetaMenu;
    QString elfActual;
    int slotPendiente = -1;
    // The card as the last play found it: where it and its copies are, whether it read, and
    // the copy that holds it.
    struct AntesDeJugar
    {
        QString carpeta;
        QString elf;
        QString tarjeta;
        QString copia;
        bool legible = false;
        // The saves folder's entries before the play, the safety copy included.
        QSet<QString> previas;
    };
    AntesDeJugar antesDeJugar;
    InformePrevio informePrevio;
    std::unique_ptr<CopiasPartidas> copiasPartidas;
    QFuture<void> limpiezaSesiones;
    std::atomic<bool> detenerLimpieza{false};
    // The session a report is made of: the current play's, else the latest one.
    QString carpetaInforme();
};
