// Saves in a child process into which strace injects a failing call (savechild), or which is
// killed at random moments (forked) or at each of its calls: the old file stays whole or the new
// one is whole, and no other file is left behind but a named replacement of a save killed before
// its rename.
#include "filetesting.h"
#include "message/messagefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FileTesting;
namespace {

const QString SaveChild = QStringLiteral(SAVE_CHILD);

// Saves run alternately; the old text is the longer, so that the in-place path has to cut.
const QByteArray OldText = pattern(300, 'a');
const QByteArray NewText = pattern(200, 'A');

// Rounds of the kill test per save path: enough to land in every step of a save many times.
constexpr int KillRounds = 200;
// The longest wait for a child's next save or its end.
constexpr int ChildTimeoutMs = 30000;

// A forked child that saves the new and the old text in turn until it is killed, and writes a
// byte to a pipe after each save; forked rather than started, as a start costs more than a save.
class SavingChild {
public:
    explicit SavingChild(const QString &path)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == -1)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            for (bool other = false;; other = !other) {
                try {
                    if (writeMessage(path, other ? OldText : NewText) != 0)
                        ::_exit(1);
                } catch (...) {
                    ::_exit(2);
                }
                if (::write(ends[1], "s", 1) != 1)
                    ::_exit(3);
            }
        }
        ::close(ends[1]);
        saved = ends[0];
    }
    ~SavingChild()
    {
        kill();
        if (saved != -1)
            ::close(saved);
    }
    SavingChild(const SavingChild &) = delete;
    SavingChild &operator=(const SavingChild &) = delete;

    // Waits, bounded, for the end of the next save.
    bool waitForSave()
    {
        pollfd ready = {saved, POLLIN, 0};
        char byte = 0;
        return pid > 0 && ::poll(&ready, 1, ChildTimeoutMs) == 1 && ::read(saved, &byte, 1) == 1;
    }
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
        }
        pid = -1;
    }

private:
    pid_t pid = -1;
    int saved = -1;
};

struct Call {
    QString name;
    // Its number among the calls of that name since the child started, as strace counts them.
    int number;
};

// The calls that a save of text to path makes in savechild, each with its number, traced once
// without a fault; empty when strace could not trace it.
QList<Call> callsOfSave(const QString &path, const QByteArray &text)
{
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.log"));
    QProcess child;
    child.start(QStringLiteral("strace"), {QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                           SaveChild, path, QString::fromLatin1(text)});
    if (!child.waitForFinished(ChildTimeoutMs) || child.exitCode() != 0)
        return {};
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The save begins where the name is first opened.
    const QByteArray start = "openat(AT_FDCWD, \"" + QFile::encodeName(path) + '"';
    QHash<QString, int> numbers;
    QList<Call> calls;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const qsizetype open = line.indexOf('(');
        if (open <= 0 || line.startsWith("+++") || line.startsWith("---"))
            continue;
        const QString name = QString::fromLatin1(line.left(open));
        const int number = ++numbers[name];
        if (calls.isEmpty() && !line.startsWith(start))
            continue;
        if (name != u"exit_group")
            calls.append({name, number});
    }
    return calls;
}

QStringList entriesAfter(SavePath savePath)
{
    return savePath == InPlace
               ? QStringList{QStringLiteral("message.txt"), QStringLiteral("other.txt")}
               : QStringList{QStringLiteral("message.txt")};
}

} // namespace

class tst_SaveFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void injectedFaultKeepsOldFile_data();
    void injectedFaultKeepsOldFile();
    void killedAtEveryCall_data();
    void killedAtEveryCall();
    void killedSaveLeavesOldOrNew_data();
    void killedSaveLeavesOldOrNew();
    void inPlaceOverHugeFileInCappedMemory();

private:
    bool canTrace = false;
    // Mounts made by the tests stay in a mount namespace of this process and its children.
    bool privateMounts = false;
};

void tst_SaveFaults::initTestCase()
{
    privateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QVERIFY2(QFileInfo(SaveChild).isExecutable(), qPrintable(SaveChild));
    // LeakSanitizer cannot run under ptrace and fails a traced child of a sanitized build.
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS",
            sanitizer.isEmpty() ? QByteArray("detect_leaks=0") : sanitizer + ":detect_leaks=0");
    QProcess strace;
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
    canTrace = strace.waitForFinished() && strace.exitStatus() == QProcess::NormalExit &&
               strace.exitCode() == 0;
}

void tst_SaveFaults::injectedFaultKeepsOldFile_data()
{
    QTest::addColumn<int>("savePath");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("oldLength");
    QTest::addColumn<bool>("newTextStays");

    QTest::newRow("new file: writing fails") << int(NewFile) << QStringLiteral("pwrite64")
                                             << QStringLiteral("EIO") << 200 << 29 << 300 << false;
    QTest::newRow("new file: syncing fails") << int(NewFile) << QStringLiteral("fsync")
                                             << QStringLiteral("EIO") << 200 << 29 << 300 << false;
    QTest::newRow("new file: naming fails") << int(NewFile) << QStringLiteral("linkat")
                                            << QStringLiteral("EIO") << 200 << 29 << 300 << false;
    QTest::newRow("replacing: writing fails") << int(Replace) << QStringLiteral("pwrite64")
                                              << QStringLiteral("EIO") << 200 << 29 << 300 << false;
    QTest::newRow("replacing: syncing fails") << int(Replace) << QStringLiteral("fsync")
                                              << QStringLiteral("EIO") << 200 << 29 << 300 << false;
    QTest::newRow("replacing: naming beside the file fails")
        << int(Replace) << QStringLiteral("linkat") << QStringLiteral("EIO") << 200 << 29 << 300
        << false;
    QTest::newRow("replacing: renaming fails")
        << int(Replace) << QStringLiteral("rename,renameat,renameat2") << QStringLiteral("EIO")
        << 200 << 29 << 300 << false;
    QTest::newRow("in place: no room for a longer text")
        << int(InPlace) << QStringLiteral("fallocate") << QStringLiteral("ENOSPC") << 5000 << 112
        << 300 << false;
    QTest::newRow("in place: writing fails") << int(InPlace) << QStringLiteral("pwrite64")
                                             << QStringLiteral("EIO") << 200 << 29 << 300 << false;
    QTest::newRow("in place: syncing fails, the old bytes go back")
        << int(InPlace) << QStringLiteral("fsync") << QStringLiteral("EIO") << 200 << 29 << 300
        << false;
    QTest::newRow("in place: syncing a longer text fails, the old bytes go back")
        << int(InPlace) << QStringLiteral("fsync") << QStringLiteral("EIO") << 500 << 29 << 300
        << false;
    QTest::newRow("in place: cutting fails, the old bytes go back")
        << int(InPlace) << QStringLiteral("ftruncate") << QStringLiteral("EIO") << 200 << 29 << 300
        << false;
    QTest::newRow("in place: writing over a long file fails, the old bytes go back")
        << int(InPlace) << QStringLiteral("pwrite64") << QStringLiteral("EIO") << 200 << 29
        << 100000 << false;
    QTest::newRow("in place: syncing fails once a long file is cut, the new text stays")
        << int(InPlace) << QStringLiteral("fsync") << QStringLiteral("EIO") << 200 << 29 << 100000
        << true;
}

// The first of the named calls fails; the save reports it and leaves the folder as it was. Only
// where syncing fails after a file longer than the old bytes kept in memory has been cut, the
// file holds the new text whole instead of the old one.
void tst_SaveFaults::injectedFaultKeepsOldFile()
{
    QFETCH(int, savePath);
    QFETCH(QString, calls);
    QFETCH(QString, error);
    QFETCH(int, length);
    QFETCH(int, number);
    QFETCH(int, oldLength);
    QFETCH(bool, newTextStays);
    if (!canTrace)
        QSKIP("strace cannot trace here (package strace missing or ptrace not permitted)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    const QByteArray old = savePath == NewFile ? QByteArray() : pattern(oldLength, 'a');
    QVERIFY2(makeSavePath(SavePath(savePath), path, old), "fixture file could not be written");
    const QStringList before = entriesOf(dir.path());

    QProcess child;
    child.start(QStringLiteral("strace"),
                {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                 QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QStringLiteral("inject=%1:error=%2:when=1").arg(calls, error), SaveChild, path,
                 QString::fromLatin1(pattern(length, 'A'))});
    QVERIFY2(child.waitForFinished(ChildTimeoutMs), "the save did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), number);
    QCOMPARE(contentOf(path), newTextStays ? pattern(length, 'A') : old);
    QCOMPARE(entriesOf(dir.path()), before);
}

void tst_SaveFaults::killedAtEveryCall_data()
{
    QTest::addColumn<int>("savePath");

    QTest::newRow("new file") << int(NewFile);
    QTest::newRow("replacing") << int(Replace);
    QTest::newRow("in place") << int(InPlace);
}

// The save is killed as it makes each of its calls in turn, before the call is made. The file
// then holds the old text or the new one whole; in place, a kill at the cut, the call right after
// the write, leaves the new text followed by the rest of the old one, and no other kill does.
// A kill between naming the replacement and renaming it leaves that name, holding the new text.
void tst_SaveFaults::killedAtEveryCall()
{
    QFETCH(int, savePath);
    if (!canTrace)
        QSKIP("strace cannot trace here (package strace missing or ptrace not permitted)");
    const QByteArray old = savePath == NewFile ? QByteArray() : OldText;
    QList<Call> calls;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("message.txt"));
        QVERIFY2(makeSavePath(SavePath(savePath), path, old), "fixture file could not be written");
        calls = callsOfSave(path, NewText);
        QVERIFY2(!calls.isEmpty(), "the save could not be traced");
        QCOMPARE(contentOf(path), NewText);
    }
    qInfo("the save makes %lld calls; it is killed at each", qlonglong(calls.size()));
    const QByteArray mixed = NewText + OldText.mid(NewText.size());
    for (const Call &call : std::as_const(calls)) {
        const QString at = QStringLiteral("%1 #%2").arg(call.name).arg(call.number);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("message.txt"));
        QVERIFY2(makeSavePath(SavePath(savePath), path, old), "fixture file could not be written");
        QStringList before = entriesOf(dir.path());

        QProcess child;
        child.start(
            QStringLiteral("strace"),
            {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
             QStringLiteral("-e"),
             QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call.name).arg(call.number),
             SaveChild, path, QString::fromLatin1(NewText)});
        QVERIFY2(child.waitForFinished(ChildTimeoutMs), qPrintable(at));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
                 qPrintable(QStringLiteral("not killed at %1").arg(at)));

        const QByteArray content = contentOf(path);
        const bool whole =
            content == old || content == NewText || (call.name == u"ftruncate" && content == mixed);
        QVERIFY2(whole, qPrintable(QStringLiteral("killed at %1, the file holds %2 bytes")
                                       .arg(at)
                                       .arg(content.size())));
        if (savePath == InPlace)
            QCOMPARE(contentOf(dir.filePath(QStringLiteral("other.txt"))), content);
        if (content == NewText && savePath == NewFile)
            before = {QStringLiteral("message.txt")};
        for (const QString &entry : entriesOf(dir.path())) {
            if (before.contains(entry))
                continue;
            QVERIFY2(call.name.startsWith(u"rename") && entry.startsWith(u".vivuradu-") &&
                         contentOf(dir.filePath(entry)) == NewText,
                     qPrintable(QStringLiteral("killed at %1, %2 is left").arg(at, entry)));
        }
    }
}

void tst_SaveFaults::killedSaveLeavesOldOrNew_data()
{
    QTest::addColumn<int>("savePath");

    QTest::newRow("replacing") << int(Replace);
    QTest::newRow("in place") << int(InPlace);
}

// A child saves the new and the old text in turn; it is killed at a random moment within two
// saves, timed by the last one. The file then holds one of the texts whole; in place the new text
// may be followed by the rest of the old one, when the kill fell before the cut. A save after it
// finds the file as usual.
void tst_SaveFaults::killedSaveLeavesOldOrNew()
{
    QFETCH(int, savePath);
    QList<QByteArray> whole = {OldText, NewText};
    if (savePath == InPlace)
        whole.append(NewText + OldText.mid(NewText.size()));
    QTemporaryDir dir;
    // On a tmpfs where it can be mounted: syncs cost nothing there, and the rounds go faster.
    const QByteArray folder = QFile::encodeName(dir.path());
    const bool mounted =
        privateMounts && ::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID, "size=1m") == 0;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
    });
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    // The kill times are drawn at random within each round's bounds; the seed is printed, and set
    // again it draws the same.
    const QByteArray seedSetting = qgetenv("VIVURADU_KILL_SEED");
    const quint32 seed =
        seedSetting.isEmpty() ? QRandomGenerator::global()->generate() : seedSetting.toUInt();
    qInfo("kill times drawn with seed %u (VIVURADU_KILL_SEED=%u draws the same)", seed, seed);
    QRandomGenerator random(seed);
    int leftovers = 0;
    for (int round = 0; round < KillRounds; ++round) {
        for (const QString &entry : entriesOf(dir.path()))
            QVERIFY2(QFile::remove(dir.filePath(entry)), "the last round's file stays");
        QVERIFY2(makeSavePath(SavePath(savePath), path, OldText),
                 "fixture file could not be written");

        SavingChild child(path);
        QVERIFY2(child.waitForSave(), "the child saved nothing");
        QElapsedTimer timer;
        timer.start();
        QVERIFY2(child.waitForSave(), "the child saved once only");
        const qint64 killAt = random.bounded(2 * timer.nsecsElapsed());
        timer.restart();
        while (timer.nsecsElapsed() < killAt) {
        }
        child.kill();

        const QByteArray content = contentOf(path);
        QVERIFY2(
            whole.contains(content),
            qPrintable(QStringLiteral("round %1 left %2 bytes").arg(round).arg(content.size())));
        if (savePath == InPlace)
            QCOMPARE(contentOf(dir.filePath(QStringLiteral("other.txt"))), content);
        // Killed between naming the replacement and renaming it, the child leaves that name; it
        // holds a whole text, and stays for the user to remove: no save takes it for its own.
        QStringList left;
        for (const QString &entry : entriesOf(dir.path())) {
            if (!entriesAfter(SavePath(savePath)).contains(entry)) {
                QVERIFY2(entry.startsWith(QStringLiteral(".vivuradu-")), qPrintable(entry));
                QVERIFY2(whole.contains(contentOf(dir.filePath(entry))), "a partial leftover");
                left.append(entry);
                ++leftovers;
            }
        }
        QCOMPARE(writeMessage(path, OldText), 0);
        QCOMPARE(contentOf(path), OldText);
        QStringList expected = entriesAfter(SavePath(savePath)) + left;
        expected.sort();
        QCOMPARE(entriesOf(dir.path()), expected);
    }
    if (savePath == Replace)
        qInfo("%d of %d kills fell between naming the replacement and renaming it", leftovers,
              KillRounds);
}

// A file written in place may be far larger than the memory the saving process may use: the
// save costs the text, not the file. Here the file is sparse and shares its blocks with a second
// hard link; the child's address space is capped far below the file's size.
void tst_SaveFaults::inPlaceOverHugeFileInCappedMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves terabytes of address space: no cap leaves it room to start");
#endif
    constexpr off_t HugeLength = off_t(8) << 30;
    constexpr rlim_t AddressSpace = rlim_t(256) << 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    QVERIFY2(makeSavePath(InPlace, path, OldText), "fixture file could not be written");
    if (::truncate(QFile::encodeName(path).constData(), HugeLength) != 0)
        QSKIP("the temporary folder's file system takes no sparse file of 8 GiB");

    QProcess child;
    child.setChildProcessModifier([] {
        const rlimit cap = {AddressSpace, AddressSpace};
        if (::setrlimit(RLIMIT_AS, &cap) != 0)
            ::_exit(125);
    });
    child.start(SaveChild, {path, QString::fromLatin1(NewText)});
    QVERIFY2(child.waitForFinished(ChildTimeoutMs), "the save did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(contentOf(path), NewText);
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("other.txt"))), NewText);
}

QTEST_GUILESS_MAIN(tst_SaveFaults)
#include "tst_savefaults.moc"
