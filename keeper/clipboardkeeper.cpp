#include "keeper/clipboardkeeper.h"

#include "keeper/protocol.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char **environ;

namespace {

// Next to the program in the build tree; in the program's libexec folder when installed.
QString keeperProgram(const QString &name)
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &folder :
         {here, here + u'/' + QStringLiteral(VIVURADU_KEEPER_DIR_FROM_BINDIR)}) {
        const QFileInfo candidate(folder + u'/' + name);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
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

// Runs `program` with `arguments` detached: in a session of its own, with the signal settings of
// a fresh process, `input` as its standard input (nothing to read when it is -1), output and
// error on /dev/null and no other descriptor of this program, so that a pipe on this program's
// output or a terminal closes when this program ends; does not wait for it.
void spawn(const QString &program, const QList<QByteArray> &arguments, int input)
{
    // Duplicating onto 0 would clobber an input that is itself one of the three standard
    // descriptors (when this program was started with them closed).
    int copied = -1;
    if (input >= 0 && input <= STDERR_FILENO) {
        copied = ::fcntl(input, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (copied < 0)
            return;
        input = copied;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input < 0)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Descriptors this program inherited without close-on-exec would pass on otherwise.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray path = QFile::encodeName(program);
    std::vector<char *> argv{const_cast<char *>(path.constData())};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn(nullptr, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (copied >= 0)
        ::close(copied);
}

// A keeper reads the text from a pipe, so that it is never on disk nor in the process list. The
// text goes into the pipe before the keeper starts, and a message is far smaller than a pipe
// holds: the write never blocks, and a keeper that ends without reading cannot raise SIGPIPE here.
void startKeeper(const QString &program, const QList<QByteArray> &arguments, const QByteArray &text)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const bool written =
        ::write(ends[1], text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(ends[1]);
    if (written)
        spawn(program, arguments, ends[0]);
    ::close(ends[0]);
}

} // namespace

void keepClipboardAfterExit()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    const QByteArray text = clipboard->text().toUtf8();
    const QString platform = QGuiApplication::platformName();
    // Under Xwayland the compositor passes the X clipboard on to Wayland programs only while it
    // has an owner, and some (KWin) only from the active window: the Wayland keeper keeps it for
    // both, through the compositor's bridge, alongside the X11 keeper for X programs.
    const bool wayland = platform == u"wayland" ||
                         (platform == u"xcb" && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
    if (platform == u"xcb") {
        const QString keeper = keeperProgram(QString::fromLatin1(KeeperProtocol::X11Keeper));
        const xcb_window_t window = clipboardWindow();
        if (!keeper.isEmpty() && window != XCB_WINDOW_NONE)
            startKeeper(keeper, {QByteArray::number(window)}, text);
    }
    if (wayland) {
        const QString keeper = keeperProgram(QString::fromLatin1(KeeperProtocol::WaylandKeeper));
        if (!keeper.isEmpty())
            startKeeper(keeper, {}, text);
    }
}
