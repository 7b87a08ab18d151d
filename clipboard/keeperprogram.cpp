// Which keeper the program takes, and finding it in the program's libexec folder.
#include "clipboard/keeperprogram.h"

#include "clipboard/keeperlink/protocol.h"
#include "clipboard/platformname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <linux/magic.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// The folder of the program file that runs, as the kernel names it in /proc/self/exe, and only
// while that path still names the very file that runs (an update may have replaced it); none
// where /proc is not the kernel's. Never from argv[0] or the PATH, which whoever starts the
// program chooses. Without /proc the kernel tells only the path it was asked to execute
// (AT_EXECFN), relative to the folder of that moment and free to have been replaced since, and
// no call tells the device and inode of the file that runs to check it against: the program then
// starts no keeper, and its copied text lives as long as it does.
std::optional<std::string> programFolder()
{
    struct statfs proc;
    if (::statfs("/proc", &proc) != 0 || proc.f_type != PROC_SUPER_MAGIC)
        return std::nullopt;
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) == path.size())
        return std::nullopt;
    path.resize(static_cast<std::size_t>(length));
    struct stat running;
    struct stat named;
    if (::stat("/proc/self/exe", &running) != 0 || ::stat(path.c_str(), &named) != 0 ||
        running.st_dev != named.st_dev || running.st_ino != named.st_ino)
        return std::nullopt;
    path.resize(path.rfind('/') + 1);
    return path;
}

// In the program's libexec folder, found from the program's own folder by the path between the
// two that the build computed; empty when no keeper is there or the program's folder is not
// known for certain.
QString keeperProgramNamed(const char *name)
{
    const std::optional<std::string> folder = programFolder();
    if (!folder)
        return {};
    const QFileInfo candidate(QDir::cleanPath(
        QFile::decodeName(QByteArray::fromStdString(*folder)) +
        QStringLiteral(VIVURADU_KEEPER_DIR_FROM_BINDIR) + u'/' + QLatin1StringView(name)));
    if (candidate.isFile() && candidate.isExecutable())
        return candidate.absoluteFilePath();
    return {};
}

} // namespace

ClipboardKeeper clipboardKeeperFor(QStringView platform)
{
    if (platform == u"xcb")
        return ClipboardKeeper::X11;
    if (isWaylandPlatform(platform))
        return ClipboardKeeper::Wayland;
    return ClipboardKeeper::None;
}

QString keeperProgram(ClipboardKeeper kind)
{
    switch (kind) {
    case ClipboardKeeper::X11:
        return keeperProgramNamed(KeeperProtocol::X11Keeper);
    case ClipboardKeeper::Wayland:
        return keeperProgramNamed(KeeperProtocol::WaylandKeeper);
    case ClipboardKeeper::None:
        break;
    }
    return {};
}
