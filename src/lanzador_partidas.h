// What Lanzador's save-copy files share: the names inside a copy folder, the reads and writes
// they all go through, and the card reader turned into one answer per card.
#pragma once

#include "memory_card.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace partidas {

inline const QString kTarjeta = QStringLiteral("Mcd001.ps2");
inline const QString kDatos = QStringLiteral("save.json");

// Whole content to a file: true only when every byte reached the disk and the rename over the
// target succeeded; otherwise the previous file is left as it was.
bool escribirAtomico(const QString &ruta, const QByteArray &contenido);

// The whole file, or false when it cannot be opened or read completely.
bool leerTodo(const QString &ruta, QByteArray &contenido);

// The sizes of a card image the card reader accepts: with or without the pages' spare areas.
bool tamanoDeTarjeta(qint64 bytes);

// How a card file was read by leerTarjetaAcotada.
enum class LecturaAcotada { Leida, NoAbre, Tamano, Error };

// The whole card file at `ruta` (a link is followed to its file), read only when it is a regular
// file of a card's size: a FIFO, a device, a link to either or a file of any other size is never
// read, and an open never blocks. The file may be one the player chose.
LecturaAcotada leerTarjetaAcotada(const QString &ruta, QByteArray &contenido);

// A link in place of a copy folder (or its card) points outside the saves folder: restoring
// or deleting through it would read or erase someone else's files.
bool esEnlace(const QFileInfo &info);

// Copies that the game and the launcher make on their own ("auto" after a save point,
// "preplay" before a play): the only ones the retention setting may remove.
bool esAutomatica(const QString &origen);

// What the card reader makes of one card.
struct Lectura
{
    bool existe = false;     // a file is there and could be read
    bool tarjeta = false;    // it reads as a PS2 memory card (file system and root directory)
    bool partidas = false;   // and the game's saves on it read too (true when no game is named)
    std::vector<kal_native_saves::Slot> guardadas;
    QString detalle;         // the reader's message when something did not read
};

// The card in `bytes`; `directorio` is the game's directory on the card, empty when unknown.
Lectura leer(const QByteArray &bytes, const QString &directorio);
// The card in the file `ruta`.
Lectura leerArchivo(const QString &ruta, const QString &directorio);

// Deletes a copy folder. Its card goes first, so that from the first step on the folder is no
// longer a listed copy: a process killed halfway leaves no copy without its parts.
bool quitarCopia(const QString &ruta);

// The card of an existing copy in `carpeta` whose bytes equal `bytes` (fingerprint `h`), found
// through the fingerprints noted so far; empty when there is none.
QString buscarIgual(const QString &carpeta, const QByteArray &bytes, quint64 h);
// Notes the fingerprint of the copy `nombre` just written, for later searches.
void anotarHuella(const QString &carpeta, const QString &nombre, quint64 h);

// The order of the copies, which never trusts the clock (a wrong clock, a dual-boot clock or a
// time-zone change names copies anywhere in time). Every copy the launcher writes, and every copy
// the game wrote during a play the launcher ran, gets the next "sequence" in its "save.json": a
// number that only grows. Copies that predate the numbering have none; they count as older than
// every numbered copy and are ordered by their folder names among themselves.
struct Orden
{
    QString nombre;
    qint64 secuencia = 0; // 0: none
    QString origen;
    bool fijada = false;
};

// A copy's "sequence": a whole number from 1 up, else 0.
qint64 secuenciaDe(const QJsonObject &datos);
// A copy's record as the Saves page lists it, from its folder, its save.json and its card's size.
QVariantMap registroCopia(const QFileInfo &carpeta, const QJsonObject &datos, const QString &ruta, qint64 bytes);
// The number a copy is ordered by. While a play runs, the copies the game has added since it
// began (not in `previas`, the folder's entries before it) get their numbers only at its end:
// until then they rank above every numbered copy, by name among themselves.
qint64 secuenciaParaOrden(qint64 secuencia, const QString &nombre, const QSet<QString> *previas);
// Whether copy `a` is newer than copy `b`: the order of every list of copies, newest first.
bool masReciente(const Orden &a, const Orden &b);
// The copies the retention setting removes: the automatic copies (not pinned, not in
// `exentas`, which do not count either) past the `conservar` newest ones; `conservar` 0 removes
// none. `deLaJugada`, the newest copy the last play made, counts first and never goes, wherever
// the order puts it. In no given order.
QStringList sobrantes(QList<Orden> copias, int conservar, const QSet<QString> &exentas,
                      const QString &deLaJugada = QString());

// The numbering's state, kept in the saves folder's ".kal-copias.json" beside the retention
// setting: the last sequence given and the newest copy (the copy to compare a card with).
struct Numeracion
{
    qint64 secuencia = 0;
    QString ultima;
};
Numeracion numeracion(const QString &carpeta);
// Records the numbering, leaving the retention setting as it is.
bool anotarNumeracion(const QString &carpeta, const Numeracion &numeracion);

// A 64-bit fingerprint of a card's bytes: equal cards give equal fingerprints. Only a hint for
// finding candidates; identity is always decided by comparing the bytes.
quint64 huella(const QByteArray &bytes);

} // namespace partidas
