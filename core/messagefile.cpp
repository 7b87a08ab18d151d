/*
 * Carries a message byte by byte through a TextFile that is bound, opened, used and closed in that
 * order; a failed opening returns its number.
 */
#include "core/messagefile.h"

#include "core/textfile.h"

int readMessage(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    TextFile file;
    file.bind(path);
    if (const int error = file.openForReading(); error != 0)
        return error;
    QByteArray text;
    while (text.size() < MaxMessageLength && !file.atEnd())
        text.append(file.readChar());
    file.close();
    // Handed over last: an exception before this leaves `bytes` empty.
    bytes = text;
    return 0;
}

int writeMessage(const QString &path, QByteArrayView bytes)
{
    TextFile file;
    file.bind(path);
    if (const int error = file.createForWriting(); error != 0)
        return error;
    for (const char c : bytes)
        file.writeChar(c);
    file.close();
    return 0;
}
