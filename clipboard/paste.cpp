// The paste: the program's own selection and Qt's path at once, another program's through the
// platform's reader, one at a time in the order asked.
#include "clipboard/paste.h"

#include "clipboard/platformname.h"
#include "clipboard/waylandselectionreader.h"
#include "clipboard/xselectionreader.h"
#include "message/offeredtext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>
#include <utility>

namespace {

QClipboard::Mode modeOf(Paste::Selection selection)
{
    return selection == Paste::Selection::Clipboard ? QClipboard::Clipboard : QClipboard::Selection;
}

// Whether the program itself owns `selection`: Qt then has its text at hand, and asks no one.
bool ownSelection(Paste::Selection selection)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return selection == Paste::Selection::Clipboard ? clipboard->ownsClipboard()
                                                    : clipboard->ownsSelection();
}

} // namespace

Paste::Paste()
    : Paste(&Paste::openPlatformReader)
{
}

Paste::Paste(OpenReader openReader)
    : openReader(std::move(openReader))
{
}

Paste::~Paste() = default;

std::unique_ptr<SelectionReader> Paste::openPlatformReader()
{
    if (QGuiApplication::platformName() == u"xcb")
        return XSelectionReader::open();
    if (isWaylandPlatform(QGuiApplication::platformName()))
        return WaylandSelectionReader::open();
    return nullptr;
}

void Paste::paste(Selection selection, Place place)
{
    if (ownSelection(selection) || !reader()) {
        // The source may hold a whole document: its text is read once, and only the start of it
        // that can fit is decoded.
        const QMimeData *offer = QGuiApplication::clipboard()->mimeData(modeOf(selection));
        if (offer && OfferedText::offersText(*offer))
            place.insert(OfferedText::fittingText(*offer, place.room()));
        return;
    }
    pending.push_back({selection, std::move(place)});
    readNext();
}

void Paste::forgetPending()
{
    pending.clear();
    if (reading && openedReader)
        openedReader->cancel();
    reading = false;
}

SelectionReader *Paste::reader()
{
    // A reader whose connection broke fails the reads it still has; until the last has ended, it
    // stays. Asked only from paste(), never within a reader's callback.
    if (!reading && (!openedReader || !openedReader->connected()))
        openedReader = openReader();
    return openedReader.get();
}

void Paste::readNext()
{
    if (reading || pending.empty())
        return;
    reading = true;
    openedReader->read(
        pending.front().selection,
        [this](QByteArrayView bytes, SelectionReader::Encoding encoding, bool whole) {
            return received(bytes, encoding, whole);
        },
        [this] { settled(); });
}

bool Paste::received(QByteArrayView bytes, SelectionReader::Encoding encoding, bool whole)
{
    const OfferedText::Encoding decoding = encoding == SelectionReader::Encoding::Latin1
                                               ? OfferedText::Encoding::Latin1
                                               : OfferedText::Encoding::Utf8;
    const Place &place = pending.front().place;
    const qsizetype room = place.room();
    const std::optional<QString> start =
        whole ? OfferedText::fittingStart(bytes, decoding, room)
              : OfferedText::fixedFittingStart(bytes, decoding, room);
    if (!start)
        return false;
    place.insert(*start);
    settled();
    return true;
}

void Paste::settled()
{
    pending.pop_front();
    reading = false;
    readNext();
}
