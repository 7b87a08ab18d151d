// The rule of what enters the message and how it counts, whatever brings the text (a key, an
// input method, a paste, a drop, the program). The rule works on the text as the editor holds
// it, each line break one Unicode line or paragraph separator, and counts a line break as two
// characters, the CR LF pair that the message file stores, so that what the user can enter is
// exactly what the counter counts and the file stores.
//
// What a change brings is composed where the code page holds the composed character ("e" with a
// combining acute becomes "é") and never decomposed; each code point that the message file
// cannot store and read back as it was becomes one '?'; and the end of it that does not fit
// under the limit is taken out again, whole line breaks only.
//
// What comes may be of any size (a whole document on the clipboard), so it is first cut to the
// start of it that can fit at the caret, found without composing or converting the rest; the
// rule then does the rest as it would have done with the whole.
#pragma once

#include <QString>

#include <optional>

namespace MessageRule {

// Whether `c` is a line break as the editor holds it: a paragraph or a line separator.
bool isBreak(QChar c);

// How many characters of the message `text` stands for: a line break counts two.
qsizetype countedLength(QStringView text);

// What `text` becomes as it enters: composed as far as the code page holds the composed
// characters, with every code point other than a line break that the message file cannot store
// made one '?' (a character beyond the 16-bit range, which arrives as a surrogate pair, too).
QString admitted(QStringView text);

// How long a start of `text` is enough for everything of it that fits into `room` characters at
// the caret, found without composing or converting the rest. `text` may hold its line breaks in
// any form: CR LF, CR, LF or a separator.
qsizetype fittingPrefix(QStringView text, qsizetype room);

// How many characters still fit into a text of `text` under `limit`, `replaced` of it (the
// selection) being replaced; every amount when `limit` is 0, for no limit.
qsizetype room(QStringView text, QStringView replaced, qsizetype limit);

// A correction of the text: `length` characters from `position` on are replaced by `text`.
struct Correction {
    qsizetype position = 0;
    qsizetype length = 0;
    QString text;

    friend bool operator==(const Correction &, const Correction &) = default;
};

// The correction that the rule makes to the change from `before` to `after`, `caret` being the
// caret's position in `after`, under `limit` characters (0 for no limit); none when the rule keeps
// the change as it came. What came is what lies between the parts that stayed as they were at
// either end; where the same characters came as stood beside them, it is taken to end at the
// caret, as an insertion leaves it. The correction replaces only what differs, so that the caret
// stays where the change left it.
std::optional<Correction> correction(QStringView before, QStringView after, qsizetype caret,
                                     qsizetype limit);

} // namespace MessageRule
