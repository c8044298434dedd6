// Shared helpers of the session tests: session folders, JSON lines, and kal-session runs with
// the stand-in runner.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace fixtures {

QString kalSession();
QString fakeRunner();

// Writes bytes to a file, creating its folder.
void writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);
// The JSON objects of a .jsonl file, in order (unparsable lines are skipped).
QList<QJsonObject> readLines(const QString &path);
// The "type" of every event of events.jsonl, in order.
QStringList eventTypes(const QString &folder);

// A session folder made by hand: sessions/<id>/session.json with the given object.
QString writeSession(const QString &root, const QString &id, const QJsonObject &session);

struct Run
{
    int exitCode = -1;
    QString folder;
    QByteArray output;
};

// Runs kal-session in record mode on a fresh session under root, with the stand-in runner
// executing the given script. `runner` replaces the stand-in's path when not empty.
Run record(const QString &root, const QString &script,
           const QProcessEnvironment &extra = QProcessEnvironment(), const QString &runner = {},
           int timeoutMs = 30000);

} // namespace fixtures
