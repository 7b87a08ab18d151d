#include "keeper/clipboardkeeper.h"

#include "desktop/platformname.h"
#include "keeper/detached.h"
#include "keeper/protocol.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace {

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

void keepClipboardAfterExit()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    const std::string text = clipboard->text().toStdString();
    switch (clipboardKeeperFor(QGuiApplication::platformName())) {
    case ClipboardKeeper::X11: {
        const QString keeper = keeperProgram(KeeperProtocol::X11Keeper);
        const xcb_window_t window = clipboardWindow();
        if (!keeper.isEmpty() && window != XCB_WINDOW_NONE)
            startKeeper(QFile::encodeName(keeper).toStdString(), {std::to_string(window)}, text);
        break;
    }
    case ClipboardKeeper::Wayland: {
        const QString keeper = keeperProgram(KeeperProtocol::WaylandKeeper);
        if (!keeper.isEmpty())
            startKeeper(QFile::encodeName(keeper).toStdString(), {}, text);
        break;
    }
    case ClipboardKeeper::None:
        break;
    }
}
