// The paste: one for the program, owned by its composition beside the Clipboard and handed to
// the main window's editor, which asks it for every paste (Einfügen, the paste keys, the middle
// button) and keeps, for each, the place where its text goes. docs/design.md, "The message's
// text", tells the paste's path.
//
// The program's own clipboard or selection, and every platform without a SelectionReader of its
// own (selectionreader.h), are read from Qt's clipboard at once, as Qt offers them. Another
// program's selection is read by the platform's reader, opened on the first paste that needs it,
// and never through Qt, which waits for the owner on the GUI thread: the pastes wait in a queue,
// in the order asked, and one at a time is read. Once the bytes read fix the start that fits at
// its place (message/offeredtext.h), it goes in there, and the next is read; one that does not
// arrive (refused, or no answer within the reader's bound) inserts nothing, and the next goes
// on. Forgetting the pending pastes (the whole text set meanwhile) empties the queue.
#pragma once

#include "clipboard/selectionreader.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>

class Paste {
public:
    using Selection = SelectionReader::Selection;
    // Opens the reader of another program's selection; none where there is none.
    using OpenReader = std::function<std::unique_ptr<SelectionReader>()>;

    // Where one paste's text goes, kept by the one who asked.
    struct Place {
        // How many characters fit there as the text stands now.
        std::function<qsizetype()> room;
        // Puts `text`, which fits into room(), in there; called once at most, and the place is
        // let go after it, or once the paste has failed or been forgotten.
        std::function<void(const QString &text)> insert;
    };

    // With the reader of the platform Qt runs on.
    Paste();
    // With the readers that `openReader` opens.
    explicit Paste(OpenReader openReader);
    Paste(const Paste &) = delete;
    Paste &operator=(const Paste &) = delete;
    ~Paste();

    // The reader of the platform Qt runs on: the X11 reader on the display Qt uses, the Wayland
    // reader on a compositor whose data-control tells the selections; none elsewhere.
    static std::unique_ptr<SelectionReader> openPlatformReader();

    // Pastes the text of `selection` at `place`: at once where it is read from Qt, and else once
    // it has arrived, after every paste asked before it.
    void paste(Selection selection, Place place);

    // Forgets every paste that has not gone in yet.
    void forgetPending();

private:
    struct Pending {
        Selection selection;
        Place place;
    };

    // The reader for another program's selection, opened again where its connection broke;
    // none where the platform has none.
    SelectionReader *reader();

    // Reads the first pending paste, unless a read is under way.
    void readNext();

    // Takes the bytes of the first pending paste read so far; true once they are enough.
    bool received(QByteArrayView bytes, SelectionReader::Encoding encoding, bool whole);

    // The first pending paste is done, inserted or not; the next is read.
    void settled();

    OpenReader openReader;
    std::unique_ptr<SelectionReader> openedReader;
    // In the order asked; the first is read, unless `reading` is false.
    std::deque<Pending> pending;
    bool reading = false;
};
