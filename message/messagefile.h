// The message file: read in one call and saved in one call, as the open and save commands use it.
// It works on bytes; the editor's text is converted with CodePage, its line breaks being CR LF.
// Both return 0 or the error number of a failed opening, and throw FileOperationError for a failure
// after it (fileerror.h holds the numbers and their texts). posixfile.h holds the calls beneath.
//
// Reading opens the file, reads up to MaxMessageLength bytes or the first EndOfFileMark, and
// closes it.
//
// Saving never empties a file before the new bytes are safe, and keeps what it does not own:
// the kernel alone follows symbolic links (the file is opened through its name), and the save then
// works from the handle and the folder the file really lies in. It takes one of three paths (a new
// file, a replacement, in place), each with one point of no return; docs/design.md, "The save",
// tells them and what a failed or killed save leaves on each.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The longest message. The reader stops after this many bytes; the writer sets no limit.
inline constexpr int MaxMessageLength = 255;
// The reader stops at the first end-of-file mark and never passes it.
inline constexpr char EndOfFileMark = 0x1A;

// Reads the bytes up to the first end-of-file mark, at most MaxMessageLength of them, each
// unchanged. Anything but a regular file (folder, FIFO, socket, device) is refused with 5 before
// it is opened, so that opening never waits for a writer and never sets off a device; another
// program's lock for writing, flock or fcntl record lock, gives 32. Returns 0, or the error number
// of a failed opening with bytes left empty. A failed read or close throws FileOperationError.
int readMessage(const QString &path, QByteArray &bytes);

// Replaces the file's content with the bytes, or makes the file; a failure before the point of no
// return leaves the old content as it was, one after it the new (see above). Refuses what
// is not a regular file with 5, as reading does, and honours another program's lock, for reading or
// writing, with 32. Returns 0, or the error number of a failed opening with nothing written. A
// failed write throws FileOperationError.
int writeMessage(const QString &path, QByteArrayView bytes);
