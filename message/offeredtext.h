// The start of an offered text (a paste's or a drop's) that can fit into the message, read from
// the offer as Qt reads its text and decoded only as far as the message rule needs.
//
// An offer may hold a whole document, and QMimeData::text() decodes all of it to UTF-16, of which
// the editor keeps 255 characters at most. Here the text is read in the same format as text()
// reads it, once, and taken as it comes: where the offer brings the bytes (UTF-8, as
// "text/plain;charset=utf-8" or, from a Wayland compositor, "text/plain"), only the start of them
// that can make the fitting start (MessageRule::fittingPrefix) is decoded; where it brings a
// decoded text (one set within the program, or X11's UTF8_STRING, STRING and TEXT, which Qt's X11
// plug-in decodes as it reads them), that text is cut without a copy. Either way the result is
// what text() cut to the fitting start would be.
//
// Where the program reads an offer's bytes itself as they come (another program's selection,
// read by the paste, clipboard/paste.h), fixedFittingStart() tells from the bytes read so far
// whether the rest can still change what fits, so that the rest need not be kept.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

class QMimeData;

namespace OfferedText {

// How bytes encode a text: UTF-8 as QString::fromUtf8 decodes it, or ISO 8859-1.
enum class Encoding { Utf8, Latin1 };

// The start of the text that `utf8` encodes (as QString::fromUtf8 decodes it) that is enough for
// everything of it that fits into `room` characters at the caret: QString::fromUtf8(utf8) cut to
// MessageRule::fittingPrefix, found by decoding only about that start.
QString fittingStart(QByteArrayView utf8, qsizetype room);

// The same for bytes in `encoding`.
QString fittingStart(QByteArrayView bytes, Encoding encoding, qsizetype room);

// fittingStart() of every text whose bytes begin with `start`, where `start` alone fixes it: the
// fitting start ends before the last character of `start`, which the next bytes may still
// complete; none where the bytes that follow may still change it.
std::optional<QString> fixedFittingStart(QByteArrayView start, Encoding encoding, qsizetype room);

// Whether `source` offers a text for the message: a drop or paste of files from a file manager
// does not, as their addresses are no message text.
bool offersText(const QMimeData &source);

// The start of the text of `source` (QMimeData::text()) that is enough for everything of it that
// fits into `room` characters at the caret, read once and decoded as far as fittingStart() needs.
QString fittingText(const QMimeData &source, qsizetype room);

} // namespace OfferedText
