#include "textfile.h"

#include "platform/exceptions.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The pending error number of the file operations; they run on the GUI thread only.
int errorNumber = 0;

// Symbolic links followed before giving up with ELOOP, as the kernel does.
constexpr int MaxLinkHops = 40;
// Names tried for a temporary file before giving up with EEXIST.
constexpr int MaxTemporaryNames = 16;

void raiseIfFailed()
{
    if (errorNumber != 0)
        throw EInOutError(std::exchange(errorNumber, 0));
}

// System calls, each repeated while a signal interrupts it.
template <typename Call> auto retried(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

int openFile(const QByteArray &path, int flags, mode_t permissions = 0)
{
    return retried([&] { return ::open(path.constData(), flags, permissions); });
}

ssize_t readSome(int fd, char *data, size_t size)
{
    return retried([&] { return ::read(fd, data, size); });
}

ssize_t writeSome(int fd, const char *data, size_t size)
{
    return retried([&] { return ::write(fd, data, size); });
}

int lockFile(int fd, int operation)
{
    return retried([&] { return ::flock(fd, operation); });
}

int syncFile(int fd)
{
    return retried([&] { return ::fsync(fd); });
}

int truncateFile(int fd)
{
    return retried([&] { return ::ftruncate(fd, 0); });
}

int setPermissions(int fd, mode_t permissions)
{
    return retried([&] { return ::fchmod(fd, permissions); });
}

int statusOf(int fd, struct stat &status)
{
    return retried([&] { return ::fstat(fd, &status); });
}

int statusOf(const QByteArray &path, struct stat &status)
{
    return retried([&] { return ::stat(path.constData(), &status); });
}

int linkStatusOf(const QByteArray &path, struct stat &status)
{
    return retried([&] { return ::lstat(path.constData(), &status); });
}

int renameFile(const QByteArray &from, const QByteArray &to)
{
    return retried([&] { return ::rename(from.constData(), to.constData()); });
}

void removeFile(const QByteArray &path)
{
    retried([&] { return ::unlink(path.constData()); });
}

// Not repeated: Linux releases the handle even when a signal interrupts close, and the data
// have been synced before, so an interruption loses nothing.
int closeFile(int fd)
{
    const int result = ::close(fd);
    return result == -1 && errno == EINTR ? 0 : result;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// ENOENT for a path whose folder is missing is a missing folder, not a missing file.
int errorNumberForPath(int errnoValue, const QByteArray &path, FileTransfer transfer)
{
    if (errnoValue != ENOENT)
        return ioErrorNumber(errnoValue, transfer);
    struct stat folder;
    return statusOf(folderOf(path), folder) == 0 && S_ISDIR(folder.st_mode)
               ? FileError::FileNotFound
               : FileError::PathNotFound;
}

// The file that a chain of symbolic links ends at; it need not exist yet. 0 or an errno value.
int resolveLinks(QByteArray &path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status;
        if (linkStatusOf(path, status) == -1 || !S_ISLNK(status.st_mode))
            return 0;
        char destination[PATH_MAX];
        const ssize_t length =
            retried([&] { return ::readlink(path.constData(), destination, sizeof destination); });
        if (length == -1)
            return errno;
        if (length == ssize_t(sizeof destination))
            return ENAMETOOLONG;
        const QByteArray link(destination, length);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    return ELOOP;
}

// A new, empty file next to the target under a name nobody uses: its handle, or -1 with the
// errno value in error.
int createTemporary(const QByteArray &target, mode_t permissions, QByteArray &tempName, int &error)
{
    error = EEXIST;
    for (int attempt = 0; attempt < MaxTemporaryNames && error == EEXIST; ++attempt) {
        const QByteArray candidate =
            folderOf(target) + "/.vivuradu-" +
            QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        const int handle =
            openFile(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, permissions);
        if (handle != -1) {
            tempName = candidate;
            return handle;
        }
        error = errno;
    }
    return -1;
}

// Makes the rename durable. A folder we may not open cannot be synced; the file is in place.
// EINVAL: the file system does not sync folders.
int syncFolder(const QByteArray &path)
{
    const int folder = openFile(folderOf(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder == -1)
        return 0;
    const int result = syncFile(folder) == -1 && errno != EINVAL ? errno : 0;
    closeFile(folder);
    return result;
}

} // namespace

int ioErrorNumber(int errnoValue, FileTransfer transfer)
{
    switch (errnoValue) {
    case ENOENT:
        return FileError::FileNotFound;
    case ENOTDIR:
        return FileError::PathNotFound;
    case EMFILE:
    case ENFILE:
        return FileError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return FileError::AccessDenied;
    case EROFS:
        return FileError::WriteProtected;
    case EWOULDBLOCK:
        return FileError::LockViolation;
    case ENOSPC:
    case EDQUOT:
        return FileError::DiskFull;
    case EIO:
        return transfer == FileTransfer::Read ? FileError::ReadFault : FileError::WriteFault;
    default:
        return errnoValue;
    }
}

int takeErrorNumber()
{
    return std::exchange(errorNumber, 0);
}

TextFile::~TextFile()
{
    abandon();
}

void TextFile::bind(const QString &path)
{
    abandon();
    name = QFile::encodeName(path);
}

void TextFile::openForReading()
{
    abandon();
    errorNumber = 0;
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
    const int handle = openFile(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle == -1) {
        errorNumber = errorNumberForPath(errno, name, FileTransfer::Read);
        return;
    }
    struct stat status;
    if (statusOf(handle, status) == -1)
        errorNumber = ioErrorNumber(errno, FileTransfer::Read);
    else if (!S_ISREG(status.st_mode))
        errorNumber = FileError::AccessDenied;
    else if (lockFile(handle, LOCK_SH | LOCK_NB) == -1)
        errorNumber = ioErrorNumber(errno, FileTransfer::Read);
    if (errorNumber != 0) {
        closeFile(handle);
        return;
    }
    fd = handle;
    mode = Mode::Reading;
}

void TextFile::createForWriting()
{
    abandon();
    errorNumber = 0;
    QByteArray target = name;
    if (const int error = resolveLinks(target); error != 0) {
        errorNumber = ioErrorNumber(error, FileTransfer::Write);
        return;
    }
    struct stat status;
    if (statusOf(target, status) == -1) {
        if (errno != ENOENT) {
            errorNumber = ioErrorNumber(errno, FileTransfer::Write);
            return;
        }
        // A new file, with the permissions the umask leaves.
        int error = 0;
        fd = createTemporary(target, 0666, tempName, error);
        if (fd == -1) {
            errorNumber = errorNumberForPath(error, target, FileTransfer::Write);
            return;
        }
    } else if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) {
        // Checked here, as the permissions do not stop root from writing a read-only file.
        errorNumber = FileError::AccessDenied;
        return;
    } else if (!openTarget(target)) {
        return;
    }
    targetName = target;
    mode = Mode::Writing;
}

// Opens and locks the existing target, then chooses between a temporary file and writing in
// place. On failure everything is released and the error number set.
bool TextFile::openTarget(const QByteArray &target)
{
    targetFd = openFile(target, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (targetFd == -1) {
        errorNumber = errorNumberForPath(errno, target, FileTransfer::Write);
        return false;
    }
    struct stat status;
    if (statusOf(targetFd, status) == -1)
        return failWriting(errno);
    if (!S_ISREG(status.st_mode))
        return failWriting(EACCES);
    if (lockFile(targetFd, LOCK_EX | LOCK_NB) == -1)
        return failWriting(errno);
    // A renamed new file would be a separate file for the other names, and it would be ours.
    if (status.st_nlink == 1 && status.st_uid == ::geteuid()) {
        const mode_t permissions = status.st_mode & 0777;
        int error = 0;
        fd = createTemporary(target, permissions, tempName, error);
        if (fd != -1)
            return setPermissions(fd, permissions) == 0 || failWriting(errno);
        if (error != EACCES && error != EROFS)
            return failWriting(error);
        // The folder takes no new file, but the file itself may be written.
    }
    // In place: the old content goes now, once the lock is held.
    fd = std::exchange(targetFd, -1);
    return truncateFile(fd) == 0 || failWriting(errno);
}

bool TextFile::failWriting(int errnoValue)
{
    errorNumber = ioErrorNumber(errnoValue, FileTransfer::Write);
    abandon();
    return false;
}

bool TextFile::endReached()
{
    if (mode != Mode::Reading) {
        errorNumber = FileError::NotOpenForInput;
        return true;
    }
    if (bufferPos == bufferEnd) {
        const ssize_t count = readSome(fd, buffer.data(), buffer.size());
        if (count == -1) {
            errorNumber = ioErrorNumber(errno, FileTransfer::Read);
            return true;
        }
        bufferPos = 0;
        bufferEnd = int(count);
    }
    return bufferPos == bufferEnd || buffer[bufferPos] == EndOfFileMark;
}

bool TextFile::atEnd()
{
    const bool end = endReached();
    raiseIfFailed();
    return end;
}

char TextFile::readChar()
{
    const bool end = endReached();
    raiseIfFailed();
    return end ? EndOfFileMark : buffer[bufferPos++];
}

void TextFile::writeChar(char c)
{
    if (mode != Mode::Writing)
        errorNumber = FileError::NotOpenForOutput;
    else if (bufferEnd == BufferSize && !flushBuffer())
        abandon();
    else
        buffer[bufferEnd++] = c;
    raiseIfFailed();
}

void TextFile::close()
{
    switch (mode) {
    case Mode::Closed:
        errorNumber = FileError::NotOpen;
        break;
    case Mode::Reading:
        if (closeFile(std::exchange(fd, -1)) == -1)
            errorNumber = ioErrorNumber(errno, FileTransfer::Read);
        mode = Mode::Closed;
        break;
    case Mode::Writing:
        if (!finishWriting())
            abandon();
        break;
    }
    raiseIfFailed();
}

// Writes the buffer out whole. On failure the error number is set.
bool TextFile::flushBuffer()
{
    for (int done = 0; done < bufferEnd;) {
        const ssize_t count = writeSome(fd, buffer.data() + done, size_t(bufferEnd - done));
        if (count < 1) {
            // A write that takes no byte would be repeated for ever.
            errorNumber =
                count == 0 ? FileError::WriteFault : ioErrorNumber(errno, FileTransfer::Write);
            return false;
        }
        done += int(count);
    }
    bufferEnd = 0;
    return true;
}

// Writes the rest, syncs and closes; a temporary file then replaces the target. On failure the
// error number is set and abandon() cleans up.
bool TextFile::finishWriting()
{
    if (!flushBuffer())
        return false;
    if (syncFile(fd) == -1 || closeFile(std::exchange(fd, -1)) == -1) {
        errorNumber = ioErrorNumber(errno, FileTransfer::Write);
        return false;
    }
    if (!tempName.isEmpty()) {
        if (renameFile(tempName, targetName) == -1) {
            errorNumber = ioErrorNumber(errno, FileTransfer::Write);
            return false;
        }
        tempName.clear();
        if (const int error = syncFolder(targetName); error != 0) {
            errorNumber = ioErrorNumber(error, FileTransfer::Write);
            return false;
        }
    }
    abandon();
    return true;
}

// Releases whatever is open without reporting: an unfinished temporary file is removed and the
// target left as it was.
void TextFile::abandon()
{
    if (fd != -1)
        closeFile(std::exchange(fd, -1));
    if (!tempName.isEmpty())
        removeFile(std::exchange(tempName, {}));
    if (targetFd != -1)
        closeFile(std::exchange(targetFd, -1));
    mode = Mode::Closed;
    bufferPos = 0;
    bufferEnd = 0;
}
