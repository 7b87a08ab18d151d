#include "clipboard/waylandselectionreader.h"

#include "clipboard/keeperlink/protocol.h"
#include "clipboard/pipetransfer.h"
#include "data-control-client-protocol.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

namespace {

// How long a round trip may take: the bound that a source gets for its first bytes.
constexpr std::chrono::milliseconds GiveUpTime = PipeTransfer::StallTime;

// The first version of data-control that tells the primary selection.
constexpr std::uint32_t PrimaryVersion = 2;

const QByteArray Utf8Type = QByteArrayLiteral("text/plain;charset=utf-8");
const QByteArray PlainType = QByteArrayLiteral("text/plain");

} // namespace

struct WaylandSelectionReader::Connection {
    struct Read {
        Selection selection;
        Receive receive;
        Failed failed;
    };
    struct Offer {
        QByteArrayList types;
        // Its source wrote nothing within the bound once: it is not asked again.
        bool stalled = false;
    };
    enum class State { Ready, Broken };

    explicit Connection(wl_display *display)
        : display(display)
        , readable(wl_display_get_fd(display), QSocketNotifier::Read)
        , writable(wl_display_get_fd(display), QSocketNotifier::Write)
    {
        writable.setEnabled(false);
        giveUp.setSingleShot(true);
        giveUp.setInterval(GiveUpTime);
    }

    ~Connection()
    {
        readable.setEnabled(false);
        writable.setEnabled(false);
        transfer.reset();
        for (const auto &[offer, types] : offers)
            zwlr_data_control_offer_v1_destroy(offer);
        if (roundTrip)
            wl_callback_destroy(roundTrip);
        if (device)
            zwlr_data_control_device_v1_destroy(device);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        wl_display_disconnect(display);
    }

    // The reader, on whose event loop the steps run.
    QObject *reader = nullptr;
    wl_display *display;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    std::uint32_t managerVersion = 0;
    zwlr_data_control_device_v1 *device = nullptr;
    State state = State::Ready;
    // Every offer announced and not yet let go: the selections, and one whose types are coming.
    std::map<zwlr_data_control_offer_v1 *, Offer> offers;
    // The offer of each selection as it stands, by Selection.
    std::array<zwlr_data_control_offer_v1 *, 2> selections{};
    wl_callback *roundTrip = nullptr;
    std::function<void()> afterRoundTrip;
    QTimer giveUp;
    // The first is served; the rest wait.
    std::deque<Read> reads;
    bool serving = false;
    std::unique_ptr<PipeTransfer> transfer;
    zwlr_data_control_offer_v1 *transferred = nullptr;
    QSocketNotifier readable;
    QSocketNotifier writable;

    static const wl_registry_listener RegistryListener;
    static const wl_callback_listener RoundTripListener;
    static const zwlr_data_control_device_v1_listener DeviceListener;
    static const zwlr_data_control_offer_v1_listener OfferListener;

    // Takes every event that has come, then sends what they asked for.
    void process()
    {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                broken();
                return;
            }
        }
        wl_display_read_events(display);
        wl_display_dispatch_pending(display);
        flush();
    }

    // Sends the requests made; where the socket takes no more now, the rest once it does.
    void flush()
    {
        const bool full = wl_display_flush(display) < 0 && errno == EAGAIN;
        writable.setEnabled(full);
        if (wl_display_get_error(display) != 0)
            broken();
    }

    // The compositor has gone: every read fails, and every one asked later.
    void broken()
    {
        if (state == State::Broken)
            return;
        state = State::Broken;
        readable.setEnabled(false);
        writable.setEnabled(false);
        giveUp.stop();
        if (roundTrip)
            wl_callback_destroy(std::exchange(roundTrip, nullptr));
        afterRoundTrip = nullptr;
        transfer.reset();
        serving = false;
        serve();
    }

    // Waits for a round trip, up to the bound: true once everything that the compositor told
    // before has come. Only the opening waits so, for the globals it needs to know at once.
    bool roundTripNow()
    {
        bool done = false;
        wl_callback *callback = wl_display_sync(display);
        static const wl_callback_listener DoneListener{
            [](void *data, wl_callback *, std::uint32_t) { *static_cast<bool *>(data) = true; }};
        wl_callback_add_listener(callback, &DoneListener, &done);
        const auto deadline = std::chrono::steady_clock::now() + GiveUpTime;
        while (!done && wl_display_get_error(display) == 0) {
            if (wl_display_flush(display) < 0 && errno != EAGAIN)
                break;
            if (wl_display_prepare_read(display) != 0) {
                wl_display_dispatch_pending(display);
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{wl_display_get_fd(display), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) {
                wl_display_cancel_read(display);
                if (errno == EINTR && left.count() > 0)
                    continue;
                break;
            }
            wl_display_read_events(display);
            wl_display_dispatch_pending(display);
        }
        wl_callback_destroy(callback);
        return done;
    }

    // Asks the compositor for a round trip, after which everything it told before has come;
    // `then` follows, unless the compositor takes longer than the bound.
    void askRoundTrip(std::function<void()> then)
    {
        afterRoundTrip = std::move(then);
        roundTrip = wl_display_sync(display);
        wl_callback_add_listener(roundTrip, &RoundTripListener, this);
        giveUp.start();
        flush();
    }

    void roundTripDone()
    {
        wl_callback_destroy(std::exchange(roundTrip, nullptr));
        giveUp.stop();
        std::exchange(afterRoundTrip, nullptr)();
    }

    // No answer within the bound: the read fails.
    void roundTripLate()
    {
        wl_callback_destroy(std::exchange(roundTrip, nullptr));
        afterRoundTrip = nullptr;
        fail();
    }

    void selected(Selection selection, zwlr_data_control_offer_v1 *offer)
    {
        zwlr_data_control_offer_v1 *&current = selections[std::size_t(selection)];
        if (current && current != offer) {
            // A transfer under way goes on: the source has its pipe.
            if (transferred == current)
                transferred = nullptr;
            zwlr_data_control_offer_v1_destroy(current);
            offers.erase(current);
        }
        current = offer;
    }

    // Serves the first read, once the compositor has told everything up to now.
    void serve()
    {
        if (serving || reads.empty())
            return;
        serving = true;
        if (state == State::Broken)
            fail();
        else
            askRoundTrip([this] { readSelection(); });
    }

    void readSelection()
    {
        const Read &read = reads.front();
        if (!read.receive) {
            served();
            return;
        }
        const auto found = offers.find(selections[std::size_t(read.selection)]);
        // No selection, one whose source stalled before, or the program's own.
        const std::optional<QByteArray> type = found == offers.end() || found->second.stalled
                                                   ? std::nullopt
                                                   : textType(found->second.types);
        int ends[2];
        if (!type || ::pipe2(ends, O_CLOEXEC) != 0) {
            fail();
            return;
        }
        // Only the end read here must not block: the source writes as it always does.
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        zwlr_data_control_offer_v1_receive(found->first, type->constData(), ends[1]);
        ::close(ends[1]);
        flush();
        if (state == State::Broken) {
            ::close(ends[0]);
            return;
        }
        transferred = found->first;
        transfer = std::make_unique<PipeTransfer>(
            ends[0],
            [this](QByteArrayView bytes, bool whole) {
                // A copy: the one who asked may forget the read while it takes the bytes.
                const Receive receive = reads.empty() ? nullptr : reads.front().receive;
                return !receive || receive(bytes, Encoding::Utf8, whole);
            },
            [this](PipeTransfer::End end) { transferEnded(end); });
    }

    void transferEnded(PipeTransfer::End end)
    {
        if (end == PipeTransfer::End::Stalled) {
            const auto found = offers.find(transferred);
            if (found != offers.end())
                found->second.stalled = true;
        }
        transferred = nullptr;
        // The transfer is let go from the event loop, not from within its own notifier's call.
        QMetaObject::invokeMethod(
            reader,
            [this, end] {
                transfer.reset();
                if (end == PipeTransfer::End::Taken)
                    served();
                else
                    failNow();
            },
            Qt::QueuedConnection);
    }

    // The first read fails: the one who asked is told so from the event loop.
    void fail()
    {
        QMetaObject::invokeMethod(
            reader, [this] { failNow(); }, Qt::QueuedConnection);
    }

    void failNow()
    {
        if (reads.empty())
            return;
        const Failed failed = std::move(reads.front().failed);
        served();
        // Told last: the one who asked may ask again within it.
        if (failed)
            failed();
    }

    void served()
    {
        if (!reads.empty())
            reads.pop_front();
        serving = false;
        serve();
    }
};

const wl_registry_listener WaylandSelectionReader::Connection::RegistryListener{
    [](void *data, wl_registry *registry, std::uint32_t name, const char *interface,
       std::uint32_t version) {
        auto *connection = static_cast<Connection *>(data);
        // The first seat is the one whose keyboard the program has; a desktop has one.
        if (!connection->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
            connection->seat =
                static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (!connection->manager &&
                   std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
            connection->managerVersion = std::min(version, PrimaryVersion);
            connection->manager = static_cast<zwlr_data_control_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface,
                                 connection->managerVersion));
        }
    },
    [](void *, wl_registry *, std::uint32_t) {}};

const wl_callback_listener WaylandSelectionReader::Connection::RoundTripListener{
    [](void *data, wl_callback *, std::uint32_t) {
        static_cast<Connection *>(data)->roundTripDone();
    }};

const zwlr_data_control_device_v1_listener WaylandSelectionReader::Connection::DeviceListener{
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        auto *connection = static_cast<Connection *>(data);
        connection->offers.emplace(offer, Offer{});
        zwlr_data_control_offer_v1_add_listener(offer, &OfferListener, connection);
    },
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        static_cast<Connection *>(data)->selected(Selection::Clipboard, offer);
    },
    [](void *data, zwlr_data_control_device_v1 *) {
        // The seat has gone: no selection can be read here any more.
        auto *connection = static_cast<Connection *>(data);
        connection->selected(Selection::Clipboard, nullptr);
        connection->selected(Selection::Primary, nullptr);
        zwlr_data_control_device_v1_destroy(std::exchange(connection->device, nullptr));
        connection->broken();
    },
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        static_cast<Connection *>(data)->selected(Selection::Primary, offer);
    }};

const zwlr_data_control_offer_v1_listener WaylandSelectionReader::Connection::OfferListener{
    [](void *data, zwlr_data_control_offer_v1 *offer, const char *type) {
        const auto found = static_cast<Connection *>(data)->offers.find(offer);
        if (found != static_cast<Connection *>(data)->offers.end())
            found->second.types.append(QByteArray(type));
    }};

std::optional<QByteArray> WaylandSelectionReader::textType(const QByteArrayList &types)
{
    if (types.contains(KeeperProtocol::OwnType))
        return std::nullopt;
    for (const QByteArray &type : {Utf8Type, PlainType}) {
        if (types.contains(type))
            return type;
    }
    return std::nullopt;
}

std::unique_ptr<WaylandSelectionReader> WaylandSelectionReader::open()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    auto connection = std::make_unique<Connection>(display);
    connection->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry, &Connection::RegistryListener, connection.get());
    if (!connection->roundTripNow() || !connection->seat || !connection->manager ||
        (connection->managerVersion < PrimaryVersion &&
         QGuiApplication::clipboard()->supportsSelection()))
        return nullptr;
    connection->device =
        zwlr_data_control_manager_v1_get_data_device(connection->manager, connection->seat);
    zwlr_data_control_device_v1_add_listener(connection->device, &Connection::DeviceListener,
                                             connection.get());
    return std::unique_ptr<WaylandSelectionReader>(
        new WaylandSelectionReader(std::move(connection)));
}

WaylandSelectionReader::WaylandSelectionReader(std::unique_ptr<Connection> opened)
    : connection(std::move(opened))
{
    Connection &compositor = *connection;
    compositor.reader = this;
    connect(&compositor.readable, &QSocketNotifier::activated, this,
            [&compositor] { compositor.process(); });
    connect(&compositor.writable, &QSocketNotifier::activated, this,
            [&compositor] { compositor.flush(); });
    connect(&compositor.giveUp, &QTimer::timeout, this,
            [&compositor] { compositor.roundTripLate(); });
    compositor.flush();
}

WaylandSelectionReader::~WaylandSelectionReader() = default;

bool WaylandSelectionReader::connected() const
{
    return connection->state != Connection::State::Broken;
}

void WaylandSelectionReader::read(Selection selection, Receive receive, Failed failed)
{
    connection->reads.push_back({selection, std::move(receive), std::move(failed)});
    connection->serve();
}

void WaylandSelectionReader::cancel()
{
    for (auto &read : connection->reads) {
        read.receive = nullptr;
        read.failed = nullptr;
    }
    if (connection->transfer)
        connection->transfer->forget();
}
