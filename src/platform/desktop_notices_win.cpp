#include "platform/desktop_notices.h"

// Windows: the taskbar and toast notices are not used; the launcher's window says it all.
namespace platform {

DesktopNotices::DesktopNotices(const QString &applicationName, const QString &desktopFile, QObject *parent)
    : QObject(parent)
    , m_applicationName(applicationName)
    , m_desktopFile(desktopFile)
{
}

DesktopNotices::~DesktopNotices() = default;

void DesktopNotices::notify(const QString &, const QString &, const QString &) {}

void DesktopNotices::showProgress(double, bool) {}

void DesktopNotices::actionInvoked(uint, const QString &) {}

} // namespace platform
