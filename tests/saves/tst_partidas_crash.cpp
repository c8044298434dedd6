// Crash safety of the save copies: a process saving or restoring copies is killed with SIGKILL
// while it stands inside the write of a card (the helper stops itself there and says so): one
// page in, halfway or one byte short of the end of the first to fourth card it writes. Afterwards
// every listed copy holds a complete card and the current card holds its old bytes (or, after a
// finished restore, the new ones), never a torn mix.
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

// Two cards that differ all through, so a torn write cannot pass for either.
QByteArray tarjeta(char semilla)
{
    QByteArray bytes(kTamano, Qt::Uninitialized);
    for (qint64 i = 0; i < kTamano; ++i)
        bytes[i] = char(i * 13 + semilla);
    return bytes;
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
};

void TestPartidasCrash::matarDuranteLaEscritura_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<int>("parada");
    QTest::addColumn<qint64>("corte");
    QTest::addColumn<bool>("nuevaActual"); // the current card holds the new bytes afterwards
    // guardarPartida writes one card per copy. restaurarPartida of B and then of A writes a
    // backup of the current card and then the current card itself, twice.
    const struct
    {
        const char *modo;
        int parada;
        bool nuevaActual;
        const char *que;
    } casos[] = {
        {"guardar", 1, false, "first copy"},
        {"guardar", 3, false, "third copy"},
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
    QVERIFY(escribir(elf, "elf"));
    QVERIFY(escribir(actual, a));
    QVERIFY(escribir(saves + QStringLiteral("/A/Mcd001.ps2"), a));
    QVERIFY(escribir(saves + QStringLiteral("/B/Mcd001.ps2"), b));

    QProcess proceso;
    proceso.start(QStringLiteral(KAL_BIN_DIR "/partidas_crash_helper"),
                  {modo, saves, elf, QString::number(parada), QString::number(corte)});
    QVERIFY2(proceso.waitForStarted(20000), qPrintable(proceso.errorString()));
    QByteArray salida;
    const QDeadlineTimer plazo(60000);
    while (!salida.endsWith('\n') && proceso.state() == QProcess::Running && !plazo.hasExpired()) {
        proceso.waitForReadyRead(int(qMax<qint64>(1, plazo.remainingTime())));
        salida += proceso.readAllStandardOutput();
    }
    // The helper stands inside the write of a card, with exactly `corte` bytes of it written.
    QCOMPARE(salida, "dentro " + QByteArray::number(corte) + '\n');
    QVERIFY2(abiertoConTamano(proceso.processId(), corte), "no file of the cut's size is open");
    proceso.kill();
    QVERIFY(proceso.waitForFinished(20000));
    QCOMPARE(proceso.exitStatus(), QProcess::CrashExit);

    const QByteArray tarjetaActual = leer(actual);
    QVERIFY2(tarjetaActual == a || tarjetaActual == b, "the current card is neither the old nor the new one");
    QCOMPARE(tarjetaActual == b, nuevaActual);
    Lanzador lanzador;
    const QVariantList lista = lanzador.partidas(saves);
    QVERIFY(lista.size() >= 2);
    for (const QVariant &registro : lista) {
        const QString ruta = registro.toMap().value(QStringLiteral("ruta")).toString();
        const QByteArray copia = leer(ruta + QStringLiteral("/Mcd001.ps2"));
        QVERIFY2(copia == a || copia == b, qPrintable(QStringLiteral("torn copy in ") + ruta));
    }
}

QTEST_GUILESS_MAIN(TestPartidasCrash)
#include "tst_partidas_crash.moc"
