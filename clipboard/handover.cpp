// The program's side of the hand-over: the keeper beside it, started, sent each text and asked.
#include "clipboard/handover.h"

#include "clipboard/keeperlink/protocol.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

// How long the Wayland keeper may take to answer an ask: a round trip to the compositor.
constexpr std::chrono::seconds AnswerTime{1};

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

// One ask of the Wayland keeper, waiting for its answer on the keeper's input; a child of
// whoever asked, so that it goes with it.
class KeeperQuestion : public QObject {
public:
    KeeperQuestion(QObject *context, Handover &handover, std::function<void(KeeperAnswer)> answered)
        : QObject(context)
        , handover(handover)
        , notifier(handover.keeper.input, QSocketNotifier::Read)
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
            ++handover.staleAnswers;
    }

private:
    void read()
    {
        char word = 0;
        while (true) {
            const ssize_t got = ::recv(notifier.socket(), &word, 1, MSG_DONTWAIT);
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
            if (handover.staleAnswers > 0) {
                --handover.staleAnswers;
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

    Handover &handover;
    QSocketNotifier notifier;
    std::function<void(KeeperAnswer)> answered;
    bool given = false;
    bool answerRead = false;
    bool keeperEnded = false;
};

Handover::Handover()
    : Handover(clipboardKeeperFor(QGuiApplication::platformName()), {}, WatchingTime)
{
}

Handover::Handover(ClipboardKeeper kind, const QString &program,
                   std::chrono::milliseconds watchingTime)
    : kind(kind)
    , program(program)
    , watchingTime(watchingTime)
{
    watchingTimeout.setSingleShot(true);
    QObject::connect(&watchingTimeout, &QTimer::timeout, [this] { setWaiting(); });
}

// The keeper's input stays open: it closes as the program ends, however it ends.
Handover::~Handover()
{
    QObject::disconnect(x11Copies);
}

bool Handover::send(const std::string &text)
{
    if (keeper.input < 0 || !sendText(keeper.input, text))
        return false;
    lastSent = text;
    return true;
}

void Handover::start(const std::vector<std::string> &arguments, const std::string &text)
{
    const QString path = program.isEmpty() ? keeperProgram(kind) : program;
    if (path.isEmpty())
        return;
    keeper = startKeeperBeside(QFile::encodeName(path).toStdString(), arguments, text);
    if (keeper.input >= 0)
        lastSent = text;
}

void Handover::set(QMimeData *data, QObject *context, const std::function<void()> &afterSet)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto setNow = [clipboard, data, context, &afterSet] {
        const QPointer<QObject> guard(context);
        clipboard->setMimeData(data);
        if (afterSet && guard)
            afterSet();
    };
    if (kind == ClipboardKeeper::None) {
        setNow();
        return;
    }
    const std::string text = data->text().toStdString();
    if (kind == ClipboardKeeper::Wayland)
        data->setData(QLatin1StringView(KeeperProtocol::OwnType), {});
    // Sent before the clipboard changes hands: killed in between, the program leaves the keeper
    // the new text, and never the one before to take over a clipboard that held the new one.
    if (send(text)) {
        if (!waiting) {
            setNow();
            return;
        }
        // The keeper has not said yet that it watches: the new data waits in the old one's place.
        wait(data, context, afterSet);
        return;
    }
    // None was started yet, or the keeper before has ended, as another program set the clipboard;
    // data that waited for it is replaced.
    stopWatching();
    waiting.reset();
    keeper.stop();
    staleAnswers = 0;
    if (kind == ClipboardKeeper::Wayland) {
        // The Wayland keeper tells the program's offer from another program's copy by what comes
        // after the clipboard as it found it: it watches before the offer is made.
        start({"beside"}, text);
        if (keeper.input < 0) {
            setNow();
            return;
        }
        wait(data, context, afterSet);
        watchKeeper();
        return;
    }
    // The X11 keeper takes the window through which the program owns the clipboard.
    setNow();
    const xcb_window_t window = clipboardWindow();
    if (window == XCB_WINDOW_NONE)
        return;
    followX11Copies();
    start({std::to_string(window)}, text);
}

// The keeper's word that it watches comes on its input; one that ends without it (no
// data-control) closes the input instead.
void Handover::watchKeeper()
{
    watchingNotifier = std::make_unique<QSocketNotifier>(keeper.input, QSocketNotifier::Read);
    QObject::connect(watchingNotifier.get(), &QSocketNotifier::activated, [this] {
        char word = 0;
        const ssize_t got = ::recv(keeper.input, &word, 1, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        setWaiting();
    });
    watchingTimeout.start(watchingTime);
}

void Handover::wait(QMimeData *data, QObject *context, const std::function<void()> &afterSet)
{
    waiting.reset(data);
    waitingContext = context;
    waitingAfterSet = afterSet;
}

void Handover::stopWatching()
{
    watchingTimeout.stop();
    if (watchingNotifier) {
        watchingNotifier->setEnabled(false);
        // It may be the one whose signal runs this.
        watchingNotifier.release()->deleteLater();
    }
}

void Handover::setWaiting()
{
    stopWatching();
    if (!waiting)
        return;
    const QPointer<QObject> context = waitingContext;
    const std::function<void()> afterSet = std::exchange(waitingAfterSet, {});
    QGuiApplication::clipboard()->setMimeData(waiting.release());
    if (afterSet && context)
        afterSet();
}

// A copy made another way (from the name field of a file dialog) replaces the text sent last too:
// the X11 keeper sees the program set the clipboard again, not what it set.
void Handover::followX11Copies()
{
    if (x11Copies)
        return;
    x11Copies = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->ownsClipboard()) {
            const std::string now = clipboard->text().toStdString();
            if (now != lastSent)
                send(now);
        }
    });
}

void Handover::ask(QObject *context, const std::function<void(KeeperAnswer)> &answered)
{
    const auto later = [context, answered](KeeperAnswer answer) {
        QTimer::singleShot(0, context, [answered, answer] { answered(answer); });
    };
    if (keeper.input < 0)
        return later(KeeperAnswer::NoKeeper);
    // A keeper that has ended, as it does once another program copies, takes no ask.
    if (!sendText(keeper.input, KeeperProtocol::AskOthers))
        return later(KeeperAnswer::AnotherOffer);
    new KeeperQuestion(context, *this, answered);
}
