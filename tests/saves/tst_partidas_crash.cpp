// Crash safety of the save copies: a process saving or restoring copies is killed with
// SIGKILL at random moments, over and over. Afterwards every listed copy holds a complete
// card and the current card holds exactly the old or the new bytes.
#include "lanzador.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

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
    QTest::newRow("guardarPartida") << QStringLiteral("guardar");
    QTest::newRow("restaurarPartida") << QStringLiteral("restaurar");
}

void TestPartidasCrash::matarDuranteLaEscritura()
{
    QFETCH(QString, modo);
    QTemporaryDir tmp;
    const QString saves = tmp.filePath(QStringLiteral("saves"));
    const QString elf = tmp.filePath(QStringLiteral("game/SCUS_904.21"));
    const QString actual = tmp.filePath(QStringLiteral("game/Mcd001.ps2"));
    const QByteArray a = tarjeta(1), b = tarjeta(2);
    QVERIFY(escribir(elf, "elf"));
    QVERIFY(escribir(actual, a));

    Lanzador lanzador;
    const QString ayudante = QStringLiteral(KAL_BIN_DIR "/partidas_crash_helper");
    int interrumpidas = 0;
    constexpr int kVeces = 12;
    for (int vez = 0; vez < kVeces; ++vez) {
        QDir(saves).removeRecursively();
        QVERIFY(escribir(saves + QStringLiteral("/A/Mcd001.ps2"), a));
        QVERIFY(escribir(saves + QStringLiteral("/B/Mcd001.ps2"), b));

        QProcess proceso;
        proceso.start(ayudante, {modo, saves, elf});
        QVERIFY2(proceso.waitForReadyRead(20000), qPrintable(proceso.errorString()));
        QThread::msleep(20 + QRandomGenerator::global()->bounded(400));
        proceso.kill();
        QVERIFY(proceso.waitForFinished(20000));
        QCOMPARE(proceso.exitStatus(), QProcess::CrashExit);

        const QByteArray tarjetaActual = leer(actual);
        QVERIFY2(tarjetaActual == a || tarjetaActual == b, "the current card is neither the old nor the new one");
        const QVariantList lista = lanzador.partidas(saves);
        QVERIFY(lista.size() >= 2);
        for (const QVariant &registro : lista) {
            const QString ruta = registro.toMap().value(QStringLiteral("ruta")).toString();
            const QByteArray copia = leer(ruta + QStringLiteral("/Mcd001.ps2"));
            QVERIFY2(copia == a || copia == b, qPrintable(QStringLiteral("torn copy in ") + ruta));
        }
        // Evidence that the kill landed inside a write: a save file left unfinished.
        const QStringList restos = QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &carpeta : restos)
            if (!QDir(saves + QLatin1Char('/') + carpeta).entryList({QStringLiteral("Mcd001.ps2.*")}, QDir::Files).isEmpty()
                || !QFileInfo::exists(saves + QLatin1Char('/') + carpeta + QStringLiteral("/Mcd001.ps2"))) {
                ++interrumpidas;
                break;
            }
    }
    qInfo("%s: %d of %d kills left an unfinished copy behind", qPrintable(modo), interrumpidas, kVeces);
}

QTEST_GUILESS_MAIN(TestPartidasCrash)
#include "tst_partidas_crash.moc"
