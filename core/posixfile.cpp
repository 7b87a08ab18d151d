/*
 * Wraps Linux file calls so that content can be written to a file without a name, which gets its
 * name once complete. Calls that open return a descriptor or -1 with errno set, whereas reads,
 * writes, syncs and attribute copies return 0 or the errno value itself. A descriptor from
 * createUnnamed can be filled by writeAt, given another file's group, mode and attributes by
 * copyAttributes, and named by linkUnnamed.
 */
#include "core/posixfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace PosixFile {

int openFile(const QByteArray &path, int flags, mode_t permissions)
{
    return retried([&] { return ::open(path.constData(), flags, permissions); });
}

int closeFile(int fd)
{
    const int result = ::close(fd);
    // Linux has released the descriptor even when close is interrupted; closing again could hit a
    // file that another thread just opened under the same number.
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
    // A short write continues where it stopped: if 4 of 10 bytes were taken, the next call writes
    // 6 at offset 4.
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
    // The size on entry is the most to read: 100 bytes asked of a 40-byte file leave 40.
    bytes.truncate(done);
    return 0;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    // "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".".
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray entryOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray handleOf(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

int reopen(int pathFd, int flags)
{
    // Going through the descriptor reaches the same file even if its path has since been renamed
    // or replaced.
    return openFile(handleOf(pathFd), flags);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int syncFolder(int folder)
{
    // Opened anew for reading because fsync refuses a descriptor opened with O_PATH.
    const int readable =
        retried([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (readable == -1)
        return 0;
    const int error = syncFile(readable);
    closeFile(readable);
    // EINVAL means that the file system cannot sync a folder, which counts as success.
    return error == EINVAL ? 0 : error;
}

int createUnnamed(int folder, mode_t permissions)
{
    return retried(
        [&] { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions); });
}

int linkUnnamed(int fd, int folder, const QByteArray &entry)
{
    // Without AT_SYMLINK_FOLLOW the call would try to link the /proc entry itself. An existing
    // entry is not replaced but gives EEXIST.
    const int result =
        ::linkat(AT_FDCWD, handleOf(fd).constData(), folder, entry.constData(), AT_SYMLINK_FOLLOW);
    return result == -1 ? errno : 0;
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
    // Each name ends in a zero byte, so splitting leaves an empty last part, removed below.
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
    // A new file can inherit attributes from its folder, such as a default ACL, that the source
    // lacks.
    for (const QByteArray &attribute : std::as_const(inherited)) {
        if (!kept.contains(attribute) && ::fremovexattr(to, attribute.constData()) == -1)
            return errno;
    }
    // After the change of group, which clears the set-group-ID bit.
    if (::fchmod(to, status.st_mode & 07777) == -1)
        return errno;
    // Copied after the mode, since fchmod would alter the mask of an ACL already set.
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
