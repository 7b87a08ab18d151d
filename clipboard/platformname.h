// The one answer to "does this program speak Wayland?", asked wherever the program decides by the
// name of Qt's platform plug-in (QGuiApplication::platformName()): how the clipboard is set, and
// which keeper takes it over at the end.
#pragma once

#include <QStringView>

// Whether Qt's platform plug-in `name` speaks Wayland: `wayland` and each of its variants, which
// differ only in how they draw (`wayland-egl`, `wayland-xcomposite-glx`, ...).
inline bool isWaylandPlatform(QStringView name)
{
    return name == u"wayland" || name.startsWith(u"wayland-");
}
