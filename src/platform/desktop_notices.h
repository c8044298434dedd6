// What the desktop shows of a long pipeline run while the player looks elsewhere: a notice
// when it ends (clicking it brings the launcher back) and the run's progress on the
// launcher's taskbar entry, where the desktop draws one.
// On Linux the notice goes to org.freedesktop.Notifications on the session bus and the
// progress is the com.canonical.Unity.LauncherEntry signal that KDE's task manager and several
// docks read. Every call is asynchronous; without a session bus or a notification service
// nothing is shown and nothing waits.
#pragma once

#include <QObject>
#include <QString>

namespace platform {

class DesktopNotices : public QObject
{
    Q_OBJECT
public:
    /// `desktopFile` names the launcher's desktop entry ("kal-native-pc"), by which desktops
    /// match the notices and the progress to its window.
    explicit DesktopNotices(const QString &applicationName, const QString &desktopFile,
                            QObject *parent = nullptr);
    ~DesktopNotices() override;

    /// A notice with the picture at `iconPath`, a summary and a body. A click on it (its
    /// default action) emits activated(); a newer notice replaces the one still shown.
    void notify(const QString &summary, const QString &body, const QString &iconPath);
    /// The taskbar entry's progress bar: `fraction` in 0..1, drawn while `visible`.
    void showProgress(double fraction, bool visible);

signals:
    /// The player clicked the last notice.
    void activated();

private slots:
    void actionInvoked(uint id, const QString &action);

private:
    QString m_applicationName;
    QString m_desktopFile;
    uint m_lastId = 0;
    bool m_listening = false;
};

} // namespace platform
