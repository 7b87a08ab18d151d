// The message's 8-bit code page, Windows-1252. The editor holds only characters of it, the
// counter counts them and the message file stores each as one byte. The five byte values that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters
// of the same number, so every byte value round-trips.
#pragma once

#include <QByteArray>
#include <QString>

namespace CodePage {

// The character that a user sees for one that the code page cannot hold.
inline constexpr char16_t Substitute = u'?';

bool contains(QChar c);

// The text with each character composed with the combining marks after it as far as the code
// page holds the composed character ("e" and U+0301 become "é"), and each character that is not
// the code page's but stands for one of its characters alone made that one (U+212B, the Angstrom
// sign, becomes "Å"). Nothing is decomposed and nothing else changes, so the result holds no more
// code points than the text: whatever the code page cannot hold stays as it came, one code point
// for one.
QString composed(QStringView text);

// How many combining marks after a character compose with it at most: each composed character of
// the code page is a letter and one mark.
inline constexpr int MostMarksComposed = 1;

// Each character to its byte; a character outside the code page becomes '?'.
QByteArray fromUnicode(QStringView text);

// Each byte to its character.
QString toUnicode(QByteArrayView bytes);

} // namespace CodePage
