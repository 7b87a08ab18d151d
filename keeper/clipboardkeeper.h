// Keeps the copied message available to paste after the program has ended, on desktops where
// nothing else would: the clipboard belongs to the program that set it and goes with it.
//
// A keeper waits beside the program from its first copy on (`clipboard-keeper` on X11,
// `clipboard-keeper-wayland` on Wayland), and is sent each text the program copies; it takes the
// clipboard over as soon as the program's ownership ends without another program having set the
// clipboard, however the program ended (its own end, a signal, a crash, kill -9), unless a
// clipboard manager or the compositor keeps the text; it ends when another program copies. Under
// Xwayland the X11 keeper hands the text on to the Wayland keeper. Each is started detached (a
// session of its own, no descriptor of the program but the text's input), with the text in memory,
// so the program neither waits for it nor shows the text anywhere, and a pipe on the program's
// output closes when the program ends; it ends once another program sets the clipboard or the
// display goes away. A keeper is started only from the program's own libexec folder, which lies
// where the install put it relative to the folder of the program file that the kernel names (the
// build tree lays out the same way): never from the program's folder itself, which is a shared
// `bin` once installed, nor from argv[0] or the PATH; where the kernel names no file for certain
// (no /proc), none is started.
#pragma once

#include <QStringView>

#include <functional>

class QMimeData;
class QObject;

// Which keeper takes over the clipboard of a program on Qt's platform plug-in `platform`.
enum class ClipboardKeeper { None, X11, Wayland };
ClipboardKeeper clipboardKeeperFor(QStringView platform);

// Puts `data` on the clipboard through `set`, which takes it, and hands its text to the keeper
// that waits beside the program, starting it on the first copy and again after another program's
// copy ended it. On Wayland, the data is marked as the program's own first.
void keepClipboard(QMimeData *data, const std::function<void(QMimeData *)> &set);

// What the Wayland keeper beside the program answers when asked whether another client's offer
// has been the selection since the text sent to it last (protocol.h).
enum class KeeperAnswer { NoOtherOffer, AnotherOffer, NoKeeper };

// Asks the Wayland keeper beside the program whether another client's offer has been the
// selection since the text sent to it last, and calls `answered` once with the answer, from the
// event loop, unless `context` goes first: AnotherOffer also where the keeper has ended (it ends
// once another program copies) or gives no answer within a second, NoKeeper where none waits
// beside the program.
void askKeeperForOtherOffers(QObject *context, const std::function<void(KeeperAnswer)> &answered);
