// kal-demo-game, the demo's windowed stand-in game, as a real process on a private X server
// with real key presses (xdotool): its menu changes are what the launcher takes in, its
// "Save" is a copy the launcher lists with the in-game origin, and Escape ends it cleanly.
// The demo checkout makes it the demo's runner; the scripted checkout keeps kal-fake-runner.
#include "card_image.h"
#include "entrada_real.h"
#include "esperar.h"
#include "lanzador.h"
#include "menu_settings.h"
#include "private_display.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstJuegoDemo : public QObject
{
    Q_OBJECT

public:
    static void initMain() { startPrivateDisplay(); }

private slots:
    void teclasGuardarYSalir()
    {
        QTemporaryDir dir;
        const QString menu = dir.filePath("menu-settings/play-1");
        const QString partidas = dir.filePath("saves");
        const QString tarjeta = dir.filePath("Mcd001.ps2");
        QVERIFY(QDir().mkpath(menu));
        QVERIFY(CardImage().save(tarjeta.toStdString(), true));

        QProcess juego;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("KAL_MENU_SETTINGS", menu);
        e.insert("KAL_SAVES_DIR", partidas);
        e.insert("KAL_MC0", tarjeta);
        e.insert("VELKARN_FXAA", "0");
        e.insert("VELKARN_VENTANA_FPS", "60");
        e.insert("VELKARN_TITULO", "Kaldrith");
        e.insert("SDL_VIDEODRIVER", "x11");
        juego.setProcessEnvironment(e);
        juego.start(QStringLiteral(KAL_BIN_DIR "/kal-demo-game"), {dir.filePath("SCUS_904.21")});
        auto fin = qScopeGuard([&juego]() {
            if (juego.state() != QProcess::NotRunning) {
                juego.kill();
                juego.waitForFinished();
            }
        });
        ESPERAR(juego.state() == QProcess::NotRunning || juego.peek(4096).contains("window shown"), 20000);
        QCOMPARE(juego.state(), QProcess::Running);
        const QString foco = ejecutarXdotool({"search", "--sync", "--name", "^Kaldrith$", "windowfocus", "--sync"});
        QVERIFY2(foco.isEmpty(), qPrintable(foco));

        // X and L: two changes of the in-game menu, numbered in order, each accepted whole.
        QVERIFY(ejecutarXdotool({"key", "x"}).isEmpty());
        ESPERAR(QFile::exists(menu + "/1.json"), 10000);
        QVERIFY(ejecutarXdotool({"key", "l"}).isEmpty());
        ESPERAR(QFile::exists(menu + "/2.json"), 10000);
        const QVariantMap primero = MenuSettings::validate(QJsonDocument::fromJson(leer(menu + "/1.json")).object());
        const QVariantMap segundo = MenuSettings::validate(QJsonDocument::fromJson(leer(menu + "/2.json")).object());
        QCOMPARE(primero, (QVariantMap{{"fxaa", true}}));
        QCOMPARE(segundo, (QVariantMap{{"fpsLimite", 120}}));
        QCOMPARE(QDir(menu).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporary left

        // S: a copy of the card in the saves folder, listed with the in-game origin.
        QVERIFY(ejecutarXdotool({"key", "s"}).isEmpty());
        ESPERAR(QFile::exists(partidas) && QDir(partidas).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1
                    && juego.peek(1 << 16).contains("saved "),
                10000);
        const QString copia = QDir(partidas).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
        QVERIFY2(QRegularExpression("^\\d{8}-\\d{6}$").match(copia).hasMatch(), qPrintable(copia));
        QCOMPARE(leer(partidas + "/" + copia + "/Mcd001.ps2"), leer(tarjeta));
        Lanzador lanzador;
        const QVariantList lista = lanzador.partidas(partidas);
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().toMap().value("nombre").toString(), copia);
        QCOMPARE(lista.first().toMap().value("origen").toString(), QStringLiteral("F1"));
        const QJsonObject datos = QJsonDocument::fromJson(leer(partidas + "/" + copia + "/save.json")).object();
        QCOMPARE(datos.value("card").toString(), QStringLiteral("Mcd001.ps2"));
        QCOMPARE(datos.value("bytes").toInteger(), QFileInfo(tarjeta).size());

        // Escape ends the game normally.
        QVERIFY(ejecutarXdotool({"key", "Escape"}).isEmpty());
        QVERIFY(juego.waitForFinished(10000));
        QCOMPARE(juego.exitStatus(), QProcess::NormalExit);
        QCOMPARE(juego.exitCode(), 0);
        QVERIFY(juego.readAllStandardOutput().contains("[demo-game] ended"));
    }

    // The demo checkout's runner is the windowed game; the scripted one keeps kal-fake-runner.
    void runnerDeLaDemo_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("programa");
        QTest::newRow("demo") << QStringList{} << "kal-demo-game";
        QTest::newRow("--scripted") << QStringList{"--scripted"} << "kal-fake-runner";
    }

    void runnerDeLaDemo()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, programa);
        QTemporaryDir dir;
        QProcess demo;
        demo.start(QStringLiteral(KAL_BIN_DIR "/kal-demo-checkout"), argumentos << dir.filePath("demo"));
        QVERIFY(demo.waitForFinished(60000));
        QCOMPARE(demo.exitCode(), 0);
        const QDir carpetaRunner(dir.filePath("demo/build-clang/ve2rRuntime"));
        const QStringList runners = carpetaRunner.entryList(QDir::Files);
        QCOMPARE(runners.size(), 1);
        const QString runner = carpetaRunner.filePath(runners.first());
        QCOMPARE(leer(runner), leer(QStringLiteral(KAL_BIN_DIR "/") + programa));
        // A formatted card beside the executable, for the game's saves and the demo's "Save".
        QCOMPARE(QFileInfo(dir.filePath("demo/data/kal1/discs/en/Mcd001.ps2")).size(), qint64(8650752));
    }
};

QTEST_MAIN(TstJuegoDemo)
#include "tst_juego_demo.moc"
