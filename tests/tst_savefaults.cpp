// Saves in a child process into which strace injects a failing call (savechild), at each of its
// calls in turn, or which is killed at random moments (forked) or at each of its calls: the old
// file stays whole or the new one is whole, as docs/design.md says for each path and each moment,
// and no other file is left behind but a named replacement of a save killed before its rename.
// The traced saves run in a folder of the test's own, and also as the user nobody in a drop box, a
// folder that this user may write but not read, where every name the save makes is synced all the
// same.
#include "filetesting.h"
#include "message/messagefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FileTesting;
namespace {

const QString SaveChild = QStringLiteral(SAVE_CHILD);

// Saves run alternately; the old text is the longer, so that the in-place path has to cut.
const QByteArray OldText = pattern(300, 'a');
const QByteArray NewText = pattern(200, 'A');

// The name a replacement has beside the file from its link to its rename.
constexpr char TemporaryPrefix[] = ".vivuradu-";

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

// The old bytes a save in place keeps in memory to put back; a file longer than that, cut, is lost.
constexpr int KeptOldLength = 64 * 1024;
constexpr int LongOldLength = 100000;

// The calls whose failure is no file's: memory, the locks between threads, randomness. A save
// does not promise what a failed allocation leaves.
const QStringList NotFileCalls = {QStringLiteral("brk"),     QStringLiteral("mmap"),
                                  QStringLiteral("munmap"),  QStringLiteral("mremap"),
                                  QStringLiteral("madvise"), QStringLiteral("mprotect"),
                                  QStringLiteral("futex"),   QStringLiteral("getrandom")};

// Where a traced save goes: into a folder of the test's own, or, run as nobody, into a drop box, a
// folder of root's that others may write but not read (mode 0733), where the file saved over is
// nobody's own.
enum Folder { OwnFolder, DropBox };

constexpr uid_t Nobody = 65534;

// The folder in dir that the save of the folder kind goes into.
QString saveFolder(const QTemporaryDir &dir, Folder folder)
{
    if (folder == OwnFolder)
        return dir.path();
    const QByteArray box = QFile::encodeName(dir.filePath(QStringLiteral("box")));
    if (::chmod(QFile::encodeName(dir.path()).constData(), 0711) != 0 ||
        ::mkdir(box.constData(), 0733) != 0 || ::chmod(box.constData(), 0733) != 0)
        return {};
    return QFile::decodeName(box);
}

// Prepares the file for a save that goes the given way, in the folder the save goes into: in a
// drop box, nobody's files. The path of the file to save, or empty where that failed.
QString prepareSave(const QTemporaryDir &dir, Folder folder, SavePath savePath,
                    const QByteArray &old)
{
    const QString into = saveFolder(dir, folder);
    if (into.isEmpty())
        return {};
    const QString path = into + QStringLiteral("/message.txt");
    if (!makeSavePath(savePath, path, old))
        return {};
    if (folder == DropBox && savePath != NewFile &&
        ::chown(QFile::encodeName(path).constData(), Nobody, Nobody) != 0)
        return {};
    return path;
}

// The save path a save takes: in a drop box, which it cannot sync by itself, a file it could
// replace is written in place.
SavePath takenPath(SavePath savePath, Folder folder)
{
    return folder == DropBox && savePath == Replace ? InPlace : savePath;
}

// The options of strace that run the traced save as the user the folder calls for.
QStringList userFor(Folder folder)
{
    return folder == DropBox ? QStringList{QStringLiteral("-u"), QStringLiteral("nobody")}
                             : QStringList{};
}

struct Call {
    QString name;
    // Its number among the calls of that name since the child started, as strace counts them.
    int number;
    // The line strace wrote for it: the call with its arguments and its result.
    QByteArray line;
};

// The first of the calls whose line starts with the start and holds the part, or calls.size().
qsizetype indexOf(const QList<Call> &calls, const QByteArray &start, const QByteArray &part = {})
{
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls[i].line.startsWith(start) && calls[i].line.contains(part))
            return i;
    }
    return calls.size();
}

// The arguments of savechild that save text to path, on a file system without O_TMPFILE where
// asked.
QStringList saveArguments(const QString &path, const QByteArray &text, bool noUnnamedFiles)
{
    QStringList arguments = {path, QString::fromLatin1(text)};
    if (noUnnamedFiles)
        arguments.prepend(QStringLiteral("--no-unnamed-files"));
    return arguments;
}

// The calls that a save of text to path makes in savechild, run as the user the folder calls for,
// each with its number, traced once without a fault; empty when strace could not trace it.
QList<Call> callsOfSave(const QString &path, const QByteArray &text, bool noUnnamedFiles = false,
                        Folder folder = OwnFolder)
{
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.log"));
    QProcess child;
    child.start(QStringLiteral("strace"),
                QStringList{QStringLiteral("-qq"), QStringLiteral("-o"), log} + userFor(folder) +
                    QStringList{SaveChild} + saveArguments(path, text, noUnnamedFiles));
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
            calls.append({name, number, line.trimmed()});
    }
    return calls;
}

QStringList entriesAfter(SavePath savePath)
{
    return savePath == InPlace
               ? QStringList{QStringLiteral("message.txt"), QStringLiteral("other.txt")}
               : QStringList{QStringLiteral("message.txt")};
}

// Where in a save's calls lies its point of no return, after which a failure leaves the new text
// (docs/design.md tells it path by path): the link that names a new file, the rename over the old
// one, the cut of a file longer than the old bytes kept. calls.size() where there is none: a new
// file made under its name is removed on any failure, and a short file written in place gets its
// old bytes back.
qsizetype pointOfNoReturn(const QList<Call> &calls, SavePath savePath, int oldLength,
                          bool noUnnamedFiles)
{
    switch (savePath) {
    case NewFile:
        return noUnnamedFiles ? calls.size() : indexOf(calls, "linkat(", "\"message.txt\"");
    case Replace:
        return indexOf(calls, "rename");
    case InPlace:
        return oldLength > KeptOldLength ? indexOf(calls, "ftruncate(") : calls.size();
    }
    return calls.size();
}

} // namespace

class tst_SaveFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void injectedFault_data();
    void injectedFault();
    void injectedFaultAtEveryCall_data();
    void injectedFaultAtEveryCall();
    void killedAtEveryCall_data();
    void killedAtEveryCall();
    void killedSaveLeavesOldOrNew_data();
    void killedSaveLeavesOldOrNew();
    void inPlaceOverHugeFileInCappedMemory();
    void dropBoxSyncsWhatItNames_data();
    void dropBoxSyncsWhatItNames();

private:
    bool canTrace = false;
    // Whether strace may run a save as nobody: root of the machine only.
    bool canTraceAsNobody = false;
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
    QProcess asNobody;
    asNobody.start(QStringLiteral("strace"),
                   QStringList{QStringLiteral("-o"), QStringLiteral("/dev/null")} +
                       userFor(DropBox) + QStringList{QStringLiteral("true")});
    canTraceAsNobody = canTrace && asNobody.waitForFinished() &&
                       asNobody.exitStatus() == QProcess::NormalExit && asNobody.exitCode() == 0;
}

void tst_SaveFaults::injectedFault_data()
{
    QTest::addColumn<int>("savePath");
    QTest::addColumn<bool>("noUnnamedFiles");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<int>("when");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("oldLength");
    QTest::addColumn<bool>("newTextStays");

    const QString eio = QStringLiteral("EIO");
    const QString write = QStringLiteral("pwrite64");
    const QString sync = QStringLiteral("fsync");
    QTest::newRow("new file: writing fails")
        << int(NewFile) << false << write << 1 << eio << 200 << 29 << 0 << false;
    QTest::newRow("new file: syncing it fails")
        << int(NewFile) << false << sync << 1 << eio << 200 << 29 << 0 << false;
    QTest::newRow("new file: syncing the folder before naming fails")
        << int(NewFile) << false << sync << 2 << eio << 200 << 29 << 0 << false;
    QTest::newRow("new file: naming fails")
        << int(NewFile) << false << QStringLiteral("linkat") << 1 << eio << 200 << 29 << 0 << false;
    QTest::newRow("new file: syncing the folder once named fails, the new file stays")
        << int(NewFile) << false << sync << 3 << eio << 200 << 29 << 0 << true;
    QTest::newRow("new file made under its name: writing fails, it is removed")
        << int(NewFile) << true << write << 1 << eio << 200 << 29 << 0 << false;
    QTest::newRow("new file made under its name: syncing it fails, it is removed")
        << int(NewFile) << true << sync << 1 << eio << 200 << 29 << 0 << false;
    QTest::newRow("new file made under its name: syncing the folder fails, it is removed")
        << int(NewFile) << true << sync << 2 << eio << 200 << 29 << 0 << false;
    QTest::newRow("replacing: writing fails")
        << int(Replace) << false << write << 1 << eio << 200 << 29 << 300 << false;
    QTest::newRow("replacing: syncing fails")
        << int(Replace) << false << sync << 1 << eio << 200 << 29 << 300 << false;
    QTest::newRow("replacing: naming beside the file fails")
        << int(Replace) << false << QStringLiteral("linkat") << 1 << eio << 200 << 29 << 300
        << false;
    QTest::newRow("replacing: syncing the folder before renaming fails")
        << int(Replace) << false << sync << 2 << eio << 200 << 29 << 300 << false;
    QTest::newRow("replacing: renaming fails")
        << int(Replace) << false << QStringLiteral("rename,renameat,renameat2") << 1 << eio << 200
        << 29 << 300 << false;
    QTest::newRow("replacing: syncing the folder once renamed fails, the new text stays")
        << int(Replace) << false << sync << 3 << eio << 200 << 29 << 300 << true;
    QTest::newRow("in place: no room for a longer text")
        << int(InPlace) << false << QStringLiteral("fallocate") << 1 << QStringLiteral("ENOSPC")
        << 5000 << 112 << 300 << false;
    QTest::newRow("in place: writing fails")
        << int(InPlace) << false << write << 1 << eio << 200 << 29 << 300 << false;
    QTest::newRow("in place: syncing fails, the old bytes go back")
        << int(InPlace) << false << sync << 1 << eio << 200 << 29 << 300 << false;
    QTest::newRow("in place: syncing a longer text fails, the old bytes go back")
        << int(InPlace) << false << sync << 1 << eio << 500 << 29 << 300 << false;
    QTest::newRow("in place: cutting fails, the old bytes go back")
        << int(InPlace) << false << QStringLiteral("ftruncate") << 1 << eio << 200 << 29 << 300
        << false;
    QTest::newRow("in place: writing over a long file fails, the old bytes go back")
        << int(InPlace) << false << write << 1 << eio << 200 << 29 << LongOldLength << false;
    QTest::newRow("in place: syncing a long file before its cut fails, the old bytes go back")
        << int(InPlace) << false << sync << 1 << eio << 200 << 29 << LongOldLength << false;
    QTest::newRow("in place: cutting a long file fails, the old bytes go back")
        << int(InPlace) << false << QStringLiteral("ftruncate") << 1 << eio << 200 << 29
        << LongOldLength << false;
    QTest::newRow("in place: syncing a long file once cut fails, the new text stays")
        << int(InPlace) << false << sync << 2 << eio << 200 << 29 << LongOldLength << true;
}

// The named call fails (its when-th call of the child); the save reports it and leaves the old
// text whole and the folder as it was, or, where the call comes after the save's point of no
// return, the new text whole.
void tst_SaveFaults::injectedFault()
{
    QFETCH(int, savePath);
    QFETCH(bool, noUnnamedFiles);
    QFETCH(QString, calls);
    QFETCH(int, when);
    QFETCH(QString, error);
    QFETCH(int, length);
    QFETCH(int, number);
    QFETCH(int, oldLength);
    QFETCH(bool, newTextStays);
    if (!canTrace)
        QSKIP("strace cannot trace here (package strace missing or ptrace not permitted)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    const QByteArray old = pattern(oldLength, 'a');
    QVERIFY2(makeSavePath(SavePath(savePath), path, old), "fixture file could not be written");
    QStringList after = entriesOf(dir.path());
    if (newTextStays && savePath == NewFile)
        after = {QStringLiteral("message.txt")};

    QProcess child;
    child.start(
        QStringLiteral("strace"),
        QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                    QStringLiteral("/dev/null"), QStringLiteral("-e"),
                    QStringLiteral("inject=%1:error=%2:when=%3").arg(calls, error).arg(when),
                    SaveChild} +
            saveArguments(path, pattern(length, 'A'), noUnnamedFiles));
    QVERIFY2(child.waitForFinished(ChildTimeoutMs), "the save did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), number);
    QCOMPARE(contentOf(path), newTextStays ? pattern(length, 'A') : old);
    QCOMPARE(entriesOf(dir.path()), after);
    if (savePath == InPlace)
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("other.txt"))), contentOf(path));
}

void tst_SaveFaults::injectedFaultAtEveryCall_data()
{
    QTest::addColumn<int>("savePath");
    QTest::addColumn<bool>("noUnnamedFiles");
    QTest::addColumn<int>("oldLength");
    QTest::addColumn<int>("folder");

    QTest::newRow("new file") << int(NewFile) << false << 0 << int(OwnFolder);
    QTest::newRow("new file made under its name") << int(NewFile) << true << 0 << int(OwnFolder);
    QTest::newRow("replacing") << int(Replace) << false << int(OldText.size()) << int(OwnFolder);
    QTest::newRow("in place") << int(InPlace) << false << int(OldText.size()) << int(OwnFolder);
    QTest::newRow("in place over a long file")
        << int(InPlace) << false << LongOldLength << int(OwnFolder);
    QTest::newRow("new file in a drop box") << int(NewFile) << false << 0 << int(DropBox);
    QTest::newRow("new file made under its name in a drop box")
        << int(NewFile) << true << 0 << int(DropBox);
    QTest::newRow("an own file in a drop box, in place")
        << int(Replace) << false << int(OldText.size()) << int(DropBox);
}

// Each call that the save makes on files fails in turn, with EIO. The save either works around it
// and saves, or reports the error: the file then holds the old text whole (no file, where there
// was none), or the new text whole where the call came after the point of no return; no other
// file is left.
void tst_SaveFaults::injectedFaultAtEveryCall()
{
    QFETCH(int, savePath);
    QFETCH(bool, noUnnamedFiles);
    QFETCH(int, oldLength);
    QFETCH(int, folder);
    if (!canTrace)
        QSKIP("strace cannot trace here (package strace missing or ptrace not permitted)");
    if (folder == DropBox && !canTraceAsNobody)
        QSKIP("saving as nobody needs root of the machine");
    const QByteArray old = pattern(oldLength, 'a');
    const SavePath taken = takenPath(SavePath(savePath), Folder(folder));
    QList<Call> calls;
    QStringList saved;
    {
        QTemporaryDir dir;
        const QString path = prepareSave(dir, Folder(folder), SavePath(savePath), old);
        QVERIFY2(!path.isEmpty(), "fixture file could not be written");
        calls = callsOfSave(path, NewText, noUnnamedFiles, Folder(folder));
        QVERIFY2(!calls.isEmpty(), "the save could not be traced");
        QCOMPARE(contentOf(path), NewText);
        saved = entriesOf(QFileInfo(path).path());
    }
    const qsizetype lastStep = pointOfNoReturn(calls, taken, oldLength, noUnnamedFiles);
    const bool hasPointOfNoReturn =
        !noUnnamedFiles && (taken != InPlace || oldLength > KeptOldLength);
    QVERIFY2((lastStep < calls.size()) == hasPointOfNoReturn,
             "the save's point of no return is not where it should be among its calls");
    int failed = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const Call &call = calls[i];
        if (NotFileCalls.contains(call.name))
            continue;
        const QString at = QStringLiteral("%1 #%2").arg(call.name).arg(call.number);
        QTemporaryDir dir;
        const QString path = prepareSave(dir, Folder(folder), SavePath(savePath), old);
        QVERIFY2(!path.isEmpty(), "fixture file could not be written");
        const QString into = QFileInfo(path).path();
        const QStringList before = entriesOf(into);

        QProcess child;
        child.start(
            QStringLiteral("strace"),
            QStringList{
                QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-e"),
                QStringLiteral("inject=%1:error=EIO:when=%2").arg(call.name).arg(call.number)} +
                userFor(Folder(folder)) + QStringList{SaveChild} +
                saveArguments(path, NewText, noUnnamedFiles));
        QVERIFY2(child.waitForFinished(ChildTimeoutMs), qPrintable(at));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("crashed as %1 failed").arg(at)));

        const bool saveFailed = child.exitCode() != 0;
        failed += saveFailed;
        const bool newText = !saveFailed || i > lastStep;
        const QByteArray content = contentOf(path);
        QVERIFY2(content == (newText ? NewText : old),
                 qPrintable(QStringLiteral("%1 failed, the save returned %2, the file holds %3 "
                                           "bytes")
                                .arg(at)
                                .arg(child.exitCode())
                                .arg(content.size())));
        if (savePath == InPlace)
            QCOMPARE(contentOf(into + QStringLiteral("/other.txt")), content);
        QVERIFY2(entriesOf(into) == (newText ? saved : before),
                 qPrintable(QStringLiteral("%1 failed, the folder holds %2")
                                .arg(at, entriesOf(into).join(u' '))));
    }
    qInfo("the save makes %lld calls; %d of their failures fail it", qlonglong(calls.size()),
          failed);
}

void tst_SaveFaults::killedAtEveryCall_data()
{
    QTest::addColumn<int>("savePath");
    QTest::addColumn<int>("oldLength");
    QTest::addColumn<int>("folder");

    QTest::newRow("new file") << int(NewFile) << 0 << int(OwnFolder);
    QTest::newRow("replacing") << int(Replace) << int(OldText.size()) << int(OwnFolder);
    QTest::newRow("in place") << int(InPlace) << int(OldText.size()) << int(OwnFolder);
    QTest::newRow("in place over a long file") << int(InPlace) << LongOldLength << int(OwnFolder);
    QTest::newRow("new file in a drop box") << int(NewFile) << 0 << int(DropBox);
    QTest::newRow("an own file in a drop box, in place")
        << int(Replace) << int(OldText.size()) << int(DropBox);
}

// The save is killed as it makes each of its calls in turn, before the call is made. The file
// then holds the old text or the new one whole; in place, a kill after the write up to the cut
// (the call right after it, or the sync of a long file between them) leaves the new text followed
// by the rest of the old one, and no other kill does. A kill after naming the replacement up to
// renaming it leaves that name, holding the new text.
void tst_SaveFaults::killedAtEveryCall()
{
    QFETCH(int, savePath);
    QFETCH(int, oldLength);
    QFETCH(int, folder);
    if (!canTrace)
        QSKIP("strace cannot trace here (package strace missing or ptrace not permitted)");
    if (folder == DropBox && !canTraceAsNobody)
        QSKIP("saving as nobody needs root of the machine");
    const QByteArray old = pattern(oldLength, 'a');
    QList<Call> calls;
    {
        QTemporaryDir dir;
        const QString path = prepareSave(dir, Folder(folder), SavePath(savePath), old);
        QVERIFY2(!path.isEmpty(), "fixture file could not be written");
        calls = callsOfSave(path, NewText, false, Folder(folder));
        QVERIFY2(!calls.isEmpty(), "the save could not be traced");
        QCOMPARE(contentOf(path), NewText);
    }
    qInfo("the save makes %lld calls; it is killed at each", qlonglong(calls.size()));
    const QByteArray mixed = NewText + old.mid(NewText.size());
    const qsizetype written = indexOf(calls, "pwrite64(");
    const qsizetype cut = takenPath(SavePath(savePath), Folder(folder)) == InPlace
                              ? indexOf(calls, "ftruncate(")
                              : -1;
    const qsizetype named = indexOf(calls, "linkat(", TemporaryPrefix);
    const qsizetype renamed = indexOf(calls, "rename");
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const Call &call = calls[i];
        const QString at = QStringLiteral("%1 #%2").arg(call.name).arg(call.number);
        QTemporaryDir dir;
        const QString path = prepareSave(dir, Folder(folder), SavePath(savePath), old);
        QVERIFY2(!path.isEmpty(), "fixture file could not be written");
        const QString into = QFileInfo(path).path();
        QStringList before = entriesOf(into);

        QProcess child;
        child.start(
            QStringLiteral("strace"),
            QStringList{
                QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-e"),
                QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call.name).arg(call.number)} +
                userFor(Folder(folder)) +
                QStringList{SaveChild, path, QString::fromLatin1(NewText)});
        QVERIFY2(child.waitForFinished(ChildTimeoutMs), qPrintable(at));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
                 qPrintable(QStringLiteral("not killed at %1").arg(at)));

        const QByteArray content = contentOf(path);
        const bool whole =
            content == old || content == NewText || (written < i && i <= cut && content == mixed);
        QVERIFY2(whole, qPrintable(QStringLiteral("killed at %1, the file holds %2 bytes")
                                       .arg(at)
                                       .arg(content.size())));
        if (savePath == InPlace)
            QCOMPARE(contentOf(into + QStringLiteral("/other.txt")), content);
        if (content == NewText && savePath == NewFile)
            before = {QStringLiteral("message.txt")};
        for (const QString &entry : entriesOf(into)) {
            if (before.contains(entry))
                continue;
            QVERIFY2(named < i && i <= renamed &&
                         entry.startsWith(QLatin1String(TemporaryPrefix)) &&
                         contentOf(into + u'/' + entry) == NewText,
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
                QVERIFY2(entry.startsWith(QLatin1String(TemporaryPrefix)), qPrintable(entry));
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

void tst_SaveFaults::dropBoxSyncsWhatItNames_data()
{
    QTest::addColumn<int>("savePath");
    QTest::addColumn<bool>("noUnnamedFiles");
    QTest::addColumn<int>("filePermissions");
    QTest::addColumn<bool>("names");

    QTest::newRow("a new file") << int(NewFile) << false << 0 << true;
    QTest::newRow("a new file made under its name") << int(NewFile) << true << 0 << true;
    QTest::newRow("an own file, written in place") << int(Replace) << false << 0644 << false;
    QTest::newRow("an own file one may not read, replaced")
        << int(Replace) << false << 0200 << true;
}

// In a folder that one may write but not read, the folder cannot be opened to be synced. A save
// there by nobody saves all the same, and every name it makes is made durable before it reports
// success: the file system is synced instead (syncfs), or, where the file can be read, the file is
// written in place and no name is made at all.
void tst_SaveFaults::dropBoxSyncsWhatItNames()
{
    QFETCH(int, savePath);
    QFETCH(bool, noUnnamedFiles);
    QFETCH(int, filePermissions);
    QFETCH(bool, names);
    if (!canTraceAsNobody)
        QSKIP("saving as nobody needs root of the machine and strace");
    QTemporaryDir dir;
    const QString path = prepareSave(dir, DropBox, SavePath(savePath), OldText);
    QVERIFY2(!path.isEmpty(), "fixture file could not be written");
    if (savePath != NewFile)
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(filePermissions)) == 0);

    const QList<Call> calls = callsOfSave(path, NewText, noUnnamedFiles, DropBox);
    QVERIFY2(!calls.isEmpty(), "the save failed or could not be traced");
    QCOMPARE(contentOf(path), NewText);
    QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{QStringLiteral("message.txt")});

    // The calls that give the folder a name and those that make its names durable (syncfs, or
    // fsync of a handle of the folder opened for reading); the writes and the syncs of the file.
    qsizetype lastNamed = -1;
    qsizetype namesSynced = -1;
    qsizetype lastWritten = -1;
    qsizetype fileSynced = -1;
    QSet<QByteArray> folderHandles;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const Call &call = calls[i];
        const QByteArray result = call.line.mid(call.line.lastIndexOf("= ") + 2);
        if (result.startsWith('-'))
            continue;
        const qsizetype open = call.line.indexOf('(') + 1;
        qsizetype end = open;
        while (end < call.line.size() && call.line[end] != ',' && call.line[end] != ')')
            ++end;
        const QByteArray handle = call.line.mid(open, end - open);
        if (call.name == u"linkat" || call.name.startsWith(u"rename") ||
            (call.name == u"openat" && call.line.contains("O_CREAT")))
            lastNamed = i;
        else if (call.name == u"openat" && call.line.contains(", \".\", O_RDONLY"))
            folderHandles.insert(result.split(' ').constFirst());
        else if (call.name == u"close")
            folderHandles.remove(handle);
        else if (call.name == u"syncfs" ||
                 (call.name == u"fsync" && folderHandles.contains(handle)))
            namesSynced = i;
        else if (call.name == u"fsync")
            fileSynced = i;
        else if (call.name == u"pwrite64" || call.name == u"ftruncate")
            lastWritten = i;
    }
    QCOMPARE(lastNamed >= 0, names);
    if (names)
        QVERIFY2(namesSynced > lastNamed,
                 qPrintable(QStringLiteral("no sync of the folder's names follows %1")
                                .arg(QString::fromLatin1(calls[lastNamed].line))));
    else
        QVERIFY2(fileSynced > lastWritten, "the file written in place is not synced last");
}

QTEST_GUILESS_MAIN(tst_SaveFaults)
#include "tst_savefaults.moc"
