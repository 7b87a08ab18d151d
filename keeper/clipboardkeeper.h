// Keeps the copied message available to paste after the program has ended, on desktops where
// nothing else would: the clipboard belongs to the program that set it and goes with it. On X11
// the program's helper `clipboard-keeper` takes it over unless a clipboard manager does (Qt
// hands the text to the manager itself); on Wayland `clipboard-keeper-wayland` takes it over, and
// under Xwayland the first hands it on to the second. Each is started detached (a session of its
// own, no descriptor of the program but the text's pipe) with the text in memory, so the program
// neither waits for it nor shows the text anywhere, and a pipe on the program's output closes
// when the program ends; it ends once another program sets the clipboard or the display goes
// away. A keeper is started only from the program's own libexec folder, which lies where the
// install put it relative to the program's folder (the build tree lays out the same way): never
// from the program's folder itself, which is a shared `bin` once installed.
#pragma once

#include <QStringView>

// Which keeper takes over the clipboard of a program on Qt's platform plug-in `platform`.
enum class ClipboardKeeper { None, X11, Wayland };
ClipboardKeeper clipboardKeeperFor(QStringView platform);

// Called after the event loop, while the application object still lives: when the program owns
// the clipboard, starts what keeps its text. Does nothing on other platforms, or when no keeper
// is installed.
void keepClipboardAfterExit();
