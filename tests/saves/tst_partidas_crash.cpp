// Crash safety of the save copies: a process saving, restoring or making the safety copy before
// a play is killed with SIGKILL while it stands inside the write of a card (the helper stops
// itself there and says so): one page in, halfway or one byte short of the end of the first to
// fourth card it writes. Afterwards every listed copy holds a complete card and the current
// card holds its old bytes (or, after a finished restore, the new ones), never a torn mix.
// The retention of the automatic copies is killed before each of its file-system operations in
// turn: no listed copy is ever torn, and no copy that retention keeps is ever gone.
#include "card_image.h"
#include "lanzador.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr qint64 kTamano = 8650752;
// The byte the helper changes in the current card before each copy (in the last page's data).
constexpr qint64 kVariante = kTamano - 528;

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

// Real cards that read as memory cards and still differ almost all through (every byte no file
// uses carries a pattern of their own), so a torn write cannot pass for either.
QByteArray tarjeta(int semilla)
{
    CardImage card;
    CardImage::Save s;
    s.file = semilla % 5;
    s.number = semilla;
    s.label = "card " + std::to_string(semilla);
    card.addGame("BASLUS-21000KAL", {s});
    card.fillFree(std::uint8_t(semilla * 37));
    const std::vector<std::uint8_t> bytes = card.image(true);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// `copia` is `original`, but for the byte the helper may have changed.
bool igualSalvoVariante(QByteArray copia, const QByteArray &original)
{
    if (copia.size() != original.size())
        return false;
    copia[kVariante] = original[kVariante];
    return copia == original;
}

// Whether the process holds open a regular file of exactly `tamano` bytes: the card it was
// stopped in the middle of writing, whether or not that file has a name yet.
bool abiertoConTamano(qint64 pid, qint64 tamano)
{
    const QString carpeta = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(carpeta).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info;
        if (::stat(QFile::encodeName(carpeta + QLatin1Char('/') + fd).constData(), &info) == 0
            && S_ISREG(info.st_mode) && info.st_size == tamano)
            return true;
    }
    return false;
}

// Starts the helper and reads its one line: where it stopped, or that it finished.
QByteArray lineaDelAyudante(QProcess &proceso, const QStringList &argumentos)
{
    proceso.start(QStringLiteral(KAL_BIN_DIR "/partidas_crash_helper"), argumentos);
    if (!proceso.waitForStarted(20000))
        return "not started: " + proceso.errorString().toUtf8();
    QByteArray salida;
    const QDeadlineTimer plazo(60000);
    while (!salida.endsWith('\n') && proceso.state() == QProcess::Running && !plazo.hasExpired()) {
        proceso.waitForReadyRead(int(qMax<qint64>(1, plazo.remainingTime())));
        salida += proceso.readAllStandardOutput();
    }
    return salida + proceso.readAllStandardOutput();
}

// The copies a saves folder lists, by name, with their cards.
QMap<QString, QByteArray> listadas(const QString &saves)
{
    QMap<QString, QByteArray> copias;
    Lanzador lanzador;
    for (const QVariant &registro : lanzador.partidas(saves)) {
        const QVariantMap r = registro.toMap();
        copias.insert(r.value(QStringLiteral("nombre")).toString(),
                      leer(r.value(QStringLiteral("ruta")).toString() + QStringLiteral("/Mcd001.ps2")));
    }
    return copias;
}

} // namespace

class TestPartidasCrash : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        static QTemporaryDir casa;
        qputenv("HOME", casa.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (casa.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (casa.path() + QStringLiteral("/cache")).toUtf8());
        qunsetenv("KAL_MC0");
    }

private slots:
    void matarDuranteLaEscritura_data();
    void matarDuranteLaEscritura();
    void matarDuranteLaRetencion();
};

void TestPartidasCrash::matarDuranteLaEscritura_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<int>("parada");
    QTest::addColumn<qint64>("corte");
    QTest::addColumn<bool>("nuevaActual"); // the current card holds the new bytes afterwards
    // guardarPartida and copiaAntesDeJugar write one card per copy (the card changes between
    // them). restaurarPartida of B and then of A writes a backup of the current card and then
    // the current card itself, twice.
    const struct
    {
        const char *modo;
        int parada;
        bool nuevaActual;
        const char *que;
    } casos[] = {
        {"guardar", 1, false, "first copy"},
        {"guardar", 3, false, "third copy"},
        {"jugar", 1, false, "first safety copy"},
        {"jugar", 3, false, "third safety copy"},
        {"restaurar", 1, false, "backup"},
        {"restaurar", 2, false, "current card"},
        {"restaurar", 3, true, "second backup"},
        {"restaurar", 4, true, "current card again"},
    };
    for (const auto &caso : casos) {
        for (const qint64 corte : {qint64(4096), kTamano / 2, kTamano - 1})
            QTest::addRow("%s, %s, at byte %lld", caso.modo, caso.que, static_cast<long long>(corte))
                << QString::fromLatin1(caso.modo) << caso.parada << corte << caso.nuevaActual;
    }
}

void TestPartidasCrash::matarDuranteLaEscritura()
{
    QFETCH(QString, modo);
    QFETCH(int, parada);
    QFETCH(qint64, corte);
    QFETCH(bool, nuevaActual);
    QTemporaryDir tmp;
    const QString saves = tmp.filePath(QStringLiteral("saves"));
    const QString elf = tmp.filePath(QStringLiteral("game/SCUS_904.21"));
    const QString actual = tmp.filePath(QStringLiteral("game/Mcd001.ps2"));
    const QByteArray a = tarjeta(1), b = tarjeta(2);
    QVERIFY(a != b && a.size() == kTamano);
    QVERIFY(escribir(elf, "elf"));
    QVERIFY(escribir(actual, a));
    QVERIFY(escribir(saves + QStringLiteral("/A/Mcd001.ps2"), a));
    QVERIFY(escribir(saves + QStringLiteral("/B/Mcd001.ps2"), b));

    QProcess proceso;
    const QByteArray salida = lineaDelAyudante(proceso, {modo, saves, elf, QString::number(parada), QString::number(corte)});
    // The helper stands inside the write of a card, with exactly `corte` bytes of it written.
    QCOMPARE(salida, "dentro " + QByteArray::number(corte) + '\n');
    QVERIFY2(abiertoConTamano(proceso.processId(), corte), "no file of the cut's size is open");
    proceso.kill();
    QVERIFY(proceso.waitForFinished(20000));
    QCOMPARE(proceso.exitStatus(), QProcess::CrashExit);

    const QByteArray tarjetaActual = leer(actual);
    QVERIFY2(igualSalvoVariante(tarjetaActual, a) || tarjetaActual == b, "the current card is neither the old nor the new one");
    QCOMPARE(tarjetaActual == b, nuevaActual);
    const QMap<QString, QByteArray> copias = listadas(saves);
    QVERIFY(copias.contains(QStringLiteral("A")) && copias.contains(QStringLiteral("B")));
    // The copies written before the stopped one are all there (a restore writes one in two).
    QCOMPARE(copias.size(), modo == QLatin1String("restaurar") ? 2 + parada / 2 : 2 + parada - 1);
    for (auto it = copias.cbegin(); it != copias.cend(); ++it)
        QVERIFY2(igualSalvoVariante(it.value(), a) || it.value() == b, qPrintable(QStringLiteral("torn copy ") + it.key()));
}

void TestPartidasCrash::matarDuranteLaRetencion()
{
    // Copies of four cards, oldest first: <name, origin, pinned, card>. Two automatic copies
    // are kept; the pinned one is not counted. Kept: 02, 03, 06, 07 and 08; 07 and 06 then
    // become second names of 03's and 02's files.
    const QByteArray cartas[] = {tarjeta(11), tarjeta(12), tarjeta(13)};
    const struct
    {
        const char *nombre;
        const char *origen;
        bool fijada;
        int carta;
    } copias[] = {
        {"20240101-000001", "auto", false, 0},  {"20240101-000002", "auto", true, 1},
        {"20240101-000003", "launcher", false, 2}, {"20240101-000004", "preplay", false, 2},
        {"20240101-000005", "auto", false, 0},  {"20240101-000006", "backup", false, 1},
        {"20240101-000007", "auto", false, 2},  {"20240101-000008", "auto", false, 0},
    };
    const QStringList conservadas = {"20240101-000002", "20240101-000003", "20240101-000006",
                                     "20240101-000007", "20240101-000008"};

    auto preparar = [&](QTemporaryDir &tmp) {
        const QString saves = tmp.filePath(QStringLiteral("saves"));
        QVERIFY(escribir(tmp.filePath(QStringLiteral("game/SCUS_904.21")), "elf"));
        for (const auto &c : copias) {
            const QString carpeta = saves + QLatin1Char('/') + QLatin1String(c.nombre);
            QVERIFY(escribir(carpeta + QStringLiteral("/Mcd001.ps2"), cartas[c.carta]));
            QVERIFY(escribir(carpeta + QStringLiteral("/save.json"),
                             QByteArrayLiteral("{\"source\":\"") + c.origen + "\""
                                 + (c.fijada ? ",\"pinned\":true}" : "}")));
        }
        Lanzador lanzador;
        QVERIFY(lanzador.ponerConservarCopias(saves, 2));
    };
    auto argumentos = [](QTemporaryDir &tmp, long long parada) {
        return QStringList{QStringLiteral("retener"), tmp.filePath(QStringLiteral("saves")),
                           tmp.filePath(QStringLiteral("game/SCUS_904.21")), QString::number(parada),
                           QStringLiteral("0")};
    };
    auto cartaDe = [&](const QString &nombre) {
        for (const auto &c : copias) {
            if (nombre == QLatin1String(c.nombre))
                return cartas[c.carta];
        }
        return QByteArray();
    };
    auto origenDe = [&](const QString &nombre) {
        for (const auto &c : copias) {
            if (nombre == QLatin1String(c.nombre))
                return QString::fromLatin1(c.origen);
        }
        return QString();
    };

    // A whole run first: it counts the operations and shows the end state.
    long long total = 0;
    {
        QTemporaryDir tmp;
        preparar(tmp);
        QProcess proceso;
        const QByteArray salida = lineaDelAyudante(proceso, argumentos(tmp, 0));
        QVERIFY2(salida.startsWith("hecho "), salida.constData());
        QVERIFY(proceso.waitForFinished(20000));
        total = salida.mid(6).trimmed().toLongLong();
        QVERIFY2(total >= 9, salida.constData()); // three copies removed, each in several steps
        const QMap<QString, QByteArray> quedan = listadas(tmp.filePath(QStringLiteral("saves")));
        QCOMPARE(quedan.keys(), conservadas);
        for (auto it = quedan.cbegin(); it != quedan.cend(); ++it)
            QVERIFY(it.value() == cartaDe(it.key()));
    }

    // Then killed before each operation in turn.
    for (long long parada = 1; parada <= total; ++parada) {
        QTemporaryDir tmp;
        preparar(tmp);
        QProcess proceso;
        const QByteArray salida = lineaDelAyudante(proceso, argumentos(tmp, parada));
        QCOMPARE(salida, "dentro op " + QByteArray::number(parada) + '\n');
        proceso.kill();
        QVERIFY(proceso.waitForFinished(20000));
        const QMap<QString, QByteArray> quedan = listadas(tmp.filePath(QStringLiteral("saves")));
        for (const QString &nombre : conservadas)
            QVERIFY2(quedan.contains(nombre), qPrintable(QStringLiteral("%1 gone after a kill at operation %2").arg(nombre).arg(parada)));
        Lanzador lanzador;
        for (const QVariant &v : lanzador.partidas(tmp.filePath(QStringLiteral("saves")))) {
            const QString nombre = v.toMap().value(QStringLiteral("nombre")).toString();
            QVERIFY2(quedan.value(nombre) == cartaDe(nombre),
                     qPrintable(QStringLiteral("%1 torn after a kill at operation %2").arg(nombre).arg(parada)));
            // A listed copy keeps its description: one that lost it would count as made in game
            // and stay for ever.
            QVERIFY2(v.toMap().value(QStringLiteral("origen")).toString() == origenDe(nombre),
                     qPrintable(QStringLiteral("%1 lost its origin after a kill at operation %2").arg(nombre).arg(parada)));
        }
        // The next run, after a later play, finishes the work.
        lanzador.mantenerCopias(tmp.filePath(QStringLiteral("saves")));
        QCOMPARE(listadas(tmp.filePath(QStringLiteral("saves"))).keys(), conservadas);
    }
}

QTEST_GUILESS_MAIN(TestPartidasCrash)
#include "tst_partidas_crash.moc"
