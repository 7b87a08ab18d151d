// The X11 reader of another program's selection (the clipboard, or the primary selection that a
// middle click pastes), for the paste (paste.h): a connection of its own to the display that Qt
// shows the windows on, so that Qt's event reader never sees its events, and the reads served
// over it one at a time, in the order asked, each with XTransfers (xtransfer.h) on windows of
// their own. It takes each step when the answer to the last one arrives (a QSocketNotifier on the
// connection), and never waits.
//
// A read asks the owner at once for its targets and for UTF8_STRING, as a plain reader such as
// `xclip -o` asks, so that an owner that is slow to tell its targets, or never tells them, is no
// hindrance. The text is read in the target that QMimeData::text() takes: once the targets are
// known, "text/plain;charset=utf-8" first where the owner offers it; failing that, the first
// offered of UTF8_STRING, STRING and TEXT (both read as Latin-1), "text/plain;charset=utf-8" and
// "text/plain" (UTF-8), with one NUL at the end dropped but from "text/plain;charset=utf-8".
// The UTF8_STRING asked at once is taken where it comes before the targets, or is the target
// they choose. A target list is read to its end as it comes, keeping only which text targets it
// names. The bytes go on each time they have doubled; once they are enough no more are kept.
#pragma once

#include "clipboard/selectionreader.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

class QSocketNotifier;
class XTransfer;

class XSelectionReader final : public QObject, public SelectionReader {
public:
    // A reader connected to the display that Qt shows its windows on; none where Qt runs on no
    // X display or the reader cannot connect to it.
    static std::unique_ptr<XSelectionReader> open();
    ~XSelectionReader() override;

    bool connected() const override;
    void read(Selection selection, Receive receive, Failed failed) override;
    void cancel() override;

    // The atoms the reader asks for by name.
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

private:
    struct Read {
        Selection selection;
        Receive receive;
        Failed failed;
    };

    // A conversion into one text target: how its bytes are decoded, and whether a NUL at their
    // end is dropped, as Qt does for every text target but "text/plain;charset=utf-8" read
    // first.
    struct Conversion {
        xcb_atom_t target;
        Encoding encoding;
        bool dropsEndNul;
    };

    // How the UTF8_STRING asked for at once stands.
    enum class Direct { Reading, Failed, Abandoned };

    XSelectionReader(xcb_connection_t *connection, xcb_window_t root);

    // Takes every answer and event that has come, then sends what they asked for.
    void process();

    // Asks for process() from the event loop.
    void processLater();

    // The display has gone: every read fails.
    void broken();

    // Starts a conversion of the selection of the first read into `target`.
    void convert(xcb_atom_t target, std::function<bool(QByteArrayView, bool)> receive,
                 std::function<void(bool)> ended);

    // Serves the first read: its targets and UTF8_STRING at once.
    void serve();

    // Reads the text in `conversion`: its bytes go to the first read as they double.
    void convertText(Conversion conversion);

    // The targets are known (none where the owner did not tell them).
    void targetsKnown(std::optional<std::vector<xcb_atom_t>> offered);

    // A text conversion failed: the next of the plan, where there is one, is tried.
    void textFailed();

    // The conversions that text() tries for `offered`, in its order.
    std::vector<Conversion> plan(const std::vector<xcb_atom_t> &offered) const;

    // The first read ends, with its text received or failed.
    void served(bool received);

    xcb_connection_t *connection;
    xcb_window_t root;
    std::array<xcb_atom_t, NameCount> atoms{};
    // The atoms still being interned, in the order asked.
    std::deque<std::pair<Name, unsigned int>> interning;
    std::unique_ptr<QSocketNotifier> notifier;
    // The first is served once `serving`; the rest wait.
    std::deque<Read> reads;
    bool serving = false;
    // Counted up as the first read ends or its text conversion changes: callbacks of transfers
    // started before are no more of use, and let their transfers run to their ends unread.
    std::uint64_t readNumber = 0;
    std::uint64_t textNumber = 0;
    // The first read's state: the UTF8_STRING asked at once, the targets once known, and the
    // conversions of the plan still to try.
    Direct direct = Direct::Reading;
    bool targetsDone = false;
    std::optional<std::vector<Conversion>> remaining;
    std::list<std::unique_ptr<XTransfer>> transfers;
};
