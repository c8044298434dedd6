// The memory card around whole plays with real processes (kal-session and the stand-in game,
// which writes the card and adds its own copies as the game does): the safety copy made before
// the play, the offer to bring it back when the play leaves a card that no longer reads, the
// restore through the usual backup, and the retention setting applied once the play is over,
// never while it runs.
#include "card_image.h"
#include "lanzador.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir *hogar = nullptr;
constexpr int kEspera = 30000;
const char kJuego[] = "BASLUS-21000KAL";

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(contenido), contenido.size());
}

// A card with one save in slot 1; `semilla` makes it differ from the others.
QByteArray tarjeta(int semilla)
{
    CardImage card;
    CardImage::Save s;
    s.number = 1;
    s.seconds = 100.0f * semilla;
    s.label = "save" + std::to_string(semilla);
    card.addGame(kJuego, {s});
    card.fillFree(std::uint8_t(semilla));
    const std::vector<std::uint8_t> bytes = card.image(true);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QStringList origenes(const QVariantList &copias)
{
    QStringList salida;
    for (const QVariant &c : copias)
        salida << c.toMap().value(QStringLiteral("origen")).toString();
    return salida;
}

} // namespace

class TestJugadaTarjeta : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString runner;
    QString elf;
    QString card;
    QString saves;

public:
    static void initMain()
    {
        hogar = new QTemporaryDir;
        qputenv("HOME", hogar->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar->path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (hogar->path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (hogar->path() + "/cache").toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("KAL_MC0");
    }

private:
    QVariantMap peticion() const
    {
        return {{"ejecutable", runner}, {"elf", elf}, {"idioma", "en"}, {"partidas", saves}};
    }

    // A copy laid out as the game leaves one; with a number, as the launcher numbered it.
    void copia(const QString &nombre, const QByteArray &bytes, const QByteArray &origen, int secuencia = 0)
    {
        escribir(saves + "/" + nombre + "/Mcd001.ps2", bytes);
        escribir(saves + "/" + nombre + "/save.json",
                 "{\"source\":\"" + origen + "\""
                     + (secuencia ? ",\"sequence\":" + QByteArray::number(secuencia) : QByteArray()) + "}");
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        runner = tmp.filePath("build/ve2rRuntime/ps2EntryRunner");
        QVERIFY(QDir().mkpath(QFileInfo(runner).path()));
        QVERIFY(QFile::copy(QStringLiteral(KAL_BIN_DIR "/kal-fake-runner"), runner));
        elf = tmp.filePath("game/SCUS_904.21");
        escribir(elf, QByteArray("\x7F" "ELF", 4) + QByteArray(64, 'x'));
        escribir(tmp.filePath("game/.kal-save-slots/directory"), QByteArray(kJuego) + "\n");
        card = tmp.filePath("game/Mcd001.ps2");
    }

    void init()
    {
        saves = tmp.filePath("saves-" + QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(saves));
        qunsetenv("FAKE_RUNNER_COMMANDS");
    }

    // The game saves (its copy after the save point), then breaks the card's file system. At
    // the end the launcher offers the copy it made before the play, which the retention setting
    // (one automatic copy) would otherwise have removed; bringing it back keeps the broken card
    // as a backup first.
    void tarjetaRotaEnLaJugada()
    {
        const QByteArray antes = tarjeta(1);
        escribir(card, antes);
        copia("20240101-000001", tarjeta(2), "auto");
        Lanzador l;
        QVERIFY(l.ponerConservarCopias(saves, 1));
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        QSignalSpy ilegible(&l, &Lanzador::tarjetaIlegible);
        qputenv("FAKE_RUNNER_COMMANDS", "load 20000\ncard-copy auto\ncard-poke 0 Sony PS3\nexit 0");

        QVERIFY(l.iniciar(peticion(), {}));
        // The safety copy is there before the game does anything (it waits for a load request).
        const QVariantList alEmpezar = l.partidas(saves);
        QCOMPARE(origenes(alEmpezar), (QStringList{"preplay", "auto"}));
        const QString seguridad = alEmpezar.constFirst().toMap().value("nombre").toString();
        QCOMPARE(leer(saves + "/" + seguridad + "/Mcd001.ps2"), antes);
        QVERIFY(l.seleccionarPartida(elf, 0));

        QVERIFY(terminado.wait(kEspera));
        QCOMPARE(leer(card).left(8), QByteArray("Sony PS3"));
        QCOMPARE(ilegible.size(), 1);
        QCOMPARE(ilegible.at(0), (QList<QVariant>{saves, seguridad, elf}));
        // Kept despite the setting: the game's copy is the newest automatic one, the older one went.
        QCOMPARE(origenes(l.partidas(saves)), (QStringList{"auto", "preplay"}));

        QVERIFY(l.restaurarPartida(saves, seguridad, elf));
        QCOMPARE(leer(card), antes);
        const QVariantMap respaldo = l.partidas(saves).constFirst().toMap();
        QCOMPARE(respaldo.value("origen").toString(), QStringLiteral("backup"));
        QCOMPARE(leer(respaldo.value("ruta").toString() + "/Mcd001.ps2").left(8), QByteArray("Sony PS3"));
        QCOMPARE(l.partidasIndividuales(elf).size(), 1);
    }

    // A play whose card reads before and after: no offer. The game adds four copies of a card
    // that changes between them; while the game still runs (waiting for a load request) all
    // copies are there; after the play only the two newest automatic copies stay, with the
    // pinned one and the launcher's own.
    void retencionTrasLaJugada()
    {
        escribir(card, tarjeta(3));
        copia("20240101-000001", tarjeta(4), "auto");
        copia("20240101-000002", tarjeta(5), "auto");
        copia("20240101-000003", tarjeta(6), "launcher");
        Lanzador l;
        QVERIFY(l.fijarPartida(saves, "20240101-000001", true));
        QVERIFY(l.ponerConservarCopias(saves, 2));
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        QSignalSpy ilegible(&l, &Lanzador::tarjetaIlegible);
        QByteArray guion;
        for (int i = 0; i < 4; ++i)
            guion += "card-poke 8650000 copy" + QByteArray::number(i) + "\ncard-copy auto\n";
        qputenv("FAKE_RUNNER_COMMANDS", guion + "load 20000\nexit 0");

        QVERIFY(l.iniciar(peticion(), {}));
        // The game has made its four copies (the last one's description comes after its card).
        const QStringList todas{"auto", "auto", "auto", "auto", "preplay", "launcher", "auto", "auto"};
        QVERIFY(QTest::qWaitFor([&] { return origenes(l.partidas(saves)) == todas; }, kEspera));
        QVERIFY(l.jugando());
        QVERIFY(l.seleccionarPartida(elf, 0)); // lets the game go on to its end
        QVERIFY(terminado.wait(kEspera));

        QCOMPARE(ilegible.size(), 0);
        const QVariantList quedan = l.partidas(saves);
        QCOMPARE(origenes(quedan), (QStringList{"auto", "auto", "launcher", "auto"}));
        QCOMPARE(quedan.at(3).toMap().value("nombre").toString(), QStringLiteral("20240101-000001"));
        QCOMPARE(leer(quedan.at(0).toMap().value("ruta").toString() + "/Mcd001.ps2"), leer(card));
        QCOMPARE(l.resumenPartidas(saves).value("automaticas").toInt(), 2);
    }

    // Earlier copies whose names a clock set elsewhere chose (three years ahead, or behind, of
    // the clock the play runs with), numbered by the launcher then. The play's safety copy and
    // the game's two copies are the newest whatever their names: with three automatic copies
    // kept, they are the three kept.
    void relojMovido_data()
    {
        QTest::addColumn<QString>("anio");
        QTest::newRow("earlier copies named three years ahead") << QStringLiteral("2099");
        QTest::newRow("earlier copies named three years behind") << QStringLiteral("2001");
    }

    void relojMovido()
    {
        QFETCH(QString, anio);
        QVERIFY(QDir(saves).removeRecursively() && QDir().mkpath(saves));
        escribir(card, tarjeta(7));
        QStringList antiguas;
        for (int i = 1; i <= 3; ++i) {
            antiguas << anio + "0301-12000" + QString::number(i);
            copia(antiguas.last(), tarjeta(7 + i), "auto", i);
        }
        escribir(saves + "/.kal-copias.json", R"({"conservar": 3, "secuencia": 3})");
        Lanzador l;
        QSignalSpy terminado(&l, &Lanzador::juegoTerminado);
        qputenv("FAKE_RUNNER_COMMANDS", "card-poke 8650000 first\ncard-copy auto\n"
                                        "card-poke 8650000 second\ncard-copy auto\nexit 0");
        QVERIFY(l.iniciar(peticion(), {}));
        QVERIFY(terminado.wait(kEspera));

        const QVariantList quedan = l.partidas(saves);
        QCOMPARE(origenes(quedan), (QStringList{"auto", "auto", "preplay"}));
        for (const QVariant &c : quedan)
            QVERIFY2(!antiguas.contains(c.toMap().value("nombre").toString()), qPrintable(c.toMap().value("nombre").toString()));
        // The newest holds the card as the game left it, and every copy has its number.
        QCOMPARE(leer(quedan.at(0).toMap().value("ruta").toString() + "/Mcd001.ps2"), leer(card));
        QList<int> numeros;
        for (const QVariant &c : quedan)
            numeros << QJsonDocument::fromJson(leer(c.toMap().value("ruta").toString() + "/save.json"))
                           .object().value("sequence").toInt();
        QCOMPARE(numeros, (QList<int>{6, 5, 4}));
    }
};

QTEST_GUILESS_MAIN(TestJugadaTarjeta)
#include "tst_jugada_tarjeta.moc"
