// The message file: read in one call and saved in one call, as the open and save commands use it.
// It works on bytes; the editor's text is converted with CodePage, its line breaks being CR LF.
// Both return 0 or the error number of a failed opening, and throw FileOperationError for a failure
// after it (fileerror.h holds the numbers and their texts). posixfile.h holds the calls beneath.
//
// Reading opens the file, reads up to MaxMessageLength bytes or the first EndOfFileMark, and
// closes it.
//
// Saving never empties a file before the new bytes are safe and keeps what it does not own. The
// kernel alone follows symbolic links: the file is opened through the name, and the save then
// works from the handle and from the folder the file really lies in, so that wherever the kernel
// refuses a link (fs.protected_symlinks) or a file, the save is refused with 5 and nothing is
// written or made. /proc serves where it is mounted; where it is not, the file is reopened
// through its entry in that folder, checked by device and inode. Each path does first whatever
// can fail while the old text is still whole, syncing included, up to one point of no return,
// after which only making that step durable is left; a failure there is reported, and the file
// holds the new text. One of three paths is taken:
// - a new file is written unnamed, synced, and the folder synced, then linked under its name (the
//   point of no return) and the folder synced again (a folder one may write but not read cannot be
//   opened for its sync: there its whole file system is synced instead, with syncfs); where the
//   name is a link to a missing file, the kernel makes the file it leads to, which is then
//   replaced, and stays, empty, should that fail; where the file system has no unnamed files, or
//   the kernel will not name one (no /proc, and a kernel that names it by its handle only for the
//   privileged), it is made under its name, written, synced and its folder synced, and removed
//   again if any of that fails;
// - an existing file is replaced by an unnamed file given its group, permissions and the extended
//   attributes the saving process can list (not trusted.*, which only a privileged one lists),
//   synced, linked beside it under a temporary name, the folder synced, renamed over it (the point
//   of no return) and the folder synced again;
// - where that would change the file (more hard links, another owner, a group or an attribute that
//   cannot be given, a folder that takes no new file, a file system without unnamed files or an
//   unnamed file the kernel will not name) or need a sync of the whole file system (a folder one
//   may write but not read), the new bytes are written over the old ones and the file is cut to
//   their length, then synced. Only the old bytes that the new ones cover, and the rest of the
//   first 64 KiB, are kept in memory, whatever the file's size, and written back should anything
//   fail while they hold the old file whole. A longer file is synced before its cut, the point of
//   no return. The one moment at which the file holds neither text whole, the new one followed by
//   the rest of the old, lies between that write and that cut, which follows in the very next call
//   or, for a longer file, after that sync. A file that may be written but not read cannot go this
//   way: it is replaced wherever that can be done, also in a folder one may not read, and refused
//   with 5 elsewhere.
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
// return leaves the old content as it was, one after it the new (see above for how). Refuses what
// is not a regular file with 5, as reading does, and honours another program's lock, for reading or
// writing, with 32. Returns 0, or the error number of a failed opening with nothing written. A
// failed write throws FileOperationError.
int writeMessage(const QString &path, QByteArrayView bytes);
