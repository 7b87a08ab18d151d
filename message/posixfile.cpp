// The POSIX calls beneath the message file's read and save paths.
#include "message/posixfile.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace PosixFile {

namespace {

// The most links followed on the way to a file, as the kernel follows them.
constexpr int MaxLinks = 40;

// The name under which the kernel reopens an open file, whatever its names on disk are, where
// /proc is mounted.
QByteArray handleOf(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// The folder behind an O_PATH handle opened for reading, as a sync needs it; -1 with errno set.
int openFolderForReading(int folder)
{
    return retried([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

} // namespace

int openFile(const QByteArray &path, int flags, mode_t permissions)
{
    return retried([&] { return ::open(path.constData(), flags, permissions); });
}

int closeFile(int fd)
{
    const int result = ::close(fd);
    return result == -1 && errno == EINTR ? 0 : result;
}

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

QByteArray entryOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

int reopen(int pathFd, const QByteArray &path, int flags)
{
    const int fd = openFile(handleOf(pathFd), flags);
    // A handle that is open always has its entry in /proc: none, and /proc is not mounted.
    if (fd != -1 || errno != ENOENT)
        return fd;
    struct stat checked;
    if (::fstat(pathFd, &checked) == -1)
        return -1;
    int folder = -1;
    QByteArray entry;
    if (const int error = findEntry(path, checked, folder, entry); error != 0) {
        errno = error;
        return -1;
    }
    const int reopened =
        retried([&] { return ::openat(folder, entry.constData(), flags | O_NOFOLLOW); });
    const int openError = errno;
    closeFile(folder);
    if (reopened == -1) {
        errno = openError;
        return -1;
    }
    // Another file put in its place meanwhile is not the file checked.
    struct stat opened;
    if (::fstat(reopened, &opened) == -1 || !sameFile(opened, checked)) {
        closeFile(reopened);
        errno = ENOENT;
        return -1;
    }
    return reopened;
}

int findEntry(const QByteArray &path, const struct stat &file, int &folder, QByteArray &entry)
{
    QByteArray at = path;
    // A relative link leads on from the folder that holds it.
    int from = AT_FDCWD;
    for (int links = 0; links <= MaxLinks; ++links) {
        const QByteArray inFolder = folderOf(at);
        const int found = retried(
            [&] { return ::openat(from, inFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
        const int openError = errno;
        if (from != AT_FDCWD)
            closeFile(from);
        if (found == -1)
            return openError;
        const QByteArray name = entryOf(at);
        struct stat status;
        if (::fstatat(found, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == -1) {
            const int error = errno;
            closeFile(found);
            return error;
        }
        if (sameFile(status, file) && !S_ISLNK(status.st_mode)) {
            folder = found;
            entry = name;
            return 0;
        }
        char target[PATH_MAX];
        const ssize_t length = S_ISLNK(status.st_mode)
                                   ? ::readlinkat(found, name.constData(), target, sizeof target)
                                   : -1;
        if (length <= 0 || length == ssize_t(sizeof target)) {
            closeFile(found);
            return ENOENT;
        }
        at = QByteArray(target, length);
        from = found;
    }
    closeFile(from);
    return ELOOP;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int syncFolder(int folder, int file)
{
    const int readable = openFolderForReading(folder);
    if (readable == -1) {
        if (errno != EACCES)
            return errno;
        return retried([&] { return ::syncfs(file); }) == -1 ? errno : 0;
    }
    const int error = syncFile(readable);
    closeFile(readable);
    return error == EINVAL ? 0 : error;
}

bool canSyncFolder(int folder)
{
    const int readable = openFolderForReading(folder);
    if (readable == -1)
        return errno != EACCES;
    closeFile(readable);
    return true;
}

int createUnnamed(int folder, mode_t permissions)
{
    return retried(
        [&] { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions); });
}

bool canLinkUnnamed(int fd, int folder)
{
    struct stat status;
    if (::stat(handleOf(fd).constData(), &status) == 0)
        return true;
    // Asked for the name ".", which always exists, the kernel answers EEXIST where it would make
    // the link and ENOENT where it refuses the handle, and makes nothing either way.
    return ::linkat(fd, "", folder, ".", AT_EMPTY_PATH) == -1 && errno == EEXIST;
}

int linkUnnamed(int fd, int folder, const QByteArray &entry)
{
    if (::linkat(AT_FDCWD, handleOf(fd).constData(), folder, entry.constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return 0;
    // Without /proc, by the handle itself.
    if (errno != ENOENT)
        return errno;
    return ::linkat(fd, "", folder, entry.constData(), AT_EMPTY_PATH) == -1 ? errno : 0;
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

} // namespace PosixFile
