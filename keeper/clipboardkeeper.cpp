#include "keeper/clipboardkeeper.h"

#include "keeper/detached.h"
#include "keeper/platformname.h"
#include "keeper/protocol.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// How long a copy waits at most for a Wayland keeper it has just started to watch the clipboard;
// it takes a few milliseconds.
constexpr int WatchingTime = 1000;

// How long the Wayland keeper may take to answer an ask: a round trip to the compositor.
constexpr std::chrono::seconds AnswerTime{1};

// The keeper that waits beside the program, the text it was sent last, and the answers still to
// come to asks that nobody waits for any longer; its input closes as the program ends.
struct Beside {
    KeeperBeside keeper;
    std::string kept;
    int staleAnswers = 0;
};

Beside &beside()
{
    static Beside running;
    return running;
}

// One ask of the Wayland keeper, waiting for its answer on the keeper's input; a child of
// whoever asked, so that it goes with it.
class KeeperQuestion : public QObject {
public:
    KeeperQuestion(QObject *context, std::function<void(KeeperAnswer)> answered)
        : QObject(context)
        , channel(beside().keeper.input)
        , notifier(channel, QSocketNotifier::Read)
        , answered(std::move(answered))
    {
        connect(&notifier, &QSocketNotifier::activated, this, &KeeperQuestion::read);
        QTimer::singleShot(AnswerTime, this, [this] { give(KeeperAnswer::AnotherOffer); });
    }
    KeeperQuestion(const KeeperQuestion &) = delete;
    KeeperQuestion &operator=(const KeeperQuestion &) = delete;
    ~KeeperQuestion() override
    {
        // Its answer may still come: the next ask passes over it.
        if (!answerRead && !keeperEnded)
            ++beside().staleAnswers;
    }

private:
    void read()
    {
        char word = 0;
        while (true) {
            const ssize_t got = ::recv(channel, &word, 1, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (got <= 0) {
                // The keeper has ended, as it does once another program copies.
                keeperEnded = true;
                give(KeeperAnswer::AnotherOffer);
                return;
            }
            if (word == KeeperProtocol::Watching)
                continue;
            if (beside().staleAnswers > 0) {
                --beside().staleAnswers;
                continue;
            }
            answerRead = true;
            give(word == KeeperProtocol::NoOtherOffer ? KeeperAnswer::NoOtherOffer
                                                      : KeeperAnswer::AnotherOffer);
            return;
        }
    }

    // Gives the answer once; whoever asked may delete this object as it takes it.
    void give(KeeperAnswer answer)
    {
        if (given)
            return;
        given = true;
        notifier.setEnabled(false);
        deleteLater();
        answered(answer);
    }

    int channel;
    QSocketNotifier notifier;
    std::function<void(KeeperAnswer)> answered;
    bool given = false;
    bool answerRead = false;
    bool keeperEnded = false;
};

// The folder of the program file that runs, as the kernel names it in /proc/self/exe, and only
// while that path still names the very file that runs (an update may have replaced it); none
// where /proc is not the kernel's. Never from argv[0] or the PATH, which whoever starts the
// program chooses. Without /proc the kernel tells only the path it was asked to execute
// (AT_EXECFN), relative to the folder of that moment and free to have been replaced since, and
// no call tells the device and inode of the file that runs to check it against: the program then
// starts no keeper, and its copied text lives as long as it does.
std::optional<std::string> programFolder()
{
    struct statfs proc;
    if (::statfs("/proc", &proc) != 0 || proc.f_type != PROC_SUPER_MAGIC)
        return std::nullopt;
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) == path.size())
        return std::nullopt;
    path.resize(static_cast<std::size_t>(length));
    struct stat running;
    struct stat named;
    if (::stat("/proc/self/exe", &running) != 0 || ::stat(path.c_str(), &named) != 0 ||
        running.st_dev != named.st_dev || running.st_ino != named.st_ino)
        return std::nullopt;
    path.resize(path.rfind('/') + 1);
    return path;
}

// In the program's libexec folder, found from the program's own folder by the path between the
// two that the build computed; empty when no keeper is there or the program's folder is not
// known for certain.
QString keeperProgram(const char *name)
{
    const std::optional<std::string> folder = programFolder();
    if (!folder)
        return {};
    const QFileInfo candidate(QDir::cleanPath(
        QFile::decodeName(QByteArray::fromStdString(*folder)) +
        QStringLiteral(VIVURADU_KEEPER_DIR_FROM_BINDIR) + u'/' + QLatin1StringView(name)));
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
    KeeperBeside &keeper = beside().keeper;
    std::string &kept = beside().kept;
    const auto send = [](const std::string &text) {
        if (beside().keeper.input < 0 || !sendText(beside().keeper.input, text))
            return false;
        beside().kept = text;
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
    beside().staleAnswers = 0;
    const QString program = keeperProgram(
        kind == ClipboardKeeper::X11 ? KeeperProtocol::X11Keeper : KeeperProtocol::WaylandKeeper);
    const auto start = [&program, &text, &keeper,
                        &kept](const std::vector<std::string> &arguments) {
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
                if (now != beside().kept)
                    send(now);
            }
        });
    if (!program.isEmpty())
        start({std::to_string(window)});
}

void askKeeperForOtherOffers(QObject *context, const std::function<void(KeeperAnswer)> &answered)
{
    const auto later = [context, answered](KeeperAnswer answer) {
        QTimer::singleShot(0, context, [answered, answer] { answered(answer); });
    };
    if (beside().keeper.input < 0)
        return later(KeeperAnswer::NoKeeper);
    // A keeper that has ended, as it does once another program copies, takes no ask.
    if (!sendText(beside().keeper.input, KeeperProtocol::AskOthers))
        return later(KeeperAnswer::AnotherOffer);
    new KeeperQuestion(context, answered);
}
