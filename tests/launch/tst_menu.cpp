// The in-game menu exchange: the whitelist, and change files taken in from play folders into
// a real settings store in a temporary home.
#include "lanzador.h"
#include "menu_settings.h"

#include "disco_pequeno.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>

namespace {

// Temporary home for the whole run, created in initMain before the application object exists;
// initTestCase checks that the standard paths resolve inside it.
QTemporaryDir *hogar = nullptr;

// Makes the parent folders first, so a change file can go straight into a play folder that does
// not exist yet. When a check fails, the QVERIFY macros return from this helper only: the calling
// test carries on, but the failure is already recorded.
void escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(ruta));
    QCOMPARE(f.write(contenido), contenido.size());
}

// Reads back one setting under the "ajustes/" prefix. It uses the default store, whose file comes
// from the names set in initTestCase and the home set in initMain. An invalid QVariant means the
// key was never written, which rechazadosSeQuedan relies on.
QVariant almacenado(const QString &clave)
{
    QSettings ajustes;
    return ajustes.value(QStringLiteral("ajustes/") + clave);
}

} // namespace

// Each slot works in a folder of its own under tmp and starts from an empty settings store, both
// prepared by init().
class TestMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Per-test folder set by init() as tmp/<function>/<data tag>. For example, the validar row
    // "fps 90" gets tmp/validar/fps 90, and ordenNumerico, which has no rows, gets
    // tmp/ordenNumerico/. Some tests shadow it with a local raiz in a place of their own.
    QString raiz;

public:
    // QTest calls this before the QCoreApplication is created, so the variables below are in place
    // before QSettings or QStandardPaths first look up their locations.
    static void initMain()
    {
        DiscoPequeno::espacioPropio();
        hogar = new QTemporaryDir;
        // HOME and the three XDG variables all point inside the temporary home, so the user's real
        // config, data and cache folders are never touched.
        qputenv("HOME", hogar->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar->path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (hogar->path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (hogar->path() + "/cache").toUtf8());
    }

private slots:
    // The organization and application names decide both the settings file name and
    // AppDataLocation, so they must be set before any QSettings is built.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        // If the environment did not take effect, later tests would write into the real home. A
        // failing initTestCase makes QtTest skip every other slot.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(hogar->path()));
    }

    // Runs before every test function and every data row.
    void init()
    {
        raiz = tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()) + "/"
                            + QString::fromLatin1(QTest::currentDataTag()));
        // Clears anything a run of the same row left, so files counted or found missing are only
        // those the row itself writes.
        QDir(raiz).removeRecursively();
        // Empties the store so a value kept by an earlier test cannot satisfy an almacenado check.
        QSettings().clear();
    }

    // Each row pairs a JSON object with the exact map validate must return. One bad member empties
    // the whole result.
    void validar_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariantMap>("esperado"); // empty: rejected

        // "magia," repeated 42 times is 252 characters; the three extra commas make 255. The
        // "cheats 256" row adds one more comma.
        const QString largo255 = QString("magia,").repeated(42) + ",,,";
        // fpsLimite takes listed values only: 90 and 60.5 are rejected, 144 passes, and 60.0 comes
        // back as the integer 60.
        QTest::newRow("fps 90") << QByteArray(R"({"fpsLimite": 90})") << QVariantMap{};
        QTest::newRow("fps 144") << QByteArray(R"({"fpsLimite": 144})") << QVariantMap{{"fpsLimite", 144}};
        QTest::newRow("fps 60.5") << QByteArray(R"({"fpsLimite": 60.5})") << QVariantMap{};
        QTest::newRow("fps 60.0") << QByteArray(R"({"fpsLimite": 60.0})") << QVariantMap{{"fpsLimite", 60}};
        // vsync alone is accepted elsewhere; next to the unknown "volumen" it is lost with the
        // rest.
        QTest::newRow("unknown key spoils all") << QByteArray(R"({"vsync": true, "volumen": 3})") << QVariantMap{};
        QTest::newRow("booleans") << QByteArray(R"({"fxaa": true, "estirar": false, "audioMute": true})")
                                  << QVariantMap{{"fxaa", true}, {"estirar", false}, {"audioMute", true}};
        // Booleans must be JSON booleans; a 1 does not count.
        QTest::newRow("boolean as number") << QByteArray(R"({"vsync": 1})") << QVariantMap{};
        // A JSON 1 must come back as the double 1.0, checked by the type loop in validar. The
        // bounds are inclusive: 1 passes, while 1.01 and -0.01 fail.
        QTest::newRow("sharpness bounds") << QByteArray(R"({"nitidez": 1})") << QVariantMap{{"nitidez", 1.0}};
        QTest::newRow("sharpness above") << QByteArray(R"({"nitidez": 1.01})") << QVariantMap{};
        QTest::newRow("sharpness below") << QByteArray(R"({"nitidez": -0.01})") << QVariantMap{};
        QTest::newRow("sharpness as text") << QByteArray(R"({"nitidez": "0.5"})") << QVariantMap{};
        // Volume takes 0 to 100 inclusive: 0 is kept, -1 and 101 are rejected.
        QTest::newRow("volume 101") << QByteArray(R"({"audioVolume": 101})") << QVariantMap{};
        QTest::newRow("volume -1") << QByteArray(R"({"audioVolume": -1})") << QVariantMap{};
        QTest::newRow("volume 0") << QByteArray(R"({"audioVolume": 0})") << QVariantMap{{"audioVolume", 0}};
        // The filter is matched by exact spelling, so the upper-case "FSR" is rejected while
        // "bilineal" passes.
        QTest::newRow("filter case") << QByteArray(R"({"filtro": "FSR"})") << QVariantMap{};
        QTest::newRow("filter") << QByteArray(R"({"filtro": "bilineal"})") << QVariantMap{{"filtro", "bilineal"}};
        // The anisotropic level must be a JSON string; the number 16 fails, and so does the text
        // "3".
        QTest::newRow("aniso text") << QByteArray(R"({"anisotropico": "16"})") << QVariantMap{{"anisotropico", "16"}};
        QTest::newRow("aniso number") << QByteArray(R"({"anisotropico": 16})") << QVariantMap{};
        QTest::newRow("aniso 3") << QByteArray(R"({"anisotropico": "3"})") << QVariantMap{};
        // Cheats are comma-separated: empty parts and an empty string pass, a space anywhere
        // fails, and the length limit is 255 characters.
        QTest::newRow("cheats empty part") << QByteArray(R"({"trucos": "magia,,orbes"})")
                                           << QVariantMap{{"trucos", "magia,,orbes"}};
        QTest::newRow("cheats space") << QByteArray(R"({"trucos": "magia, orbes"})") << QVariantMap{};
        QTest::newRow("cheats empty") << QByteArray(R"({"trucos": ""})") << QVariantMap{{"trucos", ""}};
        QTest::newRow("cheats 255") << QByteArray("{\"trucos\": \"" + largo255.toLatin1() + "\"}")
                                    << QVariantMap{{"trucos", largo255}};
        QTest::newRow("cheats 256") << QByteArray("{\"trucos\": \"" + largo255.toLatin1() + ",\"}") << QVariantMap{};
        // Key maps are stored as compact JSON text, with the spaces of the input gone. The
        // _modifierAliases flag is accepted here but not under "mando".
        QTest::newRow("key map") << QByteArray(R"({"teclas": {"_modifierAliases": true, "cross": [32, 1000]}})")
                                 << QVariantMap{{"teclas", R"({"_modifierAliases":true,"cross":[32,1000]})"}};
        QTest::newRow("key map under mando") << QByteArray(R"({"mando": {"_modifierAliases": true, "cross": [1]}})")
                                             << QVariantMap{};
        QTest::newRow("key map alias not boolean") << QByteArray(R"({"teclas": {"_modifierAliases": 1}})") << QVariantMap{};
        // An empty key map is rejected, yet an action with an empty list is accepted.
        QTest::newRow("key map empty") << QByteArray(R"({"teclas": {}})") << QVariantMap{};
        QTest::newRow("key map empty list") << QByteArray(R"({"teclas": {"up": []}})")
                                            << QVariantMap{{"teclas", R"({"up":[]})"}};
        // At most 8 codes per action: 8 pass and 9 fail.
        QTest::newRow("key map 8 codes") << QByteArray(R"({"teclas": {"up": [32,33,34,35,36,37,38,1006]}})")
                                         << QVariantMap{{"teclas", R"({"up":[32,33,34,35,36,37,38,1006]})"}};
        QTest::newRow("key map 9 codes") << QByteArray(R"({"teclas": {"up": [32,33,34,35,36,37,38,39,40]}})")
                                         << QVariantMap{};
        // Codes shown passing are 32 to 38, 1000 and 1006. The codes 31, 349 and 1007 fail, and so
        // do the fraction 32.5 and text codes.
        QTest::newRow("key code 31") << QByteArray(R"({"teclas": {"up": [31]}})") << QVariantMap{};
        QTest::newRow("key code 349") << QByteArray(R"({"teclas": {"up": [349]}})") << QVariantMap{};
        QTest::newRow("key code 1007") << QByteArray(R"({"teclas": {"up": [1007]}})") << QVariantMap{};
        QTest::newRow("key code 32.5") << QByteArray(R"({"teclas": {"up": [32.5]}})") << QVariantMap{};
        QTest::newRow("key code as text") << QByteArray(R"({"teclas": {"up": ["32"]}})") << QVariantMap{};
        // Action names are checked as well: "jump" spoils the map.
        QTest::newRow("unknown action") << QByteArray(R"({"teclas": {"jump": [32]}})") << QVariantMap{};
        // Under "mando", 14 and 18 are rejected, while 1, 17 and 5 pass.
        QTest::newRow("controller 14") << QByteArray(R"({"mando": {"cross": [14]}})") << QVariantMap{};
        QTest::newRow("controller 18") << QByteArray(R"({"mando": {"cross": [18]}})") << QVariantMap{};
        QTest::newRow("controller 1 and 17") << QByteArray(R"({"mando": {"cross": [1, 17], "qte_stick": [5]}})")
                                             << QVariantMap{{"mando", R"({"cross":[1,17],"qte_stick":[5]})"}};
        // Builds an object of 41 members: the alias flag plus forty empty lists named up0 to up39.
        QByteArray cuarentaYUno = "{\"teclas\": {\"_modifierAliases\": false";
        for (int i = 0; i < 40; ++i)
            cuarentaYUno += ", \"up" + QByteArray::number(i) + "\": []";
        QTest::newRow("map of 41 members") << cuarentaYUno + "}}" << QVariantMap{};
    }

    // Parsing must succeed first, so an empty result can only come from validate.
    void validar()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariantMap, esperado);
        QJsonParseError error{};
        const QJsonDocument documento = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QVariantMap real = MenuSettings::validate(documento.object());
        QCOMPARE(real, esperado);
        // QVariant equality treats numbers of different types as equal when their values match, so
        // only this loop tells the int 60 from a double 60.0, or the double 1.0 from an int 1.
        for (auto it = real.cbegin(); it != real.cend(); ++it)
            QCOMPARE(it.value().typeId(), esperado.value(it.key()).typeId());
    }

    // Files numbered 2 and 10 are taken as 2 then 10, folders in name order; accepted files
    // are stored and deleted.
    void ordenNumerico()
    {
        // 10.json sets volume 90 and 2.json sets 20. Numeric order takes 2 then 10, so 90 wins;
        // name order would take 10 first and leave 20.
        escribir(raiz + "/20240101000000000-a/10.json", R"({"audioVolume": 90, "vsync": true})");
        escribir(raiz + "/20240101000000000-a/2.json", R"({"audioVolume": 20, "fxaa": true})");
        // Not a .json change file: consume leaves it where it is.
        escribir(raiz + "/20240101000000000-a/load.request", "1\n");
        // Folder b sorts after folder a, so its fxaa false overrides the true from 2.json.
        escribir(raiz + "/20240202000000000-b/1.json", R"({"fxaa": false})");
        const QVariantMap resultado = MenuSettings::consume(raiz);
        QCOMPARE(resultado, (QVariantMap{{"audioVolume", 90}, {"vsync", true}, {"fxaa", false}}));
        QCOMPARE(almacenado("audioVolume").toInt(), 90);
        QCOMPARE(almacenado("fxaa").toBool(), false);
        QVERIFY(!QFile::exists(raiz + "/20240101000000000-a/2.json"));
        QVERIFY(!QFile::exists(raiz + "/20240101000000000-a/10.json"));
        QVERIFY(QFile::exists(raiz + "/20240101000000000-a/load.request"));
        QVERIFY(QFileInfo(raiz + "/20240202000000000-b").isDir()); // play folders stay
        // Accepted files were deleted, so a second call finds nothing.
        QCOMPARE(MenuSettings::consume(raiz), QVariantMap{});
    }

    // Each row is one file name and content, and whether consume takes it. Names must be plain
    // unsigned 32-bit decimals: 4294967295 passes, while 4294967296, "+5" and "abc" fail. Content
    // must be a non-empty, valid JSON object. A file of exactly kMaxFileBytes bytes passes, and
    // one byte more fails.
    void rechazadosSeQuedan_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<bool>("aceptado");
        const QByteArray valido = R"({"vsync": true})";
        QTest::newRow("fps 90") << "1.json" << QByteArray(R"({"fpsLimite": 90})") << false;
        QTest::newRow("not a number") << "abc.json" << valido << false;
        QTest::newRow("beyond 32 bits") << "4294967296.json" << valido << false;
        QTest::newRow("largest 32-bit") << "4294967295.json" << valido << true;
        QTest::newRow("signed") << "+5.json" << valido << false;
        QTest::newRow("not json") << "3.json" << QByteArray("{\"vsync\": tr") << false;
        QTest::newRow("json array") << "3.json" << QByteArray("[true]") << false;
        QTest::newRow("empty object") << "3.json" << QByteArray("{}") << false;
        QTest::newRow("32770 bytes") << "3.json" << valido + QByteArray(MenuSettings::kMaxFileBytes - valido.size(), ' ')
                                     << true;
        QTest::newRow("32771 bytes") << "3.json"
                                     << valido + QByteArray(MenuSettings::kMaxFileBytes + 1 - valido.size(), ' ')
                                     << false;
    }

    // An accepted file is deleted and stored; a rejected one stays on disk and writes nothing to
    // the store.
    void rechazadosSeQuedan()
    {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, contenido);
        QFETCH(bool, aceptado);
        const QString archivo = raiz + "/play/" + nombre;
        escribir(archivo, contenido);
        const QVariantMap resultado = MenuSettings::consume(raiz);
        QCOMPARE(resultado.isEmpty(), !aceptado);
        QCOMPARE(QFile::exists(archivo), !aceptado);
        QCOMPARE(almacenado("vsync").isValid(), aceptado);
    }

    // Both links lead to a valid vsync change, one through a file link and one through a folder
    // link, so the empty result shows neither is followed. The target and the link both survive.
    void enlacesSimbolicos()
    {
        const QString fuera = tmp.filePath("fuera");
        escribir(fuera + "/1.json", R"({"vsync": true})");
        QVERIFY(QDir().mkpath(raiz + "/play"));
        QVERIFY(QFile::link(fuera + "/1.json", raiz + "/play/2.json"));
        QVERIFY(QFile::link(fuera, raiz + "/enlazada"));
        QCOMPARE(MenuSettings::consume(raiz), QVariantMap{});
        QVERIFY(QFile::exists(fuera + "/1.json"));
        QVERIFY(QFileInfo(raiz + "/play/2.json").isSymLink());
    }

    // A folder that does not exist and an empty path both give an empty map.
    void sinCarpeta()
    {
        QCOMPARE(MenuSettings::consume(raiz + "/nothing"), QVariantMap{});
        QCOMPARE(MenuSettings::consume(QString()), QVariantMap{});
    }

    // At most 4096 files are examined per call; rejected files count every time.
    void limiteDeArchivos_data()
    {
        // With 4095 rejected files in "a", the valid file in "b" is the 4096th examined and is
        // taken. With 4096 rejected files it would be the 4097th, so it is not.
        QTest::addColumn<int>("rechazados");
        QTest::addColumn<bool>("alcanzado");
        QTest::newRow("4095 before") << 4095 << true;
        QTest::newRow("4096 before") << 4096 << false;
    }

    // The "{}" files are rejected as empty objects. On the second call, the 4095 row has already
    // taken and deleted vsync, and the 4096 row is blocked again because the same rejected files
    // count anew. Both rows therefore expect false.
    void limiteDeArchivos()
    {
        QFETCH(int, rechazados);
        QFETCH(bool, alcanzado);
        // Thousands of files: in memory when the system offers a memory file system, so that
        // a busy disk does not slow the test down.
        const QString memoria = QStringLiteral("/dev/shm");
        QTemporaryDir lugar(QFileInfo(memoria).isDir() && QFileInfo(memoria).isWritable()
                                ? memoria + "/kal-menu-XXXXXX" : QString());
        QVERIFY(lugar.isValid());
        // Shadows the member raiz: thousands of files go in the memory folder, not under tmp.
        const QString raiz = lugar.path();
        QVERIFY(QDir().mkpath(raiz + "/a"));
        for (int i = 0; i < rechazados; ++i)
            escribir(raiz + "/a/" + QString::number(i) + ".json", "{}");
        escribir(raiz + "/b/1.json", R"({"vsync": true})");
        QCOMPARE(MenuSettings::consume(raiz).contains("vsync"), alcanzado);
        QCOMPARE(MenuSettings::consume(raiz).contains("vsync"), false);
    }

    // Settled rejected files are moved aside, so they neither count again nor starve a valid
    // file behind them; the bytes read per call are bounded too.
    void rechazadosApartados_data()
    {
        QTest::addColumn<int>("rechazados");
        QTest::addColumn<QByteArray>("contenido");
        QTest::newRow("5000 small") << 5000 << QByteArray(R"({"fpsLimite": 90})");
        QTest::newRow("100 at the size limit")
            << 100 << QByteArray(R"({"fpsLimite": 90})") + QByteArray(MenuSettings::kMaxFileBytes - 17, ' ');
    }

    void rechazadosApartados()
    {
        QFETCH(int, rechazados);
        QFETCH(QByteArray, contenido);
        const QString memoria = QStringLiteral("/dev/shm");
        QTemporaryDir lugar(QFileInfo(memoria).isDir() && QFileInfo(memoria).isWritable()
                                ? memoria + "/kal-menu-XXXXXX" : QString());
        QVERIFY(lugar.isValid());
        const QString raiz = lugar.path();
        QVERIFY(QDir().mkpath(raiz + "/a"));
        // The rejected files get a modification time a minute in the past, so they are settled
        // files in the sense of the comment above; the valid file written later keeps the current
        // time.
        const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-60);
        for (int i = 0; i < rechazados; ++i) {
            QFile f(raiz + "/a/" + QString::number(i) + ".json");
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(contenido), contenido.size());
            QVERIFY(f.flush()); // the time is set after the last write
            QVERIFY(f.setFileTime(antes, QFileDevice::FileModificationTime));
        }
        escribir(raiz + "/b/1.json", R"({"vsync": true})");
        // The first call stops before "b". In the 5000 row the file-count bound stops it; in the
        // 100 row, files at the size limit exhaust the per-call byte bound. That same call moves
        // the rejected files aside.
        QVERIFY(!MenuSettings::consume(raiz).contains("vsync"));
        // With "a" emptied of names to scan, the second call reaches the valid change.
        QCOMPARE(MenuSettings::consume(raiz), (QVariantMap{{"vsync", true}}));
        // Kept for whoever looks into it, out of the scanned names.
        QCOMPARE(QDir(raiz + "/a").entryList({"*.json"}, QDir::Files).size(), 0);
        QCOMPARE(QDir(raiz + "/a/rejected").entryList({"*.json"}, QDir::Files).size(), rechazados);
        // The moved files are no longer scanned, so a third call finds nothing.
        QCOMPARE(MenuSettings::consume(raiz), QVariantMap{});
    }

    // Rejected files that cannot be moved aside ("rejected" is a file): once met, they are
    // passed over without being read, so the valid change behind them is taken within the
    // calls the per-call bounds need to reach it, and a later one at the next call. The folder
    // is dated back, so its listing is trusted and a new change must be noticed by its time.
    void rechazadosAtascados_data()
    {
        QTest::addColumn<int>("rechazados");
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<int>("llamadas"); // calls the bounds need to reach the valid change
        QTest::newRow("5000 small") << 5000 << QByteArray(R"({"fpsLimite": 90})") << 2;
        QTest::newRow("100 at the size limit")
            << 100 << QByteArray(R"({"fpsLimite": 90})") + QByteArray(MenuSettings::kMaxFileBytes - 17, ' ') << 2;
    }

    // Runs consume llamadas - 1 times for nothing, then expects the change on the next call and
    // nothing on the one after. A new change written into the back-dated folder must then be taken
    // at once.
    void rechazadosAtascados()
    {
        QFETCH(int, rechazados);
        QFETCH(QByteArray, contenido);
        QFETCH(int, llamadas);
        const QString memoria = QStringLiteral("/dev/shm");
        QTemporaryDir lugar(QFileInfo(memoria).isDir() && QFileInfo(memoria).isWritable()
                                ? memoria + "/kal-menu-XXXXXX" : QString());
        QVERIFY(lugar.isValid());
        const QString raiz = lugar.path();
        const QString jugada = raiz + "/20240101000000000-a";
        // Creates the play folder and, inside it, a plain file named "rejected", so moving
        // rejected files aside cannot succeed.
        escribir(jugada + "/rejected", "a file where the folder would go");
        const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-60);
        // Numbering starts at 1, so the valid file is rechazados + 1; in the 5000 row that is
        // 5001.json, numerically after every rejected file.
        for (int i = 1; i <= rechazados; ++i) {
            QFile f(jugada + "/" + QString::number(i) + ".json");
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(contenido), contenido.size());
            QVERIFY(f.flush()); // the time is set after the last write
            QVERIFY(f.setFileTime(antes, QFileDevice::FileModificationTime));
        }
        escribir(jugada + "/" + QString::number(rechazados + 1) + ".json", R"({"vsync": true})");
        // Set only after every file is written, because creating a file updates its folder's
        // modification time.
        std::filesystem::last_write_time(QFile::encodeName(jugada).toStdString(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
        for (int i = 1; i < llamadas; ++i)
            QCOMPARE(MenuSettings::consume(raiz), QVariantMap{});
        QCOMPARE(MenuSettings::consume(raiz), (QVariantMap{{"vsync", true}}));
        QCOMPARE(MenuSettings::consume(raiz), QVariantMap{});
        // Writing this file updates the folder's time; by the comment above, that is how consume
        // must notice the new change without rereading the stuck files.
        escribir(jugada + "/" + QString::number(rechazados + 2) + ".json", R"({"vsync": false})");
        QCOMPARE(MenuSettings::consume(raiz), (QVariantMap{{"vsync", false}}));
        QCOMPARE(almacenado("vsync").toBool(), false);
        // Still where they were, for whoever looks into it.
        QCOMPARE(QDir(jugada).entryList({"*.json"}, QDir::Files).size(), rechazados);
    }

    // The store's file on a full disk: nothing is taken in, the file stays byte for byte and
    // the change file waits for a later call.
    void almacenEnDiscoLleno()
    {
        // Stores a value and syncs it so the store's file exists with known bytes before the disk
        // is filled.
        QSettings().setValue("ajustes/audioVolume", 40);
        QSettings().sync();
        const QString conf = QSettings().fileName();
        const QString carpeta = QFileInfo(conf).absolutePath();
        QFile original(conf);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray antes = original.readAll();
        original.close();
        QVERIFY(antes.contains("audioVolume=40"));

        DiscoPequeno disco(1024 * 1024, carpeta);
        REQUIERE_DISCO(disco);
        // The store's file is written again with the saved bytes before the disk is filled, so the
        // comparison afterwards has exact bytes to match.
        QFile copia(conf);
        QVERIFY(copia.open(QIODevice::WriteOnly));
        QCOMPARE(copia.write(antes), antes.size());
        copia.close();
        QVERIFY(disco.llenar());

        escribir(raiz + "/play/1.json", R"({"vsync": true, "trucos": "magia"})");
        // Nothing is taken, the store's file keeps its earlier bytes, and the change file waits.
        QCOMPARE(MenuSettings::consume(raiz), QVariantMap{});
        QFile despues(conf);
        QVERIFY(despues.open(QIODevice::ReadOnly));
        QCOMPARE(despues.readAll(), antes);
        QVERIFY(QFile::exists(raiz + "/play/1.json"));
        // The folder holds only the filler and the store's file, so the failed write left no extra
        // file behind.
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{".relleno", QFileInfo(conf).fileName()}));

        disco.vaciar();
        // Once space is back the same change is taken, and audioVolume 40 from before the failure
        // is still stored beside the new keys.
        QCOMPARE(MenuSettings::consume(raiz), (QVariantMap{{"vsync", true}, {"trucos", "magia"}}));
        QCOMPARE(almacenado("audioVolume").toInt(), 40);
        QCOMPARE(almacenado("trucos").toString(), QStringLiteral("magia"));
    }

    // A store that cannot be written stops the call; the file stays for a later call.
    void errorDelAlmacen()
    {
        escribir(raiz + "/play/1.json", R"({"fxaa": true})");
        escribir(raiz + "/play/2.json", R"({"vsync": true})");
        const QString conf = QSettings().fileName();
        QFile::remove(conf);
        QVERIFY(QDir().mkpath(conf)); // the store's file is a folder: no write can succeed
        // Both change files stay, so nothing is deleted before its write is known to succeed.
        QCOMPARE(MenuSettings::consume(raiz), QVariantMap{});
        QVERIFY(QFile::exists(raiz + "/play/1.json"));
        QVERIFY(QFile::exists(raiz + "/play/2.json"));
        QVERIFY(QDir(conf).removeRecursively());
        // With the folder gone the store can be written again, and both files are taken and
        // deleted.
        QCOMPARE(MenuSettings::consume(raiz), (QVariantMap{{"fxaa", true}, {"vsync", true}}));
        QVERIFY(!QFile::exists(raiz + "/play/1.json"));
    }

    // A new play's folder replaces the empty folders of earlier plays; folders that still
    // hold anything stay, and so does the folder of a play still running, empty or not.
    void carpetaDeJugada()
    {
        // Three earlier plays: an empty folder, one holding a rejected change and one holding a
        // load request. Only the empty one should go.
        QVERIFY(QDir().mkpath(raiz + "/20240101000000000-vacia"));
        escribir(raiz + "/20240101000000001-rechazo/1.json", R"({"fpsLimite": 90})");
        escribir(raiz + "/20240101000000002-carga/load.request", "2\n");
        const QString nueva = MenuSettings::createPlayFolder(raiz);
        QVERIFY(QFileInfo(nueva).isDir());
        // Seventeen digits, then a dash, then hex groups in 8-4-4-4-12 form.
        static const QRegularExpression nombre(
            "^[0-9]{17}-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
        QVERIFY2(nombre.match(QFileInfo(nueva).fileName()).hasMatch(), qPrintable(nueva));
        // Listed by name, the new folder sorts after the two kept ones.
        QStringList quedan = QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(quedan, (QStringList{"20240101000000001-rechazo", "20240101000000002-carga", QFileInfo(nueva).fileName()}));
        // The running play is given with "/./" in its path, so it must be recognised after the
        // path is cleaned. The empty nueva is not running, yet it survives this call.
        const QString otra = MenuSettings::createPlayFolder(raiz, raiz + "/./" + QFileInfo(nueva).fileName());
        QVERIFY(QFileInfo(nueva).isDir());
        QVERIFY(QFileInfo(otra).isDir());
        // With otra now the running play, the empty nueva is removed and otra stays.
        const QString tercera = MenuSettings::createPlayFolder(raiz, otra);
        QVERIFY(!QFile::exists(nueva));
        QVERIFY(QFileInfo(otra).isDir());
        QVERIFY(QFileInfo(tercera).isDir());
        // With no running play given, the empty otra and tercera are both removed.
        MenuSettings::createPlayFolder(raiz);
        QVERIFY(!QFile::exists(otra));
        QVERIFY(!QFile::exists(tercera));
    }

    // sincronizarMenu reads change files from the "menu-settings" folder in the launcher's data
    // folder, returns what it takes, and stores it; a second call finds nothing.
    void sincronizarMenu()
    {
        Lanzador lanzador;
        const QString carpeta = lanzador.carpetaDatos() + "/menu-settings/20240101000000000-x";
        escribir(carpeta + "/1.json", R"({"mostrarFps": true, "trucos": "orbes"})");
        QCOMPARE(lanzador.sincronizarMenu(), (QVariantMap{{"mostrarFps", true}, {"trucos", "orbes"}}));
        QCOMPARE(almacenado("trucos").toString(), QStringLiteral("orbes"));
        QCOMPARE(lanzador.sincronizarMenu(), QVariantMap{});
    }
};

// Calls initMain, creates a QCoreApplication without a GUI, then runs the slots in declaration
// order.
QTEST_GUILESS_MAIN(TestMenu)
#include "tst_menu.moc"
