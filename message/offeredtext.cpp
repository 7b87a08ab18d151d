// The start of an offered text that can fit, decoded from the offer no further than needed.
#include "message/offeredtext.h"

#include "message/messagerule.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// The formats that QMimeData::text() reads, in its order.
const QString Utf8Text = QStringLiteral("text/plain;charset=utf-8");
const QString PlainText = QStringLiteral("text/plain");

bool continuesCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// QMimeData::retrieveData(), which text() calls, is protected: a pointer to it taken here, in a
// class derived from QMimeData, calls it on any offer, the platform's own included. It gives the
// format as the offer holds or fetches it, before text() decodes bytes.
struct Retrieval : QMimeData {
    static QVariant of(const QMimeData &source, const QString &format)
    {
        return (source.*&Retrieval::retrieveData)(format, QMetaType::fromType<QString>());
    }
};

QString cut(const QString &text, qsizetype room)
{
    return text.left(MessageRule::fittingPrefix(text, room));
}

} // namespace

namespace OfferedText {

QString fittingStart(QByteArrayView utf8, qsizetype room)
{
    // A byte for each character that fits and the one after it, as plain letters take, then
    // twice as many bytes each time the start decoded is not yet enough.
    qsizetype length = room < utf8.size() ? std::max(room, qsizetype(0)) + 2 : utf8.size();
    for (;;) {
        // Cut before a byte that begins a character (or at the end), so that every sequence
        // before the cut, invalid ones included, decodes as it does in the whole.
        qsizetype end = std::min(length, utf8.size());
        while (end < utf8.size() && continuesCharacter(utf8[end]))
            ++end;
        const QString start = QString::fromUtf8(utf8.first(end));
        const qsizetype fits = MessageRule::fittingPrefix(start, room);
        // The fitting start ends before the end of what was decoded: the rest cannot change it.
        if (fits < start.size() || end == utf8.size())
            return start.left(fits);
        length = 2 * end;
    }
}

QString fittingStart(QByteArrayView bytes, Encoding encoding, qsizetype room)
{
    if (encoding == Encoding::Utf8)
        return fittingStart(bytes, room);
    // One character a byte: a character for each that fits, the one after it, and the LF of a
    // CR LF pair at the end are enough.
    const QString start = QString::fromLatin1(bytes.first(std::min(
        bytes.size(), room < bytes.size() ? std::max(room, qsizetype(0)) + 3 : bytes.size())));
    return cut(start, room);
}

std::optional<QString> fixedFittingStart(QByteArrayView start, Encoding encoding, qsizetype room)
{
    // Held back: the last character, which the next bytes may complete (or, as CR, pair).
    qsizetype end = start.size() - 1;
    if (encoding == Encoding::Utf8) {
        while (end > 0 && continuesCharacter(start[end]))
            --end;
    }
    if (end <= 0)
        return std::nullopt;
    const QString text = encoding == Encoding::Utf8 ? QString::fromUtf8(start.first(end))
                                                    : QString::fromLatin1(start.first(end));
    const qsizetype fits = MessageRule::fittingPrefix(text, room);
    if (fits < text.size())
        return text.left(fits);
    return std::nullopt;
}

bool offersText(const QMimeData &source)
{
    if (!source.hasText())
        return false;
    const QList<QUrl> urls = source.urls();
    return urls.isEmpty() || !std::all_of(urls.begin(), urls.end(),
                                          [](const QUrl &url) { return url.isLocalFile(); });
}

QString fittingText(const QMimeData &source, qsizetype room)
{
    // As text(): the UTF-8 format where the offer has it as text, then text/plain; bytes are
    // UTF-8 either way, and null bytes give no text in that format.
    const QVariant utf8 = Retrieval::of(source, Utf8Text);
    if (utf8.metaType() == QMetaType::fromType<QByteArray>()) {
        const QByteArray bytes = utf8.toByteArray();
        if (!bytes.isNull())
            return fittingStart(bytes, room);
    } else if (!utf8.isNull()) {
        return cut(utf8.toString(), room);
    }
    const QVariant plain = Retrieval::of(source, PlainText);
    if (!plain.isValid()) {
        // No text format: text() makes the text of the offer's addresses, which are few.
        return cut(source.text(), room);
    }
    if (plain.metaType() == QMetaType::fromType<QByteArray>())
        return fittingStart(plain.toByteArray(), room);
    return cut(plain.toString(), room);
}

} // namespace OfferedText
