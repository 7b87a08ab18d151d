// The platform plug-in the program asks Qt for where the user has chosen none. In a GNOME session
// on Wayland the program runs as an X client of the session's Xwayland, as Qt's own earlier
// versions did there: mutter then frames the window itself (no maximise box on a window whose
// size is fixed), centres it, and places its dialogs over it. On Qt's Wayland plug-in Qt draws a
// frame of its own whose maximise box cannot maximise a window of fixed size, and mutter opens
// every dialog in the corner of the screen. docs/design.md ("The platform on GNOME") tells the
// measurements behind the choice.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QProcessEnvironment>

// "xcb;wayland" in a GNOME session on Wayland whose Xwayland the environment names (DISPLAY):
// Qt tries its X11 plug-in first and its Wayland plug-in where Xwayland cannot be reached.
// Empty where the user names a plug-in (QT_QPA_PLATFORM, or Qt's "-platform" among the
// `arguments`) and on every other desktop, where Qt's own choice stands.
QByteArray platformForDesktop(const QProcessEnvironment &environment,
                              const QByteArrayList &arguments);
