// Reading and writing the message as a whole: what the open and save commands call. The layer
// works on bytes; the editor's text is converted with CodePage, its line breaks being CR LF.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The longest message. The reader stops after this many bytes; the writer sets no limit.
inline constexpr int MaxMessageLength = 255;

// Reads the bytes up to the first end-of-file mark 0x1A, at most MaxMessageLength of them, each
// unchanged. Returns 0, or the error number of a failed opening with bytes left empty. A failed
// read throws EInOutError.
int readMessage(const QString &path, QByteArray &bytes);

// Replaces the file's content with the bytes; a failure leaves the old content as it was (see
// textfile.h for how). Returns 0, or the error number of a failed opening with nothing written. A
// failed write throws EInOutError.
int writeMessage(const QString &path, QByteArrayView bytes);
