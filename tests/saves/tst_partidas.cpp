// Lanzador's save copies and slots on real folders, real card images and, for the running
// game, a real child process.
#include "card_image.h"
#include "copias_partidas.h"
#include "lanzador.h"
#include "lanzador_partidas.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace {

// Game directory name under which every card built here stores its save. The slot tests write it
// to the "directory" file so the launcher looks for that game on the card.
const QString kJuego = QStringLiteral("BASCUS-90421KALD");
// Byte size of every tarjetaDe file and of carta(..., true) cards; copiasIguales checks that
// copies of carta('A') report exactly this many bytes. carta('X', false) uses the smaller 8388608
// instead.
constexpr qint64 kTamano = 8650752;

// Returns an empty array when the file cannot be opened. A missing file therefore compares equal
// to an empty one, which the refusal checks rely on.
QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so tests can write deep paths under the fresh temporary
// folder. A short write counts as failure, not only a failed open.
bool escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(contenido) == contenido.size();
}

// A card-sized file holding one repeated byte. It is used where only the bytes being copied
// matter, since guardarPartida copies it as it is.
QByteArray tarjetaDe(char relleno)
{
    return QByteArray(kTamano, relleno);
}

// A missing or unparsable file yields an empty object, so each value() lookup on it comes back
// undefined and converts to an empty string, zero or false.
QJsonObject json(const QString &ruta)
{
    return QJsonDocument::fromJson(leer(ruta)).object();
}

// Keeps the order Lanzador returns, so comparing the result checks both which copies are listed
// and their newest-first order.
QStringList nombres(const QVariantList &lista)
{
    QStringList salida;
    for (const QVariant &v : lista)
        salida << v.toMap().value(QStringLiteral("nombre")).toString();
    return salida;
}

// Every save gets the same modified stamp, 2024-05-01 18:15:30. listaDeSlots converts exactly this
// stamp to the test's UTC zone when it checks the date.
CardImage::Save partida(int record, int file, int number, float seconds, const std::string &label)
{
    CardImage::Save s;
    s.record = record;
    s.file = file;
    s.number = number;
    s.seconds = seconds;
    s.label = label;
    s.modified = CardImage::stamp(2024, 5, 1, 18, 15, 30);
    return s;
}

// Real cards built by CardImage, one per letter, all different (a save of their own and every
// byte no file uses filled from the letter). "R" is a card whose save index holds a record with
// save number 0: the card reads, its saves do not. "X" is 8 MB that is no card at all.
QByteArray carta(char letra, bool espacios = true)
{
    // Cache keyed by letter plus "+" or "-" for espacios, e.g. "A+" or "C-". Each card is built
    // once per run, and every later call returns the same bytes, which the leer() == carta()
    // comparisons depend on.
    static QHash<QString, QByteArray> hechas;
    const QString clave = QString(QLatin1Char(letra)) + (espacios ? QStringLiteral("+") : QStringLiteral("-"));
    if (!hechas.contains(clave)) {
        QByteArray bytes;
        if (letra == 'X') {
            bytes = QByteArray(espacios ? kTamano : 8388608, 'X');
        } else {
            CardImage card;
            // The play time (60 × the letter's code) and the one-letter label make each letter's
            // save differ, not only its filler bytes.
            card.addGame(kJuego.toStdString(), {partida(0, 0, 1, 60.0f * letra, std::string(1, letra))});
            if (letra == 'R')
                card.setIndexRecord(kJuego.toStdString(), 1, 1, CardImage::kMarker, 1.0f, 0, 0);
            // Free space is filled with the letter, so two cards of different letters never have
            // identical bytes; retention and linking tests tell files apart by this.
            card.fillFree(std::uint8_t(letra));
            // espacios picks between an image with the pages' spare areas (kTamano bytes) and one
            // without them.
            const std::vector<std::uint8_t> imagen = card.image(espacios);
            bytes = QByteArray(reinterpret_cast<const char *>(imagen.data()), qsizetype(imagen.size()));
        }
        hechas.insert(clave, bytes);
    }
    return hechas.value(clave);
}

// Files above this size cannot be written while it is in force (EFBIG), as on a full disk.
class LimiteEscritura
{
public:
    // Lowers the file-size limit for the process until this object is destroyed. The tests scope
    // it to a block around a single Lanzador call.
    explicit LimiteEscritura(rlim_t bytes)
    {
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it
        // makes the oversized write fail with EFBIG instead, so the test can check what the
        // launcher leaves behind.
        std::signal(SIGXFSZ, SIG_IGN);
        // The previous limits are kept for the destructor.
        getrlimit(RLIMIT_FSIZE, &anterior);
        rlimit nuevo = anterior;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the
        // soft limit back.
        nuevo.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &nuevo);
    }
    // Restoring on scope exit keeps later writes in the same test, such as leer/escribir checks,
    // free of the limit.
    ~LimiteEscritura() { setrlimit(RLIMIT_FSIZE, &anterior); }

private:
    rlimit anterior{};
};

} // namespace

// Each private slot is one test. Qt Test runs init() before it and cleanup() after it, so every
// test starts with a new temporary folder, an executable file and a new Lanzador.
class TestPartidas : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before the application object exists, so these variables are set
    // before the launcher first reads them.
    static void initMain()
    {
        // Lanzador creates its data folder below the user's folders: keep it in a scratch place.
        static QTemporaryDir casa;
        // The static QTemporaryDir lives until the process ends, so the home and XDG folders stay
        // valid for every test in the run.
        qputenv("HOME", casa.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (casa.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (casa.path() + QStringLiteral("/cache")).toUtf8());
        // A fixed UTC zone makes local-time folder names and the slot dates in listaDeSlots the
        // same on every machine.
        qputenv("TZ", "UTC0");
        // Without KAL_MC0, rutaTarjeta uses Mcd001.ps2 beside the executable, i.e. the tarjeta
        // path set in init().
        qunsetenv("KAL_MC0");
    }

private slots:
    void init();
    void cleanup();

    void nombreValido_data();
    void nombreValido();
    void rutaTarjeta();
    void copiasEnElMismoSegundo();
    void nombreOcupadoPorArchivo();
    void etiquetaCortada_data();
    void etiquetaCortada();
    void copiaQueNoSeEscribeNoQueda();
    void listaDeCopias();
    void guardarSinTarjeta();
    void importar_data();
    void importar();
    void restaurar_data();
    void restaurar();
    void restaurarConCopiaFallidaNoTocaLaTarjeta();
    void restaurarRechazado_data();
    void restaurarRechazado();
    void borrar();
    void borrarRechazado_data();
    void borrarRechazado();
    void borrarNoSigueEnlaces();
    void leerTarjeta_data();
    void leerTarjeta();
    void tarjetaElegida_data();
    void tarjetaElegida();
    void copiasIguales();
    void fijarYConservar();
    void retencion_data();
    void retencion();
    void ordenSinReloj_data();
    void ordenSinReloj();
    void numeroDeCopia_data();
    void numeroDeCopia();
    void copiasNumeradas();
    void listaQueSigueLaCarpeta();
    void antesDeJugar_data();
    void antesDeJugar();
    void restosDeEscrituras();
    void listaDeSlots();
    void sinSlots_data();
    void sinSlots();
    void seleccionarSinJuego();
    void seleccionarDuranteLaPartida();

private:
    // Starts a live child process in lanzador->proceso, which the save methods take as the game
    // running.
    void arrancarJuego();
    // Lays out copies from lines "<suffix> <origin or -> <card letter> [p] [=<suffix>]": the
    // folder 20240101-0000<suffix>, pinned with "p", its card a second name of another copy's
    // file with "=".
    void ponerCopias(const QStringList &lineas);
    // Folder name for a suffix, e.g. "01" gives "20240101-000001". The shared date prefix makes
    // name order equal suffix order.
    QString copia(const QString &sufijo) const { return QStringLiteral("20240101-0000") + sufijo; }
    // Bytes the copy named nombre should hold, taken from the letter in its ponerCopias line.
    QByteArray cartaDe(const QStringList &lineas, const QString &nombre) const;

    // Recreated in init() and dropped in cleanup(), so nothing written by one test is seen by the
    // next.
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<Lanzador> lanzador;
    // saves is the copies folder, which is not created up front; elf is the game executable;
    // tarjeta is the card beside it that rutaTarjeta(elf) resolves to by default.
    QString saves, elf, tarjeta;
};

void TestPartidas::init()
{
    // Fresh folder per test; all three paths below point into it.
    tmp = std::make_unique<QTemporaryDir>();
    saves = tmp->filePath(QStringLiteral("data/kal1/saves"));
    elf = tmp->filePath(QStringLiteral("game/SCUS_904.21"));
    tarjeta = tmp->filePath(QStringLiteral("game/Mcd001.ps2"));
    // The literal is split because "\x7FELF" would swallow E and F into the hex escape. The file
    // holds the four ELF magic bytes.
    QVERIFY(escribir(elf, QByteArray("\x7F" "ELF", 4)));
    // Lanzador is created after the temporary folder so its first use sees the test's paths.
    lanzador = std::make_unique<Lanzador>();
}

void TestPartidas::cleanup()
{
    // Kills and reaps the sleep child started by arrancarJuego, so no process outlives the test or
    // keeps jugando() true in the next one.
    if (lanzador && lanzador->proceso) {
        lanzador->proceso->kill();
        lanzador->proceso->waitForFinished();
    }
    // The launcher goes before the temporary folder it works in.
    lanzador.reset();
    tmp.reset();
    // Some tests point KAL_MC0 elsewhere; unsetting it restores the default card path for the next
    // test.
    qunsetenv("KAL_MC0");
}

void TestPartidas::arrancarJuego()
{
    // The running game as far as the save methods can tell: a live child process.
    lanzador->proceso = std::make_unique<QProcess>();
    // sleep 60 outlasts any single test and is killed in cleanup(); it only needs to be a running
    // child process.
    lanzador->proceso->start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(lanzador->proceso->waitForStarted());
    // Precondition for the tests that expect calls to be refused while the game runs.
    QVERIFY(lanzador->jugando());
}

// Accepted names are single path components other than "." and "..". "..." passes because it is
// neither. Any slash or backslash is refused, so a name can never leave the folder it is joined
// to.
void TestPartidas::nombreValido_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("valido");
    QTest::newRow("copy folder") << QStringLiteral("20240501-181500") << true;
    QTest::newRow("with suffix") << QStringLiteral("20240501-181500-2") << true;
    QTest::newRow("three dots") << QStringLiteral("...") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc") << false;
    QTest::newRow("parent with backslash") << QStringLiteral("..\\x") << false;
}

void TestPartidas::nombreValido()
{
    QFETCH(QString, nombre);
    QFETCH(bool, valido);
    QCOMPARE(Lanzador::nombreValido(nombre), valido);
}

// The default card is Mcd001.ps2 in the executable's folder, and an empty executable gives an
// empty path. KAL_MC0 is ignored when it is "0" or empty; any other value is returned as given.
void TestPartidas::rutaTarjeta()
{
    const QString junto = QFileInfo(elf).absolutePath() + QStringLiteral("/Mcd001.ps2");
    QCOMPARE(lanzador->rutaTarjeta(elf), junto);
    QCOMPARE(lanzador->rutaTarjeta(QString()), QString());
    qputenv("KAL_MC0", "0");
    QCOMPARE(lanzador->rutaTarjeta(elf), junto);
    qputenv("KAL_MC0", "");
    QCOMPARE(lanzador->rutaTarjeta(elf), junto);
    qputenv("KAL_MC0", "/cards/other.ps2");
    QCOMPARE(lanzador->rutaTarjeta(elf), QStringLiteral("/cards/other.ps2"));
}

// Copies made in one second share a name stem: the first is yyyyMMdd-HHmmss, then "-2" and "-3"
// are appended.
void TestPartidas::copiasEnElMismoSegundo()
{
    const QByteArray bytes = tarjetaDe('A');
    QVERIFY(escribir(tarjeta, bytes));
    // Three copies in one second; try again when a second boundary falls between them.
    for (int intento = 0; intento < 5; ++intento) {
        // Clears the previous attempt's copies, whose names would otherwise push this attempt's
        // suffixes up.
        QDir(saves).removeRecursively();
        const QDateTime antes = QDateTime::currentDateTime();
        const QString a = lanzador->guardarPartida(saves, elf, QStringLiteral("uno"));
        const QString b = lanzador->guardarPartida(saves, elf, QStringLiteral("dos"));
        const QString c = lanzador->guardarPartida(saves, elf, QStringLiteral("tres"));
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
        // Compares whole seconds since the epoch, since the names have one-second resolution.
        if (QDateTime::currentDateTime().toSecsSinceEpoch() != antes.toSecsSinceEpoch())
            continue;
        const QString base = antes.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QCOMPARE(a, base);
        QCOMPARE(b, base + QStringLiteral("-2"));
        QCOMPARE(c, base + QStringLiteral("-3"));

        const QJsonObject datos = json(saves + QLatin1Char('/') + b + QStringLiteral("/save.json"));
        QCOMPARE(datos.value(QStringLiteral("label")).toString(), QStringLiteral("dos"));
        // The stored time uses the same second as the folder name, formatted with dashes and
        // colons.
        QCOMPARE(datos.value(QStringLiteral("time")).toString(), antes.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(datos.value(QStringLiteral("source")).toString(), QStringLiteral("launcher"));
        QCOMPARE(datos.value(QStringLiteral("card")).toString(), QStringLiteral("Mcd001.ps2"));
        // "bytes" records the card's size, which equals kTamano for a tarjetaDe file.
        QCOMPARE(datos.value(QStringLiteral("bytes")).toInteger(), kTamano);
        QCOMPARE(leer(saves + QLatin1Char('/') + c + QStringLiteral("/Mcd001.ps2")), bytes);
        // save.json is written indented.
        QVERIFY(leer(saves + QLatin1Char('/') + a + QStringLiteral("/save.json")).contains("\n    \"label\""));
        return;
    }
    QFAIL("never managed three copies within one second");
}

// A plain file already holding a copy's name makes the launcher move on to the "-2" name rather
// than fail or write into it.
void TestPartidas::nombreOcupadoPorArchivo()
{
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    // Plain files holding the names of this second and the next few ones.
    const QDateTime ahora = QDateTime::currentDateTime();
    // Files for this second and the next three, so even a call that lands up to three seconds
    // later finds its base name taken. At 18:15:00 the file "…-181500" exists, so the copy becomes
    // "…-181500-2".
    for (int s = 0; s < 4; ++s)
        QVERIFY(escribir(saves + QLatin1Char('/') + ahora.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss")), "x"));
    const QString nombre = lanzador->guardarPartida(saves, elf, QString());
    QVERIFY2(nombre.endsWith(QStringLiteral("-2")), qPrintable(nombre));
    QVERIFY(QFileInfo(saves + QLatin1Char('/') + nombre + QStringLiteral("/Mcd001.ps2")).isFile());
}

// Labels are cut to 40 characters. "ñ" counts as one character, so 45 of them keep 40, not the 20
// a cut at 40 UTF-8 bytes would keep.
void TestPartidas::etiquetaCortada_data()
{
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<QString>("guardada");
    const QString cuarenta = QStringLiteral("0123456789").repeated(4);
    QTest::newRow("45 characters") << cuarenta + QStringLiteral("ABCDE") << cuarenta;
    QTest::newRow("40 characters") << cuarenta << cuarenta;
    QTest::newRow("accents count once") << QStringLiteral("ñ").repeated(45) << QStringLiteral("ñ").repeated(40);
    QTest::newRow("empty") << QString() << QString();
}

void TestPartidas::etiquetaCortada()
{
    QFETCH(QString, etiqueta);
    QFETCH(QString, guardada);
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    const QString nombre = lanzador->guardarPartida(saves, elf, etiqueta);
    QVERIFY(!nombre.isEmpty());
    QCOMPARE(json(saves + QLatin1Char('/') + nombre + QStringLiteral("/save.json")).value(QStringLiteral("label")).toString(),
             guardada);
    // The listing reports the same cut label, read back from save.json, as "etiqueta".
    QCOMPARE(lanzador->partidas(saves).value(0).toMap().value(QStringLiteral("etiqueta")).toString(), guardada);
}

// A copy that cannot be fully written must leave no folder and no temporary file in the saves
// folder.
void TestPartidas::copiaQueNoSeEscribeNoQueda()
{
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    // The folder exists beforehand, so the final check tells "nothing created" apart from "folder
    // never made".
    QVERIFY(QDir().mkpath(saves));
    {
        // The card (8 MB) cannot be written: nothing may be left behind.
        LimiteEscritura limite(1024 * 1024);
        QCOMPARE(lanzador->guardarPartida(saves, elf, QStringLiteral("lleno")), QString());
    }
    // Hidden entries are included so a leftover dot-named temporary file would also fail the
    // check.
    QCOMPARE(QDir(saves).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Only a real folder holding Mcd001.ps2 is listed. A folder with only save.json, a plain file and
// a link to a folder elsewhere are all left out.
void TestPartidas::listaDeCopias()
{
    // Writes a copy folder with a card and, unless the text is null, a save.json holding exactly
    // that text.
    auto copia = [this](const QString &nombre, const QByteArray &jsonTexto) {
        QVERIFY(escribir(saves + QLatin1Char('/') + nombre + QStringLiteral("/Mcd001.ps2"), "card"));
        if (!jsonTexto.isNull())
            QVERIFY(escribir(saves + QLatin1Char('/') + nombre + QStringLiteral("/save.json"), jsonTexto));
    };
    copia(QStringLiteral("20240501-181500"),
          R"({"label":"Altar","time":"2024-05-01 18:15:00","source":"auto","card":"Mcd001.ps2","bytes":4})");
    copia(QStringLiteral("20240501-181500-2"), QByteArray());
    copia(QStringLiteral("20240502-090000"), "{not json");
    copia(QStringLiteral("20240503-120000"), R"({"label":"Num","time":12345,"source":"F1"})");
    QVERIFY(escribir(saves + QStringLiteral("/20240601-000000/save.json"), R"({"label":"no card"})"));
    QVERIFY(escribir(saves + QStringLiteral("/20240701-000000"), "a file, not a folder"));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("elsewhere/Mcd001.ps2")), "card"));
    QVERIFY(QFile::link(tmp->filePath(QStringLiteral("elsewhere")), saves + QStringLiteral("/20240801-000000")));

    const QVariantList lista = lanzador->partidas(saves);
    // Newest first by name. None of these copies has a sequence number, so the name alone decides,
    // with "-2" after its base name.
    QCOMPARE(nombres(lista), (QStringList{QStringLiteral("20240503-120000"), QStringLiteral("20240502-090000"),
                                          QStringLiteral("20240501-181500-2"), QStringLiteral("20240501-181500")}));
    const QVariantMap completa = lista[3].toMap();
    QCOMPARE(completa.value(QStringLiteral("etiqueta")).toString(), QStringLiteral("Altar"));
    QCOMPARE(completa.value(QStringLiteral("fecha")).toString(), QStringLiteral("2024-05-01 18:15:00"));
    QCOMPARE(completa.value(QStringLiteral("origen")).toString(), QStringLiteral("auto"));
    QCOMPARE(completa.value(QStringLiteral("ruta")).toString(), QDir(saves).absoluteFilePath(QStringLiteral("20240501-181500")));
    // Rows 1 and 2 are the copy without save.json and the one with broken JSON: empty label and
    // origin, with the date falling back to the folder name.
    for (int i : {1, 2}) {
        const QVariantMap sinDatos = lista[i].toMap();
        QCOMPARE(sinDatos.value(QStringLiteral("etiqueta")).toString(), QString());
        QCOMPARE(sinDatos.value(QStringLiteral("origen")).toString(), QString());
        QCOMPARE(sinDatos.value(QStringLiteral("fecha")), sinDatos.value(QStringLiteral("nombre")));
    }
    // A "time" that is a number, not a string, also falls back to the folder name.
    QCOMPARE(lista[0].toMap().value(QStringLiteral("fecha")).toString(), QStringLiteral("20240503-120000"));
    // An empty or missing folder gives an empty list rather than a failure.
    QCOMPARE(lanzador->partidas(QString()), QVariantList());
    QCOMPARE(lanzador->partidas(tmp->filePath(QStringLiteral("missing"))), QVariantList());
}

// Saving is refused both without a card and without a saves folder. Neither call may create the
// saves folder.
void TestPartidas::guardarSinTarjeta()
{
    QCOMPARE(lanzador->guardarPartida(saves, elf, QStringLiteral("x")), QString());
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    QCOMPARE(lanzador->guardarPartida(QString(), elf, QStringLiteral("x")), QString());
    QVERIFY(!QFileInfo::exists(saves));
}

// An imported copy is labelled with the file name minus its last extension, so "my.old card.ps2"
// becomes "my.old card" and a name without an extension stays whole. An empty label marks a
// refused import.
void TestPartidas::importar_data()
{
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<QString>("etiqueta"); // empty: refused
    QTest::newRow("PCSX2 card") << QStringLiteral("my.old card.ps2") << carta('A') << QStringLiteral("my.old card");
    QTest::newRow("no extension") << QStringLiteral("tarjeta") << carta('B') << QStringLiteral("tarjeta");
    // The card reader reads cards without the pages' spare areas too.
    QTest::newRow("without spare areas") << QStringLiteral("plain.ps2") << carta('C', false) << QStringLiteral("plain");
    // Its saves do not read, the card does: it can still hold other saves and be used.
    QTest::newRow("damaged save index") << QStringLiteral("damaged.ps2") << carta('R') << QStringLiteral("damaged");
    QTest::newRow("8 MB that is no card") << QStringLiteral("junk.ps2") << carta('X') << QString();
    QTest::newRow("plain 8 MB that is no card") << QStringLiteral("junk2.ps2") << carta('X', false) << QString();
    // One byte past kTamano, so the file is of no accepted card size.
    QTest::newRow("one byte more") << QStringLiteral("big.ps2") << carta('A') + 'x' << QString();
    // An empty but present file, unlike the "missing" row, whose null content means no file is
    // written.
    QTest::newRow("empty") << QStringLiteral("empty.ps2") << QByteArray("") << QString();
    QTest::newRow("missing") << QStringLiteral("missing.ps2") << QByteArray() << QString();
}

void TestPartidas::importar()
{
    QFETCH(QString, archivo);
    QFETCH(QByteArray, contenido);
    QFETCH(QString, etiqueta);
    const QString ruta = tmp->filePath(QStringLiteral("fuera/") + archivo);
    // A null array means the file is not created at all.
    if (!contenido.isNull())
        QVERIFY(escribir(ruta, contenido));
    const QString nombre = lanzador->importarPartida(saves, ruta);
    if (etiqueta.isEmpty()) {
        QCOMPARE(nombre, QString());
        // A refused import leaves no copy behind.
        QCOMPARE(lanzador->partidas(saves), QVariantList());
        return;
    }
    QVERIFY(!nombre.isEmpty());
    const QJsonObject datos = json(saves + QLatin1Char('/') + nombre + QStringLiteral("/save.json"));
    QCOMPARE(datos.value(QStringLiteral("label")).toString(), etiqueta);
    QCOMPARE(datos.value(QStringLiteral("source")).toString(), QStringLiteral("import"));
    // "bytes" is the imported file's own size, so the copy without spare areas records 8388608,
    // not kTamano.
    QCOMPARE(datos.value(QStringLiteral("bytes")).toInteger(), contenido.size());
    QCOMPARE(leer(saves + QLatin1Char('/') + nombre + QStringLiteral("/Mcd001.ps2")), contenido);
    // Without a saves folder the same valid card is refused.
    QCOMPARE(lanzador->importarPartida(QString(), ruta), QString());
}

// The columns say whether a current card exists, whether it matches the copy, whether a backup
// copy is expected, and whether the copy has spare areas.
void TestPartidas::restaurar_data()
{
    QTest::addColumn<bool>("hayTarjeta");
    QTest::addColumn<bool>("igual");
    QTest::addColumn<bool>("copiaPrevia");
    QTest::addColumn<bool>("espacios");
    QTest::newRow("different card: backup first") << true << false << true << true;
    QTest::newRow("identical card: nothing written") << true << true << false << true;
    QTest::newRow("no card yet: no backup") << false << false << false << true;
    // The card reader takes cards without the pages' spare areas too.
    QTest::newRow("copy without spare areas") << true << false << true << false;
}

void TestPartidas::restaurar()
{
    QFETCH(bool, hayTarjeta);
    QFETCH(bool, igual);
    QFETCH(bool, copiaPrevia);
    QFETCH(bool, espacios);
    // The copy is always card B; the current card is A, or the very same bytes in the "identical"
    // row.
    const QByteArray copia = carta('B', espacios);
    const QByteArray actual = igual ? copia : carta('A');
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), copia));
    if (hayTarjeta)
        QVERIFY(escribir(tarjeta, actual));
    // The card's time is taken before restoring, so the identical row can prove the card was not
    // rewritten.
    const QDateTime escrita = QFileInfo(tarjeta).lastModified();

    QVERIFY(lanzador->restaurarPartida(saves, QStringLiteral("20240501-181500"), elf));
    QCOMPARE(leer(tarjeta), copia);
    const QVariantList lista = lanzador->partidas(saves);
    // A backup is made only when a card exists and differs. It is listed first, as the newest
    // copy.
    QCOMPARE(lista.size(), copiaPrevia ? 2 : 1);
    if (copiaPrevia) {
        const QVariantMap respaldo = lista[0].toMap();
        // The backup is labelled "before <copy name>", has origin "backup" and holds the card as
        // it was before the restore.
        QCOMPARE(respaldo.value(QStringLiteral("etiqueta")).toString(), QStringLiteral("before 20240501-181500"));
        QCOMPARE(respaldo.value(QStringLiteral("origen")).toString(), QStringLiteral("backup"));
        QCOMPARE(leer(respaldo.value(QStringLiteral("ruta")).toString() + QStringLiteral("/Mcd001.ps2")), actual);
    }
    if (igual)
        QCOMPARE(QFileInfo(tarjeta).lastModified(), escrita);
}

// When the backup cannot be written, the restore must fail before the card is overwritten, and no
// partial backup may stay listed.
void TestPartidas::restaurarConCopiaFallidaNoTocaLaTarjeta()
{
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), carta('B')));
    QVERIFY(escribir(tarjeta, carta('A')));
    {
        // The limit is below a card's size, so the backup copy of card A cannot be written.
        LimiteEscritura limite(1024 * 1024);
        QVERIFY(!lanzador->restaurarPartida(saves, QStringLiteral("20240501-181500"), elf));
    }
    QCOMPARE(leer(tarjeta), carta('A'));
    QCOMPARE(nombres(lanzador->partidas(saves)), QStringList{QStringLiteral("20240501-181500")});
}

// caso chooses the refusal: 1 runs the game, 2 passes an empty saves folder, 3 an empty executable
// path. 0 only uses the named copy, each of which is unusable in its own way.
void TestPartidas::restaurarRechazado_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<int>("caso");
    QTest::newRow("game running") << QStringLiteral("20240501-181500") << 1;
    // "plain" holds a card that is neither of the accepted sizes.
    QTest::newRow("card of another size") << QStringLiteral("plain") << 0;
    QTest::newRow("not a memory card") << QStringLiteral("basura") << 0;
    QTest::newRow("copy missing") << QStringLiteral("20990101-000000") << 0;
    QTest::newRow("empty name") << QString() << 0;
    QTest::newRow("dot dot") << QStringLiteral("..") << 0;
    QTest::newRow("path") << QStringLiteral("../outside") << 0;
    QTest::newRow("backslash") << QStringLiteral("..\\outside") << 0;
    // "enlace" is a link to a folder outside the saves folder, and "tarjeta-enlazada" is a real
    // folder whose card is a link to a file there.
    QTest::newRow("linked copy folder") << QStringLiteral("enlace") << 0;
    QTest::newRow("linked card in a copy") << QStringLiteral("tarjeta-enlazada") << 0;
    QTest::newRow("no saves folder") << QStringLiteral("20240501-181500") << 2;
    QTest::newRow("no card path") << QStringLiteral("20240501-181500") << 3;
}

void TestPartidas::restaurarRechazado()
{
    QFETCH(QString, nombre);
    QFETCH(int, caso);
    // "outside" sits beside the saves folder and holds a card that must never be used.
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), carta('B')));
    // 8388608 + 528 bytes of 'P', matching neither card size.
    QVERIFY(escribir(saves + QStringLiteral("/plain/Mcd001.ps2"), QByteArray(8388608 + 528, 'P')));
    QVERIFY(escribir(saves + QStringLiteral("/basura/Mcd001.ps2"), carta('X')));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("data/kal1/outside/Mcd001.ps2")), carta('C')));
    QVERIFY(QFile::link(tmp->filePath(QStringLiteral("data/kal1/outside")), saves + QStringLiteral("/enlace")));
    QVERIFY(QDir().mkpath(saves + QStringLiteral("/tarjeta-enlazada")));
    QVERIFY(QFile::link(tmp->filePath(QStringLiteral("data/kal1/outside/Mcd001.ps2")),
                        saves + QStringLiteral("/tarjeta-enlazada/Mcd001.ps2")));
    QVERIFY(escribir(tarjeta, carta('A')));
    // Only the "game running" row starts the child process.
    if (caso == 1)
        arrancarJuego();

    const QString carpeta = caso == 2 ? QString() : saves;
    const QString juego = caso == 3 ? QString() : elf;
    // Every row must fail.
    QVERIFY(!lanzador->restaurarPartida(carpeta, nombre, juego));
    // The current card stays card A in every row.
    QCOMPARE(leer(tarjeta), carta('A'));
    // The listing still holds four copies, so no refused restore left a backup copy.
    QCOMPARE(lanzador->partidas(saves).size(), 4);
}

// Deleting removes the whole copy folder, subfolders and extra files included, and leaves other
// copies alone.
void TestPartidas::borrar()
{
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), "card"));
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/save.json"), "{}"));
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/extra/notes.txt"), "notes"));
    QVERIFY(escribir(saves + QStringLiteral("/20240502-181500/Mcd001.ps2"), "card"));
    // Unlike restoring, deleting is allowed while the game runs.
    arrancarJuego();   // deleting does not depend on the game
    QVERIFY(lanzador->borrarPartida(saves, QStringLiteral("20240501-181500")));
    QVERIFY(!QFileInfo::exists(saves + QStringLiteral("/20240501-181500")));
    QCOMPARE(nombres(lanzador->partidas(saves)), QStringList{QStringLiteral("20240502-181500")});
}

// Each row pairs a folder with a name. Names such as "." or ".." joined to a folder inside a copy
// would reach that copy or its parent, so they must be refused rather than resolved.
void TestPartidas::borrarRechazado_data()
{
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<QString>("nombre");
    // A folder without a card is not a copy, so it cannot be deleted either.
    QTest::newRow("no card in the folder") << QStringLiteral("data/kal1/saves") << QStringLiteral("sin-tarjeta");
    QTest::newRow("missing") << QStringLiteral("data/kal1/saves") << QStringLiteral("20990101-000000");
    // A plain file in the saves folder that carries a card's name.
    QTest::newRow("a file") << QStringLiteral("data/kal1/saves") << QStringLiteral("Mcd001.ps2");
    QTest::newRow("dot") << QStringLiteral("data/kal1/saves/20240501-181500") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("data/kal1/saves/20240501-181500/sub") << QStringLiteral("..");
    QTest::newRow("parent path") << QStringLiteral("data/kal1/saves/sin-tarjeta") << QStringLiteral("../20240501-181500");
    QTest::newRow("backslash") << QStringLiteral("data/kal1/saves/sin-tarjeta") << QStringLiteral("..\\20240501-181500");
    QTest::newRow("empty name") << QStringLiteral("data/kal1/saves") << QString();
    // An empty folder is refused even with the name of a real copy.
    QTest::newRow("empty folder") << QString() << QStringLiteral("20240501-181500");
}

void TestPartidas::borrarRechazado()
{
    QFETCH(QString, carpeta);
    QFETCH(QString, nombre);
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), "card"));
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/sub/file"), "x"));
    QVERIFY(escribir(saves + QStringLiteral("/sin-tarjeta/save.json"), "{}"));
    QVERIFY(escribir(saves + QStringLiteral("/Mcd001.ps2"), "card"));
    // The empty folder row is passed as an empty string, not as the temporary folder's own path.
    const QString base = carpeta.isEmpty() ? QString() : tmp->filePath(carpeta);
    QVERIFY(!lanzador->borrarPartida(base, nombre));
    // After any refusal the real copy, its subfolder and the cardless folder all still exist.
    QVERIFY(QFileInfo(saves + QStringLiteral("/20240501-181500/Mcd001.ps2")).isFile());
    QVERIFY(QFileInfo(saves + QStringLiteral("/20240501-181500/sub/file")).isFile());
    QVERIFY(QFileInfo(saves + QStringLiteral("/sin-tarjeta/save.json")).isFile());
}

void TestPartidas::borrarNoSigueEnlaces()
{
    // A folder elsewhere that looks like a copy, reached through a link in the saves folder.
    const QString fuera = tmp->filePath(QStringLiteral("precious"));
    QVERIFY(escribir(fuera + QStringLiteral("/Mcd001.ps2"), "card"));
    QVERIFY(escribir(fuera + QStringLiteral("/document.txt"), "keep me"));
    QVERIFY(QDir().mkpath(saves));
    QVERIFY(QFile::link(fuera, saves + QStringLiteral("/20240501-181500")));
    // A folder name that is a link in the saves folder is refused, so nothing outside is removed
    // through it.
    QVERIFY(!lanzador->borrarPartida(saves, QStringLiteral("20240501-181500")));
    QCOMPARE(leer(fuera + QStringLiteral("/document.txt")), QByteArray("keep me"));
    QVERIFY(QFileInfo(fuera + QStringLiteral("/Mcd001.ps2")).isFile());

    // A real copy holding a link to that folder: the copy goes, the link's target stays.
    QVERIFY(escribir(saves + QStringLiteral("/20240502-181500/Mcd001.ps2"), "card"));
    QVERIFY(QFile::link(fuera, saves + QStringLiteral("/20240502-181500/link")));
    // The link inside a real copy is removed as a link; its target and contents stay.
    QVERIFY(lanzador->borrarPartida(saves, QStringLiteral("20240502-181500")));
    QVERIFY(!QFileInfo::exists(saves + QStringLiteral("/20240502-181500")));
    QCOMPARE(leer(fuera + QStringLiteral("/document.txt")), QByteArray("keep me"));
}

// Example: "03 backup A =01" makes 20240101-000003 with source "backup" and its card as a hard
// link of 20240101-000001's card. "01 auto A p" writes card A and marks the copy pinned.
void TestPartidas::ponerCopias(const QStringList &lineas)
{
    for (const QString &linea : lineas) {
        const QStringList partes = linea.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString carpeta = saves + QLatin1Char('/') + copia(partes.at(0));
        // "-" stands for no origin; the description then gets an empty source string.
        const QString origen = partes.at(1) == QLatin1String("-") ? QString() : partes.at(1);
        bool fijada = false;
        QString mismo;
        // Options start at the fourth word, so "p" and "=…" may come in either order.
        for (const QString &p : partes.mid(3)) {
            fijada = fijada || p == QLatin1String("p");
            if (p.startsWith(QLatin1Char('=')))
                mismo = p.mid(1);
        }
        QVERIFY(QDir().mkpath(carpeta));
        if (mismo.isEmpty())
            QVERIFY(escribir(carpeta + QStringLiteral("/Mcd001.ps2"), carta(partes.at(2).at(0).toLatin1())));
        else
            QCOMPARE(::link(QFile::encodeName(saves + QLatin1Char('/') + copia(mismo) + QStringLiteral("/Mcd001.ps2")).constData(),
                            QFile::encodeName(carpeta + QStringLiteral("/Mcd001.ps2")).constData()), 0);
        // "time" is the folder name and no "sequence" is written, so every copy laid out here
        // counts as made before the numbering.
        QJsonObject datos{{QStringLiteral("source"), origen}, {QStringLiteral("time"), copia(partes.at(0))}};
        if (fijada)
            datos.insert(QStringLiteral("pinned"), true);
        QVERIFY(escribir(carpeta + QStringLiteral("/save.json"), QJsonDocument(datos).toJson()));
    }
}

// Returns carta() of the letter on nombre's line, or an empty array if no line names it. For "="
// lines the letter column is still used, so it must match the linked copy's letter.
QByteArray TestPartidas::cartaDe(const QStringList &lineas, const QString &nombre) const
{
    for (const QString &linea : lineas) {
        const QStringList partes = linea.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (copia(partes.at(0)) == nombre)
            return carta(partes.at(2).at(0).toLatin1());
    }
    return {};
}

// The columns are the expected "existe", "tarjeta" (the card reads), "partidas" (its saves read),
// the slot count, and the error text in "detalle".
void TestPartidas::leerTarjeta_data()
{
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<bool>("existe");
    QTest::addColumn<bool>("esTarjeta");
    QTest::addColumn<bool>("legibles");
    QTest::addColumn<int>("guardadas");
    QTest::addColumn<QString>("detalle");
    QTest::newRow("card with a save") << carta('A') << true << true << true << 1 << QString();
    QTest::newRow("without spare areas") << carta('A', false) << true << true << true << 1 << QString();
    QTest::newRow("damaged save index") << carta('R') << true << true << false << 0
                                        << QStringLiteral("Invalid save index record");
    QTest::newRow("8 MB that is no card") << carta('X') << true << false << false << 0
                                          << QStringLiteral("Unsupported memory card");
    QTest::newRow("wrong size") << QByteArray(1000, 'c') << true << false << false << 0
                                << QStringLiteral("Unsupported memory card size");
    QTest::newRow("missing") << QByteArray() << false << false << false << 0
                             << QStringLiteral("Cannot open memory card");
}

void TestPartidas::leerTarjeta()
{
    QFETCH(QByteArray, contenido);
    QFETCH(bool, existe);
    QFETCH(bool, esTarjeta);
    QFETCH(bool, legibles);
    QFETCH(int, guardadas);
    QFETCH(QString, detalle);
    // The directory file names the game whose saves the reader lists. "1.name" names save number
    // 1, the number carta() gives its only save.
    QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), kJuego.toUtf8()));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/1.name")), "Gate"));
    const QString ruta = saves + QStringLiteral("/20240501-181500/Mcd001.ps2");
    // A null array means no card file exists.
    if (!contenido.isNull())
        QVERIFY(escribir(ruta, contenido));
    const QVariantMap leida = lanzador->leerTarjeta(ruta, elf);
    QCOMPARE(leida.value(QStringLiteral("existe")).toBool(), existe);
    QCOMPARE(leida.value(QStringLiteral("tarjeta")).toBool(), esTarjeta);
    QCOMPARE(leida.value(QStringLiteral("partidas")).toBool(), legibles);
    QCOMPARE(leida.value(QStringLiteral("detalle")).toString(), detalle);
    const QVariantList registros = leida.value(QStringLiteral("slots")).toList();
    QCOMPARE(registros.size(), guardadas);
    // The slot takes its name from 1.name, not from the card's own label.
    if (guardadas)
        QCOMPARE(registros.constFirst().toMap().value(QStringLiteral("nombre")).toString(), QStringLiteral("Gate"));
    // Without the game's directory name the card is read as a card only, with no saves.
    QVERIFY(QFile::remove(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory"))));
    const QVariantMap sinJuego = lanzador->leerTarjeta(ruta, elf);
    // Without a directory name no game is looked for, so any card that reads reports its saves as
    // readable, even card 'R', and with no slots.
    QCOMPARE(sinJuego.value(QStringLiteral("partidas")).toBool(), esTarjeta);
    QCOMPARE(sinJuego.value(QStringLiteral("slots")).toList().size(), 0);
}

// A file the player picks that is not a regular file of a card's size is refused without being
// read, by the card reader and by the import, in the background too: an open never blocks on a
// FIFO, a link to a device is never read, a disc image is refused by its size. A link to a card
// is followed to it.
void TestPartidas::tarjetaElegida_data()
{
    // "existe" is the expected value of the reader's "existe" field. An empty "detalle" means the
    // file reads as a card and is imported.
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("detalle"); // empty: read as a card
    QTest::newRow("FIFO") << "fifo" << false << QStringLiteral("Cannot open memory card");
    QTest::newRow("link to /dev/zero") << "cero" << false << QStringLiteral("Cannot open memory card");
    QTest::newRow("folder") << "carpeta" << false << QStringLiteral("Cannot open memory card");
    QTest::newRow("4.5 GB disc image") << "disco" << true << QStringLiteral("Unsupported memory card size");
    QTest::newRow("link to a card") << "enlace" << true << QString();
}

void TestPartidas::tarjetaElegida()
{
    QFETCH(QString, tipo);
    QFETCH(bool, existe);
    QFETCH(QString, detalle);
    const QString ruta = tmp->filePath(QStringLiteral("fuera/elegida.ps2"));
    QVERIFY(QDir().mkpath(QFileInfo(ruta).path()));
    if (tipo == QLatin1String("fifo")) {
        // A FIFO with no writer; opening it for reading in blocking mode would wait forever.
        QVERIFY(::mkfifo(QFile::encodeName(ruta).constData(), 0600) == 0);
    } else if (tipo == QLatin1String("cero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), ruta));
    } else if (tipo == QLatin1String("carpeta")) {
        QVERIFY(QDir().mkpath(ruta));
    } else if (tipo == QLatin1String("disco")) {
        // resize() grows the file without writing data, so only its reported size is 4.5 GB.
        QFile disco(ruta); // sparse: its size costs no disk
        QVERIFY(disco.open(QIODevice::WriteOnly));
        QVERIFY(disco.resize(4500LL * 1000 * 1000));
    } else {
        // The only row whose file reads: a link to card A.
        QVERIFY(escribir(tmp->filePath(QStringLiteral("fuera/real.ps2")), carta('A')));
        QVERIFY(QFile::link(tmp->filePath(QStringLiteral("fuera/real.ps2")), ruta));
    }
    const QVariantMap leida = lanzador->leerTarjeta(ruta, elf);
    QCOMPARE(leida.value(QStringLiteral("existe")).toBool(), existe);
    QCOMPARE(leida.value(QStringLiteral("tarjeta")).toBool(), detalle.isEmpty());
    QCOMPARE(leida.value(QStringLiteral("detalle")).toString(), detalle);

    // The direct import must agree with the reader: it succeeds only where no error detail is
    // expected.
    QCOMPARE(lanzador->importarPartida(saves, ruta).isEmpty(), !detalle.isEmpty());
    // The spy is attached before the import starts, so a quickly emitted signal cannot be missed.
    QSignalSpy fin(lanzador.get(), &Lanzador::importacionTerminada);
    lanzador->empezarImportacion(saves, ruta);
    // The background import must finish and signal within 30 seconds, including the FIFO case.
    QVERIFY(fin.wait(30000));
    // The signal carries the chosen path, the new copy's name (empty when refused) and an error
    // key ("partidaNoEsTarjeta" for every refusal here).
    QCOMPARE(fin.constFirst().at(0).toString(), ruta);
    QCOMPARE(fin.constFirst().at(1).toString().isEmpty(), !detalle.isEmpty());
    QCOMPARE(fin.constFirst().at(2).toString(), detalle.isEmpty() ? QString() : QStringLiteral("partidaNoEsTarjeta"));
    const QVariantList copias = lanzador->partidas(saves);
    // An accepted file gives two copies, one from each import; both are labelled "elegida" from
    // the file name and hold card A.
    QCOMPARE(copias.size(), detalle.isEmpty() ? 2 : 0);
    for (const QVariant &c : copias) {
        QCOMPARE(c.toMap().value(QStringLiteral("etiqueta")).toString(), QStringLiteral("elegida"));
        QCOMPARE(leer(c.toMap().value(QStringLiteral("ruta")).toString() + QStringLiteral("/Mcd001.ps2")), carta('A'));
    }
}

// A copy whose card is byte-identical to an existing copy's shares that file on disk instead of
// storing the bytes again.
void TestPartidas::copiasIguales()
{
    QVERIFY(escribir(tarjeta, carta('A')));
    const QString primera = lanzador->guardarPartida(saves, elf, QStringLiteral("uno"));
    const QString segunda = lanzador->guardarPartida(saves, elf, QStringLiteral("dos"));
    // The third copy is made from a different card.
    QVERIFY(escribir(tarjeta, carta('B')));
    const QString tercera = lanzador->guardarPartida(saves, elf, QStringLiteral("tres"));
    QVERIFY(!primera.isEmpty() && !segunda.isEmpty() && !tercera.isEmpty());
    const QString card1 = saves + QLatin1Char('/') + primera + QStringLiteral("/Mcd001.ps2");
    const QString card2 = saves + QLatin1Char('/') + segunda + QStringLiteral("/Mcd001.ps2");
    const QString card3 = saves + QLatin1Char('/') + tercera + QStringLiteral("/Mcd001.ps2");
    // The second copy is the first one's file under a second name; the third is a file of its own.
    QCOMPARE(platform::fileIdentity(card2), platform::fileIdentity(card1));
    QVERIFY(platform::fileIdentity(card3) != platform::fileIdentity(card1));
    QCOMPARE(leer(card2), carta('A'));
    QCOMPARE(json(saves + QLatin1Char('/') + segunda + QStringLiteral("/save.json")).value(QStringLiteral("label")).toString(),
             QStringLiteral("dos"));

    QHash<QString, bool> compartida;
    for (const QVariant &v : lanzador->partidas(saves)) {
        const QVariantMap r = v.toMap();
        compartida.insert(r.value(QStringLiteral("nombre")).toString(), r.value(QStringLiteral("compartida")).toBool());
        // Each copy reports the full card size, even when its file is shared.
        QCOMPARE(r.value(QStringLiteral("bytes")).toLongLong(), kTamano);
    }
    // "compartida" is true for both copies sharing a file and false for the copy with its own
    // file.
    QCOMPARE(compartida, (QHash<QString, bool>{{primera, true}, {segunda, true}, {tercera, false}}));
    // On the disk: two cards and three descriptions.
    qint64 descripciones = 0;
    for (const QString &n : {primera, segunda, tercera})
        descripciones += QFileInfo(saves + QLatin1Char('/') + n + QStringLiteral("/save.json")).size();
    const QVariantMap resumen = lanzador->resumenPartidas(saves);
    QCOMPARE(resumen.value(QStringLiteral("copias")).toInt(), 3);
    // The total counts each shared file once: with kTamano = 8650752 that is 17301504 bytes plus
    // the three save.json sizes.
    QCOMPARE(resumen.value(QStringLiteral("bytes")).toLongLong(), 2 * kTamano + descripciones);

    // Deleting the first leaves the second whole.
    QVERIFY(lanzador->borrarPartida(saves, primera));
    QCOMPARE(leer(card2), carta('A'));
    // With the first copy gone, the second's file has no other name, so the oldest remaining copy,
    // listed last, is no longer shared.
    QCOMPARE(lanzador->partidas(saves).constLast().toMap().value(QStringLiteral("compartida")).toBool(), false);
}

// Pinning writes "pinned" into the copy's save.json, keeping the rest of it; unpinning removes the
// key. Retention settings live in a hidden file in the saves folder.
void TestPartidas::fijarYConservar()
{
    ponerCopias({QStringLiteral("01 auto A"), QStringLiteral("02 F1 B")});
    // Pinning 02 must then create a description from nothing.
    QVERIFY(QFile::remove(saves + QLatin1Char('/') + copia(QStringLiteral("02")) + QStringLiteral("/save.json")));
    for (const QString &n : {copia(QStringLiteral("01")), copia(QStringLiteral("02"))}) {
        QVERIFY(lanzador->fijarPartida(saves, n, true));
        QCOMPARE(json(saves + QLatin1Char('/') + n + QStringLiteral("/save.json")).value(QStringLiteral("pinned")).toBool(), true);
    }
    // The rest of the description stays as it was.
    QCOMPARE(json(saves + QLatin1Char('/') + copia(QStringLiteral("01")) + QStringLiteral("/save.json"))
                 .value(QStringLiteral("source")).toString(), QStringLiteral("auto"));
    for (const QVariant &v : lanzador->partidas(saves))
        QVERIFY(v.toMap().value(QStringLiteral("fijada")).toBool());
    // With both copies pinned, "automaticas" is 0. Of the two, only 01 has source "auto", so
    // unpinning it brings the count to 1.
    QCOMPARE(lanzador->resumenPartidas(saves).value(QStringLiteral("automaticas")).toInt(), 0);
    QVERIFY(lanzador->fijarPartida(saves, copia(QStringLiteral("01")), false));
    // Unpinning removes the key instead of writing false.
    QVERIFY(!json(saves + QLatin1Char('/') + copia(QStringLiteral("01")) + QStringLiteral("/save.json")).contains(QStringLiteral("pinned")));
    QCOMPARE(lanzador->resumenPartidas(saves).value(QStringLiteral("automaticas")).toInt(), 1);
    // Empty, parent, path-like and missing names are refused.
    for (const QString &malo : {QString(), QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("20990101-000000")})
        QVERIFY(!lanzador->fijarPartida(saves, malo, true));

    // 30 is the default, and also the answer for an empty folder.
    QCOMPARE(lanzador->conservarCopias(saves), 30);
    QCOMPARE(lanzador->conservarCopias(QString()), 30);
    QVERIFY(lanzador->ponerConservarCopias(saves, 5));
    QCOMPARE(lanzador->conservarCopias(saves), 5);
    QCOMPARE(lanzador->resumenPartidas(saves).value(QStringLiteral("conservar")).toInt(), 5);
    // 0 is an accepted setting; retencion shows it keeps every copy.
    QVERIFY(lanzador->ponerConservarCopias(saves, 0));
    QCOMPARE(lanzador->conservarCopias(saves), 0);
    // Out-of-range values and an empty folder are refused and leave the stored 0 unchanged.
    QVERIFY(!lanzador->ponerConservarCopias(saves, -1));
    QVERIFY(!lanzador->ponerConservarCopias(saves, 10000));
    QVERIFY(!lanzador->ponerConservarCopias(QString(), 3));
    QCOMPARE(lanzador->conservarCopias(saves), 0);
    // A setting file that says nothing sensible counts as the default.
    QVERIFY(escribir(saves + QStringLiteral("/.kal-copias.json"), R"({"conservar":"many"})"));
    QCOMPARE(lanzador->conservarCopias(saves), 30);
    // The launcher's own files are no copies.
    QCOMPARE(lanzador->partidas(saves).size(), 2);
}

// Each row lists copies for ponerCopias, the setting, whether the game runs, an exempt copy, the
// suffixes expected to remain, and the "x=y" pairs expected to share a file. Only automatic copies
// ("auto", "preplay") can be removed.
void TestPartidas::retencion_data()
{
    QTest::addColumn<QStringList>("copias");
    QTest::addColumn<int>("conservar");
    QTest::addColumn<bool>("jugando");
    QTest::addColumn<QString>("exenta");
    QTest::addColumn<QStringList>("quedan");
    QTest::addColumn<QStringList>("iguales"); // "x=y": the copy x is a second name of y's file

    // Of the automatic copies 01, 06 and 07, the newest two (07, 06) stay, so only 01 goes. Copies
    // with no origin or origin launcher, import, backup or F1 never go.
    QTest::newRow("only automatic copies go, the newest stay")
        << QStringList{"01 auto A", "02 - B", "03 launcher C", "04 import D", "05 backup E", "06 preplay F",
                       "07 auto G", "08 F1 H"}
        << 2 << false << QString() << QStringList{"02", "03", "04", "05", "06", "07", "08"} << QStringList{};
    // Pinned 01 and 03 are left out. Of 02, 04 and 05 the newest one (05) stays.
    QTest::newRow("pinned copies neither go nor count")
        << QStringList{"01 auto A p", "02 auto B", "03 preplay C p", "04 auto D", "05 auto E"}
        << 1 << false << QString() << QStringList{"01", "03", "05"} << QStringList{};
    QTest::newRow("zero keeps every copy")
        << QStringList{"01 auto A", "02 auto B", "03 preplay C"}
        << 0 << false << QString() << QStringList{"01", "02", "03"} << QStringList{};
    // Later copies with identical bytes become second names of the earliest one: 02 and 05 of 01's
    // A, and 04 of 03's B. 06 stays separate.
    QTest::newRow("identical cards stored once")
        << QStringList{"01 launcher A", "02 auto A", "03 F1 B", "04 auto B", "05 import A", "06 auto C"}
        << 30 << false << QString() << QStringList{"01", "02", "03", "04", "05", "06"}
        << QStringList{"02=01", "05=01", "04=03"};
    // 01 is removed, but 03 keeps the bytes of the file it already shared with 01.
    QTest::newRow("a removed copy's file stays with its twin")
        << QStringList{"01 auto A", "02 auto B", "03 backup A =01"}
        << 1 << false << QString() << QStringList{"02", "03"} << QStringList{};
    // 01 and 03 hold identical bytes, but 01 is being removed, so 03 is not linked to it and keeps
    // its own file.
    QTest::newRow("no link to a copy that retention removes")
        << QStringList{"01 auto A", "02 auto B", "03 auto A"}
        << 2 << false << QString() << QStringList{"02", "03"} << QStringList{};
    // The exempt 01 stays. Of 02 and 03 only the newest is kept.
    QTest::newRow("the safety copy offered after the play is kept")
        << QStringList{"01 preplay A", "02 auto B", "03 auto C"}
        << 1 << false << QStringLiteral("01") << QStringList{"01", "03"} << QStringList{};
    // While the game runs, mantenerCopias neither removes nor links anything, whatever the
    // setting.
    QTest::newRow("the game running: nothing goes, nothing is linked")
        << QStringList{"01 auto A", "02 auto A", "03 auto B"}
        << 1 << true << QString() << QStringList{"01", "02", "03"} << QStringList{};
}

void TestPartidas::retencion()
{
    QFETCH(QStringList, copias);
    QFETCH(int, conservar);
    QFETCH(bool, jugando);
    QFETCH(QString, exenta);
    QFETCH(QStringList, quedan);
    QFETCH(QStringList, iguales);
    ponerCopias(copias);
    // The setting goes through the public setter, as the launcher would apply it.
    QVERIFY(lanzador->ponerConservarCopias(saves, conservar));
    QHash<QString, QString> antes;
    for (const QString &linea : copias) {
        const QString n = copia(linea.section(QLatin1Char(' '), 0, 0));
        // Each card's file identity before retention, for the rows where nothing may be relinked.
        antes.insert(n, platform::fileIdentity(saves + QLatin1Char('/') + n + QStringLiteral("/Mcd001.ps2")));
    }
    if (jugando)
        arrancarJuego();

    // An empty exenta is passed as a null string, meaning no exempt copy.
    lanzador->mantenerCopias(saves, exenta.isEmpty() ? QString() : copia(exenta));

    QStringList esperadas;
    for (const QString &n : quedan)
        esperadas.prepend(copia(n));
    QCOMPARE(nombres(lanzador->partidas(saves)), esperadas);
    // Every card kept holds its own bytes; only the listed pairs share a file (and, in a row
    // where nothing is linked, every card is still the file it was).
    QHash<QString, QString> identidad;
    for (const QString &n : esperadas) {
        const QString card = saves + QLatin1Char('/') + n + QStringLiteral("/Mcd001.ps2");
        // Every kept card still holds its own letter's bytes, so no linking replaced a card with
        // another's content.
        QVERIFY2(leer(card) == cartaDe(copias, n), qPrintable(n));
        identidad.insert(n, platform::fileIdentity(card));
    }
    QSet<QPair<QString, QString>> pares;
    for (const QString &par : iguales)
        pares.insert({copia(par.section(QLatin1Char('='), 0, 0)), copia(par.section(QLatin1Char('='), 1, 1))});
    for (const QString &x : esperadas) {
        for (const QString &y : esperadas) {
            // Each unordered pair is checked once.
            if (x <= y)
                continue;
            const bool mismo = identidad.value(x) == identidad.value(y);
            const bool esperado = pares.contains({x, y}) || pares.contains({y, x})
                || [&] { // both linked to the same third copy
                       for (const auto &p : pares)
                           for (const auto &q : pares)
                               if (p.first == x && q.first == y && p.second == q.second)
                                   return true;
                       return false;
                   }();
            QVERIFY2(mismo == esperado, qPrintable(x + QLatin1Char(' ') + y));
        }
        // Where no pair is expected and nothing was laid out as a link, each card must still be
        // the very file it was.
        if (iguales.isEmpty() && !copias.filter(QStringLiteral("=")).size())
            QCOMPARE(identidad.value(x), antes.value(x));
    }
}

// The retention rule alone, on copies as a listing finds them: "<name> <sequence or -> <origin>
// [p]". The order goes by the recorded numbers, whatever the names (the local time when each copy
// was made) say: a clock set back or forward between copies changes nothing.
void TestPartidas::ordenSinReloj_data()
{
    // "exentas" are copies kept aside; "orden" is the expected masReciente order; "quitar" is the
    // sorted list sobrantes should return.
    QTest::addColumn<QStringList>("copias");
    QTest::addColumn<int>("conservar");
    QTest::addColumn<QStringList>("exentas");
    QTest::addColumn<QString>("jugada");     // the newest copy the last play made
    QTest::addColumn<QStringList>("orden");  // newest first
    QTest::addColumn<QStringList>("quitar"); // sorted

    // The sequence decides: 5 and 4 are newest despite their 2026 names. Of the five automatic
    // copies, three are kept (5, 4 and preplay 3), so sequences 1 and 2 go.
    QTest::newRow("clock three years behind: the newest copies have the oldest names")
        << QStringList{"20290301-100000 1 auto", "20290301-110000 2 auto", "20290301-120000 3 preplay",
                       "20260301-100000 4 auto", "20260301-100500 5 auto"}
        << 3 << QStringList{} << QString()
        << QStringList{"20260301-100500", "20260301-100000", "20290301-120000", "20290301-110000", "20290301-100000"}
        << QStringList{"20290301-100000", "20290301-110000"};
    QTest::newRow("clock three years ahead: the newest copies have the greatest names")
        << QStringList{"20260301-100000 1 auto", "20260301-110000 2 auto", "20260301-120000 3 preplay",
                       "20290301-100000 4 auto", "20290301-100500 5 auto"}
        << 3 << QStringList{} << QString()
        << QStringList{"20290301-100500", "20290301-100000", "20260301-120000", "20260301-110000", "20260301-100000"}
        << QStringList{"20260301-100000", "20260301-110000"};
    // Sequence 0 sorts after every numbered copy, and ties among them go by name, newest name
    // first.
    QTest::newRow("copies from before the numbers are older than every numbered one, by name")
        << QStringList{"20990101-000000 - auto", "20990101-000001 - auto", "20200101-000000 1 auto", "20200101-000001 2 auto"}
        << 2 << QStringList{} << QString()
        << QStringList{"20200101-000001", "20200101-000000", "20990101-000001", "20990101-000000"}
        << QStringList{"20990101-000000", "20990101-000001"};
    // Both copies have sequence 7, so the name decides; only 000002 is kept.
    QTest::newRow("one number twice: by name")
        << QStringList{"20240101-000001 7 auto", "20240101-000002 7 auto", "20240101-000000 6 auto"}
        << 1 << QStringList{} << QString()
        << QStringList{"20240101-000002", "20240101-000001", "20240101-000000"}
        << QStringList{"20240101-000000", "20240101-000001"};
    // Exempt 110000 is neither removed nor counted. Of the two remaining, sequence 3 is kept and
    // sequence 1 goes.
    QTest::newRow("a copy kept aside neither goes nor counts")
        << QStringList{"20290301-100000 1 auto", "20290301-110000 2 auto", "20260301-100000 3 auto"}
        << 1 << QStringList{"20290301-110000"} << QString()
        << QStringList{"20260301-100000", "20290301-110000", "20290301-100000"}
        << QStringList{"20290301-100000"};
    // The unnumbered copy sorts last, yet as the newest copy of the last play it stays and takes
    // one of the two places. Only sequence 2 joins it, so sequence 1 goes.
    QTest::newRow("the newest copy of the last play stays and counts, even where the order put it last")
        << QStringList{"20290301-100000 1 auto", "20290301-110000 2 auto", "20260301-100000 - auto"}
        << 2 << QStringList{} << QStringLiteral("20260301-100000")
        << QStringList{"20290301-110000", "20290301-100000", "20260301-100000"}
        << QStringList{"20290301-100000"};
    // With the setting at 1, the preplay copy 5 takes the place, pinned 1 and the launcher and
    // backup copies do not count, so auto 3 goes.
    QTest::newRow("pinned and own copies neither go nor count")
        << QStringList{"20240101-000001 1 auto p", "20240101-000002 2 launcher", "20240101-000003 3 auto",
                       "20240101-000004 4 backup", "20240101-000005 5 preplay"}
        << 1 << QStringList{} << QString()
        << QStringList{"20240101-000005", "20240101-000004", "20240101-000003", "20240101-000002", "20240101-000001"}
        << QStringList{"20240101-000003"};
    QTest::newRow("zero keeps all")
        << QStringList{"20240101-000001 1 auto", "20240101-000002 2 auto"}
        << 0 << QStringList{} << QString()
        << QStringList{"20240101-000002", "20240101-000001"} << QStringList{};
}

// Tests the ordering and choice rules directly on partidas::Orden values, with no folder involved.
void TestPartidas::ordenSinReloj()
{
    QFETCH(QStringList, copias);
    QFETCH(int, conservar);
    QFETCH(QStringList, exentas);
    QFETCH(QString, jugada);
    QFETCH(QStringList, orden);
    QFETCH(QStringList, quitar);
    QList<partidas::Orden> lista;
    for (const QString &linea : copias) {
        // Split on single spaces with empty parts kept, so the lines must not contain doubled
        // spaces.
        const QStringList partes = linea.split(QLatin1Char(' '));
        partidas::Orden o;
        o.nombre = partes.at(0);
        // "-" becomes sequence 0, the value given to copies made before the numbering.
        o.secuencia = partes.at(1) == QLatin1String("-") ? 0 : partes.at(1).toLongLong();
        o.origen = partes.at(2);
        o.fijada = partes.size() > 3 && partes.at(3) == QLatin1String("p");
        lista.append(o);
    }
    QList<partidas::Orden> ordenada = lista;
    // masReciente is used as std::sort's strict less-than, so "less" means newer and the result is
    // newest first.
    std::sort(ordenada.begin(), ordenada.end(), partidas::masReciente);
    QStringList nombresOrdenados;
    for (const partidas::Orden &o : ordenada)
        nombresOrdenados << o.nombre;
    QCOMPARE(nombresOrdenados, orden);
    // The order of the removed names is not part of the rule, so they are compared sorted.
    QStringList quitadas = partidas::sobrantes(lista, conservar, QSet<QString>(exentas.cbegin(), exentas.cend()), jugada);
    quitadas.sort();
    QCOMPARE(quitadas, quitar);
}

// Only a positive whole number counts as a sequence. Text, zero, negative or fractional values
// read as 0, the same as no number.
void TestPartidas::numeroDeCopia_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("secuencia");
    QTest::newRow("a number") << QByteArray(R"({"sequence": 42})") << qint64(42);
    // 4000000000 exceeds a 32-bit int, so the reader has to return the full 64-bit value.
    QTest::newRow("a large number") << QByteArray(R"({"sequence": 4000000000})") << qint64(4000000000);
    QTest::newRow("none") << QByteArray(R"({"source": "auto"})") << qint64(0);
    QTest::newRow("text") << QByteArray(R"({"sequence": "42"})") << qint64(0);
    QTest::newRow("zero") << QByteArray(R"({"sequence": 0})") << qint64(0);
    QTest::newRow("negative") << QByteArray(R"({"sequence": -3})") << qint64(0);
    QTest::newRow("fraction") << QByteArray(R"({"sequence": 2.5})") << qint64(0);
}

void TestPartidas::numeroDeCopia()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, secuencia);
    QCOMPARE(partidas::secuenciaDe(QJsonDocument::fromJson(json).object()), secuencia);
}

// Every copy the launcher writes takes the next number, whatever the clock names it; the
// retention setting's own file keeps the count, and changing the setting keeps the count.
void TestPartidas::copiasNumeradas()
{
    QVERIFY(escribir(tarjeta, carta('A')));
    // A copy from before the numbers, with a name far in the future.
    ponerCopias({QStringLiteral("99 auto B")});
    QVERIFY(QDir(saves).rename(copia(QStringLiteral("99")), QStringLiteral("20991231-235959")));
    const QString primera = lanzador->guardarPartida(saves, elf, QStringLiteral("one"));
    QVERIFY(lanzador->ponerConservarCopias(saves, 4));
    const QString segunda = lanzador->guardarPartida(saves, elf, QStringLiteral("two"));
    QVERIFY(!primera.isEmpty() && !segunda.isEmpty());
    // The first launcher copy gets 1 and the next 2, regardless of the far-future name already
    // present.
    QCOMPARE(json(saves + QLatin1Char('/') + primera + QStringLiteral("/save.json")).value(QStringLiteral("sequence")).toInt(), 1);
    QCOMPARE(json(saves + QLatin1Char('/') + segunda + QStringLiteral("/save.json")).value(QStringLiteral("sequence")).toInt(), 2);
    // Saving after the setting changed kept the setting, although the count lives in the same
    // file.
    QCOMPARE(lanzador->conservarCopias(saves), 4);
    // numeracion reports the last number given and the name of the copy that got it.
    QCOMPARE(partidas::numeracion(saves).secuencia, qint64(2));
    QCOMPARE(partidas::numeracion(saves).ultima, segunda);
    // Numbered copies come first, newest first; the unnumbered one is last despite its later name.
    QCOMPARE(nombres(lanzador->partidas(saves)), (QStringList{segunda, primera, QStringLiteral("20991231-235959")}));
}

// The Saves page's lists as the back-end keeps them: a copy the game adds appears once its card
// is there (its folder alone is no copy yet), one removed from the folder goes, each as one row
// inserted or removed; a copy the launcher makes is there at once; the records and totals end
// as Lanzador::partidas and resumenPartidas give them.
void TestPartidas::listaQueSigueLaCarpeta()
{
    ponerCopias({QStringLiteral("01 auto A"), QStringLiteral("02 F1 B"), QStringLiteral("03 auto A")});
    // The copies model belongs to the launcher, which is why guardarPartida can update it
    // directly.
    auto *copias = qobject_cast<CopiasPartidas *>(lanzador->copias());
    QVERIFY(copias);
    // Setting the folder starts a listing that ends later. The wait below covers both the three
    // rows and the end of the listing.
    copias->ponerCarpeta(saves);
    QVERIFY(QTest::qWaitFor([&] { return copias->cuantas() == 3 && !copias->listando(); }, 10000));
    QSignalSpy insertadas(copias, &QAbstractItemModel::rowsInserted);
    QSignalSpy quitadas(copias, &QAbstractItemModel::rowsRemoved);
    // No model reset may happen: every change below must arrive as single inserted or removed
    // rows.
    QSignalSpy reinicios(copias, &QAbstractItemModel::modelReset);

    // The game writes a copy: folder and description first, the card a moment later.
    const QString nueva = saves + QLatin1Char('/') + copia(QStringLiteral("09"));
    QVERIFY(escribir(nueva + QStringLiteral("/save.json"), R"({"source": "auto"})"));
    // 800 ms with only save.json present: the folder must still not be listed.
    QTest::qWait(800);
    QCOMPARE(copias->cuantas(), 3);
    QVERIFY(escribir(nueva + QStringLiteral("/Mcd001.ps2"), carta('C')));
    QVERIFY(QTest::qWaitFor([&] { return copias->cuantas() == 4; }, 10000));
    QCOMPARE(insertadas.size(), 1);
    // Rows 0 to 0 were inserted, i.e. one row at the top, where the newest copy goes.
    QCOMPARE(insertadas.at(0).at(1).toInt(), 0);
    QCOMPARE(insertadas.at(0).at(2).toInt(), 0);
    QCOMPARE(copias->data(copias->index(0), CopiasPartidas::Registro).toMap().value(QStringLiteral("nombre")).toString(),
             copia(QStringLiteral("09")));

    // A copy removed by hand goes from the list.
    QVERIFY(QDir(saves + QLatin1Char('/') + copia(QStringLiteral("02"))).removeRecursively());
    QVERIFY(QTest::qWaitFor([&] { return copias->cuantas() == 3; }, 10000));
    QCOMPARE(quitadas.size(), 1);
    // Before the removal the rows were 09, 03, 02, 01, so 02 was row 2.
    QCOMPARE(quitadas.at(0).at(1).toInt(), 2);

    // The launcher's own copy is listed before the call returns.
    QVERIFY(escribir(tarjeta, carta('D')));
    const QString hecha = lanzador->guardarPartida(saves, elf, QStringLiteral("mine"));
    QVERIFY(!hecha.isEmpty());
    // Four right after guardarPartida returns, with no wait, so the launcher's own copy is added
    // at once.
    QCOMPARE(copias->cuantas(), 4);
    QCOMPARE(copias->lista().constFirst().toMap().value(QStringLiteral("nombre")).toString(), hecha);
    QCOMPARE(reinicios.size(), 0);

    // Waits for any listing still running to finish before comparing against freshly computed
    // values.
    QVERIFY(QTest::qWaitFor([&] { return !copias->listando() && copias->resumen() == lanzador->resumenPartidas(saves); }, 10000));
    QCOMPARE(copias->lista(), lanzador->partidas(saves));
    QCOMPARE(copias->resumen().value(QStringLiteral("copias")).toInt(), 4);
}

void TestPartidas::antesDeJugar_data()
{
    QTest::addColumn<QStringList>("copias");
    // "huellas" runs mantenerCopias first, as after an earlier play; the row where an older copy
    // is reused relies on it. "guarda" is the suffix of the copy expected to hold the card, "new"
    // for a new copy, or empty for none.
    QTest::addColumn<bool>("huellas");   // fingerprints taken first (as after an earlier play)
    QTest::addColumn<char>("actual");    // the current card's letter; 0: no card
    QTest::addColumn<QString>("guarda"); // the copy that holds the card: a suffix, "new" or ""
    QTest::addColumn<QString>("enlace"); // the copy whose file a new copy shares
    QTest::addColumn<bool>("legible");
    QTest::newRow("same as the newest copy: nothing written")
        << QStringList{"01 auto B", "02 auto A"} << false << 'A' << QStringLiteral("02") << QString() << true;
    QTest::newRow("different: a safety copy")
        << QStringList{"01 auto A"} << false << 'B' << QStringLiteral("new") << QString() << true;
    QTest::newRow("same as an older copy: stored once")
        << QStringList{"01 launcher B", "02 auto A"} << true << 'B' << QStringLiteral("new") << QStringLiteral("01") << true;
    QTest::newRow("no copies yet") << QStringList{} << false << 'A' << QStringLiteral("new") << QString() << true;
    QTest::newRow("saves that do not read: copied all the same")
        << QStringList{"01 auto A"} << false << 'R' << QStringLiteral("new") << QString() << false;
    QTest::newRow("no memory card") << QStringList{"01 auto A"} << false << char(0) << QString() << QString() << false;
    QTest::newRow("no memory card at all") << QStringList{"01 auto A"} << false << 'X' << QStringLiteral("new") << QString() << false;
}

void TestPartidas::antesDeJugar()
{
    QFETCH(QStringList, copias);
    QFETCH(bool, huellas);
    QFETCH(char, actual);
    QFETCH(QString, guarda);
    QFETCH(QString, enlace);
    QFETCH(bool, legible);
    // With the game's directory named, a readable card's saves read, which "legible" checks.
    QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), kJuego.toUtf8()));
    ponerCopias(copias);
    if (huellas)
        lanzador->mantenerCopias(saves);
    if (actual)
        QVERIFY(escribir(tarjeta, carta(actual)));
    const QStringList antes = nombres(lanzador->partidas(saves));

    // The returned name is either a new preplay copy, the name of an existing identical copy, or
    // empty.
    const QString nombre = lanzador->copiaAntesDeJugar(saves, elf);
    const QStringList despues = nombres(lanzador->partidas(saves));
    // antesDeJugar records whether the card's saves read, which copy holds the card, and the card
    // path.
    QCOMPARE(lanzador->antesDeJugar.legible, legible);
    QCOMPARE(lanzador->antesDeJugar.copia, nombre);
    QCOMPARE(lanzador->antesDeJugar.tarjeta, tarjeta);
    if (guarda != QLatin1String("new")) {
        // Without "new", the call returns the copy that already holds the card (empty without a
        // card) and the listing is unchanged.
        QCOMPARE(nombre, guarda.isEmpty() ? QString() : copia(guarda));
        QCOMPARE(despues, antes);
        return;
    }
    QCOMPARE(despues.size(), antes.size() + 1);
    QCOMPARE(despues.constFirst(), nombre);
    const QString ruta = saves + QLatin1Char('/') + nombre;
    // Even cards whose saves do not read (R) or that are no card at all (X) are copied byte for
    // byte.
    QCOMPARE(leer(ruta + QStringLiteral("/Mcd001.ps2")), carta(actual));
    const QJsonObject datos = json(ruta + QStringLiteral("/save.json"));
    // The safety copy has origin "preplay" and an empty label.
    QCOMPARE(datos.value(QStringLiteral("source")).toString(), QStringLiteral("preplay"));
    QCOMPARE(datos.value(QStringLiteral("label")).toString(), QString());
    const QString identidad = platform::fileIdentity(ruta + QStringLiteral("/Mcd001.ps2"));
    for (const QString &n : antes) {
        const bool compartido = identidad == platform::fileIdentity(saves + QLatin1Char('/') + n + QStringLiteral("/Mcd001.ps2"));
        // The new card shares its file only with the copy named in "enlace", and with none when it
        // is empty.
        QCOMPARE(compartido, !enlace.isEmpty() && n == copia(enlace));
    }
    // Without a saves folder nothing is kept.
    QCOMPARE(lanzador->copiaAntesDeJugar(QString(), elf), QString());
}

// mantenerCopias removes what interrupted writers leave and keeps anything else found in the saves
// folder.
void TestPartidas::restosDeEscrituras()
{
    // What writers killed halfway leave: a copy folder whose card never got its name, one left
    // halfway through its removal, temporary files beside a listed copy and the launcher's files.
    ponerCopias({QStringLiteral("01 auto A"), QStringLiteral("02 launcher B")});
    // A copy folder whose card exists only under a temporary name is removed whole.
    const QString enCurso = saves + QStringLiteral("/20240101-000003");
    QVERIFY(escribir(enCurso + QStringLiteral("/save.json"), R"({"source":"preplay"})"));
    QVERIFY(escribir(enCurso + QStringLiteral("/Mcd001.ps2.Ab3xZ9"), QByteArray(4096, 't')));
    // A copy-named folder holding only save.json is removed.
    QVERIFY(escribir(saves + QStringLiteral("/20240101-000004/save.json"), R"({"source":"auto"})"));
    const QString listada = saves + QLatin1Char('/') + copia(QStringLiteral("01"));
    // Temporary files with a random six-character suffix, beside a listed copy's card and
    // description or beside the launcher's hidden file, are removed.
    QVERIFY(escribir(listada + QStringLiteral("/Mcd001.ps2.QQ12ab"), "half a card"));
    QVERIFY(escribir(listada + QStringLiteral("/save.json.k9k9k9"), "{"));
    QVERIFY(escribir(saves + QStringLiteral("/.kal-huellas.json.ZZ1234"), "{"));
    // Not left by a writer of the copies: kept.
    QVERIFY(escribir(saves + QStringLiteral("/notas/save.json"), R"({"label":"mine"})"));
    QVERIFY(escribir(listada + QStringLiteral("/Mcd001.ps2.bak"), "mine"));
    // A cardless copy-named folder that also holds another file is kept, unlike 20240101-000004.
    QVERIFY(escribir(saves + QStringLiteral("/20240101-000005/save.json"), R"({"source":"auto"})"));
    QVERIFY(escribir(saves + QStringLiteral("/20240101-000005/notes.txt"), "mine"));

    lanzador->mantenerCopias(saves);
    QVERIFY(!QFileInfo::exists(enCurso));
    QVERIFY(!QFileInfo::exists(saves + QStringLiteral("/20240101-000004")));
    QVERIFY(!QFileInfo::exists(listada + QStringLiteral("/Mcd001.ps2.QQ12ab")));
    QVERIFY(!QFileInfo::exists(listada + QStringLiteral("/save.json.k9k9k9")));
    QVERIFY(!QFileInfo::exists(saves + QStringLiteral("/.kal-huellas.json.ZZ1234")));
    QVERIFY(QFileInfo::exists(saves + QStringLiteral("/notas/save.json")));
    QVERIFY(QFileInfo::exists(listada + QStringLiteral("/Mcd001.ps2.bak")));
    QVERIFY(QFileInfo::exists(saves + QStringLiteral("/20240101-000005/notes.txt")));
    // The two copies laid out at the start are still the only ones listed.
    QCOMPARE(lanzador->partidas(saves).size(), 2);
}

// Each record is one slot: "slot" is the record index, "file" its file number, and the save number
// selects the "<number>.name" and "<number>.png" assets.
void TestPartidas::listaDeSlots()
{
    CardImage card;
    // Records 0, 1 and 3 are used (numbers 7, 12, 99); record 2 is left empty.
    card.addGame(kJuego.toStdString(), {partida(0, 2, 7, 3723.5f, "Altar"), partida(1, 0, 12, 0.0f, "Forest"),
                                        partida(3, 4, 99, 60.0f, "ABCDEFGH")});
    QVERIFY(card.save(tarjeta.toStdString(), true));
    const QString assets = tmp->filePath(QStringLiteral("game/.kal-save-slots"));
    // Surrounding spaces and CRLF are trimmed before the name is compared.
    QVERIFY(escribir(assets + QStringLiteral("/directory"), "  " + kJuego.toUtf8() + "\r\n"));
    // 7.name is trimmed, so the slot is named "Altar del Norte".
    QVERIFY(escribir(assets + QStringLiteral("/7.name"), "  Altar del Norte \n"));
    // A name that is only whitespace is ignored, so slot index 1 falls back to "Slot 2 · Forest":
    // the slot number plus one, then the card's label.
    QVERIFY(escribir(assets + QStringLiteral("/12.name"), " \n\t"));
    // A 513-byte name is not used either, so the last slot falls back to "Slot 4 · ABCDEFGH".
    QVERIFY(escribir(assets + QStringLiteral("/99.name"), QByteArray(513, 'n')));
    QVERIFY(escribir(assets + QStringLiteral("/99.png"), "png"));

    const QVariantList lista = lanzador->partidasIndividuales(elf);
    QCOMPARE(lista.size(), 3);
    const QVariantMap primero = lista[0].toMap();
    QCOMPARE(primero.value(QStringLiteral("slot")).toInt(), 0);
    QCOMPARE(primero.value(QStringLiteral("file")).toInt(), 2);
    QCOMPARE(primero.value(QStringLiteral("nombre")).toString(), QStringLiteral("Altar del Norte"));
    // 18:15:30 on the card's clock (UTC+9) is 09:15:30 UTC, the zone this test runs in.
    QCOMPARE(primero.value(QStringLiteral("fecha")).toString(), QStringLiteral("01/05/2024 09:15:30"));
    QCOMPARE(primero.value(QStringLiteral("segundos")).toDouble(), 3723.5);
    // There is no 7.png, so the image is an empty URL; 99.png becomes a file URL below.
    QCOMPARE(primero.value(QStringLiteral("imagen")).toUrl(), QUrl());
    QCOMPARE(lista[1].toMap().value(QStringLiteral("nombre")).toString(), QStringLiteral("Slot 2 · Forest"));
    const QVariantMap ultimo = lista[2].toMap();
    QCOMPARE(ultimo.value(QStringLiteral("slot")).toInt(), 3);
    QCOMPARE(ultimo.value(QStringLiteral("nombre")).toString(), QStringLiteral("Slot 4 · ABCDEFGH"));
    QCOMPARE(ultimo.value(QStringLiteral("imagen")).toUrl(), QUrl::fromLocalFile(assets + QStringLiteral("/99.png")));

    // KAL_MC0 points at another card; without a card there no slot is listed.
    qputenv("KAL_MC0", tmp->filePath(QStringLiteral("other.ps2")).toUtf8());
    // With KAL_MC0 pointing at a file that does not exist, no slot is listed; copying the card
    // there brings back all three.
    QCOMPARE(lanzador->partidasIndividuales(elf), QVariantList());
    QVERIFY(QFile::copy(tarjeta, tmp->filePath(QStringLiteral("other.ps2"))));
    QCOMPARE(lanzador->partidasIndividuales(elf).size(), 3);
}

// "directorio" is the directory file's content (null: no file). "danio" damages the card: 1 writes
// a record with save number 0, 2 breaks a FAT chain, 3 writes no card.
void TestPartidas::sinSlots_data()
{
    QTest::addColumn<QByteArray>("directorio");
    QTest::addColumn<int>("danio");
    const QByteArray nombre = kJuego.toUtf8();
    // Each of these directory files is rejected, so no game is looked for even on an intact card.
    QTest::newRow("directory file of 33 bytes") << QByteArray(33, 'A') << 0;
    QTest::newRow("names a/b") << QByteArray("a/b") << 0;
    QTest::newRow("names a\\b") << QByteArray("a\\b") << 0;
    QTest::newRow("only white space") << QByteArray(" \n ") << 0;
    QTest::newRow("no directory file") << QByteArray() << 0;
    QTest::newRow("another game") << QByteArray("BASCUS-00000XXXX") << 0;
    QTest::newRow("save number 0 in one record") << nombre << 1;
    QTest::newRow("damaged chain") << nombre << 2;
    QTest::newRow("no card") << nombre << 3;
}

void TestPartidas::sinSlots()
{
    QFETCH(QByteArray, directorio);
    QFETCH(int, danio);
    const std::string juego = kJuego.toStdString();
    CardImage card;
    card.addGame(juego, {partida(0, 0, 1, 1.0f, "A"), partida(1, 1, 2, 1.0f, "B")});
    if (danio == 1)
        card.setIndexRecord(juego, 1, 1, CardImage::kMarker, 1.0f, 0, 0);
    // Sets the FAT entry of the fourth cluster of the game's data1.bin to 0.
    if (danio == 2)
        card.setFat(card.clusters(juego + "/data1.bin")[3], 0);
    if (danio != 3)
        QVERIFY(card.save(tarjeta.toStdString(), true));
    if (!directorio.isNull())
        QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), directorio));
    // Every row gives no slots, and selecting slot 0 is refused as well.
    QCOMPARE(lanzador->partidasIndividuales(elf), QVariantList());
    QVERIFY(!lanzador->seleccionarPartida(elf, 0));
}

// Without the game running, selecting a slot only records it in slotPendiente, after checking the
// slot is on the card.
void TestPartidas::seleccionarSinJuego()
{
    CardImage card;
    card.addGame(kJuego.toStdString(), {partida(0, 0, 1, 1.0f, "A"), partida(1, 1, 2, 1.0f, "B"),
                                        partida(3, 3, 4, 1.0f, "D")});
    // Saved without spare areas; slots are read from such cards too.
    QVERIFY(card.save(tarjeta.toStdString(), false));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), kJuego.toUtf8()));
    // A link beside the executable: the pending slot belongs to the file it points to.
    const QString enlace = tmp->filePath(QStringLiteral("game/atajo"));
    QVERIFY(QFile::link(elf, enlace));

    // -1, the empty record 2 and the nonexistent 4 are refused, and the pending slot stays -1.
    for (int slot : {-1, 2, 4})
        QVERIFY(!lanzador->seleccionarPartida(elf, slot));
    QCOMPARE(lanzador->slotPendiente, -1);
    // The link is resolved: elfActual becomes the canonical path of the executable it points to.
    QVERIFY(lanzador->seleccionarPartida(enlace, 3));
    QCOMPARE(lanzador->slotPendiente, 3);
    QCOMPARE(lanzador->elfActual, QFileInfo(elf).canonicalFilePath());
    // A later choice replaces the pending slot.
    QVERIFY(lanzador->seleccionarPartida(elf, 0));
    QCOMPARE(lanzador->slotPendiente, 0);
}

// While the game runs, a choice is sent as a request file in the menu folder, and only for the
// executable that is running.
void TestPartidas::seleccionarDuranteLaPartida()
{
    CardImage card;
    card.addGame(kJuego.toStdString(), {partida(0, 0, 1, 1.0f, "A"), partida(2, 2, 3, 1.0f, "C")});
    QVERIFY(card.save(tarjeta.toStdString(), true));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), kJuego.toUtf8()));
    // Another build with its own card and the same save directory.
    const QString otro = tmp->filePath(QStringLiteral("other/SCUS_904.21"));
    QVERIFY(escribir(otro, "elf"));
    // The other build's card has the same content, yet selecting through it must still be refused.
    QVERIFY(card.save(tmp->filePath(QStringLiteral("other/Mcd001.ps2")).toStdString(), true));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("other/.kal-save-slots/directory")), kJuego.toUtf8()));

    const QString menu = tmp->filePath(QStringLiteral("menu-settings/run"));
    QVERIFY(QDir().mkpath(menu));
    const QString peticion = menu + QStringLiteral("/load.request");
    arrancarJuego();
    // The test sets the running executable and menu folder that a real launch would set.
    lanzador->elfActual = QFileInfo(elf).canonicalFilePath();
    lanzador->carpetaMenu = menu;

    // Refused for another executable, and for slot 1, which is empty on this card; neither writes
    // a request.
    QVERIFY(!lanzador->seleccionarPartida(otro, 0));
    QVERIFY(!lanzador->seleccionarPartida(elf, 1));
    QVERIFY(!QFileInfo::exists(peticion));
    QVERIFY(lanzador->seleccionarPartida(elf, 2));
    // The request holds the slot number and a newline.
    QCOMPARE(leer(peticion), QByteArray("2\n"));
    // Until the game takes the request, no other one is sent.
    QVERIFY(!lanzador->seleccionarPartida(elf, 0));
    QCOMPARE(leer(peticion), QByteArray("2\n"));
    QVERIFY(QFile::remove(peticion));
    QVERIFY(lanzador->seleccionarPartida(elf, 0));
    QCOMPARE(leer(peticion), QByteArray("0\n"));
    // A request sent while running leaves no pending slot.
    QCOMPARE(lanzador->slotPendiente, -1);
    // The request file is the only file left in the menu folder, so whatever produced it left no
    // temporary file beside it.
    QCOMPARE(QDir(menu).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("load.request")});

    QVERIFY(QFile::remove(peticion));
    lanzador->carpetaMenu.clear();
    // Without a menu folder the request cannot be sent, so the choice is refused.
    QVERIFY(!lanzador->seleccionarPartida(elf, 0));
}

// Runs the tests with a non-GUI application object, which the QProcess, signal and timer waits
// above need.
QTEST_GUILESS_MAIN(TestPartidas)
#include "tst_partidas.moc"
