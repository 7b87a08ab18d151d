// The text-file layer: one message file over POSIX calls, read one byte at a time through a
// 128-byte buffer, or saved as a whole. The two opening operations return their error number; the
// later ones throw EInOutError (exceptions.h, which holds the numbers and their texts).
// messagefile.h drives it for the open and save commands.
//
// A save is prepared by createForWriting and put in place by close, or dropped when the object
// goes without close. The kernel alone follows symbolic links: the file is opened through the
// name, and the save then works from the handle and from the folder the file really lies in, so
// that wherever the kernel refuses a link (fs.protected_symlinks) or a file, the save is refused
// with 5 and nothing is written or made. /proc serves where it is mounted; where it is not, the
// file is reopened through its entry in that folder, checked by device and inode. A save never
// empties a file before the new bytes are safe and keeps what it does not own:
// - a new file is written unnamed and linked under its name once synced; where the name is a
//   link to a missing file, the kernel makes the file it leads to, which is then replaced; where
//   the file system has no unnamed files, or the kernel will not name one (no /proc, and a kernel
//   that names it by its handle only for the privileged), it is made under its name and written;
// - an existing file is replaced by an unnamed file given its group, permissions and extended
//   attributes, linked beside it and renamed over it once synced;
// - where that would change the file (more hard links, another owner, a group or an attribute
//   that cannot be given, a folder that takes no new file, a file system without unnamed files
//   or an unnamed file the kernel will not name), the new bytes are written over the old ones and
//   the file is cut to their length in the very next call, then synced. Only the old bytes that the
//   new ones cover, and the rest of the first 64 KiB, are kept in memory, whatever the file's size,
//   and written back if writing or cutting fails, or syncing does and they hold the old file whole;
//   should syncing fail after a longer file has been cut, the new text stays. The one moment at
//   which the file holds neither text whole, the new one followed by the rest of the old, lies
//   between that write and that cut. A file that may be written but not read cannot go this way and
//   is refused with 5.
#pragma once

#include "core/fileerror.h"

#include <QByteArray>
#include <QString>

#include <array>

struct stat;

class TextFile {
public:
    static constexpr int BufferSize = 128;
    // The reader stops at the first end-of-file mark and never passes it.
    static constexpr char EndOfFileMark = 0x1A;

    TextFile() = default;
    // Releases an open handle; an unfinished save is dropped and the old file kept.
    ~TextFile();
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;

    // An object serves one command: bind, open or create, read or write, close. A call out of
    // that order is a programming error, asserted in debug builds.

    // Attaches the name, and finds the file name's bytes (nameOnDisk): the opening operations
    // return the error of that, should it fail.
    void bind(const QString &path);

    // Both return 0 or the error number and never throw. Anything but a regular file (folder,
    // FIFO, socket, device) is refused with 5 before it is opened, so that opening never waits
    // for a writer and never sets off a device. Both honour the locks of other programs, flock
    // and fcntl record locks alike: a conflict gives 32. A symbolic link is followed to its
    // target, which a save writes and leaves the link as it is.
    int openForReading();
    int createForWriting();

    // For reading. The end test is true when no byte follows or the next byte is the end-of-file
    // mark, and consumes nothing; readChar gives the next byte, at the end the mark without
    // moving on.
    bool atEnd();
    char readChar();
    // For writing: the byte is kept until close.
    void writeChar(char c);
    // For writing: writes the bytes, syncs and puts them in place; on failure the old file stays.
    void close();

private:
    enum class Mode { Closed, Reading, Writing };
    enum class SavePath { NewFile, Replace, InPlace };

    int prepareSave();
    int prepareNewFile();
    int prepareExisting(bool readable);
    bool locate();
    bool prepareReplacement(const struct stat &status);
    int writeUnnamed();
    int writeInPlace();
    void release();

    QByteArray name;
    int nameError = 0;
    Mode mode = Mode::Closed;
    // The file read, or the existing file saved over, open and locked.
    int fd = -1;
    std::array<char, BufferSize> buffer{};
    int bufferPos = 0;
    int bufferEnd = 0;

    SavePath savePath = SavePath::NewFile;
    // The unnamed new file of a new file or a replacement.
    int newFd = -1;
    // Where a new file or the replacement gets its name: the folder the file really lies in (an
    // O_PATH handle) and its entry there.
    int folder = -1;
    QByteArray entry;
    // A new file made under its name where the file system has no unnamed files.
    bool removeIfDropped = false;
    QByteArray text;
};
