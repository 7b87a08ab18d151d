// Helpers shared by the tests of the message-file layer.
#pragma once

#include "message/exceptions.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace FileTesting {

// The content of a regular file; empty for anything else, which might block a reader.
inline QByteArray contentOf(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every name in the folder, hidden ones included, so that a stray temporary file shows.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Printable bytes that differ from their neighbours, so a shifted or lost block shows.
inline QByteArray pattern(int length, char first = 'a')
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(first + i % 26);
    return bytes;
}

// The three ways a save goes: a new file, a replacement renamed over the old file, or the old
// file written in place (here because a second hard link "other.txt" shares it).
enum SavePath { NewFile, Replace, InPlace };

// Prepares path with the old bytes for a save that goes the given way.
inline bool makeSavePath(SavePath savePath, const QString &path, const QByteArray &old)
{
    if (savePath == NewFile)
        return true;
    if (!writeFile(path, old))
        return false;
    const QString other = QFileInfo(path).dir().filePath(QStringLiteral("other.txt"));
    return savePath == Replace ||
           ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0;
}

// The error number of the FileOperationError that the call throws, or 0 when it throws none.
template <typename Call> int thrownErrorNumber(Call call)
{
    try {
        call();
    } catch (const FileOperationError &error) {
        return error.errorNumber();
    }
    return 0;
}

} // namespace FileTesting
