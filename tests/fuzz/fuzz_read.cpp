// libFuzzer target: any file content read as a message, and any bytes through the code page.
#include "message/codepage.h"
#include "message/messagefile.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const QString &messagePath()
{
    // Both statics are built on the first call and kept for later inputs, so each run rewrites the
    // same file. `path` comes from `dir`, which must therefore be declared first.
    static const QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.sms"));
    return path;
}

void check(bool condition)
{
    // Unlike assert(), this also stops a build with NDEBUG, and the fuzzer records the abort as a
    // crash.
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        // The block closes the file, which flushes its buffered bytes before readMessage() opens
        // the path.
        QFile file(messagePath());
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(input) == input.size());
    }

    QByteArray bytes;
    check(readMessage(messagePath(), bytes) == 0);
    const qsizetype mark = input.indexOf(EndOfFileMark);
    // With a mark at index 3 of 10 bytes, 3 are expected; with none, all 10, up to the maximum.
    const qsizetype expected =
        std::min<qsizetype>(mark < 0 ? input.size() : mark, MaxMessageLength);
    check(bytes.size() <= MaxMessageLength);
    check(input.startsWith(bytes));
    check(!bytes.contains(EndOfFileMark));
    check(bytes.size() == expected);

    const QString text = CodePage::toUnicode(input);
    check(text.size() == input.size());
    check(CodePage::fromUnicode(text) == input);
    return 0;
}
