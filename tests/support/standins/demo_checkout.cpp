// Lays out a demo checkout with the checkout builder: a prepared English disc, tools, runtime
// sources, a formatted memory card and a build whose runner is the windowed stand-in game
// (kal-demo-game from the same folder as this program; kal-fake-runner when it was not built),
// so a newcomer can play, save and record sessions without the real game.
//
// --scripted lays out the same checkout with kal-fake-runner as the runner, for tests.
#include "card_image.h"
#include "checkout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool guionizado = argc == 3 && std::strcmp(argv[1], "--scripted") == 0;
    if (argc != 2 && !guionizado) {
        std::fprintf(stderr, "usage: kal-demo-checkout [--scripted] <folder>\n");
        return 2;
    }
    TestCheckout checkout(QString::fromLocal8Bit(argv[argc - 1]));
    checkout.addGameToml("\n[diagnostics]\nframe_pc = \"0x1000a0\"\n");
    // The checkout's own scripts are the stand-ins the tests use. First, so that the demo's
    // own tool manifest below (with its tools present) replaces the stand-ins' one.
    const QString instalar = QStringLiteral(KAL_TEST_SUPPORT_DIR) + QStringLiteral("/standins/install_standins.sh");
    if (QFile::exists(instalar))
        QProcess::execute(QStringLiteral("bash"), {instalar, checkout.root()});
    checkout.addToolchains({{QStringLiteral("ninja"), QStringLiteral("ninja")},
                            {QStringLiteral("clang"), QStringLiteral("bin/clang")}},
                           true);
    checkout.write(QStringLiteral("data/_tools/python/bin/python3"), "#!/bin/sh\nexec python3 \"$@\"\n");
    QFile::setPermissions(checkout.path(QStringLiteral("data/_tools/python/bin/python3")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    checkout.addRuntimeSources();
    checkout.write(QStringLiteral("engine/runtime.toml"), "[runtime]\nname = \"demo\"\n");

    const QString carpetaProgramas = QCoreApplication::applicationDirPath();
    QString programaJuego = carpetaProgramas + QStringLiteral("/kal-demo-game");
    if (guionizado || !QFile::exists(programaJuego))
        programaJuego = carpetaProgramas + QStringLiteral("/kal-fake-runner");
    QFile juego(programaJuego);
    QByteArray runner;
    if (juego.open(QIODevice::ReadOnly))
        runner = juego.readAll();
    checkout.addBuild(checkout.root() + QStringLiteral("/build"), runner);
    checkout.addLanguage(QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("full"));
    // A freshly formatted card beside the executable: the game's saves live there, and the
    // demo game's "Save" copies it.
    const QString tarjeta = checkout.path(QStringLiteral("data/kal1/discs/en/Mcd001.ps2"));
    if (!QFile::exists(tarjeta))
        CardImage().save(tarjeta.toStdString(), true);
    checkout.setLanguagesKey(QStringLiteral("recompile_elf"),
                             checkout.path(QStringLiteral("data/kal1/discs/en/SCUS_904.21")));
    checkout.write(QStringLiteral("data/kal1/native.stamp"), "demo\n");

    std::printf("%s\n", qPrintable(checkout.root()));
    return 0;
}
