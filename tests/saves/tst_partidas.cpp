// Lanzador's save copies and slots on real folders, real card images and, for the running
// game, a real child process.
#include "card_image.h"
#include "lanzador.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>

namespace {

const QString kJuego = QStringLiteral("BASCUS-90421KALD");
constexpr qint64 kTamano = 8650752;

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(contenido) == contenido.size();
}

QByteArray tarjetaDe(char relleno)
{
    return QByteArray(kTamano, relleno);
}

QJsonObject json(const QString &ruta)
{
    return QJsonDocument::fromJson(leer(ruta)).object();
}

QStringList nombres(const QVariantList &lista)
{
    QStringList salida;
    for (const QVariant &v : lista)
        salida << v.toMap().value(QStringLiteral("nombre")).toString();
    return salida;
}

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

// Files above this size cannot be written while it is in force (EFBIG), as on a full disk.
class LimiteEscritura
{
public:
    explicit LimiteEscritura(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &anterior);
        rlimit nuevo = anterior;
        nuevo.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &nuevo);
    }
    ~LimiteEscritura() { setrlimit(RLIMIT_FSIZE, &anterior); }

private:
    rlimit anterior{};
};

} // namespace

class TestPartidas : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Lanzador creates its data folder below the user's folders: keep it in a scratch place.
        static QTemporaryDir casa;
        qputenv("HOME", casa.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (casa.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (casa.path() + QStringLiteral("/cache")).toUtf8());
        qputenv("TZ", "UTC0");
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
    void listaDeSlots();
    void sinSlots_data();
    void sinSlots();
    void seleccionarSinJuego();
    void seleccionarDuranteLaPartida();

private:
    void arrancarJuego();

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<Lanzador> lanzador;
    QString saves, elf, tarjeta;
};

void TestPartidas::init()
{
    tmp = std::make_unique<QTemporaryDir>();
    saves = tmp->filePath(QStringLiteral("data/kal1/saves"));
    elf = tmp->filePath(QStringLiteral("game/SCUS_904.21"));
    tarjeta = tmp->filePath(QStringLiteral("game/Mcd001.ps2"));
    QVERIFY(escribir(elf, QByteArray("\x7F" "ELF", 4)));
    lanzador = std::make_unique<Lanzador>();
}

void TestPartidas::cleanup()
{
    if (lanzador && lanzador->proceso) {
        lanzador->proceso->kill();
        lanzador->proceso->waitForFinished();
    }
    lanzador.reset();
    tmp.reset();
    qunsetenv("KAL_MC0");
}

void TestPartidas::arrancarJuego()
{
    // The running game as far as the save methods can tell: a live child process.
    lanzador->proceso = std::make_unique<QProcess>();
    lanzador->proceso->start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(lanzador->proceso->waitForStarted());
    QVERIFY(lanzador->jugando());
}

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

void TestPartidas::copiasEnElMismoSegundo()
{
    const QByteArray bytes = tarjetaDe('A');
    QVERIFY(escribir(tarjeta, bytes));
    // Three copies in one second; try again when a second boundary falls between them.
    for (int intento = 0; intento < 5; ++intento) {
        QDir(saves).removeRecursively();
        const QDateTime antes = QDateTime::currentDateTime();
        const QString a = lanzador->guardarPartida(saves, elf, QStringLiteral("uno"));
        const QString b = lanzador->guardarPartida(saves, elf, QStringLiteral("dos"));
        const QString c = lanzador->guardarPartida(saves, elf, QStringLiteral("tres"));
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
        if (QDateTime::currentDateTime().toSecsSinceEpoch() != antes.toSecsSinceEpoch())
            continue;
        const QString base = antes.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QCOMPARE(a, base);
        QCOMPARE(b, base + QStringLiteral("-2"));
        QCOMPARE(c, base + QStringLiteral("-3"));

        const QJsonObject datos = json(saves + QLatin1Char('/') + b + QStringLiteral("/save.json"));
        QCOMPARE(datos.value(QStringLiteral("label")).toString(), QStringLiteral("dos"));
        QCOMPARE(datos.value(QStringLiteral("time")).toString(), antes.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(datos.value(QStringLiteral("source")).toString(), QStringLiteral("launcher"));
        QCOMPARE(datos.value(QStringLiteral("card")).toString(), QStringLiteral("Mcd001.ps2"));
        QCOMPARE(datos.value(QStringLiteral("bytes")).toInteger(), kTamano);
        QCOMPARE(leer(saves + QLatin1Char('/') + c + QStringLiteral("/Mcd001.ps2")), bytes);
        // save.json is written indented.
        QVERIFY(leer(saves + QLatin1Char('/') + a + QStringLiteral("/save.json")).contains("\n    \"label\""));
        return;
    }
    QFAIL("never managed three copies within one second");
}

void TestPartidas::nombreOcupadoPorArchivo()
{
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    // Plain files holding the names of this second and the next few ones.
    const QDateTime ahora = QDateTime::currentDateTime();
    for (int s = 0; s < 4; ++s)
        QVERIFY(escribir(saves + QLatin1Char('/') + ahora.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss")), "x"));
    const QString nombre = lanzador->guardarPartida(saves, elf, QString());
    QVERIFY2(nombre.endsWith(QStringLiteral("-2")), qPrintable(nombre));
    QVERIFY(QFileInfo(saves + QLatin1Char('/') + nombre + QStringLiteral("/Mcd001.ps2")).isFile());
}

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
    QCOMPARE(lanzador->partidas(saves).value(0).toMap().value(QStringLiteral("etiqueta")).toString(), guardada);
}

void TestPartidas::copiaQueNoSeEscribeNoQueda()
{
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    QVERIFY(QDir().mkpath(saves));
    {
        // The card (8 MB) cannot be written: nothing may be left behind.
        LimiteEscritura limite(1024 * 1024);
        QCOMPARE(lanzador->guardarPartida(saves, elf, QStringLiteral("lleno")), QString());
    }
    QCOMPARE(QDir(saves).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestPartidas::listaDeCopias()
{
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
    QCOMPARE(nombres(lista), (QStringList{QStringLiteral("20240503-120000"), QStringLiteral("20240502-090000"),
                                          QStringLiteral("20240501-181500-2"), QStringLiteral("20240501-181500")}));
    const QVariantMap completa = lista[3].toMap();
    QCOMPARE(completa.value(QStringLiteral("etiqueta")).toString(), QStringLiteral("Altar"));
    QCOMPARE(completa.value(QStringLiteral("fecha")).toString(), QStringLiteral("2024-05-01 18:15:00"));
    QCOMPARE(completa.value(QStringLiteral("origen")).toString(), QStringLiteral("auto"));
    QCOMPARE(completa.value(QStringLiteral("ruta")).toString(), QDir(saves).absoluteFilePath(QStringLiteral("20240501-181500")));
    for (int i : {1, 2}) {
        const QVariantMap sinDatos = lista[i].toMap();
        QCOMPARE(sinDatos.value(QStringLiteral("etiqueta")).toString(), QString());
        QCOMPARE(sinDatos.value(QStringLiteral("origen")).toString(), QString());
        QCOMPARE(sinDatos.value(QStringLiteral("fecha")), sinDatos.value(QStringLiteral("nombre")));
    }
    QCOMPARE(lista[0].toMap().value(QStringLiteral("fecha")).toString(), QStringLiteral("20240503-120000"));
    QCOMPARE(lanzador->partidas(QString()), QVariantList());
    QCOMPARE(lanzador->partidas(tmp->filePath(QStringLiteral("missing"))), QVariantList());
}

void TestPartidas::guardarSinTarjeta()
{
    QCOMPARE(lanzador->guardarPartida(saves, elf, QStringLiteral("x")), QString());
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    QCOMPARE(lanzador->guardarPartida(QString(), elf, QStringLiteral("x")), QString());
    QVERIFY(!QFileInfo::exists(saves));
}

void TestPartidas::importar_data()
{
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<qint64>("tamano");
    QTest::addColumn<QString>("etiqueta");
    QTest::newRow("PCSX2 card") << QStringLiteral("my.old card.ps2") << kTamano << QStringLiteral("my.old card");
    QTest::newRow("no extension") << QStringLiteral("tarjeta") << kTamano << QStringLiteral("tarjeta");
    QTest::newRow("without spare areas") << QStringLiteral("plain.ps2") << qint64(8388608) << QString();
    QTest::newRow("one byte more") << QStringLiteral("big.ps2") << kTamano + 1 << QString();
    QTest::newRow("empty") << QStringLiteral("empty.ps2") << qint64(0) << QString();
    QTest::newRow("missing") << QStringLiteral("missing.ps2") << qint64(-1) << QString();
}

void TestPartidas::importar()
{
    QFETCH(QString, archivo);
    QFETCH(qint64, tamano);
    QFETCH(QString, etiqueta);
    const QString ruta = tmp->filePath(QStringLiteral("fuera/") + archivo);
    if (tamano >= 0)
        QVERIFY(escribir(ruta, QByteArray(tamano, 'I')));
    const QString nombre = lanzador->importarPartida(saves, ruta);
    if (etiqueta.isEmpty()) {
        QCOMPARE(nombre, QString());
        QCOMPARE(lanzador->partidas(saves), QVariantList());
        return;
    }
    QVERIFY(!nombre.isEmpty());
    const QJsonObject datos = json(saves + QLatin1Char('/') + nombre + QStringLiteral("/save.json"));
    QCOMPARE(datos.value(QStringLiteral("label")).toString(), etiqueta);
    QCOMPARE(datos.value(QStringLiteral("source")).toString(), QStringLiteral("import"));
    QCOMPARE(leer(saves + QLatin1Char('/') + nombre + QStringLiteral("/Mcd001.ps2")), leer(ruta));
    QCOMPARE(lanzador->importarPartida(QString(), ruta), QString());
}

void TestPartidas::restaurar_data()
{
    QTest::addColumn<bool>("hayTarjeta");
    QTest::addColumn<bool>("igual");
    QTest::addColumn<bool>("copiaPrevia");
    QTest::addColumn<qint64>("tamano");
    QTest::newRow("different card: backup first") << true << false << true << kTamano;
    QTest::newRow("identical card: nothing written") << true << true << false << kTamano;
    QTest::newRow("no card yet: no backup") << false << false << false << kTamano;
    // The card reader takes cards without the pages' spare areas too.
    QTest::newRow("copy without spare areas") << true << false << true << qint64(8388608);
}

void TestPartidas::restaurar()
{
    QFETCH(bool, hayTarjeta);
    QFETCH(bool, igual);
    QFETCH(bool, copiaPrevia);
    QFETCH(qint64, tamano);
    const QByteArray copia(tamano, 'B');
    const QByteArray actual = igual ? copia : tarjetaDe('A');
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), copia));
    if (hayTarjeta)
        QVERIFY(escribir(tarjeta, actual));
    const QDateTime escrita = QFileInfo(tarjeta).lastModified();

    QVERIFY(lanzador->restaurarPartida(saves, QStringLiteral("20240501-181500"), elf));
    QCOMPARE(leer(tarjeta), copia);
    const QVariantList lista = lanzador->partidas(saves);
    QCOMPARE(lista.size(), copiaPrevia ? 2 : 1);
    if (copiaPrevia) {
        const QVariantMap respaldo = lista[0].toMap();
        QCOMPARE(respaldo.value(QStringLiteral("etiqueta")).toString(), QStringLiteral("before 20240501-181500"));
        QCOMPARE(respaldo.value(QStringLiteral("origen")).toString(), QStringLiteral("backup"));
        QCOMPARE(leer(respaldo.value(QStringLiteral("ruta")).toString() + QStringLiteral("/Mcd001.ps2")), actual);
    }
    if (igual)
        QCOMPARE(QFileInfo(tarjeta).lastModified(), escrita);
}

void TestPartidas::restaurarConCopiaFallidaNoTocaLaTarjeta()
{
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), tarjetaDe('B')));
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    {
        LimiteEscritura limite(1024 * 1024);
        QVERIFY(!lanzador->restaurarPartida(saves, QStringLiteral("20240501-181500"), elf));
    }
    QCOMPARE(leer(tarjeta), tarjetaDe('A'));
    QCOMPARE(nombres(lanzador->partidas(saves)), QStringList{QStringLiteral("20240501-181500")});
}

void TestPartidas::restaurarRechazado_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<int>("caso");
    QTest::newRow("game running") << QStringLiteral("20240501-181500") << 1;
    QTest::newRow("card of another size") << QStringLiteral("plain") << 0;
    QTest::newRow("copy missing") << QStringLiteral("20990101-000000") << 0;
    QTest::newRow("empty name") << QString() << 0;
    QTest::newRow("dot dot") << QStringLiteral("..") << 0;
    QTest::newRow("path") << QStringLiteral("../outside") << 0;
    QTest::newRow("backslash") << QStringLiteral("..\\outside") << 0;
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
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), tarjetaDe('B')));
    QVERIFY(escribir(saves + QStringLiteral("/plain/Mcd001.ps2"), QByteArray(8388608 + 528, 'P')));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("data/kal1/outside/Mcd001.ps2")), tarjetaDe('O')));
    QVERIFY(QFile::link(tmp->filePath(QStringLiteral("data/kal1/outside")), saves + QStringLiteral("/enlace")));
    QVERIFY(QDir().mkpath(saves + QStringLiteral("/tarjeta-enlazada")));
    QVERIFY(QFile::link(tmp->filePath(QStringLiteral("data/kal1/outside/Mcd001.ps2")),
                        saves + QStringLiteral("/tarjeta-enlazada/Mcd001.ps2")));
    QVERIFY(escribir(tarjeta, tarjetaDe('A')));
    if (caso == 1)
        arrancarJuego();

    const QString carpeta = caso == 2 ? QString() : saves;
    const QString juego = caso == 3 ? QString() : elf;
    QVERIFY(!lanzador->restaurarPartida(carpeta, nombre, juego));
    QCOMPARE(leer(tarjeta), tarjetaDe('A'));
    QCOMPARE(lanzador->partidas(saves).size(), 3);
}

void TestPartidas::borrar()
{
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/Mcd001.ps2"), "card"));
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/save.json"), "{}"));
    QVERIFY(escribir(saves + QStringLiteral("/20240501-181500/extra/notes.txt"), "notes"));
    QVERIFY(escribir(saves + QStringLiteral("/20240502-181500/Mcd001.ps2"), "card"));
    arrancarJuego();   // deleting does not depend on the game
    QVERIFY(lanzador->borrarPartida(saves, QStringLiteral("20240501-181500")));
    QVERIFY(!QFileInfo::exists(saves + QStringLiteral("/20240501-181500")));
    QCOMPARE(nombres(lanzador->partidas(saves)), QStringList{QStringLiteral("20240502-181500")});
}

void TestPartidas::borrarRechazado_data()
{
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("no card in the folder") << QStringLiteral("data/kal1/saves") << QStringLiteral("sin-tarjeta");
    QTest::newRow("missing") << QStringLiteral("data/kal1/saves") << QStringLiteral("20990101-000000");
    QTest::newRow("a file") << QStringLiteral("data/kal1/saves") << QStringLiteral("Mcd001.ps2");
    QTest::newRow("dot") << QStringLiteral("data/kal1/saves/20240501-181500") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("data/kal1/saves/20240501-181500/sub") << QStringLiteral("..");
    QTest::newRow("parent path") << QStringLiteral("data/kal1/saves/sin-tarjeta") << QStringLiteral("../20240501-181500");
    QTest::newRow("backslash") << QStringLiteral("data/kal1/saves/sin-tarjeta") << QStringLiteral("..\\20240501-181500");
    QTest::newRow("empty name") << QStringLiteral("data/kal1/saves") << QString();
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
    const QString base = carpeta.isEmpty() ? QString() : tmp->filePath(carpeta);
    QVERIFY(!lanzador->borrarPartida(base, nombre));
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
    QVERIFY(!lanzador->borrarPartida(saves, QStringLiteral("20240501-181500")));
    QCOMPARE(leer(fuera + QStringLiteral("/document.txt")), QByteArray("keep me"));
    QVERIFY(QFileInfo(fuera + QStringLiteral("/Mcd001.ps2")).isFile());

    // A real copy holding a link to that folder: the copy goes, the link's target stays.
    QVERIFY(escribir(saves + QStringLiteral("/20240502-181500/Mcd001.ps2"), "card"));
    QVERIFY(QFile::link(fuera, saves + QStringLiteral("/20240502-181500/link")));
    QVERIFY(lanzador->borrarPartida(saves, QStringLiteral("20240502-181500")));
    QVERIFY(!QFileInfo::exists(saves + QStringLiteral("/20240502-181500")));
    QCOMPARE(leer(fuera + QStringLiteral("/document.txt")), QByteArray("keep me"));
}

void TestPartidas::listaDeSlots()
{
    CardImage card;
    card.addGame(kJuego.toStdString(), {partida(0, 2, 7, 3723.5f, "Altar"), partida(1, 0, 12, 0.0f, "Forest"),
                                        partida(3, 4, 99, 60.0f, "ABCDEFGH")});
    QVERIFY(card.save(tarjeta.toStdString(), true));
    const QString assets = tmp->filePath(QStringLiteral("game/.kal-save-slots"));
    QVERIFY(escribir(assets + QStringLiteral("/directory"), "  " + kJuego.toUtf8() + "\r\n"));
    QVERIFY(escribir(assets + QStringLiteral("/7.name"), "  Altar del Norte \n"));
    QVERIFY(escribir(assets + QStringLiteral("/12.name"), " \n\t"));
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
    QCOMPARE(primero.value(QStringLiteral("imagen")).toUrl(), QUrl());
    QCOMPARE(lista[1].toMap().value(QStringLiteral("nombre")).toString(), QStringLiteral("Slot 2 · Forest"));
    const QVariantMap ultimo = lista[2].toMap();
    QCOMPARE(ultimo.value(QStringLiteral("slot")).toInt(), 3);
    QCOMPARE(ultimo.value(QStringLiteral("nombre")).toString(), QStringLiteral("Slot 4 · ABCDEFGH"));
    QCOMPARE(ultimo.value(QStringLiteral("imagen")).toUrl(), QUrl::fromLocalFile(assets + QStringLiteral("/99.png")));

    // KAL_MC0 points at another card; without a card there no slot is listed.
    qputenv("KAL_MC0", tmp->filePath(QStringLiteral("other.ps2")).toUtf8());
    QCOMPARE(lanzador->partidasIndividuales(elf), QVariantList());
    QVERIFY(QFile::copy(tarjeta, tmp->filePath(QStringLiteral("other.ps2"))));
    QCOMPARE(lanzador->partidasIndividuales(elf).size(), 3);
}

void TestPartidas::sinSlots_data()
{
    QTest::addColumn<QByteArray>("directorio");
    QTest::addColumn<int>("danio");
    const QByteArray nombre = kJuego.toUtf8();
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
    if (danio == 2)
        card.setFat(card.clusters(juego + "/data1.bin")[3], 0);
    if (danio != 3)
        QVERIFY(card.save(tarjeta.toStdString(), true));
    if (!directorio.isNull())
        QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), directorio));
    QCOMPARE(lanzador->partidasIndividuales(elf), QVariantList());
    QVERIFY(!lanzador->seleccionarPartida(elf, 0));
}

void TestPartidas::seleccionarSinJuego()
{
    CardImage card;
    card.addGame(kJuego.toStdString(), {partida(0, 0, 1, 1.0f, "A"), partida(1, 1, 2, 1.0f, "B"),
                                        partida(3, 3, 4, 1.0f, "D")});
    QVERIFY(card.save(tarjeta.toStdString(), false));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), kJuego.toUtf8()));
    // A link beside the executable: the pending slot belongs to the file it points to.
    const QString enlace = tmp->filePath(QStringLiteral("game/atajo"));
    QVERIFY(QFile::link(elf, enlace));

    for (int slot : {-1, 2, 4})
        QVERIFY(!lanzador->seleccionarPartida(elf, slot));
    QCOMPARE(lanzador->slotPendiente, -1);
    QVERIFY(lanzador->seleccionarPartida(enlace, 3));
    QCOMPARE(lanzador->slotPendiente, 3);
    QCOMPARE(lanzador->elfActual, QFileInfo(elf).canonicalFilePath());
    QVERIFY(lanzador->seleccionarPartida(elf, 0));
    QCOMPARE(lanzador->slotPendiente, 0);
}

void TestPartidas::seleccionarDuranteLaPartida()
{
    CardImage card;
    card.addGame(kJuego.toStdString(), {partida(0, 0, 1, 1.0f, "A"), partida(2, 2, 3, 1.0f, "C")});
    QVERIFY(card.save(tarjeta.toStdString(), true));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("game/.kal-save-slots/directory")), kJuego.toUtf8()));
    // Another build with its own card and the same save directory.
    const QString otro = tmp->filePath(QStringLiteral("other/SCUS_904.21"));
    QVERIFY(escribir(otro, "elf"));
    QVERIFY(card.save(tmp->filePath(QStringLiteral("other/Mcd001.ps2")).toStdString(), true));
    QVERIFY(escribir(tmp->filePath(QStringLiteral("other/.kal-save-slots/directory")), kJuego.toUtf8()));

    const QString menu = tmp->filePath(QStringLiteral("menu-settings/run"));
    QVERIFY(QDir().mkpath(menu));
    const QString peticion = menu + QStringLiteral("/load.request");
    arrancarJuego();
    lanzador->elfActual = QFileInfo(elf).canonicalFilePath();
    lanzador->carpetaMenu = menu;

    QVERIFY(!lanzador->seleccionarPartida(otro, 0));
    QVERIFY(!lanzador->seleccionarPartida(elf, 1));
    QVERIFY(!QFileInfo::exists(peticion));
    QVERIFY(lanzador->seleccionarPartida(elf, 2));
    QCOMPARE(leer(peticion), QByteArray("2\n"));
    // Until the game takes the request, no other one is sent.
    QVERIFY(!lanzador->seleccionarPartida(elf, 0));
    QCOMPARE(leer(peticion), QByteArray("2\n"));
    QVERIFY(QFile::remove(peticion));
    QVERIFY(lanzador->seleccionarPartida(elf, 0));
    QCOMPARE(leer(peticion), QByteArray("0\n"));
    QCOMPARE(lanzador->slotPendiente, -1);
    QCOMPARE(QDir(menu).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("load.request")});

    QVERIFY(QFile::remove(peticion));
    lanzador->carpetaMenu.clear();
    QVERIFY(!lanzador->seleccionarPartida(elf, 0));
}

QTEST_GUILESS_MAIN(TestPartidas)
#include "tst_partidas.moc"
