#include "clipboard/selectionreader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
// xcb_poll_for_reply: the answer to a request, where it has come, without waiting for it.
#include <xcb/xcbext.h>

namespace {

// How long a step of a transfer may wait for its answer: Qt's own bound.
constexpr std::chrono::seconds GiveUpTime{5};
// How much of a property one request reads, in the request's 4-byte units: more than the text
// that fits takes, little enough to stop early in a property of megabytes.
constexpr std::uint32_t PieceUnits = 4096;
// The most bytes of a target list that are kept: an owner offers a few dozen targets.
constexpr qsizetype MostTargetBytes = 64 * 1024;

const QString Utf8Format = QStringLiteral("text/plain;charset=utf-8");
const QString PlainFormat = QStringLiteral("text/plain");

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T *pointer)
{
    return {pointer, &std::free};
}

enum Name {
    ClipboardName,
    TargetsName,
    IncrName,
    Utf8StringName,
    TextName,
    PlainUtf8Name,
    PlainName,
    PropertyName,
    NameCount
};
constexpr std::array<std::string_view, NameCount> Names{
    "CLIPBOARD",  "TARGETS",       "INCR", "UTF8_STRING", "TEXT", "text/plain;charset=utf-8",
    "text/plain", "VIVURADU_PASTE"};

// A conversion into one target: how its bytes are decoded, and whether a NUL at their end is
// dropped, as Qt does for every text target but "text/plain;charset=utf-8" read first.
struct Conversion {
    xcb_atom_t target;
    SelectionReader::Encoding encoding;
    bool dropsEndNul;
};

} // namespace

// One conversion of the selection into a target, on a window of its own: its bytes go to `take`
// as they come, and `ended` learns once the bytes are taken or the conversion failed. A transfer
// whose bytes are taken lets the rest of its parts through unread, on its own, until its end.
class Transfer {
public:
    using Take = std::function<bool(QByteArrayView bytes, bool whole)>;

    Transfer(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t property,
             xcb_atom_t selection, xcb_atom_t target, xcb_atom_t incr, Take take,
             std::function<void(bool converted)> ended, std::function<void()> timedOut)
        : connection(connection)
        , window(xcb_generate_id(connection))
        , property(property)
        , selection(selection)
        , target(target)
        , incr(incr)
        , take(std::move(take))
        , ended(std::move(ended))
    {
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, 0, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_convert_selection(connection, window, selection, target, property, XCB_CURRENT_TIME);
        giveUp.setSingleShot(true);
        giveUp.setInterval(GiveUpTime);
        QObject::connect(&giveUp, &QTimer::timeout, [this, timedOut = std::move(timedOut)] {
            finish();
            timedOut();
        });
        giveUp.start();
    }

    ~Transfer()
    {
        if (pending)
            xcb_discard_reply(connection, *pending);
        xcb_destroy_window(connection, window);
    }

    // Whether the transfer has ended, its window no more of use.
    bool done() const { return step == Step::Done; }

    bool owns(xcb_window_t eventWindow) const { return eventWindow == window; }

    // Takes the answer to its pending request, where it has come; true when it had.
    bool answered()
    {
        if (!pending)
            return false;
        void *answer = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (!xcb_poll_for_reply(connection, *pending, &answer, &error))
            return false;
        pending.reset();
        std::free(error);
        const auto value = reply(static_cast<xcb_get_property_reply_t *>(answer));
        giveUp.start();
        if (step == Step::Reading)
            readPiece(value.get());
        else
            passPart(value.get());
        return true;
    }

    // Takes an event of its window.
    void handle(const xcb_generic_event_t &event)
    {
        if ((event.response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
            const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
            if (step != Step::Notify || notify.selection != selection || notify.target != target)
                return;
            giveUp.start();
            if (notify.property == XCB_ATOM_NONE) {
                finish();
                return;
            }
            partArrived = false;
            if (keeping())
                readFrom(0);
            else
                pass();
        } else if ((event.response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto &change = reinterpret_cast<const xcb_property_notify_event_t &>(event);
            if (change.atom != property || change.state != XCB_PROPERTY_NEW_VALUE)
                return;
            // Counted in any step: it may be seen before the answer that deleted the last part.
            partArrived = true;
            nextPart();
        }
    }

    // Keeps no more of the bytes: the one who asked has forgotten them.
    void forget() { take = nullptr; }

private:
    enum class Step { Notify, Reading, Parts, Passing, Done };

    bool keeping() const { return bool(take); }

    // Reads a piece of the property from `units` on; the piece that reaches the end deletes it,
    // which asks the owner of parts for the next one.
    void readFrom(std::uint32_t units)
    {
        step = Step::Reading;
        offset = units;
        pending = xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY,
                                   offset, PieceUnits)
                      .sequence;
    }

    // Asks how long the property is and deletes it unread: its bytes are not needed.
    void pass()
    {
        step = Step::Passing;
        pending = xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0)
                      .sequence;
        xcb_delete_property(connection, window, property);
    }

    void nextPart()
    {
        if (step != Step::Parts || !partArrived)
            return;
        partArrived = false;
        if (keeping())
            readFrom(0);
        else
            pass();
    }

    void readPiece(const xcb_get_property_reply_t *value)
    {
        const bool first = !incremental && offset == 0;
        if (!value || value->type == XCB_ATOM_NONE) {
            // A property the owner named but did not set reads, as Qt reads it, as no bytes.
            if (first)
                hand(true);
            else
                step = Step::Parts;
            nextPart();
            return;
        }
        if (first && value->type == incr) {
            // Read whole, it is deleted, which asks for the first part.
            incremental = true;
            step = Step::Parts;
            nextPart();
            return;
        }
        const int length = xcb_get_property_value_length(value);
        const bool last = value->bytes_after == 0;
        const bool partEnd = incremental && offset == 0 && length == 0;
        kept.append(static_cast<const char *>(xcb_get_property_value(value)), length);
        if (partEnd || (last && !incremental)) {
            hand(true);
            return;
        }
        if (!kept.isEmpty() && kept.size() >= 2 * askedAt) {
            askedAt = kept.size();
            if (offer(false)) {
                taken();
                if (!last && incremental) {
                    pass();
                } else if (!last) {
                    xcb_delete_property(connection, window, property);
                    finish();
                } else {
                    step = Step::Parts;
                    nextPart();
                }
                return;
            }
        }
        if (last) {
            step = Step::Parts;
            nextPart();
        } else {
            readFrom(offset + std::uint32_t(length) / 4);
        }
    }

    void passPart(const xcb_get_property_reply_t *value)
    {
        if (!value || value->type == XCB_ATOM_NONE || (!incremental && value->type != incr) ||
            (incremental && value->bytes_after == 0)) {
            finish();
            return;
        }
        incremental = true;
        step = Step::Parts;
        nextPart();
    }

    // The bytes as they stand go to the one who asked, `whole` at the end.
    void hand(bool whole)
    {
        if (keeping())
            offer(whole);
        taken();
        finish();
    }

    // Hands the bytes on through a copy of `take`, which the one who asked may forget meanwhile.
    bool offer(bool whole)
    {
        const Take current = take;
        return current(kept, whole);
    }

    // The bytes are taken: no more are kept, and the one who asked goes on.
    void taken()
    {
        take = nullptr;
        kept = QByteArray();
        if (ended)
            std::exchange(ended, nullptr)(true);
    }

    // The transfer ends; where no bytes were taken, the conversion failed.
    void finish()
    {
        step = Step::Done;
        giveUp.stop();
        if (ended)
            std::exchange(ended, nullptr)(false);
    }

    xcb_connection_t *connection;
    const xcb_window_t window;
    const xcb_atom_t property, selection, target, incr;
    Take take;
    std::function<void(bool)> ended;
    Step step = Step::Notify;
    std::optional<unsigned int> pending;
    bool incremental = false;
    bool partArrived = false;
    std::uint32_t offset = 0;
    QByteArray kept;
    qsizetype askedAt = 0;
    QTimer giveUp;
};

struct SelectionReader::Display {
    struct Read {
        Selection selection;
        Take take;
    };

    // The reader, on whose event loop the steps run.
    QObject *reader = nullptr;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::array<xcb_atom_t, NameCount> atoms{};
    // The atoms still being interned, in the order asked.
    std::deque<std::pair<Name, unsigned int>> interning;
    std::unique_ptr<QSocketNotifier> notifier;
    // The first is served; the rest wait.
    std::deque<Read> reads;
    bool serving = false;
    std::list<std::unique_ptr<Transfer>> transfers;

    ~Display()
    {
        transfers.clear();
        notifier.reset();
        xcb_disconnect(connection);
    }

    // Takes every answer and event that has come, then sends what they asked for.
    void process()
    {
        if (xcb_connection_has_error(connection)) {
            broken();
            return;
        }
        for (;;) {
            xcb_flush(connection);
            bool progressed = false;
            while (!interning.empty()) {
                void *answer = nullptr;
                if (!xcb_poll_for_reply(connection, interning.front().second, &answer, nullptr))
                    break;
                const auto interned = reply(static_cast<xcb_intern_atom_reply_t *>(answer));
                atoms[interning.front().first] =
                    interned ? interned->atom : xcb_atom_t{XCB_ATOM_NONE};
                interning.pop_front();
                progressed = true;
            }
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
            transfers.remove_if([](const auto &transfer) { return transfer->done(); });
            if (interning.empty() && !serving && !reads.empty())
                serve();
            if (!progressed)
                break;
        }
        xcb_flush(connection);
        if (xcb_connection_has_error(connection))
            broken();
    }

    // The display has gone: every read is forgotten.
    void broken()
    {
        notifier->setEnabled(false);
        transfers.clear();
        reads.clear();
        serving = false;
    }

    static xcb_window_t eventWindow(const xcb_generic_event_t &event)
    {
        switch (event.response_type & 0x7F) {
        case XCB_SELECTION_NOTIFY:
            return reinterpret_cast<const xcb_selection_notify_event_t &>(event).requestor;
        case XCB_PROPERTY_NOTIFY:
            return reinterpret_cast<const xcb_property_notify_event_t &>(event).window;
        default:
            return XCB_WINDOW_NONE;
        }
    }

    void convert(xcb_atom_t target, Transfer::Take take, std::function<void(bool)> ended)
    {
        const xcb_atom_t selection = reads.front().selection == Selection::Clipboard
                                         ? atoms[ClipboardName]
                                         : xcb_atom_t{XCB_ATOM_PRIMARY};
        // A step that gave up may have started the next: it is sent from the event loop.
        auto timedOut = [this] {
            QMetaObject::invokeMethod(
                reader, [this] { process(); }, Qt::QueuedConnection);
        };
        transfers.push_back(std::make_unique<Transfer>(
            connection, root, atoms[PropertyName], selection, target, atoms[IncrName],
            std::move(take), std::move(ended), timedOut));
    }

    // Serves the first read: its targets first, then the text in the target that text() takes.
    void serve()
    {
        serving = true;
        auto targets = std::make_shared<QByteArray>();
        convert(
            atoms[TargetsName],
            [targets](QByteArrayView bytes, bool whole) {
                if (!whole && bytes.size() < MostTargetBytes)
                    return false;
                *targets = bytes.first(std::min(bytes.size(), MostTargetBytes)).toByteArray();
                return true;
            },
            [this, targets](bool converted) {
                if (!converted || reads.empty() || !reads.front().take) {
                    served();
                    return;
                }
                convertText(plan(*targets), 0);
            });
    }

    // The conversions that text() tries, in its order.
    std::vector<Conversion> plan(const QByteArray &targets) const
    {
        std::vector<xcb_atom_t> offered(std::size_t(targets.size()) / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), targets.data(), offered.size() * sizeof(xcb_atom_t));
        const auto offers = [&](xcb_atom_t target) {
            return target != XCB_ATOM_NONE &&
                   std::find(offered.begin(), offered.end(), target) != offered.end();
        };
        std::vector<Conversion> conversions;
        if (offers(atoms[PlainUtf8Name]))
            conversions.push_back({atoms[PlainUtf8Name], Encoding::Utf8, false});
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

    // Converts into the `index`th of `conversions`, and into the next where it fails: only the
    // first of two, since text() takes what the second gives, nothing included.
    void convertText(std::vector<Conversion> conversions, std::size_t index)
    {
        if (index >= conversions.size() || reads.empty() || !reads.front().take) {
            served();
            return;
        }
        const Conversion conversion = conversions[index];
        convert(
            conversion.target,
            [this, conversion](QByteArrayView bytes, bool whole) {
                // A copy: the one who asked may forget the read while it takes the bytes.
                const Take take = reads.empty() ? nullptr : reads.front().take;
                if (!take)
                    return true;
                if (whole && conversion.dropsEndNul && bytes.endsWith('\0'))
                    bytes.chop(1);
                return take(bytes, conversion.encoding, whole);
            },
            [this, conversions, index](bool converted) {
                if (converted || index + 1 == conversions.size())
                    served();
                else
                    convertText(conversions, index + 1);
            });
    }

    void served()
    {
        if (!reads.empty())
            reads.pop_front();
        serving = false;
    }
};

std::optional<SelectionReader::Selection> SelectionReader::readableSelection(const QMimeData *offer)
{
    if (QGuiApplication::platformName() != u"xcb" || !offer ||
        !(offer->hasFormat(Utf8Format) || offer->hasFormat(PlainFormat)))
        return std::nullopt;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard() && clipboard->mimeData(QClipboard::Clipboard) == offer)
        return Selection::Clipboard;
    if (clipboard->supportsSelection() && !clipboard->ownsSelection() &&
        clipboard->mimeData(QClipboard::Selection) == offer)
        return Selection::Primary;
    return std::nullopt;
}

std::unique_ptr<SelectionReader> SelectionReader::open()
{
    auto display = std::make_unique<Display>();
    int screenNumber = 0;
    display->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(display->connection))
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display->connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    display->root = screens.data->root;
    for (int name = 0; name < NameCount; ++name) {
        const std::string_view text = Names[std::size_t(name)];
        display->interning.emplace_back(
            Name(name),
            xcb_intern_atom(display->connection, 0, std::uint16_t(text.size()), text.data())
                .sequence);
    }
    xcb_flush(display->connection);
    return std::unique_ptr<SelectionReader>(new SelectionReader(std::move(display)));
}

SelectionReader::SelectionReader(std::unique_ptr<Display> opened)
    : display(std::move(opened))
{
    display->reader = this;
    display->notifier = std::make_unique<QSocketNotifier>(
        xcb_get_file_descriptor(display->connection), QSocketNotifier::Read);
    connect(display->notifier.get(), &QSocketNotifier::activated, this,
            [this] { display->process(); });
}

SelectionReader::~SelectionReader() = default;

bool SelectionReader::connected() const
{
    return !xcb_connection_has_error(display->connection);
}

void SelectionReader::read(Selection selection, Take take)
{
    display->reads.push_back({selection, std::move(take)});
    display->process();
}

void SelectionReader::cancel()
{
    for (auto &read : display->reads)
        read.take = nullptr;
    for (const auto &transfer : display->transfers)
        transfer->forget();
}
