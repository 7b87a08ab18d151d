// The message file's read and save on real file systems: round trips, the limit and the end mark,
// open errors and locks, links, permissions and attributes, full and read-only file systems,
// other users, names that are not UTF-8, and a system without /proc.
#include "filetesting.h"
#include "message/codepage.h"
#include "message/exceptions.h"
#include "message/fileerror.h"
#include "message/messagefile.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace FileTesting;
namespace {

// The unprivileged user and group the permission tests run as.
constexpr uid_t Nobody = 65534;

// What openErrors sets up at or around message.txt. The values pass through the data table as int,
// and the switch in openErrors turns them back into a file system object or a changed path.
enum Fixture {
    NoFile,
    MissingFolder,
    FileAsFolder,
    Folder,
    Fifo,
    Socket,
    CharacterDevice,
    DevNull,
    ReadOnlyFile
};

// The kinds of lock another program may hold: flock, or an fcntl (lockf) record lock.
enum LockKind { Flock, RecordLock };

// Tells whether a file is opened, by anyone, while the object lives.
class OpenWatch {
public:
    // The descriptor is non-blocking, so wasOpened returns at once when no event is waiting. A
    // path that does not exist gives a failed watch, which is recorded and not raised. The watch
    // begins here, so opens that came before the object was made are not seen.
    explicit OpenWatch(const QString &path)
        : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , watching(fd != -1 &&
                   ::inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN) != -1)
    {
    }
    // Closing the inotify descriptor also removes the watch that hangs on it.
    ~OpenWatch()
    {
        if (fd != -1)
            ::close(fd);
    }
    // The object owns its descriptor; a copy would close the same number a second time.
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    // False when there was nothing to watch or inotify refused. The lack of an event then says
    // nothing, so callers test this before they rely on wasOpened.
    bool isWatching() const { return watching; }
    // The kernel queues the event during the open, so it is there once the call has returned.
    bool wasOpened() const
    {
        // The kernel writes inotify_event records into the buffer, hence the alignment. With
        // nothing queued the read gives -1 (EAGAIN), so a positive count means at least one open.
        // Reading takes the events out of the queue, and a second call tells only of later opens.
        alignas(inotify_event) char events[4096];
        return ::read(fd, events, sizeof events) > 0;
    }

private:
    // Must stay declared before watching: members are initialised in the order of declaration, and
    // the initialiser of watching uses fd.
    const int fd;
    const bool watching;
};

// A tmpfs mounted over a folder for the life of the object.
class TmpfsMount {
public:
    // What the folder held before is hidden, not removed, while the mount lasts. A failed mount
    // does not throw; callers ask isMounted. The member path has to be declared before mounted,
    // since the mount call reads it.
    TmpfsMount(const QString &folder, const char *options)
        : path(QFile::encodeName(folder))
        , mounted(::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0)
    {
    }
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open. The tests
    // declare this object after their QTemporaryDir, so the unmount comes first and the temporary
    // folder can then be removed.
    ~TmpfsMount()
    {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    // A copy would unmount the folder twice, and the second call could hit a mount lying below
    // this one.
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return mounted; }
    // A remount keeps the files, so a fixture written beforehand can still be read. It sets the
    // flags anew and does not add to them, which is why MS_NOSUID and MS_NODEV are given again
    // beside MS_RDONLY.
    bool remountReadOnly()
    {
        return ::mount("tmpfs", path.constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    const QByteArray path;
    const bool mounted;
};

// Writes until the file system is full.
void fillDisk(const QString &path)
{
    QFile filler(path);
    // Unbuffered, so that the result of a write is the kernel's answer. With QFile's buffer a
    // write could report success although the disk has no room, and the loop below would end too
    // late.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    // A short count or -1 ends the loop. On the 64k tmpfs of fullDiskKeepsOldFile at most 16
    // blocks of 4096 bytes fit, so it stops quickly; on a real disk it would fill the whole disk.
    while (filler.write(block) == block.size()) {
    }
}

// Another process that holds a lock on the file until its standard input is closed.
bool lockElsewhere(QProcess &holder, const QString &path, LockKind kind, bool exclusive)
{
    // Both helpers print "locked" only once they have the lock, then wait for a line or the end of
    // their input. flock(1) holds its lock while the shell command runs. The Python helper opens
    // the file with r+ for an exclusive lock, because a record lock for writing needs a descriptor
    // open for writing, and with r for a shared one.
    if (kind == Flock)
        holder.start(QStringLiteral("flock"),
                     {exclusive ? QStringLiteral("-x") : QStringLiteral("-s"), path,
                      QStringLiteral("-c"), QStringLiteral("echo locked; read line")});
    else
        holder.start(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import fcntl, sys\n"
                 "f = open(sys.argv[1], sys.argv[2])\n"
                 "fcntl.lockf(f, fcntl.LOCK_EX if sys.argv[2] == 'r+' else fcntl.LOCK_SH)\n"
                 "print('locked', flush=True)\n"
                 "sys.stdin.readline()\n"),
             path, exclusive ? QStringLiteral("r+") : QStringLiteral("r")});
    // Waiting for the word, not just for the start of the program, makes sure the lock is in place
    // before the call under test. A helper that is not installed or fails early prints no "locked"
    // and gives false.
    return holder.waitForReadyRead() && holder.readAll().startsWith("locked");
}

// The end of input lets the helper finish, and its lock goes with it. Waiting for its exit means
// the lock is gone before the caller goes on.
void release(QProcess &holder)
{
    holder.closeWriteChannel();
    holder.waitForFinished();
}

// Runs the call in a child process as user and group Nobody; its result is the exit status.
// An exception or a failed change of user gives 255, a failed fork -1.
template <typename Call> int asNobody(Call call)
{
    // The child works on a copy of the memory: what the call writes into captured variables is
    // lost to the parent, and the exit status alone comes back.
    const pid_t child = ::fork();
    if (child == -1)
        return -1;
    // The child must leave through _exit and not by returning. Otherwise it would go on running
    // the test as a second process, and its copy of QTemporaryDir would remove the folder the
    // parent still uses.
    if (child == 0) {
        int result = 255;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. Without setgroups the child would keep root's supplementary groups and could
        // pass permission tests that should refuse it.
        if (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0) {
            try {
                result = call();
            } catch (...) {
                result = 255;
            }
        }
        ::_exit(result);
    }
    int status = 0;
    // A signal may interrupt the wait before the child has ended; then it is taken up again, so
    // that status is valid and no zombie remains.
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    // An exit status has eight bits, which the numbers expected here, such as 2 and 5, fit into. A
    // child ended by a signal gives -1, so a crash cannot pass for a result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether this process may act as another user: root of the machine may, root of a user
// namespace that maps only the user who made it may not.
bool mayActAsAnotherUser()
{
    // The call itself does nothing, so 0 means that the fork and the three changes of identity
    // worked. Any failure gives 255 or -1, and the tests that need another user skip themselves.
    return asNobody([] { return 0; }) == 0;
}

// What a replaced file has that it must keep.
enum Keep { OtherGroup, UserAttribute, AccessAcl, OwnGroupInSetgidFolder, NoAclFromFolder };

// A group the test files are given that neither the tests nor the folders have.
constexpr gid_t SomeGroup = 4711;

// Every extended attribute of a file, with its value.
QMap<QByteArray, QByteArray> attributesOf(const QString &path)
{
    // The l-forms of the calls look at a symbolic link itself and not at its target.
    const QByteArray name = QFile::encodeName(path);
    // 64 KiB is the most Linux returns for a list of names, and also the largest value of one
    // attribute, so one call is enough and no size has to be asked for first.
    QByteArray list(64 * 1024, '\0');
    const ssize_t length = ::llistxattr(name.constData(), list.data(), size_t(list.size()));
    // A failed call gives -1, which becomes length 0: a file system without attributes yields an
    // empty map. The truncation also cuts off the unused rest of the buffer, whose zero bytes
    // would otherwise be split into thousands of empty names.
    list.truncate(std::max<ssize_t>(length, 0));
    QMap<QByteArray, QByteArray> attributes;
    // Each name in the list ends with a zero byte, so the split leaves an empty piece at the end:
    // "user.tag\0" gives "user.tag" and an empty one, which the next line passes over.
    for (const QByteArray &attribute : list.split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(64 * 1024, '\0');
        const ssize_t size = ::lgetxattr(name.constData(), attribute.constData(), value.data(),
                                         size_t(value.size()));
        value.truncate(std::max<ssize_t>(size, 0));
        // An access ACL is stored as an attribute too, system.posix_acl_access, so comparing two
        // of these maps also compares the ACLs.
        attributes.insert(attribute, value);
    }
    return attributes;
}

// False covers a program that is not installed, one that crashes, one that runs past the default
// wait and one with an exit code other than 0. The callers use it for setfacl and skip their row
// when it fails.
bool succeeds(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The names in a folder as bytes, sorted: QDir leaves out those that are not UTF-8.
QByteArrayList namesIn(const QByteArray &folder)
{
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    QByteArrayList names;
    DIR *listing = ::opendir(folder.constData());
    if (listing == nullptr)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        // The name is copied at once, as the next readdir may overwrite the entry.
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(listing);
    // readdir has no defined order; sorting makes the result comparable with a sorted list of
    // expected names.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes this process's kernel refuse, as Linux before 6.10 does for a user without
// CAP_DAC_READ_SEARCH, to give an O_TMPFILE file a name by its handle (linkat with AT_EMPTY_PATH).
bool refuseLinkingByHandle()
{
    // The program loads the system call's number; if it is not linkat, it jumps 3 ahead to ALLOW.
    // Otherwise it loads the fifth argument, the flags: with AT_EMPTY_PATH set it falls through to
    // the ENOENT answer, else it jumps 1 ahead to ALLOW. The jump distances count instructions
    // from the following one, so they must be adapted when a line is added or removed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    // no_new_privs has to be set first, since the kernel lets a process without CAP_SYS_ADMIN
    // install a filter only then. Neither can be undone for the life of the process, so this
    // belongs in a child that exits afterwards, as in withoutProc.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Uses lstat, so a symbolic link is described itself; the tests rely on this to see that a link is
// still a link. The word struct is needed because stat is also the name of a function.
struct stat statusOf(const QString &path)
{
    // Zeroed first: for a missing file lstat fails and the status stays all zero. Two statuses of
    // a missing file thus compare as equal, which otherUser needs for its row without a file.
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

} // namespace

// QTest runs the private slots in the order of their declaration, with initTestCase before the
// others. A slot whose name ends in _data fills the table for the slot of the same name, which
// then runs once for each row.
class tst_MessageFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textRoundTrip_data();
    void textRoundTrip();
    void readsUpToMarkOrLimit_data();
    void readsUpToMarkOrLimit();
    void replacesContent_data();
    void replacesContent();
    void allByteValuesButMarkRoundTrip();
    void readFaultRaises();
    void openErrors_data();
    void openErrors();
    void lockedByAnotherProcess_data();
    void lockedByAnotherProcess();
    void writesThroughSymbolicLinks_data();
    void writesThroughSymbolicLinks();
    void keepsPermissions_data();
    void keepsPermissions();
    void writesInPlace_data();
    void writesInPlace();
    void keepsGroupAndAttributes_data();
    void keepsGroupAndAttributes();
    void lookAlikesOfLeftoversStay_data();
    void lookAlikesOfLeftoversStay();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void readOnlyMount_data();
    void readOnlyMount();
    void otherUser_data();
    void otherUser();
    void linksOfOtherUsersInStickyFolders_data();
    void linksOfOtherUsersInStickyFolders();
    void namesNotInUtf8_data();
    void namesNotInUtf8();
    void withoutProc_data();
    void withoutProc();

private:
    // Mounts made by the tests stay in a mount namespace of this process.
    bool privateMounts = false;
};

void tst_MessageFile::initTestCase()
{
    // The new namespace starts as a copy whose mounts may still be shared with the old one.
    // Marking the whole tree private cuts this tie; without it a tmpfs mounted by a test could
    // show up in the rest of the system. Without the needed rights the flag stays false, and the
    // tests that mount skip themselves.
    privateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The editor's text as the GUI saves it (CodePage, line breaks CR LF) and the file's bytes.
void tst_MessageFile::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty text, empty file") << QString() << QByteArray();
    QTest::newRow("two lines") << QStringLiteral("Hallo\r\nWelt")
                               << QByteArray::fromHex("48616C6C6F0D0A57656C74");
    QTest::newRow("trailing line break")
        << QStringLiteral("Hallo\r\n") << QByteArray::fromHex("48616C6C6F0D0A");
    // The bytes are Windows-1252: one for each character, with the euro sign as 80. In UTF-8 the
    // same text would take seven bytes, so a save in the wrong encoding shows at once.
    QTest::newRow("umlaut, sharp s and euro sign")
        << QStringLiteral("äß€") << QByteArray::fromHex("E4DF80");
    // A line break that is LF alone must not be turned into CR LF on the way to the file or back.
    QTest::newRow("lone LF") << QStringLiteral("a\nb") << QByteArray("a\nb");
    QTest::newRow("129 bytes") << QString::fromLatin1(pattern(129)) << pattern(129);
}

void tst_MessageFile::textRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.sms"));

    // The result 0 means success; the other tests expect their error numbers from the same return
    // value.
    QCOMPARE(writeMessage(path, CodePage::fromUnicode(text)), 0);
    QVERIFY2(QFileInfo::exists(path), "saving created no file");
    QCOMPARE(contentOf(path), bytes);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("message.sms")});

    QByteArray read;
    // Reads the file just written, so that the way back is checked from the real bytes on disk and
    // not from the array that was saved.
    QCOMPARE(readMessage(path, read), 0);
    QCOMPARE(CodePage::toUnicode(read), text);
}

void tst_MessageFile::readsUpToMarkOrLimit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    // The first row counts on pattern(300) beginning with the bytes of pattern(255). Together with
    // the second row it pins the limit from both sides: 255 bytes come back whole, and of 300 the
    // last 45 are dropped.
    const QByteArray longest = pattern(255);
    QTest::newRow("300 bytes read as the first 255") << pattern(300) << longest;
    QTest::newRow("exactly 255 bytes read whole") << longest << longest;
    // 254 bytes and the CR make 255, so the LF is the 256th and falls behind the limit. The reader
    // cuts by bytes and does not remove the half line break.
    QTest::newRow("CR as 255th and LF as 256th byte end in a lone CR") << pattern(254) + "\r\n"
                                                                       << pattern(254) + "\r";
    // Nine bytes stand before the mark 1A; the mark itself and the 20 bytes behind it are not
    // returned.
    QTest::newRow("mark as tenth byte") << pattern(9) + "\x1A" + pattern(20) << pattern(9);
    QTest::newRow("mark first in a long file") << "\x1A" + pattern(299) << QByteArray();
    // The hex escape ends before the H, which is no hex digit. A following letter from A to F
    // would be drawn into the escape and change the bytes.
    QTest::newRow("UTF-8 BOM kept as three bytes")
        << QByteArray("\xEF\xBB\xBFHi") << QByteArray("\xEF\xBB\xBFHi");
    QTest::newRow("lone LF and lone CR kept") << QByteArray("a\nb\rc") << QByteArray("a\nb\rc");
    // The length has to be given: without it the array would end at the first zero byte and hold
    // just "a".
    QTest::newRow("zero bytes kept") << QByteArray("a\0\0b", 4) << QByteArray("a\0\0b", 4);
}

void tst_MessageFile::readsUpToMarkOrLimit()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    QVERIFY2(writeFile(path, content), "fixture file could not be written");

    // Starts with other content to show that the reader replaces what is in the array and does not
    // append to it.
    QByteArray read = "left over";
    QCOMPARE(readMessage(path, read), 0);
    QCOMPARE(read, expected);
}

void tst_MessageFile::replacesContent_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("over a longer file, nothing of it left") << pattern(300) << QByteArray("neu");
    QTest::newRow("over a shorter file") << QByteArray("alt") << pattern(200);
    QTest::newRow("over an empty file") << QByteArray("") << QByteArray("neu");
    QTest::newRow("empty text over a file") << QByteArray("alt") << QByteArray("");
    // 300 bytes are more than the reader returns, so the check looks at the file's content itself
    // and not at what readMessage gives back.
    QTest::newRow("300 bytes, the writer sets no limit") << QByteArray() << pattern(300);
}

void tst_MessageFile::replacesContent()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    // A null array stands for no old file at all, while an array that is empty but not null makes
    // an empty file first.
    if (!old.isNull())
        QVERIFY2(writeFile(path, old), "fixture file could not be written");

    QCOMPARE(writeMessage(path, bytes), 0);
    QCOMPARE(contentOf(path), bytes);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("message.txt")});
}

void tst_MessageFile::allByteValuesButMarkRoundTrip()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value) {
        // The mark is left out because the reader stops at it; the bytes behind it would not come
        // back.
        if (value != EndOfFileMark)
            bytes.append(char(value));
    }
    // 256 values less the mark are 255, exactly the limit. If the two did not match, the
    // comparison after reading could fail because of the limit and not because of a byte value.
    QCOMPARE(bytes.size(), MaxMessageLength);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes.sms"));

    QCOMPARE(writeMessage(path, bytes), 0);
    QCOMPARE(contentOf(path), bytes);
    QByteArray read;
    QCOMPARE(readMessage(path, read), 0);
    QCOMPARE(read, bytes);
}

// Reading /proc/self/mem at offset 0 fails with EIO: the unmapped first page.
void tst_MessageFile::readFaultRaises()
{
    QByteArray read = "left over";
    // Keeps 0 when readMessage throws, because the assignment is then not reached. Another value
    // means that the opening was refused and no read took place, in which case the test has
    // nothing to check.
    int opening = 0;
    const int number =
        thrownErrorNumber([&] { opening = readMessage(QStringLiteral("/proc/self/mem"), read); });
    if (opening != 0)
        QSKIP("/proc/self/mem cannot be opened here, so no read fault can be caused");
    // A fault while reading is raised as an exception with number 30, unlike a refused opening,
    // whose number is returned. The array has to be emptied all the same.
    QCOMPARE(number, 30);
    QVERIFY2(read.isEmpty(), "a failed reading returned bytes");
}

void tst_MessageFile::openErrors_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<int>("number");

    // The expected numbers tell the cases apart: 2 for a missing file in an existing folder, 3
    // when the path to it is missing or leads through a file, 5 when something is there but is
    // refused.
    QTest::newRow("reading a missing file") << int(NoFile) << false << 2;
    QTest::newRow("reading in a missing folder") << int(MissingFolder) << false << 3;
    QTest::newRow("writing in a missing folder") << int(MissingFolder) << true << 3;
    QTest::newRow("reading below a file") << int(FileAsFolder) << false << 3;
    QTest::newRow("writing below a file") << int(FileAsFolder) << true << 3;
    QTest::newRow("reading a folder") << int(Folder) << false << 5;
    QTest::newRow("writing a folder") << int(Folder) << true << 5;
    // An ordinary blocking open of a FIFO waits until the other end is opened too. No one opens it
    // here, so a call that did so would hang instead of returning 5.
    QTest::newRow("reading a FIFO without writer") << int(Fifo) << false << 5;
    QTest::newRow("writing a FIFO without reader") << int(Fifo) << true << 5;
    QTest::newRow("reading a socket") << int(Socket) << false << 5;
    QTest::newRow("writing a socket") << int(Socket) << true << 5;
    QTest::newRow("reading a character device") << int(CharacterDevice) << false << 5;
    QTest::newRow("writing a character device") << int(CharacterDevice) << true << 5;
    QTest::newRow("reading /dev/null") << int(DevNull) << false << 5;
    QTest::newRow("writing /dev/null") << int(DevNull) << true << 5;
    // The kernel lets root write regardless of the permission bits, so an attempt to open the file
    // would succeed. The 5 therefore depends on the bits being looked at.
    QTest::newRow("writing a read-only file, even as root") << int(ReadOnlyFile) << true << 5;
}

// A refused opening returns its number, reads nothing and changes nothing; what is refused for
// its type is not even opened.
void tst_MessageFile::openErrors()
{
    QFETCH(int, fixture);
    QFETCH(bool, writing);
    QFETCH(int, number);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("message.txt"));
    // -1 means that there is no socket to close. The socket stays open during the call, so the
    // name belongs to a live one.
    int socketFd = -1;
    switch (fixture) {
    case NoFile:
        break;
    case MissingFolder:
        path = dir.filePath(QStringLiteral("missing/message.txt"));
        break;
    case FileAsFolder:
        QVERIFY2(writeFile(path, "old"), "fixture file could not be written");
        // The path now leads through the regular file message.txt as if it were a folder. The
        // checks at the end still look at that file and show that it kept its content.
        path += QStringLiteral("/message.txt");
        break;
    case Folder:
        QVERIFY2(QDir(dir.path()).mkdir(QStringLiteral("message.txt")),
                 "fixture folder could not be made");
        break;
    case Fifo:
        QVERIFY2(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0,
                 "fixture FIFO could not be made");
        break;
    case Socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The name must be shorter than sun_path, not just as long: the zero byte behind it comes
        // from the zeroed structure and needs its place.
        QVERIFY2(size_t(name.size()) < sizeof address.sun_path, "the socket's path is too long");
        std::copy(name.begin(), name.end(), address.sun_path);
        socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // It is bind that makes the socket's entry in the folder. Closing the descriptor later
        // does not remove the entry, so the listing afterwards can still match.
        QVERIFY2(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0,
                 "fixture socket could not be made");
        break;
    }
    case CharacterDevice:
        // The null device's numbers: harmless should it be opened after all.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root with CAP_MKNOD");
        break;
    case DevNull:
        path = QStringLiteral("/dev/null");
        break;
    case ReadOnlyFile:
        QVERIFY2(writeFile(path, "old"), "fixture file could not be written");
        QVERIFY2(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther),
            "fixture file could not be made read-only");
        break;
    }
    // Taken once the fixture stands and before the watch is made, since reading the content opens
    // the file and would be reported as an open.
    const QStringList before = entriesOf(dir.path());
    const QByteArray content = contentOf(dir.filePath(QStringLiteral("message.txt")));
    // Others open /dev/null at any time, so only a node of the test's own is watched.
    const OpenWatch watch(dir.filePath(QStringLiteral("message.txt")));

    // Content from before lets the check below tell a cleared array from one the refused call did
    // not touch. When writing, the array is not passed on, so the check is left to the reading
    // rows.
    QByteArray read = "left over";
    QCOMPARE(writing ? writeMessage(path, "new") : readMessage(path, read), number);
    if (!writing)
        QVERIFY2(read.isEmpty(), "a refused reading returned bytes");
    if (socketFd != -1)
        ::close(socketFd);
    // Has to come before the content is read again, as that would itself raise an event. In the
    // rows where nothing lies under the name the watch could not be set, and this check passes
    // without a statement.
    QVERIFY2(!(watch.isWatching() && watch.wasOpened()), "the refused file was opened");
    QCOMPARE(entriesOf(dir.path()), before);
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("message.txt"))), content);
}

void tst_MessageFile::lockedByAnotherProcess_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<int>("number");

    // The column exclusive describes the lock held by the other process: exclusive as for a
    // writer, shared as for a reader. Shared locks go together, so reading beside a reader gives 0
    // and the other three cases give 32, for both kinds of lock.
    for (const auto &[kind, name] : {std::pair(Flock, "flock"), std::pair(RecordLock, "fcntl")}) {
        QTest::addRow("%s: reading while another writes", name) << int(kind) << true << false << 32;
        QTest::addRow("%s: writing while another writes", name) << int(kind) << true << true << 32;
        QTest::addRow("%s: writing while another reads", name) << int(kind) << false << true << 32;
        QTest::addRow("%s: reading while another reads", name) << int(kind) << false << false << 0;
    }
}

// The lock is another program's: the file is left unchanged, the conflict reported as 32.
void tst_MessageFile::lockedByAnotherProcess()
{
    QFETCH(int, kind);
    QFETCH(bool, exclusive);
    QFETCH(bool, writing);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    QVERIFY2(writeFile(path, "old"), "fixture file could not be written");

    // The holder must be another process: record locks belong to a process, and one taken in this
    // process would not conflict with the call under test.
    QProcess holder;
    QVERIFY2(lockElsewhere(holder, path, LockKind(kind), exclusive),
             "the other process took no lock");
    QByteArray read;
    const int result = writing ? writeMessage(path, "new") : readMessage(path, read);
    // Released before the first check, because a failing QCOMPARE leaves the function at once and
    // would pass over this call.
    release(holder);
    QCOMPARE(result, number);
    // Number 0 occurs here only when reading beside a reader, so "old" is expected just then. In
    // the writing rows the array is not used and stays empty.
    QCOMPARE(read, number == 0 ? QByteArray("old") : QByteArray());
    QCOMPARE(contentOf(path), QByteArray("old"));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("message.txt")});
}

void tst_MessageFile::writesThroughSymbolicLinks_data()
{
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("relative link") << QStringLiteral("real.txt") << false << 1 << true;
    QTest::newRow("absolute link") << QStringLiteral("real.txt") << true << 1 << true;
    QTest::newRow("link into a subfolder") << QStringLiteral("sub/real.txt") << false << 1 << true;
    QTest::newRow("link to a link") << QStringLiteral("real.txt") << false << 2 << true;
    // The link points to nothing at first. The save has to make the file at the far end and not
    // put one in the link's place.
    QTest::newRow("link to a file not yet there")
        << QStringLiteral("real.txt") << false << 1 << false;
}

// The target gets the new bytes and every link stays the link it was.
void tst_MessageFile::writesThroughSymbolicLinks()
{
    QFETCH(QString, targetName);
    QFETCH(bool, absolute);
    QFETCH(int, hops);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY2(QDir(dir.path()).mkdir(QStringLiteral("sub")), "fixture folder could not be made");
    const QString target = dir.filePath(targetName);
    if (targetExists)
        QVERIFY2(writeFile(target, pattern(300)), "fixture file could not be written");
    QStringList links;
    // A relative target is resolved from the folder of the link. The links lie directly in the
    // test folder, so targetName fits as it is, even for sub/real.txt.
    QString pointsTo = absolute ? target : targetName;
    // Builds a chain from the target outwards. With two hops link1 points to real.txt and link2 to
    // link1; the save is then given link2, the last one made.
    for (int hop = 1; hop <= hops; ++hop) {
        links.append(dir.filePath(QStringLiteral("link%1").arg(hop)));
        QVERIFY2(::symlink(QFile::encodeName(pointsTo).constData(),
                           QFile::encodeName(links.last()).constData()) == 0,
                 "fixture link could not be made");
        pointsTo = QStringLiteral("link%1").arg(hop);
    }

    QCOMPARE(writeMessage(links.last(), "new"), 0);
    QCOMPARE(contentOf(target), QByteArray("new"));
    for (const QString &link : std::as_const(links))
        QVERIFY2(S_ISLNK(statusOf(link).st_mode), "a link was replaced by a file");
    // link1 must still lead to the target. Comparing canonical paths also works when the temporary
    // folder itself is reached through a link.
    QCOMPARE(QFileInfo(links.first()).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    // Nothing but the target, the links and the subfolder: no temporary file left.
    QCOMPARE(entriesOf(QFileInfo(target).path()).size(), targetName.contains(u'/') ? 1 : 2 + hops);
}

void tst_MessageFile::keepsPermissions_data()
{
    QTest::addColumn<int>("oldPermissions");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");

    // -1 means that there is no old file. The usual 0666 of a new file less the mask 022 gives
    // 0644; in the next row the mask 077 leaves 0600.
    QTest::newRow("new file under umask 022") << -1 << 022 << 0644;
    QTest::newRow("new file under umask 077") << -1 << 077 << 0600;
    QTest::newRow("old file 0640 kept") << 0640 << 022 << 0640;
    // A file newly made under this umask would have 0644. The expected 0666 shows that the old
    // permissions are set again after the mask has cut them.
    QTest::newRow("old file 0666 kept beyond the umask") << 0666 << 022 << 0666;
}

void tst_MessageFile::keepsPermissions()
{
    QFETCH(int, oldPermissions);
    QFETCH(int, mask);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    if (oldPermissions >= 0) {
        QVERIFY2(writeFile(path, "old"), "fixture file could not be written");
        // chmod is not subject to the umask, so the old file has exactly the permissions of the
        // row.
        QVERIFY2(::chmod(QFile::encodeName(path).constData(), mode_t(oldPermissions)) == 0,
                 "fixture permissions could not be set");
    }

    // The umask belongs to the whole process. It is put back right after the save and before the
    // first check, as a failing check returns from the function and would leave the mask to the
    // tests that follow.
    const mode_t previousMask = ::umask(mode_t(mask));
    const int result = writeMessage(path, "new");
    ::umask(previousMask);
    QCOMPARE(result, 0);
    // 07777 leaves out the file type but keeps the set-user-ID, set-group-ID and sticky bits, so
    // an added special bit fails the comparison too.
    QCOMPARE(int(statusOf(path).st_mode & 07777), expected);
}

void tst_MessageFile::writesInPlace_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("otherOwner");

    QTest::newRow("second hard link") << true << false;
    QTest::newRow("file of another owner") << false << true;
}

// Replacing the file would split the hard links or take the file over: it is written in place.
void tst_MessageFile::writesInPlace()
{
    QFETCH(bool, hardLink);
    QFETCH(bool, otherOwner);
    if (otherOwner && !mayActAsAnotherUser())
        QSKIP("giving a file to another owner needs root of the machine");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    // 300 bytes are overwritten by three, so a file that is not cut to its new length shows its
    // old tail.
    QVERIFY2(writeFile(path, pattern(300)), "fixture file could not be written");
    if (hardLink)
        QVERIFY2(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0,
            "fixture hard link could not be made");
    if (otherOwner)
        QVERIFY2(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0,
                 "fixture owner could not be changed");
    const struct stat before = statusOf(path);

    QCOMPARE(writeMessage(path, "new"), 0);
    QCOMPARE(contentOf(path), QByteArray("new"));
    const struct stat after = statusOf(path);
    // The same inode proves that the file was written in place: a new file moved over the name
    // would have another one. For the hard link the count of 2 also has to stay.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_nlink, before.st_nlink);
    // Both names lead to one inode, so the other name must show the new bytes as well.
    if (hardLink)
        QCOMPARE(contentOf(other), QByteArray("new"));
    QCOMPARE(entriesOf(dir.path()).size(), hardLink ? 2 : 1);
}

void tst_MessageFile::keepsGroupAndAttributes_data()
{
    QTest::addColumn<int>("keep");

    QTest::newRow("another group, 0640") << int(OtherGroup);
    QTest::newRow("a user attribute") << int(UserAttribute);
    QTest::newRow("an access ACL") << int(AccessAcl);
    QTest::newRow("own group in a set-group-ID folder") << int(OwnGroupInSetgidFolder);
    QTest::newRow("no ACL from the folder's default ACL") << int(NoAclFromFolder);
}

// The file is replaced, and the replacement has the old file's owner, group, permissions and
// extended attributes, and nothing that a new file gets from its folder.
void tst_MessageFile::keepsGroupAndAttributes()
{
    QFETCH(int, keep);
    if (!mayActAsAnotherUser())
        QSKIP("giving a file a group of one's own choice needs root of the machine");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY2(writeFile(path, pattern(300)), "fixture file could not be written");
    switch (keep) {
    case OtherGroup:
        QVERIFY2(::chown(file.constData(), 0, SomeGroup) == 0 &&
                     ::chmod(file.constData(), 0640) == 0,
                 "fixture group could not be set");
        break;
    case UserAttribute:
        // The length 4 covers "blau" without a closing zero byte, as attribute values are plain
        // bytes.
        QVERIFY2(::setxattr(file.constData(), "user.tag", "blau", 4, 0) == 0,
                 "the file system takes no user attributes");
        break;
    case AccessAcl:
        if (!succeeds(QStringLiteral("setfacl"),
                      {QStringLiteral("-m"), QStringLiteral("u:65534:rw"), path}))
            QSKIP("setfacl is missing (package acl) or the file system has no ACLs");
        break;
    case OwnGroupInSetgidFolder:
        // The folder is changed after the file was written, so the file keeps its own group. A
        // file made in the folder from now on gets SomeGroup, and a replacement has to be given
        // the old group back.
        QVERIFY2(::chown(folder.constData(), 0, SomeGroup) == 0 &&
                     ::chmod(folder.constData(), 02775) == 0,
                 "fixture folder could not be made set-group-ID");
        break;
    case NoAclFromFolder:
        // The default ACL is set when the file is already there, so the file has no ACL. A new
        // file made beside it inherits one, which must be gone from the replacement.
        if (!succeeds(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"),
                                                  QStringLiteral("u:65534:rw"), dir.path()}))
            QSKIP("setfacl is missing (package acl) or the file system has no ACLs");
        break;
    }
    // Status and attributes are taken after the fixture has been set up, so they hold exactly what
    // the save has to keep.
    const struct stat before = statusOf(path);
    const QMap<QByteArray, QByteArray> attributes = attributesOf(path);

    QCOMPARE(writeMessage(path, "neu"), 0);
    QCOMPARE(contentOf(path), QByteArray("neu"));
    const struct stat after = statusOf(path);
    // The opposite of writesInPlace: the inode has to change. Without this check a save in place
    // would pass the comparisons below without effort, since it leaves owner, group and attributes
    // as they are.
    QVERIFY2(after.st_ino != before.st_ino, "written in place instead of replaced");
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(attributesOf(path), attributes);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("message.txt")});
}

void tst_MessageFile::lookAlikesOfLeftoversStay_data()
{
    QTest::addColumn<int>("savePath");
    QTest::addColumn<QString>("lookAlike");
    QTest::addColumn<bool>("locked");

    const struct {
        SavePath savePath;
        const char *name;
    } paths[] = {{NewFile, "new file"}, {Replace, "replacing"}, {InPlace, "in place"}};
    // Runs the three look-alikes against the three ways a save can take, nine rows in all, because
    // each way could treat files beside the message differently.
    for (const auto &path : paths) {
        QTest::addRow("%s: the user's own notes", path.name)
            << int(path.savePath) << QStringLiteral(".vivuradu-notizen.tmp") << false;
        QTest::addRow("%s: a name as a save makes it", path.name)
            << int(path.savePath) << QStringLiteral(".vivuradu-5eed.tmp") << false;
        QTest::addRow("%s: a name as a save makes it, locked", path.name)
            << int(path.savePath) << QStringLiteral(".vivuradu-5eed.tmp") << true;
    }
}

// A save removes nothing it did not make, whatever the name of a file beside it.
void tst_MessageFile::lookAlikesOfLeftoversStay()
{
    QFETCH(int, savePath);
    QFETCH(QString, lookAlike);
    QFETCH(bool, locked);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    const QString beside = dir.filePath(lookAlike);
    QVERIFY2(makeSavePath(SavePath(savePath), path, "old") && writeFile(beside, "mine"),
             "fixture files could not be written");
    // Declared outside the if so that the file stays open, and with it the lock, until the test
    // ends. LOCK_NB makes a lock that cannot be had fail at once and not hang the test.
    QFile held(beside);
    if (locked)
        QVERIFY2(held.open(QIODevice::ReadOnly) && ::flock(held.handle(), LOCK_EX | LOCK_NB) == 0,
                 "the look-alike could not be locked");
    // The expected listing is the one from before plus message.txt, which is not there yet when a
    // new file is saved. Sorting puts the appended name where the later listing has it.
    QStringList entries = entriesOf(dir.path());
    if (!entries.contains(QStringLiteral("message.txt"))) {
        entries.append(QStringLiteral("message.txt"));
        entries.sort();
    }

    QCOMPARE(writeMessage(path, "neu"), 0);
    QCOMPARE(contentOf(path), QByteArray("neu"));
    QCOMPARE(contentOf(beside), QByteArray("mine"));
    QCOMPARE(entriesOf(dir.path()), entries);
}

void tst_MessageFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("savePath");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("number");

    QTest::newRow("new file") << int(NewFile) << 10 << 112;
    QTest::newRow("replacing with a short text") << int(Replace) << 10 << 112;
    QTest::newRow("replacing with 300 bytes") << int(Replace) << 300 << 112;
    // The old text has 8 bytes and takes up one page. 5000 bytes are more than a page of 4096 and
    // need a second, which the full tmpfs cannot give; the 300 bytes of the next row fit into the
    // page already there, and the save succeeds.
    QTest::newRow("in place, a new page needed") << int(InPlace) << 5000 << 112;
    QTest::newRow("in place, within the old page") << int(InPlace) << 300 << 0;
}

// A full disk fails the save at close; the old file survives it whole and no file is left over.
void tst_MessageFile::fullDiskKeepsOldFile()
{
    QFETCH(int, savePath);
    QFETCH(int, length);
    QFETCH(int, number);
    if (!privateMounts)
        QSKIP("no private mount namespace (needs root with CAP_SYS_ADMIN) to mount a small tmpfs");
    QTemporaryDir dir;
    // Small, so that it is filled with few writes, and declared after dir, so that it is unmounted
    // before the temporary folder is removed.
    TmpfsMount disk(dir.path(), "size=64k");
    QVERIFY2(disk.isMounted(), "the tmpfs could not be mounted");
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    const QByteArray old = savePath == NewFile ? QByteArray() : QByteArray("old text");
    QVERIFY2(makeSavePath(SavePath(savePath), path, old), "fixture file could not be written");
    // The message file has to exist before this, as there is no room for it afterwards. The filler
    // stays in place during the save and is part of the listing taken below.
    fillDisk(dir.filePath(QStringLiteral("filler")));
    QVERIFY2(QStorageInfo(dir.path()).bytesAvailable() == 0, "the tmpfs could not be filled");
    const QStringList before = entriesOf(dir.path());

    // Here the number comes from the exception and not from the return value; 0 stands for a save
    // that threw nothing.
    QCOMPARE(thrownErrorNumber([&] { writeMessage(path, pattern(length)); }), number);
    // After a failure the old bytes must be there in full, also in the row that writes in place,
    // where the file itself is the one being changed.
    QCOMPARE(contentOf(path), number == 0 ? pattern(length) : old);
    QCOMPARE(entriesOf(dir.path()), before);
}

void tst_MessageFile::readOnlyMount_data()
{
    QTest::addColumn<bool>("exists");

    QTest::newRow("existing file") << true;
    QTest::newRow("new file") << false;
}

void tst_MessageFile::readOnlyMount()
{
    QFETCH(bool, exists);
    if (!privateMounts)
        QSKIP("no private mount namespace (needs root with CAP_SYS_ADMIN) to mount a tmpfs");
    QTemporaryDir dir;
    TmpfsMount disk(dir.path(), "size=64k");
    QVERIFY2(disk.isMounted(), "the tmpfs could not be mounted");
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    if (exists)
        QVERIFY2(writeFile(path, "old"), "fixture file could not be written");
    // The order is fixed: the file must be written while the tmpfs still takes writes.
    QVERIFY2(disk.remountReadOnly(), "the tmpfs could not be made read-only");
    const QStringList before = entriesOf(dir.path());

    // 19 is expected with and without an old file, so a new name on a read-only file system is
    // reported in the same way as an existing file.
    QCOMPARE(writeMessage(path, "new"), 19);
    QCOMPARE(entriesOf(dir.path()), before);
    QByteArray read;
    // Reading is not hindered by the mount, and a missing file is still reported as missing.
    QCOMPARE(readMessage(path, read), exists ? 0 : 2);
    QCOMPARE(read, exists ? QByteArray("old") : QByteArray());
}

void tst_MessageFile::otherUser_data()
{
    QTest::addColumn<int>("folderOwner");
    QTest::addColumn<int>("folderPermissions");
    QTest::addColumn<int>("fileOwner");
    QTest::addColumn<int>("fileGroup");
    QTest::addColumn<int>("filePermissions");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("replaced");

    const int root = 0;
    const int nobody = int(Nobody);
    QTest::newRow("reading a file only root may read")
        << root << 0755 << root << root << 0600 << false << 5 << false;
    QTest::newRow("writing a file of root")
        << root << 0755 << root << root << 0644 << true << 5 << false;
    // Owner -1 means that no file is made, so the group and the permissions in this row are not
    // used.
    QTest::newRow("creating a file in a folder of root")
        << root << 0755 << -1 << -1 << 0 << true << 5 << false;
    QTest::newRow("writing an own file in a folder closed for writing")
        << nobody << 0555 << nobody << nobody << 0644 << true << 0 << false;
    // The kernel lets an ordinary user give a file only to a group the user is in. A replacement
    // would end up with another group, so the file keeps its inode and is written in place.
    QTest::newRow("writing an own file of a group one is not in")
        << nobody << 0755 << nobody << root << 0664 << true << 0 << false;
    // 0200 lets the owner write but not read. In the next row the folder takes no new file either,
    // so both ways are closed and the result is 5.
    QTest::newRow("writing an own file that one may not read")
        << nobody << 0755 << nobody << nobody << 0200 << true << 0 << true;
    QTest::newRow("writing an own file that one may not read, in a folder closed for writing")
        << nobody << 0555 << nobody << nobody << 0200 << true << 5 << false;
    // 0733 gives others the digit 3, write and search without read: files can be made and opened
    // by name there, but the folder cannot be opened for reading.
    QTest::newRow("writing an own file in a folder one may write but not read")
        << root << 0733 << nobody << nobody << 0644 << true << 0 << false;
    QTest::newRow("writing an own file that one may not read, in a folder one may not read")
        << root << 0733 << nobody << nobody << 0200 << true << 0 << true;
}

// Runs as an unprivileged user; a refusal changes nothing. A success writes in place, as the
// folder takes no new file, a new file could not be given the old one's group, or the folder,
// which one may not read, cannot be synced by itself; a file that may not be read is replaced
// instead, as writing it in place needs its old bytes.
void tst_MessageFile::otherUser()
{
    QFETCH(int, folderOwner);
    QFETCH(int, folderPermissions);
    QFETCH(int, fileOwner);
    QFETCH(int, fileGroup);
    QFETCH(int, filePermissions);
    QFETCH(bool, writing);
    QFETCH(int, number);
    QFETCH(bool, replaced);
    if (!mayActAsAnotherUser())
        QSKIP("changing to another user needs root of the machine");
    QTemporaryDir dir;
    // QTemporaryDir makes its folder for the owner alone. Nobody needs the right to search it, or
    // the calls would fail on the way to box and not on the permissions of the row.
    QVERIFY2(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther),
             "the test folder could not be opened to others");
    const QString folder = dir.filePath(QStringLiteral("box"));
    const QString path = folder + QStringLiteral("/message.txt");
    QVERIFY2(QDir(dir.path()).mkdir(QStringLiteral("box")), "fixture folder could not be made");
    if (fileOwner >= 0) {
        QVERIFY2(writeFile(path, "old"), "fixture file could not be written");
        QVERIFY2(::chown(QFile::encodeName(path).constData(), uid_t(fileOwner), gid_t(fileGroup)) ==
                         0 &&
                     ::chmod(QFile::encodeName(path).constData(), mode_t(filePermissions)) == 0,
                 "fixture file could not be given away");
    }
    // Done last, after the file is in the folder with its owner and permissions.
    QVERIFY2(::chown(QFile::encodeName(folder).constData(), uid_t(folderOwner),
                     gid_t(folderOwner)) == 0 &&
                 ::chmod(QFile::encodeName(folder).constData(), mode_t(folderPermissions)) == 0,
             "fixture folder could not be given away");
    // Without a file this is all zero, both now and after the refused save, so the comparisons at
    // the end hold for that row too.
    const struct stat before = statusOf(path);
    const QStringList entries = entriesOf(folder);

    // The bytes read stay in the child, so a reading row is judged by its number. An exception
    // gives 255, which matches no row.
    const int result = asNobody([&] {
        QByteArray read;
        return writing ? writeMessage(path, "new") : readMessage(path, read);
    });
    QCOMPARE(result, number);
    QCOMPARE(entriesOf(folder), entries);
    // Read by the parent, which is still root, so permissions such as 0200 do not stand in the
    // way.
    QCOMPARE(contentOf(path), fileOwner < 0 ? QByteArray() : number == 0 ? "new" : "old");
    QCOMPARE(statusOf(path).st_ino != before.st_ino, replaced);
    QCOMPARE(statusOf(path).st_gid, before.st_gid);
    QCOMPARE(statusOf(path).st_mode, before.st_mode);
}

void tst_MessageFile::linksOfOtherUsersInStickyFolders_data()
{
    QTest::addColumn<bool>("othersLink");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("number");

    // The folder and the process that saves belong to root. A link made by Nobody belongs to
    // neither and is refused, whether its target exists or not.
    QTest::newRow("another user's link to my file") << true << true << 5;
    QTest::newRow("another user's link to a missing file") << true << false << 5;
    QTest::newRow("my own link to my file") << false << true << 0;
    QTest::newRow("my own link to a missing file") << false << false << 0;
}

// In a sticky folder open to all, as /tmp, the kernel follows only links of the folder's owner
// or of the one who follows (fs.protected_symlinks). A save is refused where the kernel refuses
// to follow, writes and makes nothing, and keeps the link; one's own link is followed.
void tst_MessageFile::linksOfOtherUsersInStickyFolders()
{
    QFETCH(bool, othersLink);
    QFETCH(bool, targetExists);
    QFETCH(int, number);
    if (!mayActAsAnotherUser())
        QSKIP("making another user's link needs root of the machine");
    const QString setting = QStringLiteral("/proc/sys/fs/protected_symlinks");
    // The value read ends with a line break, which has to go before the comparison.
    const QByteArray was = contentOf(setting).trimmed();
    if (was != "1" && !writeFile(setting, "1"))
        QSKIP("fs.protected_symlinks is off and this test may not turn it on");
    // The setting holds for the whole system. The guard puts it back on every way out of the
    // function, including a failed check.
    const auto restore = qScopeGuard([&] {
        if (was != "1")
            writeFile(setting, was);
    });
    QTemporaryDir dir;
    const QString sticky = dir.filePath(QStringLiteral("shared"));
    const QString mine = dir.filePath(QStringLiteral("mine"));
    // The kernel's rule applies to folders that are both sticky and writable by all, hence 01777.
    // The 0755 on the outer folder lets Nobody reach it to make the link.
    QVERIFY2(QDir(dir.path()).mkdir(QStringLiteral("shared")) &&
                 QDir(dir.path()).mkdir(QStringLiteral("mine")) &&
                 ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0 &&
                 ::chmod(QFile::encodeName(sticky).constData(), 01777) == 0,
             "fixture folders could not be made");
    const QString target = mine + QStringLiteral("/secret.txt");
    if (targetExists)
        QVERIFY2(writeFile(target, "old"), "fixture file could not be written");
    const QString link = sticky + QStringLiteral("/sms.txt");
    // Returns 0 or -1 and can run here or in a child; as an exit status -1 becomes 255. Both are
    // unequal to 0, so one comparison covers the two cases.
    const auto makeLink = [&] {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(link).constData());
    };
    QCOMPARE(othersLink ? asNobody(makeLink) : makeLink(), 0);
    // The whole test hangs on who owns the link, so this is made sure of before the save.
    QCOMPARE(statusOf(link).st_uid, othersLink ? Nobody : 0);
    const QStringList stickyEntries = entriesOf(sticky);
    const QStringList mineEntries = entriesOf(mine);

    QCOMPARE(writeMessage(link, "new"), number);
    QVERIFY2(S_ISLNK(statusOf(link).st_mode), "the link was replaced");
    QCOMPARE(entriesOf(sticky), stickyEntries);
    // After a refusal nothing may have been made beside the link or beside the target, and reading
    // through the link must be refused with the same number.
    if (number != 0) {
        QCOMPARE(entriesOf(mine), mineEntries);
        QCOMPARE(contentOf(target), targetExists ? QByteArray("old") : QByteArray());
        QByteArray read;
        QCOMPARE(readMessage(link, read), number);
        return;
    }
    QCOMPARE(contentOf(target), QByteArray("new"));
    QCOMPARE(entriesOf(mine), QStringList{QStringLiteral("secret.txt")});
}

void tst_MessageFile::namesNotInUtf8_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArrayList>("after");

    // In Latin-1 fc is ü, df is ß and e4 is ä. None of these byte sequences is valid UTF-8, so
    // each of the two bytes is decoded to U+FFFD, and latin1 and otherLatin1 look the same. The
    // third name holds ef bf bd twice, the UTF-8 form of U+FFFD, and is valid by itself but looks
    // the same again.
    const QByteArray latin1 = "gr\xfc\xdf.txt";
    const QByteArray otherLatin1 = "gr\xe4\xdf.txt";
    const QByteArray replacement = "gr\xef\xbf\xbd\xef\xbf\xbd.txt";
    QTest::newRow("Latin-1 name") << QByteArrayList{latin1} << latin1 << 0
                                  << QByteArrayList{latin1};
    QTest::newRow("Latin-1 folder") << QByteArrayList{"\xfc/" + latin1} << "\xfc/" + latin1 << 0
                                    << QByteArrayList{"\xfc/" + latin1};
    QTest::newRow("name that holds U+FFFD itself")
        << QByteArrayList{replacement} << replacement << 0 << QByteArrayList{replacement};
    QTest::newRow("two names that look the same")
        << QByteArrayList{latin1, otherLatin1} << latin1 << int(FileError::AmbiguousName)
        << QByteArrayList{latin1, otherLatin1};
    QTest::newRow("a look-alike of a name that holds U+FFFD")
        << QByteArrayList{latin1, replacement} << replacement << int(FileError::AmbiguousName)
        << QByteArrayList{latin1, replacement};
}

// A name that is not UTF-8 comes from the file dialog decoded, with U+FFFD in it. The file it
// was decoded from is the one read and replaced; no second file is made beside it, and where two
// names look the same, neither is taken.
void tst_MessageFile::namesNotInUtf8()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, chosen);
    QFETCH(int, number);
    QFETCH(QByteArrayList, after);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // The files are made by system calls with raw bytes, as a QString cannot carry these names.
    // Each file gets its own name as content, which later tells which of them was read.
    for (const QByteArray &file : std::as_const(files)) {
        if (file.contains('/'))
            QVERIFY2(::mkdir((folder + file.left(file.indexOf('/'))).constData(), 0755) == 0,
                     "fixture folder could not be made");
        const int fd = ::open((folder + file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY2(fd != -1 && ::write(fd, file.constData(), size_t(file.size())) == file.size(),
                 "fixture file could not be written");
        ::close(fd);
    }
    // Decoding loses the original bytes: encoding this path again would give ef bf bd where the
    // Latin-1 names have fc or df. The call under test gets just this path.
    const QString path = QFile::decodeName(folder + chosen);

    QByteArray read;
    QCOMPARE(readMessage(path, read), number);
    QCOMPARE(read, number == 0 ? chosen : QByteArray());
    QCOMPARE(writeMessage(path, "new"), number);
    for (const QByteArray &file : std::as_const(after)) {
        const int fd = ::open((folder + file).constData(), O_RDONLY);
        QVERIFY2(fd != -1, file.constData());
        // Long enough for the contents here: the longest is the name with two U+FFFD, at 12 bytes.
        char bytes[64];
        const ssize_t length = ::read(fd, bytes, sizeof bytes);
        ::close(fd);
        // The rows with number 0 have a single file, which must hold the new text. After a refusal
        // each file still holds its own name.
        QCOMPARE(QByteArray(bytes, int(length)), number == 0 ? QByteArray("new") : file);
    }
    // The folder whose listing is compared: for a name with a folder in front, that folder with
    // its slash, otherwise the test folder itself.
    const QByteArray inFolder =
        chosen.contains('/') ? folder + chosen.left(chosen.indexOf('/') + 1) : folder;
    QByteArrayList expected;
    // Cuts off the folder part. Without a slash indexOf gives -1, so mid starts at 0 and the name
    // stays whole.
    for (const QByteArray &file : std::as_const(after))
        expected.append(file.mid(file.indexOf('/') + 1));
    std::sort(expected.begin(), expected.end());
    // A save that took the decoded path literally would leave a second file here whose name holds
    // U+FFFD.
    QCOMPARE(namesIn(inFolder), expected);
    // QTemporaryDir cannot remove names that are not UTF-8.
    for (const QByteArray &name : namesIn(inFolder))
        ::unlink((inFolder + name).constData());
    // Can be removed now that its files are gone; the test folder itself is left to QTemporaryDir.
    if (inFolder != folder)
        ::rmdir(inFolder.constData());
}

// What a file under the name is, for the test without /proc.
enum Kind { Plain, LinkToPlain, TwoHardLinks, NoneThere, FifoThere };

void tst_MessageFile::withoutProc_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<int>("number");

    // Runs the same nine cases as root and as Nobody. The expected numbers do not differ between
    // them; what differs is whether the old file is replaced, which the last check of the test
    // looks at.
    for (const auto &[unprivileged, who] : {std::pair(false, "root"), std::pair(true, "nobody")}) {
        QTest::addRow("%s: reading a file", who) << int(Plain) << false << unprivileged << 0;
        QTest::addRow("%s: reading through a link", who)
            << int(LinkToPlain) << false << unprivileged << 0;
        QTest::addRow("%s: reading a missing file", who)
            << int(NoneThere) << false << unprivileged << 2;
        QTest::addRow("%s: reading a FIFO", who) << int(FifoThere) << false << unprivileged << 5;
        QTest::addRow("%s: saving a new file", who) << int(NoneThere) << true << unprivileged << 0;
        QTest::addRow("%s: saving over a file", who) << int(Plain) << true << unprivileged << 0;
        QTest::addRow("%s: saving through a link", who)
            << int(LinkToPlain) << true << unprivileged << 0;
        QTest::addRow("%s: saving over a file with two hard links", who)
            << int(TwoHardLinks) << true << unprivileged << 0;
        QTest::addRow("%s: saving to a FIFO", who) << int(FifoThere) << true << unprivileged << 5;
    }
}

// Where /proc is not mounted (containers, chroots, build sandboxes), opening and saving work as
// they do with it, and a refusal is the true one. Root gives the new O_TMPFILE file its name by its
// handle; a user whom the kernel does not let do that (before Linux 6.10) has the file written in
// place, and a new one made under its name.
void tst_MessageFile::withoutProc()
{
    QFETCH(int, kind);
    QFETCH(bool, writing);
    QFETCH(bool, unprivileged);
    QFETCH(int, number);
    if (!privateMounts)
        QSKIP("no private mount namespace (needs root with CAP_SYS_ADMIN) to hide /proc");
    if (unprivileged && !mayActAsAnotherUser())
        QSKIP("changing to another user needs root of the machine");
    QTemporaryDir dir;
    QVERIFY2(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0,
             "the test folder could not be opened to others");
    const QString folder = dir.filePath(QStringLiteral("box"));
    QVERIFY2(QDir(dir.path()).mkdir(QStringLiteral("box")), "fixture folder could not be made");
    const QString target = folder + QStringLiteral("/message.txt");
    QString path = target;
    switch (kind) {
    case Plain:
    case NoneThere:
        break;
    case LinkToPlain:
        path = folder + QStringLiteral("/link.txt");
        // The target is relative and is found from the link's own folder. It does not exist yet at
        // this point, which symlink does not mind.
        QVERIFY2(::symlink("message.txt", QFile::encodeName(path).constData()) == 0,
                 "fixture link could not be made");
        break;
    case TwoHardLinks:
        QVERIFY2(writeFile(target, "old") &&
                     ::link(QFile::encodeName(target).constData(),
                            QFile::encodeName(folder + QStringLiteral("/other.txt")).constData()) ==
                         0,
                 "fixture hard link could not be made");
        break;
    case FifoThere:
        QVERIFY2(::mkfifo(QFile::encodeName(target).constData(), 0644) == 0,
                 "fixture FIFO could not be made");
        break;
    }
    if (kind == Plain || kind == LinkToPlain)
        QVERIFY2(writeFile(target, "old"), "fixture file could not be written");
    if (unprivileged) {
        // lchown gives away a link itself and not its target.
        for (const QString &entry : entriesOf(folder) + QStringList{QString()})
            QVERIFY2(::lchown(QFile::encodeName(QDir(folder).filePath(entry)).constData(), Nobody,
                              Nobody) == 0,
                     "fixture could not be given to nobody");
    }
    // The inode is compared at the end: a save by root replaces the file, while a save by Nobody
    // or over two hard links has to keep it.
    const struct stat before = statusOf(target);
    QStringList entries = entriesOf(folder);
    // Only a save that succeeds may add an entry, and only under the message's own name. A
    // temporary file left behind would break the comparison.
    if (writing && number == 0 && !entries.contains(QStringLiteral("message.txt"))) {
        entries.append(QStringLiteral("message.txt"));
        entries.sort();
    }
    // Made before the fork. inotify reports opens by other processes as well, so the parent sees
    // what the child does.
    const OpenWatch watch(target);

    // asNobody does not serve here: hiding /proc needs root, so it has to happen in the child
    // before the change of user, and root's rows need the child too.
    const pid_t child = ::fork();
    QVERIFY2(child != -1, "no child process");
    if (child == 0) {
        // A mount namespace of the child's own, in which an empty tmpfs hides /proc.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") != 0)
            ::_exit(250);
        // Makes sure that /proc is really out of reach; otherwise the test would pass without
        // having tested its case. The codes from 250 on mark trouble in the child and stay clear
        // of the expected 0, 2 and 5.
        if (::access("/proc/self/fd", F_OK) == 0)
            ::_exit(251);
        // The groups go before the user, as setuid takes away the right to change them. The filter
        // comes last and makes the result the same on kernels that would allow the link by handle.
        if (unprivileged && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 ||
                             ::setuid(Nobody) != 0 || !refuseLinkingByHandle()))
            ::_exit(252);
        try {
            // The bytes read do not reach the parent, so they are compared in the child, and wrong
            // content is reported as 253. A FileOperationError passes on its own number, so a
            // fault that is thrown shows in the failed comparison.
            QByteArray read;
            const int result = writing ? writeMessage(path, "new") : readMessage(path, read);
            ::_exit(result == 0 && !writing && read != "old" ? 253 : result);
        } catch (const FileOperationError &error) {
            ::_exit(error.errorNumber());
        } catch (...) {
            ::_exit(254);
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    // Tested before WEXITSTATUS is used, as that value has a meaning only for a child that exited
    // and was not killed by a signal.
    QVERIFY2(WIFEXITED(status), "the child did not end by itself");
    QVERIFY2(WEXITSTATUS(status) != 250, "/proc could not be hidden");
    QCOMPARE(WEXITSTATUS(status), number);
    // Looked at for the FIFO alone, since the other kinds may be opened by a call that works
    // properly.
    if (kind == FifoThere)
        QVERIFY2(!(watch.isWatching() && watch.wasOpened()), "the refused FIFO was opened");
    QCOMPARE(entriesOf(folder), entries);
    if (kind == LinkToPlain)
        QVERIFY2(S_ISLNK(statusOf(path).st_mode), "the link was replaced by a file");
    if (kind == FifoThere)
        return;
    // Three outcomes: the new text after a successful save, nothing where a missing file was read,
    // and the old text in the remaining cases.
    QCOMPARE(contentOf(target), writing && number == 0 ? QByteArray("new")
                                : kind == NoneThere    ? QByteArray()
                                                       : QByteArray("old"));
    // Both names must still show the same bytes; a replaced file would leave the old text under
    // the second name.
    if (kind == TwoHardLinks)
        QCOMPARE(contentOf(folder + QStringLiteral("/other.txt")), contentOf(target));
    // Root of the machine may name an O_TMPFILE file by its handle on every kernel.
    if (writing && kind != NoneThere && (unprivileged || mayActAsAnotherUser()))
        QCOMPARE(statusOf(target).st_ino != before.st_ino, !unprivileged && kind != TwoHardLinks);
}

// Builds a main with a QCoreApplication, so the tests need no display. The moc file has to be
// included because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_MessageFile)
#include "tst_messagefile.moc"
