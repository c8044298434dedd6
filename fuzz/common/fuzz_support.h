// What the Qt fuzz targets share: a Qt application object in a private home, quiet message
// log, inputs made of named sections, a scratch folder emptied between executions, and the
// check that turns a broken property into a crash libFuzzer keeps.
//
// Sections: an input is a list of named parts, each introduced by a header line
// "--8<-- <name>" at the start of the input or after a line feed. Bytes before the first header
// form a part with an empty name. A part ends before the line feed that precedes the next
// header. A text format like this lets the mutator work on each file as it would on a whole
// input, and seeds stay readable.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct Section
{
    QByteArray name;
    QByteArray content;
};

/// Creates the QCoreApplication (organisation "kal-native-pc", application "Launcher") with
/// HOME, the XDG folders and TMPDIR below a private folder, and silences Qt's message log.
/// Call from LLVMFuzzerInitialize.
void initialise(int *argc, char ***argv);

/// The private folder of this process (removed at exit).
QString home();

/// A folder for one execution, empty at every call (it is the same path each time).
QString freshScratch();

/// The named sections of an input (see the top of this file).
QList<Section> sections(const std::uint8_t *data, std::size_t size);
/// The content of the first section with that name, or null.
QByteArray section(const QList<Section> &parts, const char *name);

/// Writes bytes to a file, creating its folder; false when that fails.
bool writeFile(const QString &path, const QByteArray &content);
/// The bytes of a file, or null when it cannot be read.
QByteArray readFile(const QString &path);

/// Aborts with the message (and the detail) when a property does not hold: libFuzzer saves
/// the input as a crash.
void require(bool holds, const char *what, const QString &detail = {});

} // namespace fuzz
