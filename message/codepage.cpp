// The code page's table and the composing of characters into it.
#include "message/codepage.h"

#include <algorithm>
#include <array>

namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

// The byte for a character, or -1 when the code page has none.
int byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    const auto *it = std::find(High.begin(), High.end(), c);
    return it == High.end() ? -1 : 0x80 + int(it - High.begin());
}

// The code page's character that `text` stands for once composed, or 0 when it has none.
char16_t composedCharacter(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    return composed.size() == 1 && byteOf(composed[0].unicode()) >= 0 ? composed[0].unicode() : 0;
}

} // namespace

namespace CodePage {

bool contains(QChar c)
{
    return byteOf(c.unicode()) >= 0;
}

QString composed(QStringView text)
{
    QString result;
    result.reserve(text.size());
    // Where the base character of the marks that come stands in the result (none before the
    // first), and the highest combining class among the marks after it that did not compose with
    // it: as in normal form C, such a mark blocks every later mark of that class or lower.
    qsizetype base = -1;
    qsizetype baseSize = 0;
    int blocking = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView point = text.sliced(i, pair ? 2 : 1);
        i += point.size();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(point[0], point[1]) : point[0].unicode();
        const int combiningClass = QChar::combiningClass(code);
        if (combiningClass == 0) {
            base = result.size();
            const bool held = !pair && byteOf(point[0].unicode()) >= 0;
            const char16_t standing = held ? 0 : composedCharacter(point.toString());
            if (standing != 0)
                result.append(QChar(standing));
            else
                result.append(point);
            baseSize = result.size() - base;
            blocking = 0;
            continue;
        }
        if (base >= 0 && blocking < combiningClass) {
            QString cluster = result.sliced(base, baseSize);
            cluster.append(point);
            const char16_t joined = composedCharacter(cluster);
            if (joined != 0) {
                result.replace(base, baseSize, QChar(joined));
                baseSize = 1;
                continue;
            }
        }
        result.append(point);
        blocking = std::max(blocking, combiningClass);
    }
    return result;
}

QByteArray fromUnicode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), bytes.begin(), [](QChar c) {
        const int b = byteOf(c.unicode());
        return char(b < 0 ? Substitute : b);
    });
    return bytes;
}

QString toUnicode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    std::transform(bytes.begin(), bytes.end(), text.begin(), [](char b) {
        const auto u = static_cast<unsigned char>(b);
        return QChar(u >= 0x80 && u < 0xA0 ? High[u - 0x80] : char16_t(u));
    });
    return text;
}

} // namespace CodePage
