// What the paste (paste.h) reads another program's selection through: one reader for each
// platform that has its own way to ask the selection's owner for its text without Qt, which
// waits for the owner on the GUI thread. The X11 reader (xselectionreader.h) speaks to the
// display over a connection of its own, the Wayland reader (waylandselectionreader.h) to the
// compositor, through data-control; a platform without a reader pastes through Qt's clipboard.
// A reader never waits: it asks, and takes each answer as it comes on the GUI thread's event
// loop, within a bound of its own for an owner that does not answer.
#pragma once

#include <QByteArrayView>

#include <functional>

class SelectionReader {
public:
    enum class Selection { Clipboard, Primary };
    enum class Encoding { Utf8, Latin1 };

    // Is handed the text's bytes read so far, in `encoding`, all of them when `whole`: returns
    // true once they are enough (it is not called again then), false to be handed more. Called
    // again each time the bytes have doubled, and at the end with `whole`.
    using Receive = std::function<bool(QByteArrayView bytes, Encoding encoding, bool whole)>;
    // Is told that the read ended without the text: the owner refused it, gave no answer within
    // the reader's bound, or the connection broke.
    using Failed = std::function<void()>;

    SelectionReader() = default;
    SelectionReader(const SelectionReader &) = delete;
    SelectionReader &operator=(const SelectionReader &) = delete;
    virtual ~SelectionReader() = default;

    // Whether the reader can still read: false once its connection has broken.
    virtual bool connected() const = 0;

    // Reads the text that another program offers in `selection`, handing it to `receive` as it
    // comes, or tells `failed`: one of the two ends the read, on the event loop, never within
    // this call. Reads asked while one is under way end in the order asked.
    virtual void read(Selection selection, Receive receive, Failed failed) = 0;

    // Forgets every read that has not ended: neither of its callbacks is called any more.
    virtual void cancel() = 0;
};
