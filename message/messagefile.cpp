// The message file's read and its save paths, over the POSIX calls of posixfile.h.
#include "message/messagefile.h"

#include "message/exceptions.h"
#include "message/fileerror.h"
#include "message/filename.h"
#include "message/posixfile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace PosixFile;

namespace {

// The old bytes that a save in place keeps to put back, at least those the new bytes cover: an
// old file up to this length comes back whole whatever fails.
constexpr off_t KeptOldLength = 64 * 1024;

// Names tried for the replacement beside the target before giving up with EEXIST.
constexpr int MaxTemporaryNames = 16;
// The name of a replacement beside its target: the prefix, a random number, the suffix.
constexpr char TemporaryPrefix[] = ".vivuradu-";
constexpr char TemporarySuffix[] = ".tmp";

// Links the O_TMPFILE file beside the target under a name nobody uses, syncs the folder, and
// renames it over the target: that name exists only from the link to the rename, and a failure
// in between removes it again. A save killed there leaves it, a whole text; nothing removes it
// but the user, as no other program's file may be taken for it. Only the rename is left unsynced.
int replaceWith(int fd, int folder, const QByteArray &entry)
{
    QByteArray temporary;
    int error = EEXIST;
    for (int attempt = 0; attempt < MaxTemporaryNames && error == EEXIST; ++attempt) {
        temporary = TemporaryPrefix +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                    TemporarySuffix;
        error = linkUnnamed(fd, folder, temporary);
    }
    if (error != 0)
        return error;
    error = syncFolder(folder, fd);
    if (error == 0 && ::renameat(folder, temporary.constData(), folder, entry.constData()) == -1)
        error = errno;
    if (error != 0)
        ::unlinkat(folder, temporary.constData(), 0);
    return error;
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

// Opens the file under the name for reading and locks it: 0 or the error number.
int openForReading(const QByteArray &name, int &fd)
{
    // The kernel follows the links on the way, and refuses where it must (fs.protected_symlinks).
    // A handle that only names the file sets off no device and waits for no FIFO writer.
    const int found = openFile(name, O_PATH | O_CLOEXEC);
    if (found == -1)
        return errorNumberForPath(errno, name, FileTransfer::Read);
    struct stat status;
    const bool regular = ::fstat(found, &status) == 0 && S_ISREG(status.st_mode);
    if (regular)
        fd = reopen(found, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const int openError = errno;
    closeFile(found);
    if (!regular)
        return FileError::AccessDenied;
    if (fd == -1)
        return errorNumberForPath(openError, name, FileTransfer::Read);
    if (const int error = checkAndLock(fd, FileTransfer::Read, status); error != 0) {
        closeFile(std::exchange(fd, -1));
        return error;
    }
    return 0;
}

// Reads from the open file until MaxMessageLength bytes, the end or the mark, whichever comes
// first, so that nothing behind the mark is read. 0 or the errno value.
int readUpToMark(int fd, QByteArray &bytes)
{
    bytes = QByteArray(MaxMessageLength, Qt::Uninitialized);
    qsizetype length = 0;
    while (length < MaxMessageLength) {
        const ssize_t count = retried(
            [&] { return ::read(fd, bytes.data() + length, size_t(MaxMessageLength - length)); });
        if (count == -1)
            return errno;
        if (count == 0)
            break;
        const qsizetype mark =
            QByteArrayView(bytes.constData() + length, count).indexOf(EndOfFileMark);
        if (mark >= 0) {
            length += mark;
            break;
        }
        length += count;
    }
    bytes.truncate(length);
    return 0;
}

enum class SavePath { NewFile, Replace, InPlace };

// One save: chooses its path and opens what it needs (prepare), then writes, syncs and puts the
// bytes in place (commit). Whatever it still holds is released when it goes: a save that failed
// or was dropped before its point of no return leaves the old file as it was.
class Save {
public:
    explicit Save(QByteArray name)
        : name(std::move(name))
    {
    }
    ~Save() { release(); }
    Save(const Save &) = delete;
    Save &operator=(const Save &) = delete;

    // 0 or the error number.
    int prepare();
    // 0 or the errno value.
    int commit(QByteArrayView text);

private:
    int prepareNewFile();
    int prepareExisting(bool readable);
    bool locate();
    bool prepareReplacement(const struct stat &status, bool readable);
    int writeUnnamed(QByteArrayView text);
    int writeInPlace(QByteArrayView text);
    void release();

    const QByteArray name;
    SavePath savePath = SavePath::NewFile;
    // The existing file saved over, open and locked, or a new file written in place.
    int fd = -1;
    // The O_TMPFILE file of a new file or a replacement.
    int newFd = -1;
    // Where a new file or the replacement gets its name: the folder the file really lies in (an
    // O_PATH handle) and its entry there.
    int folder = -1;
    QByteArray entry;
    // A new file made under its name where no O_TMPFILE file could be: removed if the save is
    // dropped.
    bool removeIfDropped = false;
};

// Chooses the save path and opens what it needs. 0 or the error number.
int Save::prepare()
{
    // The kernel follows the links on the way: where it refuses (fs.protected_symlinks,
    // permissions), the save is refused and nothing is written or made.
    const int found = openFile(name, O_PATH | O_CLOEXEC);
    if (found == -1)
        return errno == ENOENT ? prepareNewFile()
                               : errorNumberForPath(errno, name, FileTransfer::Write);
    // Checked by type before opening, so that no device is set off and no FIFO waited for; and
    // by permissions, as they do not stop root from writing a read-only file.
    struct stat status;
    if (::fstat(found, &status) == -1 || !S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) {
        closeFile(found);
        return FileError::AccessDenied;
    }
    // The file checked, opened again for writing. A file one may write but not read can be
    // replaced, but not written in place: that needs the old bytes.
    fd = reopen(found, name, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    bool readable = true;
    if (fd == -1 && errno == EACCES) {
        readable = false;
        fd = reopen(found, name, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    }
    const int openError = errno;
    closeFile(found);
    if (fd == -1)
        return errorNumberForPath(openError, name, FileTransfer::Write);
    return prepareExisting(readable);
}

// No file is found under the name: a new one is made there, or, where the name is a link to a
// missing file, where the kernel's following of that link leads. 0 or the error number.
int Save::prepareNewFile()
{
    folder = openFile(folderOf(name), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder == -1)
        return errorNumberForPath(errno, name, FileTransfer::Write);
    entry = entryOf(name);
    struct stat status;
    if (::fstatat(folder, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        // The kernel makes the file the link leads to, and refuses to follow another user's link
        // in a sticky folder open to all. What it makes stays should the save fail later: it
        // cannot be told from a file made by someone else at the same moment.
        closeFile(std::exchange(folder, -1));
        fd = openFile(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        if (fd == -1)
            return errorNumberForPath(errno, name, FileTransfer::Write);
        return prepareExisting(true);
    }
    if (errno != ENOENT)
        return ioErrorNumber(errno, FileTransfer::Write);
    // A new file, with the permissions the umask leaves.
    savePath = SavePath::NewFile;
    newFd = createUnnamed(folder, 0666);
    if (newFd != -1 && canLinkUnnamed(newFd, folder))
        return 0;
    if (newFd != -1)
        closeFile(std::exchange(newFd, -1));
    else if (errno != EOPNOTSUPP)
        return errorNumberForPath(errno, name, FileTransfer::Write);
    // The file system has no O_TMPFILE, or the file could not be given a name: the new file is
    // made under its name, never through a link, written in place, and removed again if the save
    // is dropped.
    savePath = SavePath::InPlace;
    fd = retried([&] {
        return ::openat(folder, entry.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        0666);
    });
    if (fd == -1)
        return errorNumberForPath(errno, name, FileTransfer::Write);
    removeIfDropped = true;
    return checkAndLock(fd, FileTransfer::Write, status);
}

// The file is open for writing: locks it and chooses between replacing it and writing it in place.
// 0 or the error number.
int Save::prepareExisting(bool readable)
{
    struct stat status;
    if (const int error = checkAndLock(fd, FileTransfer::Write, status); error != 0)
        return error;
    // A renamed new file would be a separate file for the other names, and it would be ours.
    const bool replaceable = status.st_nlink == 1 && status.st_uid == ::geteuid();
    savePath = replaceable && locate() && prepareReplacement(status, readable) ? SavePath::Replace
                                                                               : SavePath::InPlace;
    return savePath == SavePath::InPlace && !readable ? FileError::AccessDenied : 0;
}

// Finds the folder that the open file really lies in and its name there: the name given may lead
// there through links. False where the file is no longer where the name leads (moved or removed
// meanwhile); then it is written in place.
bool Save::locate()
{
    struct stat opened;
    return ::fstat(fd, &opened) == 0 && findEntry(name, opened, folder, entry) == 0;
}

// Makes the replacement as an O_TMPFILE file and gives it what the old file has. False where the
// folder takes no new file, the file system has no O_TMPFILE, the O_TMPFILE file could not be given
// a name (no /proc, and a kernel that names it by its handle only for the privileged), or the old
// file's group or attributes cannot be given to a new one: then the file is written in place. So is
// a file that can be read in a folder that cannot (a drop box): written in place, it needs no sync
// of the folder, which there could be had only by syncing the whole file system. One that cannot be
// read either is replaced, and the file system synced instead.
bool Save::prepareReplacement(const struct stat &status, bool readable)
{
    if (readable && !canSyncFolder(folder))
        return false;
    newFd = createUnnamed(folder, 0600);
    if (newFd == -1)
        return false;
    if (!canLinkUnnamed(newFd, folder)) {
        closeFile(std::exchange(newFd, -1));
        return false;
    }
    if (copyAttributes(fd, status, newFd) == 0)
        return true;
    closeFile(std::exchange(newFd, -1));
    return false;
}

int Save::commit(QByteArrayView text)
{
    int error = savePath == SavePath::InPlace ? writeInPlace(text) : writeUnnamed(text);
    // A new file made under its name: its name is synced last, and it is removed if that fails.
    if (error == 0 && removeIfDropped)
        error = syncFolder(folder, fd);
    if (error == 0)
        removeIfDropped = false;
    return error;
}

// Writes and syncs the O_TMPFILE file and syncs the folder (a replacement's once it is linked
// beside the target), so that a disk that fails any of it is found while the old text is whole;
// only then gives the file the target's name, the point of no return. After it, only the sync
// that makes the name durable is left: should that fail, the target holds the new text and the
// error is reported. 0 or the errno value.
int Save::writeUnnamed(QByteArrayView text)
{
    if (const int error = writeAt(newFd, text); error != 0)
        return error;
    if (const int error = syncFile(newFd); error != 0)
        return error;
    if (savePath == SavePath::NewFile) {
        if (const int error = syncFolder(folder, newFd); error != 0)
            return error;
        if (const int error = linkUnnamed(newFd, folder, entry); error != 0)
            return error;
    } else if (const int error = replaceWith(newFd, folder, entry); error != 0) {
        return error;
    }
    return syncFolder(folder, newFd);
}

// Writes the bytes over the old ones and cuts the file to their length, then syncs. Of the old
// file only its first bytes are kept in memory, those the new ones cover and the rest up to
// KeptOldLength: a file of any size costs no more. While the kept bytes hold the old file whole,
// any failure is mended by writing them back. A longer file loses its tail for good at the cut,
// the point of no return: its new bytes are synced before it, where a failure still leaves the old
// text whole, so that after it only making the cut durable is left; should that fail, the new text
// stays. 0 or the errno value.
int Save::writeInPlace(QByteArrayView text)
{
    struct stat status;
    if (::fstat(fd, &status) == -1)
        return errno;
    const off_t oldLength = status.st_size;
    const off_t newLength = off_t(text.size());
    QByteArray old(qsizetype(std::min(oldLength, std::max(newLength, KeptOldLength))),
                   Qt::Uninitialized);
    if (const int error = readAt(fd, old); error != 0)
        return error;
    const bool oldKeptWhole = old.size() == oldLength;
    // The space a longer text needs is taken before an old byte is covered, so that a full disk
    // leaves the file alone. Without fallocate a failure is mended by writing the old bytes back.
    if (newLength > oldLength &&
        retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newLength); }) == -1 &&
        errno != EOPNOTSUPP)
        return errno;
    int error = writeAt(fd, text);
    // From the write to the cut the file holds the new text followed by the rest of the old one:
    // only the sync that a longer file needs before its cut comes between them.
    const bool cuts = newLength < oldLength;
    if (error == 0 && cuts && !oldKeptWhole)
        error = syncFile(fd);
    bool cut = false;
    if (error == 0 && cuts) {
        error = truncateFile(fd, newLength);
        cut = error == 0;
    }
    if (error == 0)
        error = syncFile(fd);
    if (error != 0 && (!cut || oldKeptWhole)) {
        writeAt(fd, old);
        truncateFile(fd, oldLength);
        syncFile(fd);
    }
    return error;
}

// Releases whatever is open without reporting: a save that ends before its point of no return
// leaves the target as it was.
void Save::release()
{
    // An O_TMPFILE file not yet named vanishes with its handle.
    if (newFd != -1)
        closeFile(std::exchange(newFd, -1));
    // Removed while still locked, and only while the name still holds the file made.
    if (std::exchange(removeIfDropped, false)) {
        struct stat named;
        struct stat made;
        if (::fstatat(folder, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(fd, &made) == 0 && sameFile(named, made))
            ::unlinkat(folder, entry.constData(), 0);
    }
    if (fd != -1)
        closeFile(std::exchange(fd, -1));
    if (folder != -1)
        closeFile(std::exchange(folder, -1));
}

} // namespace

int readMessage(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    QByteArray name;
    if (const int error = nameOnDisk(path, name); error != 0)
        return error;
    int fd = -1;
    if (const int error = openForReading(name, fd); error != 0)
        return error;
    QByteArray text;
    const int readError = readUpToMark(fd, text);
    const int closeError = closeFile(fd) == -1 ? errno : 0;
    if (const int error = readError != 0 ? readError : closeError; error != 0)
        throw FileOperationError(ioErrorNumber(error, FileTransfer::Read));
    bytes = text;
    return 0;
}

int writeMessage(const QString &path, QByteArrayView bytes)
{
    QByteArray name;
    if (const int error = nameOnDisk(path, name); error != 0)
        return error;
    Save save(name);
    if (const int error = save.prepare(); error != 0)
        return error;
    if (const int error = save.commit(bytes); error != 0)
        throw FileOperationError(ioErrorNumber(error, FileTransfer::Write));
    return 0;
}
