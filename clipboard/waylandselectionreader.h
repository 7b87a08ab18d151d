// Reads the text of another program's Wayland selection (the clipboard, or the primary selection
// that a middle click pastes, where the compositor offers it) without waiting for it and keeping
// only the bytes that the one who asked still needs. Qt's Wayland plug-in reads an offer on the
// GUI thread, waiting for each part of it, and keeps all of it before the program sees any.
//
// The reader speaks to the compositor that Qt shows the windows on (WAYLAND_DISPLAY, as Qt
// resolves it) over a connection of its own, through the data-control protocol, which tells it
// every selection as it stands and lets it ask for one without a surface that has the keys (the
// clipboard keeper, wayland/, speaks it too). It takes each step as the compositor's answer
// arrives (a QSocketNotifier on the connection): before each read it asks the compositor for a
// round trip, so that the selection it reads is the one Qt saw, then asks the selection's source
// for its text in the type that QMimeData::text() takes ("text/plain;charset=utf-8" where it is
// offered, else "text/plain", UTF-8 either way) and reads it through a PipeTransfer, as it comes.
// A round trip that takes more than five seconds, or a source that writes nothing for as long,
// ends the read without its text; a source that stalled so is not asked again for the same offer.
// The program's own offers are not read (KeeperProtocol::OwnType tells them): their text is the
// program's own, and the source that would write it is the GUI thread that reads. Reads are served
// one at a time, in the order asked. docs/design.md tells the paste's path.
#pragma once

#include <QByteArrayList>
#include <QByteArrayView>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

class WaylandSelectionReader : public QObject {
public:
    enum class Selection { Clipboard, Primary };

    // Is handed the text's bytes read so far, in UTF-8, all of them when `whole`: returns true
    // once they are enough (it is not called again then), false to be handed more. Called again
    // each time the bytes have doubled, and at the end with `whole`; never where the read fails.
    using Take = std::function<bool(QByteArrayView bytes, bool whole)>;

    // The selection of which `offer` is Qt's view, where another program owns it and offers
    // text; none on other platforms, for the program's own selection, or for any other offer (a
    // drop).
    static std::optional<Selection> readableSelection(const QMimeData *offer);

    // The type of an offer with `types` that the reader reads its text in, as text() takes it;
    // none where it offers no text, or where it is the program's own offer.
    static std::optional<QByteArray> textType(const QByteArrayList &types);

    // A reader connected to the compositor Qt uses; none where it cannot connect.
    static std::unique_ptr<WaylandSelectionReader> open();
    ~WaylandSelectionReader() override;

    // Whether the connection still stands.
    bool connected() const;

    // Reads the text of `selection`, handing it to `take` as it comes. Where the reader cannot
    // read that selection at all (the compositor offers no data-control, or the primary
    // selection not through it; the selection is the program's own), `unreadable` is called
    // instead, from the event loop, so that the text can be had from Qt.
    void read(Selection selection, Take take, std::function<void()> unreadable);

    // Forgets every read that has not yet taken its text; the pipe of the one under way is closed.
    void cancel();

private:
    struct Connection;
    explicit WaylandSelectionReader(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection;
};
