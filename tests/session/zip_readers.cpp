/*
 * Runs independent ZIP readers as child processes against an archive that a test produced.
 * readZipWithPython hands an embedded Python script to python3, which prints one JSON object
 * holding the first failing entry and every entry's bytes; the C++ side decodes that JSON into a
 * ZipReading. verifyWithTools runs unzip -t and then 7z t, and fails the running QTest as soon as
 * either check fails.
 */
#include "zip_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace fixtures {

namespace {

// testzip() yields null when every CRC matches, so "bad" becomes an empty QString. The bytes are
// base64-encoded so that binary data survives stdout as text.
const char pythonReader[] = R"(
import base64, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
entries = [{"name": i.filename, "data": base64.b64encode(z.read(i.filename)).decode()}
           for i in z.infolist()]
print(json.dumps({"bad": bad, "entries": entries}))
)";

} // namespace

ZipReading readZipWithPython(const QString &archive)
{
    QProcess python;
    // -I isolates the interpreter from the user's environment and site packages. The archive path
    // becomes sys.argv[1].
    python.start("python3", {"-I", "-c", pythonReader, archive});
    ZipReading reading;
    // A timeout, a crash or a Python exception leaves ok false and entries empty. Stderr is logged
    // to explain why.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return reading;
    }
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // Malformed output parses to an empty object, so ok also catches a script that printed nothing
    // usable.
    reading.ok = !result.isEmpty();
    reading.bad = result.value("bad").toString();
    for (const QJsonValue &value : result.value("entries").toArray()) {
        const QJsonObject entry = value.toObject();
        reading.entries.append({entry.value("name").toString(),
                                QByteArray::fromBase64(entry.value("data").toString().toLatin1())});
    }
    return reading;
}

void verifyWithTools(const QString &archive)
{
    QProcess unzip;
    unzip.start("unzip", {"-t", archive});
    // QVERIFY returns from this function on failure, so none of the later checks run.
    QVERIFY(unzip.waitForFinished(60000));
    const QByteArray unzipOutput = unzip.readAll();
    QVERIFY2(unzip.exitCode() == 0, unzipOutput.constData());
    QVERIFY(unzipOutput.contains("No errors detected"));

    // A missing 7z gets its own message rather than a bare wait failure.
    QVERIFY2(!QStandardPaths::findExecutable("7z").isEmpty(), "7z (p7zip-full) is missing");
    QProcess sevenZip;
    sevenZip.start("7z", {"t", archive});
    QVERIFY(sevenZip.waitForFinished(60000));
    const QByteArray sevenOutput = sevenZip.readAll();
    QVERIFY2(sevenZip.exitCode() == 0, sevenOutput.constData());
    QVERIFY(sevenOutput.contains("Everything is Ok"));
}

} // namespace fixtures
