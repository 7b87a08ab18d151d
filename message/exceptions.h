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

// A file operation after the opening failed. Carries the error number the user sees (fileerror.h)
// and its German text.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);

    const int ErrorCode;
};
