// The launcher's own log: data/<gameId>/logs/launcher.log in the checkout, one line per event,
// "<local date and time>  <message>", each message also on Qt's message log. Used for what the
// launcher leaves out of a play on its own authority (a regional build, a mod's variable), so
// that the player can find out why.
#pragma once

#include <QString>

namespace launcherlog {

/// Appends `message` to root/data/<gameId>/logs/launcher.log and warns with `area` as prefix,
/// once per process and message; later calls with the same message do nothing. Thread-safe.
void reportOnce(const QString &root, const QString &gameId, const QString &area,
                const QString &message);

} // namespace launcherlog
