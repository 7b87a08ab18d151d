#include "keeper/clipboardkeeper.h"

#include "keeper/detached.h"
#include "keeper/platformname.h"
#include "keeper/protocol.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

// How long a copy waits at most for a Wayland keeper it has just started to watch the clipboard;
// it takes a few milliseconds.
constexpr int WatchingTime = 1000;

// In the program's libexec folder, found from the program's own folder (Qt reads it from
// /proc/self/exe, links resolved) by the path between the two that the build computed; empty
// when no keeper is there.
QString keeperProgram(const char *name)
{
    const QFileInfo candidate(QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                                              QStringLiteral(VIVURADU_KEEPER_DIR_FROM_BINDIR) +
                                              u'/' + QLatin1StringView(name)));
    if (candidate.isFile() && candidate.isExecutable())
        return candidate.absoluteFilePath();
    return {};
}

// The window through which this program owns the X clipboard, asked of the server rather than
// of Qt's record, which may not have seen yet that another program took the clipboard; none
// when another program owns it.
xcb_window_t clipboardWindow()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return XCB_WINDOW_NONE;
    xcb_connection_t *connection = x11->connection();
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 9, "CLIPBOARD"), nullptr),
        &std::free);
    if (!atom)
        return XCB_WINDOW_NONE;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    // Every window of a connection has an id from the connection's own range.
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (!owner || (owner->owner & ~setup->resource_id_mask) != setup->resource_id_base)
        return XCB_WINDOW_NONE;
    return owner->owner;
}

} // namespace

ClipboardKeeper clipboardKeeperFor(QStringView platform)
{
    if (platform == u"xcb")
        return ClipboardKeeper::X11;
    if (isWaylandPlatform(platform))
        return ClipboardKeeper::Wayland;
    return ClipboardKeeper::None;
}

void keepClipboard(QMimeData *data, const std::function<void(QMimeData *)> &set)
{
    // The keeper that waits beside the program, and the text it was sent last; its input closes
    // as the program ends.
    static KeeperBeside keeper;
    static std::string kept;
    const auto send = [](const std::string &text) {
        if (keeper.input < 0 || !sendText(keeper.input, text))
            return false;
        kept = text;
        return true;
    };
    const ClipboardKeeper kind = clipboardKeeperFor(QGuiApplication::platformName());
    if (kind == ClipboardKeeper::None) {
        set(data);
        return;
    }
    const std::string text = data->text().toStdString();
    if (kind == ClipboardKeeper::Wayland)
        data->setData(QLatin1StringView(KeeperProtocol::OwnType), {});
    // Sent before the clipboard changes hands: killed in between, the program leaves the keeper
    // the new text, and never the one before to take over a clipboard that held the new one.
    if (send(text)) {
        set(data);
        return;
    }
    // None was started yet, or the keeper before has ended, as another program set the clipboard.
    keeper.stop();
    const QString program = keeperProgram(
        kind == ClipboardKeeper::X11 ? KeeperProtocol::X11Keeper : KeeperProtocol::WaylandKeeper);
    const auto start = [&program, &text](const std::vector<std::string> &arguments) {
        keeper = startKeeperBeside(QFile::encodeName(program).toStdString(), arguments, text);
        if (keeper.input >= 0)
            kept = text;
    };
    if (kind == ClipboardKeeper::Wayland) {
        // The Wayland keeper tells the program's offer from another program's copy by what comes
        // after the clipboard as it found it: it watches before the offer is made.
        if (!program.isEmpty()) {
            start({"beside"});
            if (keeper.input >= 0)
                waitUntilWatching(keeper.input, WatchingTime);
        }
        set(data);
        return;
    }
    set(data);
    const xcb_window_t window = clipboardWindow();
    if (window == XCB_WINDOW_NONE)
        return;
    // A copy made another way (from the name field of a file dialog) replaces the text kept as
    // well: the X11 keeper sees the program set the clipboard again, not what it set.
    static const QMetaObject::Connection others =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qGuiApp, [send] {
            const QClipboard *clipboard = QGuiApplication::clipboard();
            if (clipboard->ownsClipboard()) {
                const std::string now = clipboard->text().toStdString();
                if (now != kept)
                    send(now);
            }
        });
    if (!program.isEmpty())
        start({std::to_string(window)});
}
