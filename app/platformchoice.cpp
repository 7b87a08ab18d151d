// Choosing the platform plug-in by the session the program starts in.
#include "app/platformchoice.h"

#include <algorithm>

namespace {

// XDG_CURRENT_DESKTOP lists the desktop and the desktops it follows ("ubuntu:GNOME").
bool isGnome(const QString &currentDesktops)
{
    const QStringList desktops = currentDesktops.split(u':');
    return std::any_of(desktops.begin(), desktops.end(), [](const QString &desktop) {
        return desktop.compare(u"GNOME", Qt::CaseInsensitive) == 0;
    });
}

} // namespace

QByteArray platformForDesktop(const QProcessEnvironment &environment,
                              const QByteArrayList &arguments)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() ||
        arguments.contains("-platform") || arguments.contains("--platform"))
        return {};
    if (environment.value(QStringLiteral("XDG_SESSION_TYPE")) != u"wayland" ||
        !isGnome(environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))) ||
        environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return {};
    return QByteArrayLiteral("xcb;wayland");
}
