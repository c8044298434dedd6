// Independent ZIP readers for the archive tests, run as real processes: Python's zipfile
// (every CRC checked, every entry's bytes returned), Info-ZIP's unzip -t and 7-Zip's 7z t.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace fixtures {

struct ZipEntry
{
    QString name;
    QByteArray data;
};

struct ZipReading
{
    bool ok = false;    // Python read the archive
    QString bad;        // the first entry whose CRC failed, or empty
    QList<ZipEntry> entries;
};

ZipReading readZipWithPython(const QString &archive);

// Info-ZIP and 7-Zip test every entry's CRC; both must report success. A failure fails the
// calling test (check QTest::currentTestFailed() after the call).
void verifyWithTools(const QString &archive);

} // namespace fixtures
