// The platform layer: what differs between Windows and the other systems, behind one
// small interface per concern. Callers never test the platform themselves.
#pragma once

#include <QString>

namespace platform {

// "windows" or "linux": the system the launcher is built for.
QString systemName();

// A program file name for this platform: "kal-session" here, "kal-session.exe" on Windows.
QString programFile(const QString &baseName);

// The build root used when data/build-root.txt gives none: "C:/kal-build" on Windows,
// "<home>/kal-build" elsewhere (forward slashes).
QString defaultBuildRoot();

// What the launcher offers on this system; the window asks these instead of the system's name.
struct Capabilities
{
    // The profile-guided build (a training play, then a tuned rebuild) is offered: Windows.
    bool profileGuidedBuild = false;
    // The build tools come from the system's packages rather than the pipeline's download.
    bool systemBuildTools = false;
    // Graphics adapters are chosen by power preference (saving / performance) rather than by
    // naming one adapter.
    bool adaptersByPreference = false;
    // A key event's native scan code is an XKB key code (the kernel's code plus 8).
    bool xkbScanCodes = false;
};
Capabilities capabilities();

// The name the user logged in with (the account's name, not a display name); empty when the
// system cannot tell.
QString loginName();

// The machine's DNS domain ("corp.example.net"), as the system's resolver takes it: on Linux
// the part of the host name after its first dot, else the "domain" (or first "search") entry of
// /etc/resolv.conf; on Windows the computer's primary DNS suffix. Empty when there is none.
QString machineDomain();

// The built game targets x86-64-v2: true when the processor has SSE4.2 and POPCNT.
bool processorSupportsGame();

// Font families used where the design names Windows fonts: the title family ("Segoe UI"
// when installed, else the application's default family) and the fixed-pitch family for logs
// ("Consolas" when installed, else the system fixed font).
QString titleFontFamily();
QString monospaceFontFamily();

} // namespace platform
