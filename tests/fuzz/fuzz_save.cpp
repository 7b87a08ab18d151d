// libFuzzer target: any text saved over any old file on each save path, after which the file holds
// exactly the text and nothing else is left in the folder.
#include "../filetesting.h"
#include "message/messagefile.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace FileTesting;

namespace {

const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// The first byte chooses the path, the second the length of the old file's bytes that follow;
// the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto savePath = SavePath(data[0] % 3);
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QByteArray old = rest.left(data[1]);
    const QByteArray text = rest.mid(old.size());
    for (const QString &entry : entriesOf(folder().path()))
        check(QFile::remove(folder().filePath(entry)));
    const QString path = folder().filePath(QStringLiteral("fuzz.sms"));
    check(makeSavePath(savePath, path, old));
    const QStringList before = entriesOf(folder().path());

    check(writeMessage(path, text) == 0);
    check(contentOf(path) == text);
    if (savePath == InPlace)
        check(contentOf(folder().filePath(QStringLiteral("other.txt"))) == text);
    check(entriesOf(folder().path()) ==
          (savePath == NewFile ? QStringList{QStringLiteral("fuzz.sms")} : before));
    return 0;
}
