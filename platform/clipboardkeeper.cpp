#include "clipboardkeeper.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const auto KeeperName = QStringLiteral("clipboard-keeper");

// Next to the program in the build tree; in the program's libexec folder when installed.
QString keeperProgram()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &folder :
         {here, here + u'/' + QStringLiteral(VIVURADU_KEEPER_DIR_FROM_BINDIR)}) {
        const QFileInfo candidate(folder + u'/' + KeeperName);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

// Runs `program` with `arguments` in a session of its own, with the signal settings of a fresh
// process and `input` as its standard input (nothing to read when it is -1); does not wait for
// it.
void spawn(const QString &program, const QList<QByteArray> &arguments, int input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input < 0)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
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
}

// The X11 keeper reads the text from a pipe, so that it is never on disk nor in the process
// list. The text goes into the pipe before the keeper starts, and a message is far smaller than
// a pipe holds: the write never blocks, and a keeper that ends without reading cannot raise
// SIGPIPE here.
void startKeeper(const QString &program, const QByteArray &text)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const bool written =
        ::write(ends[1], text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(ends[1]);
    if (written)
        spawn(program, {}, ends[0]);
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
    if (platform == u"xcb") {
        const QString keeper = keeperProgram();
        if (!keeper.isEmpty())
            startKeeper(keeper, text);
    } else if (platform == u"wayland") {
        // wl-copy takes the text from its arguments: from standard input it would buffer it in a
        // file below /tmp.
        const QString wlCopy = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
        if (!wlCopy.isEmpty())
            spawn(wlCopy, {QByteArrayLiteral("--foreground"), QByteArrayLiteral("--"), text}, -1);
    }
}
