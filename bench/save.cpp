// Save benchmark: a message of 255 bytes saved over a sparse 8 GiB file with two hard links, which
// the save writes in place. Each save runs in a fresh process of its own that measures its wall
// time and its peak resident memory (getrusage) above its size just before the save; beside it,
// the floor: the same process writing the same bytes to the same kind of file with plain calls
// (open with O_TRUNC, write, fsync, close), as any save must at least.
//
//     build/bench/bench/bench_save [FOLDER] [ROUNDS]
//
// FOLDER (default: a new folder in the system's temporary folder) must take sparse files; the file
// costs no disk. ROUNDS defaults to 9; the medians and the worst round are printed.
#include "message/messagefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr off_t OldLength = off_t(8) << 30;
constexpr int DefaultRounds = 9;

const QByteArray Message(MaxMessageLength, 'x');

long peakResidentKiB()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The floor: what any save has to do, with nothing kept and nothing checked.
int plainWrite(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd == -1)
        return 1;
    const bool written =
        ::write(fd, Message.constData(), size_t(Message.size())) == ssize_t(Message.size()) &&
        ::fsync(fd) == 0;
    return ::close(fd) == 0 && written ? 0 : 1;
}

// One save in this process: prints its seconds, the KiB its peak resident memory grew by, and
// that peak just before the save.
int runChild(const QString &how, const QString &path)
{
    const long idle = peakResidentKiB();
    QElapsedTimer timer;
    timer.start();
    const int result =
        how == u"save" ? writeMessage(path, Message) : plainWrite(QFile::encodeName(path));
    const qint64 nanoseconds = timer.nsecsElapsed();
    std::printf("%.6f %ld %ld\n", double(nanoseconds) / 1e9, peakResidentKiB() - idle, idle);
    return result;
}

// A sparse file of OldLength with a second hard link beside it.
bool makeOldFile(const QString &folder, const QString &path)
{
    const QString other = folder + QStringLiteral("/other.txt");
    QFile::remove(path);
    QFile::remove(other);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("old text") == 8 &&
           file.resize(OldLength) &&
           ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0;
}

struct Figures {
    QList<double> seconds;
    QList<double> kib;
    QList<double> idle;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const QList<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments[1] == u"--child")
        return runChild(arguments[2], arguments[3]);

    QTemporaryDir temporary;
    const QString folder = arguments.size() > 1 ? arguments[1] : temporary.path();
    const int rounds = arguments.size() > 2 ? arguments[2].toInt() : DefaultRounds;
    const QString path = folder + QStringLiteral("/message.txt");
    Figures save;
    Figures floor;
    for (int round = 0; round < rounds; ++round) {
        // Each round in turn starts with the other, so that neither always finds a warm cache.
        for (const bool saving : round % 2 == 0 ? QList{true, false} : QList{false, true}) {
            if (!makeOldFile(folder, path)) {
                std::fprintf(stderr, "no sparse file of 8 GiB could be made in %s\n",
                             qPrintable(folder));
                return 1;
            }
            QProcess child;
            child.start(application.applicationFilePath(),
                        {QStringLiteral("--child"),
                         saving ? QStringLiteral("save") : QStringLiteral("plain"), path});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
                child.exitCode() != 0) {
                std::fprintf(stderr, "the %s failed\n", saving ? "save" : "plain write");
                return 1;
            }
            const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
            Figures &into = saving ? save : floor;
            into.seconds.append(figures.value(0).toDouble());
            into.kib.append(figures.value(1).toDouble());
            into.idle.append(figures.value(2).toDouble());
            QFile check(path);
            if (!check.open(QIODevice::ReadOnly) || check.readAll() != Message) {
                std::fprintf(stderr, "the file does not hold the message after the %s\n",
                             saving ? "save" : "plain write");
                return 1;
            }
        }
    }
    QFile::remove(path);
    QFile::remove(folder + QStringLiteral("/other.txt"));

    std::printf("save of %d bytes over a sparse 8 GiB file with two hard links, %d rounds\n",
                int(Message.size()), rounds);
    std::printf("%-28s %12s %12s %14s %14s\n", "", "median s", "worst s", "median KiB",
                "worst KiB");
    std::printf("%-28s %12.4f %12.4f %14.0f %14.0f\n", "writeMessage (in place)",
                median(save.seconds), worst(save.seconds), median(save.kib), worst(save.kib));
    std::printf("%-28s %12.4f %12.4f %14.0f %14.0f\n", "plain open/write/fsync",
                median(floor.seconds), worst(floor.seconds), median(floor.kib), worst(floor.kib));
    std::printf("KiB: peak resident memory above the process's peak just before the save, "
                "which was %.0f KiB (median)\n",
                median(save.idle));
    return 0;
}
