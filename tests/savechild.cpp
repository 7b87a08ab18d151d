// A save in a process of its own, for the tests that inject faults into it with strace:
// savechild PATH TEXT saves TEXT to PATH; the exit status is the error number, 0 when saved.
#include "message/exceptions.h"
#include "message/messagefile.h"

#include <QFile>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 64;
    try {
        return writeMessage(QFile::decodeName(argv[1]), argv[2]);
    } catch (const EInOutError &error) {
        return error.ErrorCode;
    }
}
