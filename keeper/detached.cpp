#include "detached.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace {

// A descriptor above the three standard ones: duplicating onto 0 or 1 would otherwise clobber a
// descriptor that is itself one of them (when the starter was started with them closed). The
// copy, when one is made, goes into `copy` to be closed by the caller.
int aboveStandard(int fd, int &copy)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    copy = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    return copy;
}

bool spawn(const std::string &program, const std::vector<std::string> &arguments, int input,
           int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (output < 0)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors the starter inherited without close-on-exec would pass on otherwise.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const bool started =
        posix_spawn(nullptr, program.c_str(), &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

} // namespace

// The text goes into the pipe before the keeper starts, and a message is far smaller than a pipe
// holds: the write never blocks, and a keeper that ends without reading cannot raise SIGPIPE here.
bool startKeeper(const std::string &program, const std::vector<std::string> &arguments,
                 std::string_view text, int output)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const bool written =
        ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(ends[1]);
    int inputCopy = -1;
    int outputCopy = -1;
    const int input = aboveStandard(ends[0], inputCopy);
    const int moved = aboveStandard(output, outputCopy);
    const bool started = written && input >= 0 && (output < 0 || moved >= 0) &&
                         spawn(program, arguments, input, moved);
    for (const int fd : {ends[0], inputCopy, outputCopy}) {
        if (fd >= 0)
            ::close(fd);
    }
    return started;
}
