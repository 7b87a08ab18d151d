// Reads the text of an X selection that another program owns (the clipboard, or the primary
// selection that a middle click pastes) as QMimeData::text() reads it there, without waiting for
// it and keeping only the bytes that the one who asked still needs. Qt's X11 plug-in reads a whole
// transfer and decodes it before the program sees any of it, however large it is.
//
// The reader speaks to the display over a connection of its own, so that Qt's event reader never
// sees its events, and takes each step when the answer to the last one arrives (a QSocketNotifier
// on the connection). For each read it asks the owner for its targets, then converts the text
// into the target that text() takes: "text/plain;charset=utf-8" first where the owner offers it;
// failing that, the first offered of UTF8_STRING, STRING and TEXT (both read as Latin-1),
// "text/plain;charset=utf-8" and "text/plain" (UTF-8), with one NUL at the end dropped but from
// "text/plain;charset=utf-8". The bytes are handed on as they come, in parts (the ICCCM's INCR)
// or from one property, which is read a piece at a time; once they are enough, no more are kept,
// and the rest of the transfer is let through (each part deleted unread) until its end. A step
// that gets no answer within five seconds, as Qt allows, ends the conversion as a refusal does.
// Reads are served one at a time, in the order asked. docs/design.md tells the paste's path.
#pragma once

#include <QByteArrayView>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

class SelectionReader : public QObject {
public:
    enum class Selection { Clipboard, Primary };
    enum class Encoding { Utf8, Latin1 };

    // Is handed the text's bytes read so far, in `encoding`, all of them when `whole`: returns
    // true once they are enough (it is not called again then), false to be handed more. Called
    // again each time the bytes have doubled, and at the end with `whole`; never where the
    // conversion fails.
    using Take = std::function<bool(QByteArrayView bytes, Encoding encoding, bool whole)>;

    // The X selection of which `offer` is Qt's view, where another program owns it and offers
    // its text in a target that the reader reads; none on other platforms, for the program's own
    // selection, or for any other offer (a drop).
    static std::optional<Selection> readableSelection(const QMimeData *offer);

    // A reader connected to the display that Qt shows its windows on; none where it cannot
    // connect.
    static std::unique_ptr<SelectionReader> open();
    ~SelectionReader() override;

    // Whether the connection still stands.
    bool connected() const;

    // Reads the text of `selection`, handing it to `take` as it comes.
    void read(Selection selection, Take take);

    // Forgets every read that has not yet taken its text; their transfers still end as they
    // should, unread.
    void cancel();

private:
    struct Display;
    explicit SelectionReader(std::unique_ptr<Display> display);

    std::unique_ptr<Display> display;
};
