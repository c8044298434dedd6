// Lays out a demo checkout with the checkout builder: a prepared English disc, tools, runtime
// sources and a build whose runner is the stand-in game (kal-fake-runner from the same folder
// as this program), so a newcomer can play, save and record sessions without the real game.
#include "checkout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kal-demo-checkout <folder>\n");
        return 2;
    }
    TestCheckout checkout(QString::fromLocal8Bit(argv[1]));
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

    QFile juego(QCoreApplication::applicationDirPath() + QStringLiteral("/kal-fake-runner"));
    QByteArray runner;
    if (juego.open(QIODevice::ReadOnly))
        runner = juego.readAll();
    checkout.addBuild(checkout.root() + QStringLiteral("/build"), runner);
    checkout.addLanguage(QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("full"));
    checkout.setLanguagesKey(QStringLiteral("recompile_elf"),
                             checkout.path(QStringLiteral("data/kal1/discs/en/SCUS_904.21")));
    checkout.write(QStringLiteral("data/kal1/native.stamp"), "demo\n");

    std::printf("%s\n", qPrintable(checkout.root()));
    return 0;
}
