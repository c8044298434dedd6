// CopiasPartidas: the Saves page's lists as the back-end keeps them. The copies of one saves
// folder (`lista`, newest first, also as a list model with one row per copy), their totals
// (`resumen`) and the saves on the current card of one game (`guardadas`), as NOTIFY properties.
//
// Nothing here polls and nothing reads a folder on the GUI thread: a listing runs on a worker
// thread when the saves folder's entries change (QFileSystemWatcher; a copy folder still
// without its card is watched until the card comes), when the card changes, when a play ends
// and when asked (refrescar); it re-reads only the copies whose files changed since the last
// one. What the launcher itself writes (a copy made, removed or pinned) it reports through
// anotar, which updates that one row at once. A listing that arrives changes the model row by
// row: a view over it makes delegates only for what was added.
//
// Owned by Lanzador (`lanzador.copias`); GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QHash>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class Lanzador;

class CopiasPartidas : public QAbstractListModel
{
    Q_OBJECT
    /// The saves folder listed; empty lists nothing.
    Q_PROPERTY(QString carpeta READ carpeta WRITE ponerCarpeta NOTIFY carpetaCambiada)
    /// The game executable whose current card's saves `guardadas` lists; empty lists none.
    Q_PROPERTY(QString elf READ elf WRITE ponerElf NOTIFY elfCambiado)
    /// The copy records of Lanzador::partidas, newest first.
    Q_PROPERTY(QVariantList lista READ lista NOTIFY listaCambiada)
    /// How many copies `lista` holds.
    Q_PROPERTY(int cuantas READ cuantas NOTIFY listaCambiada)
    /// Lanzador::resumenPartidas of the folder.
    Q_PROPERTY(QVariantMap resumen READ resumen NOTIFY resumenCambiado)
    /// Lanzador::partidasIndividuales of `elf` (the page's `slots`).
    Q_PROPERTY(QVariantList guardadas READ guardadas NOTIFY guardadasCambiadas)
    /// A listing runs or waits to run.
    Q_PROPERTY(bool listando READ listando NOTIFY listandoCambiado)

public:
    /// The model's roles: "registro" (the copy record) and "ultima" (the last row).
    enum Rol { Registro = Qt::UserRole + 1, Ultima };

    /// The saves of the current card are read through `lanzador` (partidasIndividuales, on the
    /// worker thread: it reads files and the checkout, which never changes).
    explicit CopiasPartidas(const Lanzador *lanzador, QObject *parent = nullptr);
    ~CopiasPartidas() override;

    QString carpeta() const { return carpeta_; }
    void ponerCarpeta(const QString &carpeta);
    QString elf() const { return elf_; }
    void ponerElf(const QString &elf);
    QVariantList lista() const;
    int cuantas() const { return int(filas.size()); }
    QVariantMap resumen() const { return resumen_; }
    QVariantList guardadas() const { return guardadas_; }
    bool listando() const { return trabajo.isRunning() || pendiente; }

    int rowCount(const QModelIndex &padre = QModelIndex()) const override;
    QVariant data(const QModelIndex &indice, int rol) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Lists the folder and the card again, on the worker thread.
    Q_INVOKABLE void refrescar();
    /// The record of the copy `nombre`, empty when it is not listed.
    Q_INVOKABLE QVariantMap registro(const QString &nombre) const;
    /// The copy `nombre` of `carpeta` was written, changed or removed by the launcher: its row
    /// follows at once (the totals follow with a listing).
    void anotar(const QString &carpeta, const QString &nombre);

    /// One copy as a listing found it (public for the listing's helpers).
    struct Fila
    {
        QString nombre;
        QByteArray sello; // the stamps of its folder, card and description
        qint64 secuencia = 0;
        qint64 orden = 0; // the number it is ordered by (partidas::secuenciaParaOrden)
        QVariantMap registro;
        // For the totals: whether they count it, its card's file, and its files (identity, size).
        bool cuenta = false;
        QString identidad;
        QList<QPair<QString, qint64>> archivos;
    };

signals:
    void carpetaCambiada();
    void elfCambiado();
    void listaCambiada();
    void resumenCambiado();
    void guardadasCambiadas();
    void listandoCambiado();

private:
    struct Resultado;
    void lanzar();
    void aplicar(const Resultado &resultado);
    void aplicarFilas(QList<Fila> nuevas);
    void vigilar(const QStringList &pendientes);
    void rehacerLista();

    const Lanzador *lanzador;
    QString carpeta_;
    QString elf_;
    QList<Fila> filas;
    // The records as a list, made when first read after a change (the model is what a view
    // reads; the list costs a pass over every copy).
    mutable QVariantList lista_;
    mutable bool listaVieja = true;
    QVariantMap resumen_;
    QVariantList guardadas_;
    QHash<QString, Fila> cache;
    QFileSystemWatcher vigilante;
    QTimer demora;
    QFutureWatcher<std::shared_ptr<Resultado>> trabajo;
    bool pendiente = false;
    // Counts the rows' changes by anotar: a listing begun before one is not applied (it may
    // not hold that copy yet), another follows.
    quint64 generacion = 0;
    std::atomic<bool> detener{false};
};
