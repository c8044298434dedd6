// Runs one installer operation in a process of its own and prints the answer as JSON:
//   installer_helper python              {first, second}: python() called twice
//   installer_helper regional <root>     the accepted regional records of <root>
//   installer_helper forelf <elf>        RegionalInstallations::forElf(<elf>)
//   installer_helper apply <url> <sha256> <version>
//                                        applyUpdate inside a running event loop; prints
//                                        {accepted} and exits with the event loop's result
#include "installer_backend.h"
#include "regional_installations.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

void print(const QJsonValue &value)
{
    const QByteArray json = value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                            : QJsonDocument(value.toObject()).toJson();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString mode = args.value(0);
    const Checkout checkout = Checkout::find(QCoreApplication::applicationDirPath());
    InstallerBackend installer(checkout);

    if (mode == QLatin1String("python")) {
        const QString first = installer.python();
        const QString second = installer.python();
        print(QJsonObject{{"first", first}, {"second", second}, {"modTool", checkout.modToolPython()}});
        return 0;
    }
    if (mode == QLatin1String("regional") && args.size() == 2) {
        print(QJsonArray::fromVariantList(RegionalInstallations::read(args[1], QStringLiteral("kal1"))));
        return 0;
    }
    if (mode == QLatin1String("forelf") && args.size() == 2) {
        print(QJsonObject::fromVariantMap(RegionalInstallations::forElf(checkout, args[1])));
        return 0;
    }
    if (mode == QLatin1String("apply") && args.size() == 4) {
        QTimer::singleShot(0, &app, [&]() {
            const bool accepted = installer.applyUpdate(args[1], args[2], args[3]);
            print(QJsonObject{{"accepted", accepted}});
            if (!accepted)
                QCoreApplication::exit(3);
        });
        // Without the quit the helper would stay; the test sees that as a failure.
        QTimer::singleShot(20000, &app, []() { QCoreApplication::exit(4); });
        return QCoreApplication::exec();
    }
    std::fputs("usage: installer_helper python | regional <root> | forelf <elf> | apply <url> <sha256> <version>\n", stderr);
    return 2;
}
