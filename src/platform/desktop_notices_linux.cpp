#include "platform/desktop_notices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotices::DesktopNotices(const QString &applicationName, const QString &desktopFile, QObject *parent)
    : QObject(parent)
    , m_applicationName(applicationName)
    , m_desktopFile(desktopFile)
{
    // The session bus is reached at the first notice or progress, not here: connecting to it
    // is work a window's start need not wait for.
}

DesktopNotices::~DesktopNotices() = default;

void DesktopNotices::notify(const QString &summary, const QString &body, const QString &iconPath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A click on the notice is heard from the first notice on.
    if (!m_listening)
        m_listening = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                  SLOT(actionInvoked(uint,QString)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), m_desktopFile},
        {QStringLiteral("image-path"), iconPath},
    };
    // The "default" action is the click on the notice itself; its label is not shown.
    call << m_applicationName << m_lastId << iconPath << summary << body
         << QStringList{QStringLiteral("default"), summary} << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid())
            m_lastId = reply.value();
        w->deleteLater();
    });
}

void DesktopNotices::showProgress(double fraction, bool visible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(qHash(m_desktopFile)),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    const QVariantMap properties{
        {QStringLiteral("progress"), qBound(0.0, fraction, 1.0)},
        {QStringLiteral("progress-visible"), visible},
    };
    signal << QStringLiteral("application://%1.desktop").arg(m_desktopFile) << properties;
    bus.send(signal);
}

void DesktopNotices::actionInvoked(uint id, const QString &action)
{
    if (id != 0 && id == m_lastId && action == QLatin1String("default"))
        emit activated();
}

} // namespace platform
