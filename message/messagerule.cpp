// The message rule: what enters the message and how it counts.
#include "message/messagerule.h"

#include "message/codepage.h"

#include <algorithm>
#include <limits>

namespace {

// Whether the message file stores the character and reads it back as it was: not NUL and
// Ctrl-Z, which end the text when it is read, nor a lone CR or LF, which is read as a line break.
bool storable(QChar c)
{
    return CodePage::contains(c) && c != u'\0' && c != u'\x1a' && c != u'\r' && c != u'\n';
}

qsizetype commonPrefix(QStringView a, QStringView b)
{
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

qsizetype commonSuffix(QStringView a, QStringView b)
{
    return std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin();
}

} // namespace

namespace MessageRule {

bool isBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

qsizetype countedLength(QStringView text)
{
    return text.size() + std::count_if(text.begin(), text.end(), isBreak);
}

QString admitted(QStringView text)
{
    const QString composed = CodePage::composed(text);
    QString result;
    result.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed[i];
        if (c.isHighSurrogate() && i + 1 < composed.size() && composed[i + 1].isLowSurrogate())
            ++i;
        result.append(isBreak(c) || storable(c) ? c : QChar(CodePage::Substitute));
    }
    return result;
}

// The rule makes one character of each code point at most, and composing joins combining marks
// to the character before them, at most one mark each (see CodePage::MostMarksComposed): so each
// character that is no combining mark stands for at least one character, a line break for two (a
// CR LF pair for one break), the first mark after a character (or at the start, after the one
// before the caret) for none, and every further mark for one. The start ends once more than
// `room` is certain, never inside a surrogate or a CR LF pair, and after a character's first
// mark; what the rule keeps of it is what it would keep of the whole text, but where more marks
// than fit follow one character and a later one of them would have composed with it.
qsizetype fittingPrefix(QStringView text, qsizetype room)
{
    qsizetype counted = 0;
    int composable = CodePage::MostMarksComposed;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (QChar::combiningClass(code) == 0) {
            if (counted > room)
                break;
            const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
            counted += isBreak(text[i]) || text[i] == u'\r' || text[i] == u'\n' ? 2 : 1;
            composable = CodePage::MostMarksComposed;
            if (crlf)
                ++i;
        } else if (composable > 0) {
            --composable;
        } else {
            if (counted > room)
                break;
            ++counted;
        }
        i += pair ? 2 : 1;
    }
    return i;
}

qsizetype room(QStringView text, QStringView replaced, qsizetype limit)
{
    if (limit <= 0)
        return std::numeric_limits<qsizetype>::max();
    return limit - countedLength(text) + countedLength(replaced);
}

std::optional<Correction> correction(QStringView before, QStringView after, qsizetype caret,
                                     qsizetype limit)
{
    const qsizetype suffix = std::min(commonSuffix(after, before), after.size() - caret);
    const qsizetype prefix = commonPrefix(after.chopped(suffix), before.chopped(suffix));
    // The character before may compose with what came, as an 'e' with a combining accent does.
    const qsizetype start = prefix > 0 ? prefix - 1 : prefix;
    const QStringView came = after.sliced(start, after.size() - suffix - start);
    QString kept = admitted(came);
    if (limit > 0) {
        // What does not fit goes from the end of what came, a line break with both characters.
        qsizetype excess = countedLength(after) - countedLength(came) + countedLength(kept) - limit;
        while (excess > 0 && kept.size() > prefix - start) {
            excess -= countedLength(QStringView(kept).last(1));
            kept.chop(1);
        }
    }
    if (kept == came)
        return std::nullopt;

    const qsizetype head = commonPrefix(kept, came);
    const qsizetype tail =
        commonSuffix(QStringView(kept).sliced(head), QStringView(came).sliced(head));
    return Correction{start + head, came.size() - head - tail,
                      kept.sliced(head, kept.size() - head - tail)};
}

} // namespace MessageRule
