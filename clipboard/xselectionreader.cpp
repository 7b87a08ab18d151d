// The X11 reader: its own display connection, and the reads served over it one at a time.
#include "clipboard/xselectionreader.h"

#include "clipboard/xtransfer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
// xcb_poll_for_reply: the answer to a request, where it has come, without waiting for it.
#include <xcb/xcbext.h>
// XDisplayString alone, last: Xlib's macros would reach every header after it.
#include <X11/Xlib.h>

namespace {

// Reads the text of an X selection step by step, driven by process(). read() queues a request;
// process() collects atom replies, transfer progress and events, and calls serve() for the front
// read once the atoms are known and no other read is being served. serve() starts a target-list
// conversion and a UTF8_STRING conversion side by side; targetsKnown() and textFailed() choose
// what follows, and served() drops the read and schedules the next. Callbacks compare the number
// they captured with readNumber or textNumber, so that late ones leave the current read alone.
constexpr std::array<std::string_view, XSelectionReader::NameCount> Names{
    "CLIPBOARD",  "TARGETS",       "INCR", "UTF8_STRING", "TEXT", "text/plain;charset=utf-8",
    "text/plain", "VIVURADU_PASTE"};

// Takes ownership of what xcb allocated with malloc. A null pointer gives an empty result, which
// is what ends the event loop in process().
template <typename T> std::unique_ptr<T, decltype(&std::free)> reply(T *pointer)
{
    return {pointer, &std::free};
}

// The text targets that a target list names, taken from it a piece at a time.
struct TargetScan {
    // The text targets looked for.
    std::vector<xcb_atom_t> wanted;
    // Those named so far.
    std::vector<xcb_atom_t> named;
    // The bytes of an atom cut off at a piece's end.
    QByteArray cutOff;

    // Pieces may split an atom. With 4-byte atoms, a first piece of 6 bytes gives one atom and
    // leaves 2 bytes in cutOff; a second piece of 6 makes 8, which gives two more and leaves none.
    void scan(QByteArrayView piece)
    {
        cutOff.append(piece);
        const qsizetype whole = cutOff.size() - cutOff.size() % qsizetype(sizeof(xcb_atom_t));
        for (qsizetype at = 0; at < whole; at += qsizetype(sizeof(xcb_atom_t))) {
            xcb_atom_t atom = XCB_ATOM_NONE;
            // Copied rather than cast, since the byte buffer promises no alignment for an atom.
            std::memcpy(&atom, cutOff.constData() + at, sizeof atom);
            if (std::find(wanted.begin(), wanted.end(), atom) != wanted.end() &&
                std::find(named.begin(), named.end(), atom) == named.end())
                named.push_back(atom);
        }
        cutOff.remove(0, whole);
    }
};

// The bytes of a text read so far, and how many of them the read was last handed.
struct TextBytes {
    QByteArray kept;
    qsizetype handed = 0;
};

xcb_window_t eventWindow(const xcb_generic_event_t &event)
{
    // The mask drops the bit that marks events sent with SendEvent, which is how a selection's
    // owner delivers its SelectionNotify.
    switch (event.response_type & 0x7F) {
    case XCB_SELECTION_NOTIFY:
        return reinterpret_cast<const xcb_selection_notify_event_t &>(event).requestor;
    case XCB_PROPERTY_NOTIFY:
        return reinterpret_cast<const xcb_property_notify_event_t &>(event).window;
    default:
        return XCB_WINDOW_NONE;
    }
}

} // namespace

std::unique_ptr<XSelectionReader> XSelectionReader::open()
{
    // The display Qt uses, which a `-display` option may have named instead of $DISPLAY.
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(XDisplayString(x11->display()), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even when it fails, and that object still has to be
        // released.
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return std::unique_ptr<XSelectionReader>(new XSelectionReader(connection, screens.data->root));
}

XSelectionReader::XSelectionReader(xcb_connection_t *connection, xcb_window_t root)
    : connection(connection)
    , root(root)
{
    for (int name = 0; name < NameCount; ++name) {
        // Names is indexed by Name, so the two lists must keep the same order.
        const std::string_view text = Names[std::size_t(name)];
        interning.emplace_back(
            Name(name),
            xcb_intern_atom(connection, 0, std::uint16_t(text.size()), text.data()).sequence);
    }
    xcb_flush(connection);
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                 QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] { process(); });
}

XSelectionReader::~XSelectionReader()
{
    // The transfers use the connection and the notifier watches its descriptor, so both go before
    // the disconnect.
    transfers.clear();
    notifier.reset();
    xcb_disconnect(connection);
}

bool XSelectionReader::connected() const
{
    return !xcb_connection_has_error(connection);
}

void XSelectionReader::read(Selection selection, Receive receive, Failed failed)
{
    reads.push_back({selection, std::move(receive), std::move(failed)});
    // Deferred to the event loop, so that neither callback runs before read() has returned, even
    // on a broken connection.
    processLater();
}

void XSelectionReader::cancel()
{
    reads.clear();
    serving = false;
    // Transfers are left running. The new numbers make their callbacks return before they reach
    // reads.front(), which no longer exists.
    ++readNumber;
    ++textNumber;
}

void XSelectionReader::process()
{
    if (xcb_connection_has_error(connection)) {
        broken();
        return;
    }
    // Goes round until nothing moves: looking for a reply can also pull events off the socket into
    // xcb's queue, and the notifier would not fire again for those.
    for (;;) {
        xcb_flush(connection);
        bool progressed = false;
        while (!interning.empty()) {
            void *answer = nullptr;
            if (!xcb_poll_for_reply(connection, interning.front().second, &answer, nullptr))
                break;
            const auto interned = reply(static_cast<xcb_intern_atom_reply_t *>(answer));
            // A failed request leaves the atom as None, which plan() never counts as offered.
            atoms[interning.front().first] = interned ? interned->atom : xcb_atom_t{XCB_ATOM_NONE};
            interning.pop_front();
            progressed = true;
        }
        // answered() stands on the left of the || so that it runs for every transfer, even after
        // one has progressed.
        for (const auto &transfer : transfers)
            progressed = transfer->answered() || progressed;
        while (const auto event = reply(xcb_poll_for_event(connection))) {
            progressed = true;
            const xcb_window_t window = eventWindow(*event);
            for (const auto &transfer : transfers) {
                if (transfer->owns(window))
                    transfer->handle(*event);
            }
        }
        // Callbacks can add transfers through convert() while the loops above walk the list;
        // push_back leaves a list's iterators valid, and removal waits until both loops are over.
        transfers.remove_if([](const auto &transfer) { return transfer->done(); });
        // serve() copies atoms into its requests, so it has to wait until the last of them is
        // interned.
        if (interning.empty() && !serving && !reads.empty()) {
            serve();
            progressed = true;
        }
        if (!progressed)
            break;
    }
    xcb_flush(connection);
    if (xcb_connection_has_error(connection))
        broken();
}

void XSelectionReader::processLater()
{
    QMetaObject::invokeMethod(
        this, [this] { process(); }, Qt::QueuedConnection);
}

void XSelectionReader::broken()
{
    // A closed socket stays readable and would wake the notifier again and again.
    notifier->setEnabled(false);
    transfers.clear();
    // Taken out of the member first, because a failed() callback may itself call read() or
    // cancel() and change the queue.
    std::deque<Read> failing = std::exchange(reads, {});
    cancel();
    for (const Read &read : failing)
        read.failed();
}

void XSelectionReader::convert(xcb_atom_t target, std::function<bool(QByteArrayView, bool)> receive,
                               std::function<void(bool)> ended)
{
    const xcb_atom_t selection = reads.front().selection == Selection::Clipboard
                                     ? atoms[ClipboardName]
                                     : xcb_atom_t{XCB_ATOM_PRIMARY};
    transfers.push_back(std::make_unique<XTransfer>(
        connection, root, selection, target, XTransfer::Atoms{atoms[PropertyName], atoms[IncrName]},
        std::move(receive), std::move(ended), [this] { processLater(); }));
}

void XSelectionReader::serve()
{
    serving = true;
    direct = Direct::Reading;
    targetsDone = false;
    // Unset means that no plan has been made; an empty list means that the plan has run out.
    // textFailed() ends the read on either.
    remaining.reset();
    const std::uint64_t number = ++readNumber;
    auto scan = std::make_shared<TargetScan>();
    scan->wanted = {atoms[Utf8StringName], XCB_ATOM_STRING, atoms[TextName], atoms[PlainUtf8Name],
                    atoms[PlainName]};
    convert(
        atoms[TargetsName],
        [scan](QByteArrayView piece, bool) {
            scan->scan(piece);
            return false;
        },
        [this, number, scan](bool received) {
            if (number != readNumber)
                return;
            targetsKnown(received ? std::optional(scan->named) : std::nullopt);
        });
    convertText({atoms[Utf8StringName], Encoding::Utf8, true});
}

void XSelectionReader::convertText(Conversion conversion)
{
    // A UTF8_STRING conversion that comes from the plan starts after targetsDone is set, so this
    // holds only for the one serve() starts.
    const bool isDirect =
        direct == Direct::Reading && conversion.target == atoms[Utf8StringName] && !targetsDone;
    // Counting up here also retires the callbacks of the text conversion before this one.
    const std::uint64_t number = ++textNumber;
    auto bytes = std::make_shared<TextBytes>();
    convert(
        conversion.target,
        [this, number, conversion, bytes](QByteArrayView piece, bool end) {
            if (number != textNumber)
                return true;
            bytes->kept.append(piece);
            // Each hand-over passes the whole text from its start, so doubling keeps the repeated
            // work in proportion to the length. With pieces of 4000 bytes it happens at 4000, 8000
            // and 16000 bytes, and once more at the end.
            if (!end && (bytes->kept.isEmpty() || bytes->kept.size() < 2 * bytes->handed))
                return false;
            bytes->handed = bytes->kept.size();
            QByteArrayView text = bytes->kept;
            if (end && conversion.dropsEndNul && text.endsWith('\0'))
                text.chop(1);
            // A copy: the one who asked may forget the read while it takes the bytes.
            const Receive receive = reads.front().receive;
            const bool enough = receive(text, conversion.encoding, end);
            // Releases the text as soon as it is no longer needed; the view `text` must not be
            // used after this.
            if (enough || end)
                bytes->kept = QByteArray();
            return enough;
        },
        [this, number, isDirect](bool received) {
            if (number != textNumber)
                return;
            if (received) {
                served(true);
                return;
            }
            if (isDirect) {
                // Noted for targetsKnown(), which then strikes UTF8_STRING from the plan instead
                // of asking for it twice. Until the targets arrive the read stays open with no
                // text conversion of its own.
                direct = Direct::Failed;
                // Without the targets yet, they may name another target to try.
                if (!targetsDone)
                    return;
            }
            textFailed();
        });
}

void XSelectionReader::targetsKnown(std::optional<std::vector<xcb_atom_t>> offered)
{
    targetsDone = true;
    if (!offered) {
        // The UTF8_STRING asked at once is all there is to wait for.
        if (direct != Direct::Reading)
            served(false);
        // The UTF8_STRING still under way now decides the read: should it fail, textFailed() finds
        // `remaining` unset and reports the failure.
        return;
    }
    std::vector<Conversion> conversions = plan(*offered);
    const auto isUtf8String = [this](const Conversion &conversion) {
        return conversion.target == atoms[Utf8StringName];
    };
    if (direct == Direct::Reading) {
        // For an offer of UTF8_STRING and STRING the plan is UTF8_STRING alone, so the running
        // conversion stands and `remaining` becomes empty. For STRING and text/plain the plan is
        // STRING, and the running one is abandoned.
        if (conversions.empty() || isUtf8String(conversions.front())) {
            // The UTF8_STRING under way is what text() takes, or all that may come: the rest of
            // the plan is tried should it fail.
            if (!conversions.empty())
                conversions.erase(conversions.begin());
            remaining = std::move(conversions);
            return;
        }
        // A target that text() takes before it: the one under way runs on unread.
        direct = Direct::Abandoned;
    } else if (direct == Direct::Failed) {
        std::erase_if(conversions, isUtf8String);
    }
    remaining = std::move(conversions);
    // Also the way to start the plan's first conversion when nothing has failed; convertText()
    // then counts textNumber up, which silences an abandoned UTF8_STRING. An empty plan ends the
    // read as failed.
    textFailed();
}

void XSelectionReader::textFailed()
{
    if (!remaining || remaining->empty()) {
        served(false);
        return;
    }
    // Copied before the erase, which would leave a reference to the front element pointing at
    // something else.
    const Conversion next = remaining->front();
    remaining->erase(remaining->begin());
    convertText(next);
}

std::vector<XSelectionReader::Conversion>
XSelectionReader::plan(const std::vector<xcb_atom_t> &offered) const
{
    const auto offers = [&](xcb_atom_t target) {
        return target != XCB_ATOM_NONE &&
               std::find(offered.begin(), offered.end(), target) != offered.end();
    };
    // Holds two conversions at most. An offer of "text/plain;charset=utf-8", UTF8_STRING and
    // STRING gives the first with its end NUL kept, then UTF8_STRING with it dropped; STRING is
    // not tried.
    std::vector<Conversion> conversions;
    if (offers(atoms[PlainUtf8Name]))
        conversions.push_back({atoms[PlainUtf8Name], Encoding::Utf8, false});
    // Only the first of these is tried: text() takes what it gives, nothing included.
    const std::array<Conversion, 5> plain{{{atoms[Utf8StringName], Encoding::Utf8, true},
                                           {XCB_ATOM_STRING, Encoding::Latin1, true},
                                           {atoms[TextName], Encoding::Latin1, true},
                                           {atoms[PlainUtf8Name], Encoding::Utf8, false},
                                           {atoms[PlainName], Encoding::Utf8, true}}};
    for (const Conversion &conversion : plain) {
        if (offers(conversion.target)) {
            conversions.push_back(conversion);
            break;
        }
    }
    return conversions;
}

void XSelectionReader::served(bool received)
{
    // Moved out, and the state settled, before failed() is called, since that callback may queue a
    // new read or cancel. Success needs no call here, as receive() has already had the bytes.
    const Read read = std::move(reads.front());
    reads.pop_front();
    serving = false;
    ++readNumber;
    ++textNumber;
    if (!received)
        read.failed();
    processLater();
}
