// Starting a clipboard keeper detached from its starter.
#include "clipboard/keeperlink/detached.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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

// The started process, -1 where it did not start.
pid_t spawn(const std::string &program, const std::vector<std::string> &arguments, int input,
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
    pid_t process = -1;
    if (posix_spawn(&process, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
        process = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return process;
}

// Starts the program with `input` as its standard input; closes `input`. The started process,
// -1 where it did not start.
pid_t startWithInput(const std::string &program, const std::vector<std::string> &arguments,
                     int input, int output)
{
    int inputCopy = -1;
    int outputCopy = -1;
    const int moved = aboveStandard(input, inputCopy);
    const int movedOutput = aboveStandard(output, outputCopy);
    const pid_t process = moved >= 0 && (output < 0 || movedOutput >= 0)
                              ? spawn(program, arguments, moved, movedOutput)
                              : -1;
    for (const int fd : {input, inputCopy, outputCopy}) {
        if (fd >= 0)
            ::close(fd);
    }
    return process;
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
    if (!written) {
        ::close(ends[0]);
        return false;
    }
    return startWithInput(program, arguments, ends[0], output) > 0;
}

KeeperBeside startKeeperBeside(const std::string &program,
                               const std::vector<std::string> &arguments, std::string_view text)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    if (!sendText(ends[1], text)) {
        ::close(ends[0]);
        ::close(ends[1]);
        return {};
    }
    const pid_t process = startWithInput(program, arguments, ends[0], -1);
    if (process < 0) {
        ::close(ends[1]);
        return {};
    }
    return {ends[1], process};
}

void KeeperBeside::stop()
{
    if (input >= 0)
        ::close(std::exchange(input, -1));
    // A keeper that has ended is reaped; one in the moment of its end is left to the system
    // once the program ends.
    if (process > 0)
        ::waitpid(std::exchange(process, -1), nullptr, WNOHANG);
}

bool sendText(int channel, std::string_view text)
{
    std::string message(text);
    std::erase(message, '\0');
    message.push_back('\0');
    // A message is far smaller than the socket holds; a keeper that has ended gives EPIPE, and no
    // SIGPIPE.
    return ::send(channel, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(message.size());
}
