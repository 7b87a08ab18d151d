// The error numbers that the file operations report to the user, in one place: the numbers, the
// mapping from a failed call's errno that produces them, and their German texts. The message
// file layer returns or throws them; the open and save commands and the error box show them.
#pragma once

#include <QString>

// The error numbers of the file operations that the user sees, besides the system's own errno
// values passed on unchanged. Those with a text of their own are listed in fileErrorText().
namespace FileError {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int WriteProtected = 19;
inline constexpr int WriteFault = 29;
inline constexpr int ReadFault = 30;
inline constexpr int LockViolation = 32;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskWriteError = 101;
inline constexpr int InvalidNumericFormat = 106;
inline constexpr int DiskFull = 112;
// Two files of a folder have names that decode to the same text, so the name chosen names neither.
inline constexpr int AmbiguousName = 123;
} // namespace FileError

enum class FileTransfer { Read, Write };

// The error number for a failed call's errno. Only EIO depends on the transfer. A missing folder
// on the path (ENOENT with the parent folder absent) is told apart by the caller, which knows the
// path.
int ioErrorNumber(int errnoValue, FileTransfer transfer);

// The German text for an error number: its own text or "E/A-Fehler <n>".
QString fileErrorText(int errorCode);
