// Thin wrappers over the POSIX calls of the message file layer: a call that can block is repeated
// while a signal interrupts it (the others are called directly), and each returns the errno value
// it failed with rather than leaving it for the caller to fetch. messagefile.cpp builds its reading
// and its save paths from them; nothing outside message/ calls them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cerrno>
#include <sys/types.h>

struct stat;

namespace PosixFile {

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

// An open that a signal does not cut short; -1 with errno set where it fails.
int openFile(const QByteArray &path, int flags, mode_t permissions = 0);

// Not repeated: Linux releases the handle even when a signal interrupts close, and the data
// have been synced before, so an interruption loses nothing.
int closeFile(int fd);

// The functions below return 0 or the errno value of the call that failed, unless they say
// otherwise.

int syncFile(int fd);

int truncateFile(int fd, off_t length);

// Writes all of bytes from the start of the file.
int writeAt(int fd, QByteArrayView bytes);

// Fills bytes from the start of the file; it ends early where the file does.
int readAt(int fd, QByteArray &bytes);

// The folder part and the last part of a path, as bytes.
QByteArray folderOf(const QByteArray &path);
QByteArray entryOf(const QByteArray &path);

// Opens the file behind an O_PATH handle again with the given flags: the very file that was
// checked, not whatever its name leads to by now. Where /proc is mounted, through the handle;
// elsewhere through the file's entry in the folder it lies in (findEntry, from the path the handle
// was opened by), opened without following a link and checked by device and inode. -1 with errno
// set where it fails: ENOENT where another file has taken the checked one's place.
int reopen(int pathFd, const QByteArray &path, int flags);

// Finds the folder a file really lies in (an O_PATH handle, left in folder) and its entry there,
// following the links of the path it was opened by as the kernel followed them, and checks by
// device and inode that the entry holds the file. 0 or the errno value: ENOENT where the file is
// no longer where the path leads.
int findEntry(const QByteArray &path, const struct stat &file, int &folder, QByteArray &entry);

// Whether two status records describe the same file (device and inode).
bool sameFile(const struct stat &a, const struct stat &b);

// Makes the names in the folder durable; `file` is a file open in it. A file system that syncs no
// folders answers EINVAL: 0. A folder one may write but not read (a drop box, mode 0733) cannot be
// opened to be synced: the whole file system that holds `file` is synced instead (syncfs), which
// makes the folder's names durable along with everything else written to it.
int syncFolder(int folder, int file);

// Whether the folder can be synced by itself, which needs the right to read it.
bool canSyncFolder(int folder);

// A new file without a name in the folder (O_TMPFILE), or -1 with errno set.
int createUnnamed(int folder, mode_t permissions);

// Whether an O_TMPFILE file can be given a name: through /proc, or by its handle where the kernel
// lets this process do that (Linux 6.10 on, or with CAP_DAC_READ_SEARCH).
bool canLinkUnnamed(int fd, int folder);

// Gives an O_TMPFILE file a name in the folder; EEXIST when the name is taken, whatever it is (a
// link included: linkat never follows the new name).
int linkUnnamed(int fd, int folder, const QByteArray &entry);

// The names of the file's extended attributes; none where the file system has none.
int attributeNames(int fd, QList<QByteArray> &names);

// Gives the new file the old one's group, permissions and extended attributes (POSIX ACLs and
// security labels among them), and takes from it the attributes it got from its folder.
int copyAttributes(int from, const struct stat &status, int to);

} // namespace PosixFile
