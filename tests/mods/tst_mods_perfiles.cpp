// Profiles, dropped packages, the tool's own import and export, and the mod folders.
#include "mods_checkout.h"
#include "mods_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Exercises ModsModel against a fresh ModsCheckout in every test: switching, creating and deleting
// profiles, installing dropped packages, copying folders, importing and exporting through the
// tool, and making the packages and exports folders. Each test builds the checkout first, then a
// model on ModsCheckout::aqui(), and drives one call at a time through completar, checking the
// returned map. It then checks what the model reports, the signals caught by QSignalSpy, the
// commands the checkout recorded and the files left on disk. BusyWatch checks that busy settles,
// and a second model built on the same checkout shows what the next start reads back.
QString leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Collects the string under `clave` from each map in the list, keeping the list's order; an entry
// without that key, or one that is not a map, gives an empty string rather than being skipped.
QStringList nombres(const QVariantList &lista, const char *clave)
{
    QStringList result;
    for (const QVariant &v : lista)
        result << v.toMap().value(QString::fromLatin1(clave)).toString();
    return result;
}

} // namespace

// Each slot is one test; a slot ending in _data only fills the rows that QTest feeds, one at a
// time, to the slot of the same name without the suffix.
class TestModsPerfiles : public QObject
{
    Q_OBJECT

private slots:
    void switchToCurrentRunsNothing();
    void switchRemovesAStagedPlan_data();
    void switchRemovesAStagedPlan();
    void switchRefusesAnInvalidName_data();
    void switchRefusesAnInvalidName();
    void createProfile();
    void deleteProfile();
    void droppedPackages_data();
    void droppedPackages();
    void droppedMixture();
    void copiarCarpetaRefusesLinks();
    void importThroughTheTool();
    void exportMod_data();
    void exportMod();
    void packagesFolderReadme();
};

// The model starts on "launcher" when no active-profile file exists, so switching to it succeeds
// as a no-op: no tool command, no profileChanged, and no file written.
void TestModsPerfiles::switchToCurrentRunsNothing()
{
    ModsCheckout checkout;
    ModsModel model(ModsCheckout::aqui());
    QSignalSpy spy(&model, &ModsModel::profileChanged);
    QCOMPARE(completar(model, [&] { return model.cambiarPerfil("launcher"); }), (QVariantMap{{"ok", true}}));
    // An empty name is refused by cambiarPerfil's own return value, so completar is not used for
    // it.
    QVERIFY(!model.cambiarPerfil(QString()));
    QVERIFY(checkout.calls().isEmpty());
    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(checkout.path("data/mods/active-profile.txt")));
}

void TestModsPerfiles::switchRemovesAStagedPlan_data()
{
    // An empty byte array means the test writes no state.json at all.
    QTest::addColumn<QByteArray>("state"); // empty: no state file
    QTest::addColumn<bool>("deactivates");
    QTest::addColumn<bool>("deactivationFails");

    const QByteArray staged = R"({"activePlan": {"planId": "p"}, "staging": "/s", "profile": "launcher"})";
    QTest::newRow("nothing staged") << QByteArray() << false << false;
    QTest::newRow("plan of this profile staged") << staged << true << false;
    // A plan staged for a different profile is still deactivated, so the deactivation depends on
    // an active plan being present, not on whose plan it is.
    QTest::newRow("plan of another profile staged")
        << QByteArray(R"({"activePlan": {"planId": "p"}, "staging": "/s", "profile": "other"})") << true << false;
    // A null activePlan counts as nothing staged: no deactivate call.
    QTest::newRow("plan removed") << QByteArray(R"({"activePlan": null})") << false << false;
    // The old selection's staged files cannot be removed: the switch fails and nothing moves.
    QTest::newRow("deactivation fails") << staged << true << true;
}

// Switching to "beta" must deactivate any staged plan before listing the new profile; when
// deactivation fails, the switch stops and the old profile stays.
void TestModsPerfiles::switchRemovesAStagedPlan()
{
    QFETCH(QByteArray, state);
    QFETCH(bool, deactivates);
    QFETCH(bool, deactivationFails);

    ModsCheckout checkout;
    checkout.addMod("a");
    // "beta" gets one enabled mod so that enabledCount after the switch shows the new profile's
    // list was loaded.
    checkout.setEnabled("beta", {"a"});
    if (!state.isEmpty())
        checkout.write("data/mods/state.json", state);
    if (deactivationFails)
        checkout.setControl({{"deactivate", QJsonObject{{"stderr", "staging folder in use"}, {"exit", 1}}}});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QSignalSpy spy(&model, &ModsModel::profileChanged);
    const QVariantMap result = completar(model, [&] { return model.cambiarPerfil("beta"); });
    QVERIFY(busy.settled());
    if (deactivationFails) {
        QCOMPARE(result.value("ok").toBool(), false);
        // The tool's stderr becomes the message detail unchanged, under the modsTextoHerramienta
        // key.
        QCOMPARE(mensaje(result), (ModsModel::Mensaje{"modsTextoHerramienta", "staging folder in use"}));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(model.profile(), QStringLiteral("launcher"));
        QVERIFY(!QFile::exists(checkout.path("data/mods/active-profile.txt")));
        return;
    }
    QCOMPARE(result.value("ok").toBool(), true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(model.profile(), QStringLiteral("beta"));
    QCOMPARE(leer(checkout.path("data/mods/active-profile.txt")), QStringLiteral("beta"));

    const QList<QStringList> calls = checkout.calls();
    QVERIFY(!calls.isEmpty());
    // Walks the recorded calls in order: deactivate (only for rows that stage a plan) comes before
    // list, so i ends at 0 or 1.
    int i = 0;
    if (deactivates)
        QCOMPARE(calls.value(i++), (QStringList{"deactivate", "--reason", "profile-switch"}));
    QCOMPARE(calls.value(i), (QStringList{"list", "-p", "beta", "--json"}));
    // Extra guard: deactivate must not appear anywhere in the recorded commands for rows that
    // expect none.
    QVERIFY(!checkout.commands().contains("deactivate") || deactivates);
    QCOMPARE(model.enabledCount(), 1); // the new profile's list
    // Even when a plan was staged, the model reports nothing active after the switch.
    QVERIFY(!model.active());

    // The next start remembers the profile.
    ModsModel again(ModsCheckout::aqui());
    QCOMPARE(again.profile(), QStringLiteral("beta"));
}

// A name the next start would not read back is refused at once with a message: nothing is run
// or written, the profile stays, and a start after it still has the profile chosen before.
void TestModsPerfiles::switchRefusesAnInvalidName_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("mostrado"); // what the message's detail starts with

    // The detail shows the name in quotes, so the path row expects the whole name wrapped in
    // double quotes.
    QTest::newRow("path") << "../../etc/passwd" << "\"../../etc/passwd\"";
    // A line break is shown escaped as backslash-n inside the quotes, not as a real newline.
    QTest::newRow("line break") << "beta\nlauncher" << "\"beta\\nlauncher\"";
    // A long name is cut: the detail starts with a quote and the first 39 characters, and the
    // check below bounds the whole detail at 42 characters.
    QTest::newRow("5,000 characters") << QString(5000, 'a') << "\"" + QString(39, 'a');
    // 33 characters is already too long, yet short enough to appear whole, since left(39) of 33
    // characters is the full string.
    QTest::newRow("33 characters") << QString(33, 'b') << "\"" + QString(33, 'b').left(39);
    QTest::newRow("capital letter") << "Beta" << "\"Beta\"";
    QTest::newRow("space") << "mi perfil" << "\"mi perfil\"";
    QTest::newRow("accented letter") << "perfíl" << "\"perfíl\"";
}

// Starts on "beta" read from active-profile.txt so the test can show that a refused name leaves
// that choice in place.
void TestModsPerfiles::switchRefusesAnInvalidName()
{
    QFETCH(QString, nombre);
    QFETCH(QString, mostrado);
    ModsCheckout checkout;
    checkout.write("data/mods/active-profile.txt", "beta");
    ModsModel model(ModsCheckout::aqui());
    QCOMPARE(model.profile(), QStringLiteral("beta"));
    QSignalSpy spy(&model, &ModsModel::profileChanged);
    const QVariantMap result = completar(model, [&] { return model.cambiarPerfil(nombre); });
    QCOMPARE(result.value("ok").toBool(), false);
    QCOMPARE(mensaje(result).clave, QStringLiteral("modsPerfilNoValido"));
    // QVERIFY2 prints the actual detail if the prefix check fails.
    QVERIFY2(mensaje(result).detalle.startsWith(mostrado), qPrintable(mensaje(result).detalle));
    QVERIFY(mensaje(result).detalle.size() <= 42);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(model.profile(), QStringLiteral("beta"));
    // No tool call is made, and both the file and a freshly started model still give "beta".
    QVERIFY(checkout.calls().isEmpty());
    QCOMPARE(leer(checkout.path("data/mods/active-profile.txt")), QStringLiteral("beta"));
    ModsModel again(ModsCheckout::aqui());
    QCOMPARE(again.profile(), QStringLiteral("beta"));
}

// Creates profiles through the tool's profiles command and checks that the profile list is
// refreshed while the current profile is unchanged.
void TestModsPerfiles::createProfile()
{
    ModsCheckout checkout;
    checkout.addMod("a");
    checkout.setEnabled("launcher", {"a"});
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QSignalSpy spy(&model, &ModsModel::profilesChanged);

    // With a source profile the call passes --from with that name; "launcher" has one enabled mod,
    // so the copy should report 1.
    QVariantMap r = completar(model, [&] { return model.crearPerfil("copy", "launcher"); });
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("detalle").toString()));
    QCOMPARE(checkout.calls().last(), (QStringList{"profiles", "--create", "copy", "--from", "launcher", "--json"}));
    QCOMPARE(spy.count(), 1);
    // New profiles are appended after the existing ones, in creation order.
    QCOMPARE(nombres(model.profiles(), "name"), (QStringList{"launcher", "copy"}));
    QCOMPARE(model.profiles().value(1).toMap().value("enabled").toInt(), 1); // copied selection
    QCOMPARE(model.profile(), QStringLiteral("launcher"));

    // An empty source leaves out --from entirely, giving a profile with nothing enabled.
    r = completar(model, [&] { return model.crearPerfil("empty", QString()); });
    QVERIFY(r.value("ok").toBool());
    QCOMPARE(checkout.calls().last(), (QStringList{"profiles", "--create", "empty", "--json"}));
    QCOMPARE(model.profiles().value(2).toMap().value("enabled").toInt(), 0);

    // A duplicate name reaches the tool; its error text becomes the detail, and the list still
    // holds three profiles.
    r = completar(model, [&] { return model.crearPerfil("copy", QString()); });
    QVERIFY(!r.value("ok").toBool());
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsTextoHerramienta", "error: profile 'copy' already exists"}));
    QCOMPARE(model.profiles().size(), 3);

    const int antes = checkout.calls().size();
    // An empty name is refused before any command runs, so the recorded call count does not grow.
    QVERIFY(!model.crearPerfil(QString(), "launcher"));
    QCOMPARE(checkout.calls().size(), antes);
    QVERIFY(busy.settled());
}

// Starts on profile "b" with "c" also present, so deleting another profile and deleting the
// current one can both be checked.
void TestModsPerfiles::deleteProfile()
{
    ModsCheckout checkout;
    checkout.setEnabled("b", {});
    checkout.setEnabled("c", {});
    checkout.write("data/mods/active-profile.txt", "b");
    ModsModel model(ModsCheckout::aqui());
    QCOMPARE(model.profile(), QStringLiteral("b"));
    BusyWatch busy(model);
    QSignalSpy profileSpy(&model, &ModsModel::profileChanged);

    // "launcher" is never deleted and nothing runs.
    QVERIFY(!model.borrarPerfil("launcher"));
    QVERIFY(!model.busy());
    QVERIFY(checkout.calls().isEmpty());

    // Another profile: the current one stays.
    QVariantMap r = completar(model, [&] { return model.borrarPerfil("c"); });
    QVERIFY(r.value("ok").toBool());
    QCOMPARE(model.profile(), QStringLiteral("b"));
    QCOMPARE(profileSpy.count(), 0);
    // The deleted profile disappears from the list; "launcher" stays first.
    QCOMPARE(nombres(model.profiles(), "name"), (QStringList{"launcher", "b"}));

    // The current profile: back to "launcher", remembered, no refresh.
    r = completar(model, [&] { return model.borrarPerfil("b"); });
    QVERIFY(r.value("ok").toBool());
    QCOMPARE(model.profile(), QStringLiteral("launcher"));
    QCOMPARE(profileSpy.count(), 1);
    QCOMPARE(leer(checkout.path("data/mods/active-profile.txt")), QStringLiteral("launcher"));
    QCOMPARE(nombres(model.profiles(), "name"), QStringList{"launcher"});
    // Falling back to "launcher" after deleting the current profile runs no list command.
    QVERIFY(!checkout.commands().contains("list"));

    // The tool's refusal is the message.
    r = completar(model, [&] { return model.borrarPerfil("ghost"); });
    QVERIFY(!r.value("ok").toBool());
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsTextoHerramienta", "error: profile 'ghost' does not exist"}));
    QVERIFY(busy.settled());
}

void TestModsPerfiles::droppedPackages_data()
{
    // Existing names ending in .zip, in any case, are made as files; any other name is made as a
    // folder holding old.txt.
    QTest::addColumn<QStringList>("existing"); // already in the packages folder: "x.zip" files, else folders
    QTest::addColumn<QString>("kind");         // what is dropped: zip, folder, text, missing, linked, self
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");       // expected name in the packages folder; empty: refused

    QTest::newRow("zip, no clash") << QStringList{} << "zip" << "fog.zip" << "fog.zip";
    // The suffix counts up from -2 to the first free name: with fog.zip and fog-2.zip taken, the
    // package lands as fog-3.zip.
    QTest::newRow("zip, name and -2 taken: -3") << QStringList{"fog.zip", "fog-2.zip"} << "zip" << "fog.zip" << "fog-3.zip";
    QTest::newRow("zip, name, -2 and -3 taken: -4")
        << QStringList{"fog.zip", "fog-2.zip", "fog-3.zip"} << "zip" << "fog.zip" << "fog-4.zip";
    QTest::newRow("ZIP in capitals") << QStringList{} << "zip" << "Fog.ZIP" << "Fog.ZIP";
    // The extension comes back lower-case once a suffix is added: "Fog.ZIP" clashing becomes
    // "Fog-2.zip".
    QTest::newRow("ZIP in capitals, clash: lower-case .zip") << QStringList{"Fog.ZIP"} << "zip" << "Fog.ZIP"
                                                             << "Fog-2.zip";
    QTest::newRow("folder, no clash") << QStringList{} << "folder" << "hud" << "hud";
    QTest::newRow("folder, name and -2 taken: -3") << QStringList{"hud", "hud-2"} << "folder" << "hud" << "hud-3";
    // For a folder the suffix replaces everything from the dot: "hd.pack" clashing becomes "hd-2",
    // not "hd-2.pack".
    QTest::newRow("folder with a dot, clash") << QStringList{"hd.pack"} << "folder" << "hd.pack" << "hd-2";
    // A folder named like an existing file clashes with it too, and also loses the part after the
    // dot.
    QTest::newRow("folder clashing with a file") << QStringList{"hud.zip"} << "folder" << "hud.zip" << "hud-2";
    // An empty expected name marks the refused rows: a text file, a path that does not exist, a
    // folder holding a link, and the mods folder itself.
    QTest::newRow("text file") << QStringList{} << "text" << "notes.txt" << "";
    QTest::newRow("missing path") << QStringList{} << "missing" << "gone.zip" << "";
    QTest::newRow("folder holding a symbolic link") << QStringList{} << "linked" << "sneaky" << "";
    QTest::newRow("the mods folder itself") << QStringList{} << "self" << "" << "";
}

// Drops one item of the row's kind into a temporary folder, imports it, and checks where it
// landed, that older packages stayed, and that a refresh followed.
void TestModsPerfiles::droppedPackages()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, stored);

    ModsCheckout checkout;
    const QString paquetes = checkout.path("data/mods/mods");
    for (const QString &e : existing) {
        if (e.endsWith(".zip", Qt::CaseInsensitive))
            checkout.write("data/mods/mods/" + e, "old");
        else
            checkout.write("data/mods/mods/" + e + "/old.txt", "old");
    }
    QTemporaryDir drops;
    QString ruta = drops.path() + "/" + name;
    if (kind == "zip" || kind == "text") {
        // The text file gets the same bytes as the zip, so its refusal cannot come from content
        // alone.
        checkout.write(ruta, "PK\x03\x04 dropped");
    } else if (kind == "folder") {
        checkout.write(ruta + "/mod.json", R"({"id": "dropped", "version": "2"})");
        checkout.write(ruta + "/sub/inner.txt", "inner");
    } else if (kind == "linked") {
        checkout.write(ruta + "/a.txt", "a");
        // The link inside the dropped folder points to a file outside it; the whole folder must be
        // refused.
        const QString secreto = checkout.write(drops.path() + "/outside/secret.txt", "secret");
        QVERIFY(QFile::link(secreto, ruta + "/b-link.txt"));
    } else if (kind == "self") {
        // The drop path is replaced with data/mods, the parent of the packages folder, which is
        // created so it exists during the import.
        ruta = checkout.path("data/mods");
        QDir().mkpath(paquetes);
    }

    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    const QVariantMap r = completar(model, [&] { return model.importarArchivos({ruta}); });
    QVERIFY(busy.settled());
    QCOMPARE(r.value("ok").toBool(), !stored.isEmpty());
    QCOMPARE(r.value("installed").toInt(), stored.isEmpty() ? 0 : 1);
    if (stored.isEmpty()) {
        // A refused drop gives ok false, zero installed, and the modsNoInstalados message with the
        // dropped path as its detail.
        QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsNoInstalados", ruta}));
    } else {
        QVERIFY(!r.contains("clave"));
        const QString target = paquetes + "/" + stored;
        if (kind == "zip") {
            QCOMPARE(leer(target), QStringLiteral("PK\x03\x04 dropped"));
        } else {
            QCOMPARE(leer(target + "/sub/inner.txt"), QStringLiteral("inner"));
        }
    }
    for (const QString &e : existing) // nothing already there was touched
        QVERIFY(QFileInfo::exists(paquetes + "/" + e));
    // A refused folder leaves no half-copied package behind for the tool to install.
    if (kind == "linked" || kind == "self")
        QCOMPARE(QDir(paquetes).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), existing);
    // The refresh runs whatever happened, so the tool picks new packages up.
    QCOMPARE(checkout.commands().value(0), QStringLiteral("list"));
    // The dropped folder's mod.json id shows up as a mod key after the refresh.
    if (kind == "folder")
        QVERIFY(nombres(model.mods(), "key").contains("dropped"));
}

// Mixes two good drops with two bad ones: the call still succeeds, installs 2, and lists only the
// refused paths.
void TestModsPerfiles::droppedMixture()
{
    ModsCheckout checkout;
    QTemporaryDir drops;
    const QString bueno = checkout.write(drops.path() + "/good.zip", "zip");
    const QString malo = checkout.write(drops.path() + "/readme.md", "text");
    const QString otro = checkout.write(drops.path() + "/pack/mod.json", R"({"id": "pack"})");
    const QString falta = drops.path() + "/nothing";
    ModsModel model(ModsCheckout::aqui());
    // Order matters for the message: refused paths appear in the order they were given.
    const QVariantMap r = completar(model, [&] { return model.importarArchivos({malo, bueno, falta, QFileInfo(otro).path()}); });
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("installed").toInt(), 2);
    // Refused paths are joined with a comma and a space.
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsNoInstalados", malo + ", " + falta}));
    QVERIFY(!model.busy());
    // An empty list is refused at once with false.
    QVERIFY(!model.importarArchivos({}));

    // Busy: refused, nothing copied.
    int intentos = 0;
    bool dentro = true;
    // Tries a second import the moment the model turns busy during a refresh; it should be
    // refused, so nothing beyond the first good.zip is copied.
    connect(&model, &ModsModel::busyChanged, this, [&] {
        if (!model.busy())
            return;
        ++intentos;
        dentro = model.importarArchivos({bueno});
    });
    QVERIFY(completar(model, [&] { return model.refresh(); }).value("ok").toBool());
    QCOMPARE(intentos, 1);
    QVERIFY(!dentro);
    // Only files are listed, so the pack folder installed earlier does not appear; a second
    // good.zip copy would.
    QCOMPARE(QDir(checkout.path("data/mods/mods")).entryList(QDir::Files), QStringList{"good.zip"});
}

// copiarCarpeta copies a tree into the target, replacing files that already exist there, and
// returns false when the source holds a symbolic link.
void TestModsPerfiles::copiarCarpetaRefusesLinks()
{
    QTemporaryDir dir;
    const QString origen = dir.path() + "/src";
    QDir().mkpath(origen + "/deep/er");
    QFile f(origen + "/deep/er/file.bin");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A 70000-byte file deep in the tree; its size after the copy shows that the old three-byte
    // target was replaced in full.
    f.write(QByteArray(70000, 'x'));
    f.close();
    QFile hidden(origen + "/.hidden");
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.close();

    // A target file already there is replaced.
    QDir().mkpath(dir.path() + "/dst/deep/er");
    QFile old(dir.path() + "/dst/deep/er/file.bin");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QVERIFY(ModsModel::copiarCarpeta(origen, dir.path() + "/dst"));
    QCOMPARE(QFileInfo(dir.path() + "/dst/deep/er/file.bin").size(), 70000);
    QVERIFY(!QFileInfo::exists(dir.path() + "/dst/.hidden")); // hidden entries are not visited

    // A linked folder is refused too, and its target is never entered.
    QDir().mkpath(dir.path() + "/elsewhere");
    // A link to a folder, not to a file; the copy must fail and must not create zlink in the
    // target.
    QVERIFY(QFile::link(dir.path() + "/elsewhere", origen + "/zlink"));
    QVERIFY(!ModsModel::copiarCarpeta(origen, dir.path() + "/dst2"));
    QVERIFY(!QFileInfo::exists(dir.path() + "/dst2/zlink"));
}

// Imports go through the tool's import command; a folder that does not exist is refused before the
// tool runs.
void TestModsPerfiles::importThroughTheTool()
{
    ModsCheckout checkout;
    QTemporaryDir dir;
    const QString carpeta = dir.path() + "/my mod";
    checkout.write(carpeta + "/mod.json", R"({"id": "mine", "version": "1"})");
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);

    QVariantMap r = completar(model, [&] { return model.importar(dir.path() + "/nowhere", false); });
    QVERIFY(!r.value("ok").toBool());
    // The message carries the path exactly as it was passed in.
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{"modsCarpetaNoExiste", dir.path() + "/nowhere"}));
    QVERIFY(checkout.calls().isEmpty());

    r = completar(model, [&] { return model.importar(carpeta, false); });
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("detalle").toString()));
    QCOMPARE(r.value("salida").toString(), QStringLiteral("Imported mine into data/mods/mods/mine."));
    // The path is passed in native separators as one argument, so its space does not split it.
    QCOMPARE(checkout.calls().first(), (QStringList{"import", QDir::toNativeSeparators(carpeta)}));
    QCOMPARE(nombres(model.mods(), "key"), QStringList{"mine"});

    // Importing the same mod again: the tool refuses without --replace.
    r = completar(model, [&] { return model.importar(carpeta, false); });
    QVERIFY(!r.value("ok").toBool());
    const ModsModel::Mensaje refusal{"modsTextoHerramienta",
                                     "error: mod 'mine' is already installed; use --replace to replace it"};
    QCOMPARE(mensaje(r), refusal);
    // The refusal is also kept as the model's lastError.
    QCOMPARE(mensaje(model.lastError()), refusal);

    checkout.write(carpeta + "/mod.json", R"({"id": "mine", "version": "2"})");
    // With replace set, --replace is appended after the path, and success clears lastError.
    r = completar(model, [&] { return model.importar(carpeta, true); });
    QVERIFY(r.value("ok").toBool());
    QVERIFY(checkout.calls().contains(QStringList{"import", QDir::toNativeSeparators(carpeta), "--replace"}));
    QVERIFY(mensaje(model.lastError()).vacio());
    // The reloaded list shows the new version from the rewritten mod.json.
    QCOMPARE(model.mods().value(0).toMap().value("version").toString(), QStringLiteral("2"));
    QVERIFY(busy.settled());
}

void TestModsPerfiles::exportMod_data()
{
    // An empty control object leaves the checkout's export command at its normal behaviour.
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("detalle");

    QTest::newRow("exported") << QJsonObject{} << "hud" << true << "" << "";
    // The tool printing a JSON array instead of an object is treated as unreadable, with an empty
    // detail.
    QTest::newRow("answer not an object") << QJsonObject{{"export", QJsonObject{{"stdout", "[\"x\"]"}}}}
                                          << "hud" << false << "modsExportIlegible" << "";
    // "ghost" was never added, so the tool's own error text is the detail.
    QTest::newRow("unknown mod") << QJsonObject{} << "ghost" << false << "modsTextoHerramienta"
                                 << "error: unknown mod 'ghost'";
    QTest::newRow("tool failure") << QJsonObject{{"export", QJsonObject{{"stderr", "zip failed"}, {"exit", 1}}}}
                                  << "hud" << false << "modsTextoHerramienta" << "zip failed";
}

// Exports one mod and checks the path returned, the zip on disk, the notice and stateChanged on
// success, and their absence on failure.
void TestModsPerfiles::exportMod()
{
    QFETCH(QJsonObject, control);
    QFETCH(QString, key);
    QFETCH(bool, ok);
    QFETCH(QString, clave);
    QFETCH(QString, detalle);

    ModsCheckout checkout;
    checkout.addMod("hud");
    checkout.setControl(control);
    ModsModel model(ModsCheckout::aqui());
    BusyWatch busy(model);
    QSignalSpy stateSpy(&model, &ModsModel::stateChanged);
    const QVariantMap r = completar(model, [&] { return model.exportar(key); });
    QVERIFY(busy.settled());
    QCOMPARE(r.value("ok").toBool(), ok);
    // On success both key and detail are empty.
    QCOMPARE(mensaje(r), (ModsModel::Mensaje{clave, detalle}));
    if (ok) {
        const QString ruta = checkout.path("data/mods/exports/hud.zip");
        QCOMPARE(r.value("path").toString(), ruta);
        QVERIFY(QFileInfo(ruta).size() > 0);
        QCOMPARE(mensaje(model.notice()), (ModsModel::Mensaje{"modsExportado", ruta}));
        // A successful export emits stateChanged exactly once.
        QCOMPARE(stateSpy.count(), 1);
    } else {
        QVERIFY(!r.contains("path"));
        QVERIFY(mensaje(model.notice()).vacio());
    }
    // An empty key is refused directly with false.
    QVERIFY(!model.exportar(QString()));
}

// Opening the packages folder writes its README only when none exists; opening exports makes that
// folder; neither runs a tool command.
void TestModsPerfiles::packagesFolderReadme()
{
    ModsCheckout checkout;
    ModsModel model(ModsCheckout::aqui());
    // Without a GUI application nothing is opened; the folder and its README are still made.
    model.abrirCarpeta();
    QCOMPARE(leer(checkout.path("data/mods/mods/README.txt")),
             QStringLiteral("Drop .zip files or unpacked mod folders here.\n"
                            "They are installed and enabled automatically when the launcher refreshes.\n"
                            "Delete a file here to uninstall its mod.\n"));
    // A README the player changed is kept.
    checkout.write("data/mods/mods/README.txt", "mine");
    model.abrirCarpeta();
    QCOMPARE(leer(checkout.path("data/mods/mods/README.txt")), QStringLiteral("mine"));
    // Creates data/mods/exports as a folder when it is missing.
    model.abrirExportaciones();
    QVERIFY(QFileInfo(checkout.path("data/mods/exports")).isDir());
    QVERIFY(checkout.calls().isEmpty());
}

// Runs the suite with a non-GUI application, which is why abrirCarpeta opens nothing; the moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestModsPerfiles)
#include "tst_mods_perfiles.moc"
