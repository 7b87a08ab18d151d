// A save in a process of its own, for the tests that inject faults into it with strace:
// savechild [--no-unnamed-files] PATH TEXT saves TEXT to PATH; the exit status is the error
// number, 0 when saved. With --no-unnamed-files the kernel answers every request for an O_TMPFILE
// file with EOPNOTSUPP, as on a file system that has none.
#include "message/exceptions.h"
#include "message/messagefile.h"

#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

bool refuseUnnamedFiles()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool noUnnamedFiles = argc == 4 && std::strcmp(argv[1], "--no-unnamed-files") == 0;
    if (argc != 3 && !noUnnamedFiles)
        return 64;
    if (noUnnamedFiles && !refuseUnnamedFiles())
        return 65;
    try {
        return writeMessage(QFile::decodeName(argv[argc - 2]), argv[argc - 1]);
    } catch (const FileOperationError &error) {
        return error.errorNumber();
    }
}
