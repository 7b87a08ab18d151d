// The text-file layer: one message file, read or written one byte at a time through a 128-byte
// buffer, over POSIX calls. Errors are kept as one program-wide error number (GUI thread only):
// the quiet opening operations leave it for the caller to take, every other operation throws
// EInOutError when it is set and clears it.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Error numbers the user sees, besides the system's own errno values.
namespace FileError {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int WriteProtected = 19;
inline constexpr int WriteFault = 29;
inline constexpr int ReadFault = 30;
inline constexpr int LockViolation = 32;
inline constexpr int NotOpen = 103;
inline constexpr int NotOpenForInput = 104;
inline constexpr int NotOpenForOutput = 105;
inline constexpr int DiskFull = 112;
} // namespace FileError

enum class FileTransfer { Read, Write };

// The error number for a failed call's errno. Only EIO depends on the transfer. A missing folder
// on the path (ENOENT with the parent folder absent) is told apart by the caller, which knows the
// path.
int ioErrorNumber(int errnoValue, FileTransfer transfer);

// Returns the pending error number and clears it.
int takeErrorNumber();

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

    // Attaches the name; touches nothing on disk.
    void bind(const QString &path);

    // Quiet: sets the error number (0 on success) and never throws. Anything but a regular file
    // (folder, FIFO, socket, device) is refused with 5, so that opening never waits for a writer
    // and reading never waits for data. Takes a shared lock; a file that someone else holds
    // locked for writing gives 32.
    void openForReading();

    // Quiet: sets the error number (0 on success) and never throws. Prepares a safe save: the
    // existing file stays as it is until close() has written and synced the new content in a
    // temporary file in the same folder and renamed that over it. A symbolic link is followed to
    // its target. Where a rename would change what the file is (more than one hard link, another
    // owner) or the folder takes no new file, the file is truncated and written in place instead.
    // Takes an exclusive lock on an existing file; a file that someone else holds locked gives 32.
    void createForWriting();

    // True when no byte follows or the next byte is the end-of-file mark. Consumes nothing.
    bool atEnd();
    // The next byte; at the end the mark 0x1A, without moving on.
    char readChar();
    // After a failed write the save is dropped: the old file stays and the file is closed.
    void writeChar(char c);
    // For writing: writes the rest, syncs and puts the new file in place.
    void close();

private:
    enum class Mode { Closed, Reading, Writing };

    bool endReached();
    bool flushBuffer();
    bool finishWriting();
    bool openTarget(const QByteArray &target);
    bool failWriting(int errnoValue);
    void abandon();

    QByteArray name;
    Mode mode = Mode::Closed;
    // The handle read or written.
    int fd = -1;
    // While saving through a temporary file: the target, open and locked, and both names.
    int targetFd = -1;
    QByteArray targetName;
    QByteArray tempName;
    std::array<char, BufferSize> buffer{};
    int bufferPos = 0;
    int bufferEnd = 0;
};
