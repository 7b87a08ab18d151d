// Which keeper a program takes, and where it lies: in the program's own libexec folder, found
// from the program file that the kernel names, and nowhere else.
#pragma once

#include <QString>
#include <QStringView>

// Which keeper takes over the clipboard of a program on Qt's platform plug-in `platform`.
enum class ClipboardKeeper { None, X11, Wayland };
ClipboardKeeper clipboardKeeperFor(QStringView platform);

// The keeper program of `kind` in the program's libexec folder; empty when none is there or the
// program's folder is not known for certain.
QString keeperProgram(ClipboardKeeper kind);
