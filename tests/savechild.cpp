// A save in a process of its own, for the tests that inject faults into saves or kill them.
//   savechild PATH TEXT        saves TEXT once; the exit status is the error number, 0 when saved.
//   savechild PATH TEXT OTHER  saves TEXT and OTHER in turn until it is killed, and writes a line
//                              to standard output after each save.
#include "files/messagefile.h"
#include "platform/exceptions.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 4)
        return 64;
    const QString path = QFile::decodeName(argv[1]);
    try {
        for (bool other = false;; other = !other) {
            const int error = writeMessage(path, argv[other ? 3 : 2]);
            if (error != 0 || argc == 3)
                return error;
            std::puts("saved");
            std::fflush(stdout);
        }
    } catch (const EInOutError &error) {
        return error.ErrorCode;
    }
}
