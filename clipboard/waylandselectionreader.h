// The Wayland reader of another program's selection (the clipboard, or the primary selection that
// a middle click pastes), for the paste (paste.h). Qt's Wayland plug-in reads an offer on the GUI
// thread, waiting for each part of it, and keeps all of it before the program sees any.
//
// The reader speaks to the compositor that Qt shows the windows on (WAYLAND_DISPLAY, as Qt
// resolves it) over a connection of its own, through the data-control protocol, which tells it
// every selection as it stands and lets it ask for one without a surface that has the focus (the
// clipboard keeper, wayland/, speaks it too). It takes each step as the compositor's answer
// arrives (a QSocketNotifier on the connection): before each read it asks the compositor for a
// round trip, so that the selection it reads is the one Qt saw, then asks the selection's source
// for its text in the type that QMimeData::text() takes ("text/plain;charset=utf-8" where it is
// offered, else "text/plain", UTF-8 either way) and reads it through a PipeTransfer
// (pipetransfer.h), as it comes, closing the pipe once the bytes are enough. A round trip that
// takes more than five seconds, or a source that writes nothing for as long, fails the read; a
// source that stalled so is not asked again for the same offer, and each read asks once.
// The program's own offers (KeeperProtocol::OwnType tells them) are never read: their source is
// the GUI thread that would read them. Reads are served one at a time, in the order asked.
#pragma once

#include "clipboard/selectionreader.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <memory>
#include <optional>

class WaylandSelectionReader final : public QObject, public SelectionReader {
public:
    // A reader connected to the compositor that Qt uses; none where it cannot connect, or where
    // the compositor's data-control cannot tell every selection that Qt pastes (none at all, as
    // on mutter, or no primary selection while Qt has one): the paste then goes through Qt.
    // Opening waits for one round trip to the compositor, which tells what it offers.
    static std::unique_ptr<WaylandSelectionReader> open();
    ~WaylandSelectionReader() override;

    bool connected() const override;
    void read(Selection selection, Receive receive, Failed failed) override;
    void cancel() override;

    // The type of an offer with `types` that the reader reads its text in, as text() takes it;
    // none where it offers no text, or where it is the program's own offer.
    static std::optional<QByteArray> textType(const QByteArrayList &types);

private:
    struct Connection;
    explicit WaylandSelectionReader(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection;
};
