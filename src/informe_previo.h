// InformePrevio: the report archive shown before it is written. It reads a session's report
// files once, in the background (the same entries the archive takes: SessionDiagnostics::
// reportEntries), and holds them; the window lists them with their sizes, shows the chosen
// file's text with its redaction tokens, counts the tokens by kind, and lets the player leave
// out the runtime logs and the metrics. The archive is then written from the held entries, so
// it holds exactly what was shown.
#pragma once

#include "session_diagnostics.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

/// The lines of the chosen file as the preview shows them: the whole text, or its first and
/// last `lineasExtremo` lines with one row between them for the lines not shown.
class LineasInforme : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Rol { Texto = Qt::UserRole + 1, Trozos, Omitidas };

    explicit LineasInforme(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void poner(const QStringList &principio, const QStringList &final, qsizetype omitidas);

private:
    QStringList m_principio;
    QStringList m_final;
    qsizetype m_omitidas = 0;
};

class InformePrevio : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool cargando READ cargando NOTIFY cambiado)
    Q_PROPERTY(bool listo READ listo NOTIFY cambiado)
    Q_PROPERTY(bool exportando READ exportando NOTIFY cambiado)
    Q_PROPERTY(QString error READ error NOTIFY cambiado)
    Q_PROPERTY(QVariantList archivos READ archivos NOTIFY cambiado)
    Q_PROPERTY(QString seleccionado READ seleccionado NOTIFY cambiado)
    Q_PROPERTY(QObject *lineas READ lineas CONSTANT)
    Q_PROPERTY(QVariantMap recuentos READ recuentos NOTIFY cambiado)
    Q_PROPERTY(QString resumen READ resumen NOTIFY cambiado)
    Q_PROPERTY(bool sinRegistros READ sinRegistros WRITE ponerSinRegistros NOTIFY cambiado)
    Q_PROPERTY(bool sinMetricas READ sinMetricas WRITE ponerSinMetricas NOTIFY cambiado)

public:
    /// Lines kept at each end of a longer text.
    static constexpr qsizetype lineasExtremo = 2000;

    explicit InformePrevio(QObject *parent = nullptr);
    ~InformePrevio() override;

    bool cargando() const { return m_cargando; }
    bool listo() const { return !m_cargando && m_error.isEmpty() && !m_entradas.isEmpty(); }
    bool exportando() const { return m_exportando; }
    QString error() const { return m_error; }
    /// One map per entry the archive would hold with the present choices, README.txt last,
    /// then the ones left out: "nombre", "bytes", "tamano" (the size for people), "grupo"
    /// (SessionDiagnostics::optionalGroup), "incluido", "lineas" (line count of the text).
    QVariantList archivos() const;
    QString seleccionado() const { return m_seleccionado; }
    QObject *lineas() { return &m_lineas; }
    /// Tokens by kind in the entries the archive would hold (README excepted): "path", "user",
    /// "host", "ip", "email", "mac", "secret" and "total".
    QVariantMap recuentos() const;
    /// RESUMO.txt as it goes into the archive.
    QString resumen() const;
    bool sinRegistros() const { return m_sinRegistros; }
    bool sinMetricas() const { return m_sinMetricas; }
    void ponerSinRegistros(bool sin);
    void ponerSinMetricas(bool sin);

    /// Reads the session folder's entries in the background; `cambiado` tells when they are in
    /// (or `error` says why not). Choices go back to taking everything.
    Q_INVOKABLE void abrir(const QString &carpeta);
    /// Shows one entry's text in `lineas`.
    Q_INVOKABLE void seleccionar(const QString &nombre);
    /// Writes the archive from the held entries and choices, in the background; ends with
    /// `exportado` or `fallo`.
    Q_INVOKABLE void exportar();
    /// Puts the summary text on the clipboard; false when there is none.
    Q_INVOKABLE bool copiarResumen() const;
    /// Lets the held entries go (a reading still running is dropped when it ends).
    Q_INVOKABLE void cerrar();

    /// The entries the archive would hold now, in order, README.txt last.
    QList<SessionDiagnostics::ReportEntry> entradas() const;
    /// The text `seleccionar(nombre)` shows, line by line (the row between the ends included,
    /// as an empty string), for a comparison with the archive.
    QStringList lineasMostradas() const;

signals:
    void cambiado();
    void exportado(const QString &archivo);
    /// The archive was not written: a catalogue key ("diagnosticsError" with the reason,
    /// "diagnosticsDiskFull" with the folder whose disk is full) and its detail.
    void fallo(const QString &clave, const QString &detalle);

private:
    struct Archivo
    {
        SessionDiagnostics::ReportEntry entrada;
        Redactor::Counts fichas;
        QStringList principio;
        QStringList final;
        qsizetype omitidas = 0;
        qsizetype lineas = 0;
    };
    struct Lectura
    {
        QList<Archivo> archivos;
        QString error;
    };
    static Lectura leer(const QString &carpeta);
    bool incluido(const QString &nombre) const;
    QStringList dejados() const;
    Redactor::Counts fichasIncluidas() const;
    SessionDiagnostics::ReportEntry leeme() const;
    void mostrar(const Archivo &archivo);

    QString m_carpeta;
    QList<Archivo> m_entradas;
    Archivo m_leeme;
    QString m_error;
    QString m_seleccionado;
    bool m_cargando = false;
    bool m_exportando = false;
    bool m_descartar = false; // closed while reading: the reading's result is dropped
    bool m_sinRegistros = false;
    bool m_sinMetricas = false;
    LineasInforme m_lineas;
    QFutureWatcher<Lectura> m_lector;
    // The archive's path, or an empty one and the reason.
    struct Escrito
    {
        QString archivo;     // empty when not written
        QString motivo;      // why not
        QString carpetaLlena; // the folder whose disk had no room, when that was why
    };
    QFutureWatcher<Escrito> m_escritor;
};
