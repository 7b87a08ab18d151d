// The program's exception types. Whatever escapes an event handler is one of these (or a
// std::exception from the library); the dispatch guard shows its message in the error box.
#pragma once

#include <QString>

#include <exception>

// Base of the program's own exceptions: a German message for the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : Message(std::move(message))
        , utf8(Message.toUtf8())
    {
    }
    const char *what() const noexcept override { return utf8.constData(); }

    const QString Message;

private:
    const QByteArray utf8;
};

// A number did not fit its declared range, e.g. a character count above 255.
class ERangeError : public Exception {
public:
    ERangeError()
        : Exception(QStringLiteral("Fehler bei Bereichsprüfung"))
    {
    }
};

// The windowing system cannot be reached: no display is named, or the named one does not answer.
class EDisplayError : public Exception {
public:
    EDisplayError()
        : Exception(QStringLiteral("Keine Verbindung zur Anzeige"))
    {
    }
};

// The error numbers of the file operations that the user sees, besides the system's own errno
// values passed on unchanged. Those with a text of their own are listed in EInOutError::messageFor.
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

// A file operation after the opening failed. Carries the error number the user sees.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);

    // The German message for an error number: its own text or "E/A-Fehler <n>".
    static QString messageFor(int errorCode);

    const int ErrorCode;
};
