#include "core/textfile.h"

#include "core/exceptions.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace {

// Symbolic links followed before giving up with ELOOP, as the kernel does.
constexpr int MaxLinkHops = 40;
// Names tried for the replacement beside the target before giving up with EEXIST.
constexpr int MaxTemporaryNames = 16;
// The name of a replacement beside its target: the prefix, a random number, the suffix.
constexpr char TemporaryPrefix[] = ".vivuradu-";
constexpr char TemporarySuffix[] = ".tmp";

// Calls that can block (open, read, write, sync, truncate, allocate) are repeated while a signal
// interrupts them; the others return at once and are called directly.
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

// Not repeated: Linux releases the handle even when a signal interrupts close, and the data
// have been synced before, so an interruption loses nothing.
int closeFile(int fd)
{
    const int result = ::close(fd);
    return result == -1 && errno == EINTR ? 0 : result;
}

// The functions below return 0 or the errno value of the call that failed.

int syncFile(int fd)
{
    return retried([&] { return ::fsync(fd); }) == -1 ? errno : 0;
}

int truncateFile(int fd, off_t length)
{
    return retried([&] { return ::ftruncate(fd, length); }) == -1 ? errno : 0;
}

int writeAt(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = retried([&] {
            return ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        });
        if (count == -1)
            return errno;
        // A write that takes no byte would be repeated for ever.
        if (count == 0)
            return EIO;
        done += count;
    }
    return 0;
}

// Fills bytes from the start of the file; it ends early where the file does.
int readAt(int fd, QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = retried([&] {
            return ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        });
        if (count == -1)
            return errno;
        if (count == 0)
            break;
        done += count;
    }
    bytes.truncate(done);
    return 0;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Makes a new name durable. A folder we may not open cannot be synced; the file is in place.
// EINVAL: the file system does not sync folders.
int syncFolder(const QByteArray &path)
{
    const int folder = openFile(folderOf(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder == -1)
        return 0;
    const int error = syncFile(folder);
    closeFile(folder);
    return error == EINVAL ? 0 : error;
}

// The file that a chain of symbolic links ends at; it need not exist yet.
int resolveLinks(QByteArray &path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status;
        if (::lstat(path.constData(), &status) == -1 || !S_ISLNK(status.st_mode))
            return 0;
        char destination[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), destination, sizeof destination);
        if (length == -1)
            return errno;
        if (length == ssize_t(sizeof destination))
            return ENAMETOOLONG;
        const QByteArray link(destination, length);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    return ELOOP;
}

// A new file without a name in the folder of path, or -1 with errno set.
int createUnnamed(const QByteArray &path, mode_t permissions)
{
    return openFile(folderOf(path), O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions);
}

// Gives an unnamed file the name path; EEXIST when the name is taken.
int linkUnnamed(int fd, const QByteArray &path)
{
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(fd);
    const int result =
        ::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
    return result == -1 ? errno : 0;
}

// A replacement is linked beside its target under such a name just before it is renamed over it.
// The saving process holds the replacement locked until then, so one that another process can
// lock is left over from a save that was killed in between, and is removed.
void removeLeftovers(const QByteArray &folder)
{
    const QStringList names = QDir(QFile::decodeName(folder))
                                  .entryList({QLatin1StringView(TemporaryPrefix) + u'*' +
                                              QLatin1StringView(TemporarySuffix)},
                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QByteArray path = folder + '/' + QFile::encodeName(name);
        const int fd = openFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd == -1)
            continue;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        closeFile(fd);
    }
}

// Links the unnamed file beside the target under a name nobody uses and renames it over the
// target: that name exists only between the two calls.
int replaceWith(int fd, const QByteArray &target)
{
    removeLeftovers(folderOf(target));
    int error = EEXIST;
    for (int attempt = 0; attempt < MaxTemporaryNames && error == EEXIST; ++attempt) {
        const QByteArray temporary =
            folderOf(target) + '/' + TemporaryPrefix +
            QByteArray::number(QRandomGenerator::global()->generate64(), 16) + TemporarySuffix;
        error = linkUnnamed(fd, temporary);
        if (error == 0 && ::rename(temporary.constData(), target.constData()) == -1) {
            error = errno;
            ::unlink(temporary.constData());
        }
    }
    return error;
}

int attributeNames(int fd, QList<QByteArray> &names)
{
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size == -1)
        return errno == ENOTSUP ? 0 : errno;
    QByteArray list(size, '\0');
    const ssize_t length = ::flistxattr(fd, list.data(), size_t(list.size()));
    if (length == -1)
        return errno;
    list.truncate(length);
    names = list.split('\0');
    names.removeAll(QByteArray());
    return 0;
}

// Gives the new file the old one's group, permissions and extended attributes (POSIX ACLs and
// security labels among them), and takes from it the attributes it got from its folder.
int copyAttributes(int from, const struct stat &status, int to)
{
    if (::fchown(to, uid_t(-1), status.st_gid) == -1)
        return errno;
    QList<QByteArray> kept;
    QList<QByteArray> inherited;
    if (const int error = attributeNames(from, kept); error != 0)
        return error;
    if (const int error = attributeNames(to, inherited); error != 0)
        return error;
    for (const QByteArray &attribute : std::as_const(inherited)) {
        if (!kept.contains(attribute) && ::fremovexattr(to, attribute.constData()) == -1)
            return errno;
    }
    // After the change of group, which clears the set-group-ID bit.
    if (::fchmod(to, status.st_mode & 07777) == -1)
        return errno;
    for (const QByteArray &attribute : std::as_const(kept)) {
        const ssize_t size = ::fgetxattr(from, attribute.constData(), nullptr, 0);
        if (size == -1)
            return errno;
        QByteArray value(size, '\0');
        const ssize_t length =
            ::fgetxattr(from, attribute.constData(), value.data(), size_t(value.size()));
        if (length == -1 ||
            ::fsetxattr(to, attribute.constData(), value.constData(), size_t(length), 0) == -1)
            return errno;
    }
    return 0;
}

// ENOENT for a path whose folder is missing is a missing folder, not a missing file.
int errorNumberForPath(int errnoValue, const QByteArray &path, FileTransfer transfer)
{
    if (errnoValue != ENOENT)
        return ioErrorNumber(errnoValue, transfer);
    struct stat folder;
    return ::stat(folderOf(path).constData(), &folder) == 0 && S_ISDIR(folder.st_mode)
               ? FileError::FileNotFound
               : FileError::PathNotFound;
}

// Checks the opened file is still a regular file and locks it against other programs, with flock
// and with a record lock over the whole file (open-file-description locks, which conflict with
// the fcntl and lockf locks of other programs): shared for reading, exclusive for writing. 0 or
// the error number.
int checkAndLock(int fd, FileTransfer transfer, struct stat &status)
{
    if (::fstat(fd, &status) == -1)
        return ioErrorNumber(errno, transfer);
    if (!S_ISREG(status.st_mode))
        return FileError::AccessDenied;
    const bool reading = transfer == FileTransfer::Read;
    if (::flock(fd, (reading ? LOCK_SH : LOCK_EX) | LOCK_NB) == -1)
        return ioErrorNumber(errno, transfer);
    struct flock wholeFile = {};
    wholeFile.l_type = reading ? F_RDLCK : F_WRLCK;
    wholeFile.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &wholeFile) == -1)
        return errno == EACCES || errno == EAGAIN ? FileError::LockViolation
                                                  : ioErrorNumber(errno, transfer);
    return 0;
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

TextFile::~TextFile()
{
    release();
}

void TextFile::bind(const QString &path)
{
    Q_ASSERT(mode == Mode::Closed);
    name = QFile::encodeName(path);
}

int TextFile::openForReading()
{
    Q_ASSERT(mode == Mode::Closed);
    struct stat status;
    if (::stat(name.constData(), &status) == -1)
        return errorNumberForPath(errno, name, FileTransfer::Read);
    if (!S_ISREG(status.st_mode))
        return FileError::AccessDenied;
    // O_NONBLOCK: should a FIFO take the file's place after the check, opening it does not wait
    // for a writer.
    fd = openFile(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd == -1)
        return errorNumberForPath(errno, name, FileTransfer::Read);
    if (const int error = checkAndLock(fd, FileTransfer::Read, status); error != 0) {
        release();
        return error;
    }
    mode = Mode::Reading;
    return 0;
}

int TextFile::createForWriting()
{
    Q_ASSERT(mode == Mode::Closed);
    target = name;
    int error = resolveLinks(target);
    if (error != 0)
        return ioErrorNumber(error, FileTransfer::Write);
    error = prepareSave();
    if (error != 0) {
        release();
        return error;
    }
    mode = Mode::Writing;
    return 0;
}

// Chooses the save path and opens what it needs. 0 or the error number.
int TextFile::prepareSave()
{
    struct stat status;
    if (::stat(target.constData(), &status) == -1) {
        if (errno != ENOENT)
            return ioErrorNumber(errno, FileTransfer::Write);
        // A new file, with the permissions the umask leaves.
        savePath = SavePath::NewFile;
        newFd = createUnnamed(target, 0666);
        if (newFd != -1)
            return 0;
        if (errno != EOPNOTSUPP)
            return errorNumberForPath(errno, target, FileTransfer::Write);
        // The file system has no unnamed files: the new file is made under its name, written in
        // place, and removed again if the save is dropped.
        savePath = SavePath::InPlace;
        fd = openFile(target, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd == -1)
            return errorNumberForPath(errno, target, FileTransfer::Write);
        removeIfDropped = true;
        return checkAndLock(fd, FileTransfer::Write, status);
    }
    // Checked by type before opening, so that no device is set off and no FIFO waited for; and
    // by permissions, as they do not stop root from writing a read-only file.
    if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0)
        return FileError::AccessDenied;
    fd = openFile(target, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A file one may write but not read can be replaced, but not written in place: that needs
    // the old bytes.
    const bool readable = fd != -1 || errno != EACCES;
    if (!readable)
        fd = openFile(target, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd == -1)
        return errorNumberForPath(errno, target, FileTransfer::Write);
    if (const int error = checkAndLock(fd, FileTransfer::Write, status); error != 0)
        return error;
    // A renamed new file would be a separate file for the other names, and it would be ours.
    const bool replaceable = status.st_nlink == 1 && status.st_uid == ::geteuid();
    savePath = replaceable && prepareReplacement(status) ? SavePath::Replace : SavePath::InPlace;
    return savePath == SavePath::InPlace && !readable ? FileError::AccessDenied : 0;
}

// Makes the unnamed replacement and gives it what the old file has. False where the folder takes
// no new file, the file system has no unnamed files, or the old file's group or attributes cannot
// be given to a new one: then the file is written in place.
bool TextFile::prepareReplacement(const struct stat &status)
{
    newFd = createUnnamed(target, 0600);
    if (newFd == -1)
        return false;
    // Held until the replacement is renamed over the target (see removeLeftovers).
    if (::flock(newFd, LOCK_EX | LOCK_NB) == 0 && copyAttributes(fd, status, newFd) == 0)
        return true;
    closeFile(std::exchange(newFd, -1));
    return false;
}

bool TextFile::atEnd()
{
    Q_ASSERT(mode == Mode::Reading);
    if (bufferPos == bufferEnd) {
        const ssize_t count = retried([&] { return ::read(fd, buffer.data(), buffer.size()); });
        if (count == -1)
            throw EInOutError(ioErrorNumber(errno, FileTransfer::Read));
        bufferPos = 0;
        bufferEnd = int(count);
    }
    return bufferPos == bufferEnd || buffer[bufferPos] == EndOfFileMark;
}

char TextFile::readChar()
{
    return atEnd() ? EndOfFileMark : buffer[bufferPos++];
}

void TextFile::writeChar(char c)
{
    Q_ASSERT(mode == Mode::Writing);
    text.append(c);
}

void TextFile::close()
{
    Q_ASSERT(mode != Mode::Closed);
    int error = 0;
    if (mode == Mode::Reading)
        error =
            closeFile(std::exchange(fd, -1)) == -1 ? ioErrorNumber(errno, FileTransfer::Read) : 0;
    else if (const int failure = savePath == SavePath::InPlace ? writeInPlace() : writeUnnamed();
             failure != 0)
        error = ioErrorNumber(failure, FileTransfer::Write);
    else
        removeIfDropped = false;
    release();
    if (error != 0)
        throw EInOutError(error);
}

// Writes and syncs the unnamed file, then gives it the target's name. 0 or the errno value.
int TextFile::writeUnnamed()
{
    int error = writeAt(newFd, text);
    if (error == 0)
        error = syncFile(newFd);
    if (error == 0)
        error =
            savePath == SavePath::NewFile ? linkUnnamed(newFd, target) : replaceWith(newFd, target);
    return error == 0 ? syncFolder(target) : error;
}

// Writes the bytes over the old ones, syncs, then cuts the file to their length. Should writing,
// syncing or cutting fail, the old bytes that were covered are written back. 0 or the errno value.
int TextFile::writeInPlace()
{
    struct stat status;
    if (::fstat(fd, &status) == -1)
        return errno;
    const off_t oldLength = status.st_size;
    const off_t newLength = off_t(text.size());
    QByteArray old(qsizetype(std::min(oldLength, newLength)), Qt::Uninitialized);
    if (const int error = readAt(fd, old); error != 0)
        return error;
    // The space a longer text needs is taken before an old byte is covered, so that a full disk
    // leaves the file alone. Without fallocate a failure is mended by writing the old bytes back.
    if (newLength > oldLength &&
        retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newLength); }) == -1 &&
        errno != EOPNOTSUPP)
        return errno;
    int error = writeAt(fd, text);
    if (error == 0)
        error = syncFile(fd);
    // A kill before the cut leaves the whole new text followed by the rest of the old one.
    if (error == 0 && newLength < oldLength)
        error = truncateFile(fd, newLength);
    if (error != 0) {
        writeAt(fd, old);
        truncateFile(fd, oldLength);
        syncFile(fd);
        return error;
    }
    return newLength < oldLength ? syncFile(fd) : 0;
}

// Releases whatever is open without reporting: an unfinished save leaves the target as it was.
void TextFile::release()
{
    // An unnamed file vanishes with its handle.
    if (newFd != -1)
        closeFile(std::exchange(newFd, -1));
    // Removed while still locked.
    if (std::exchange(removeIfDropped, false))
        ::unlink(target.constData());
    if (fd != -1)
        closeFile(std::exchange(fd, -1));
    mode = Mode::Closed;
    bufferPos = 0;
    bufferEnd = 0;
    text.clear();
}
