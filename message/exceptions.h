// The program's exceptions. Whatever escapes an event handler is one of these (or a
// std::exception from the library); the dispatch guard shows its message in the error box.
#pragma once

#include <QString>

#include <exception>

// Base of the program's own exceptions: a German message for the user, and the name of its kind
// as the text of a failure at start-up names it ("Exception" for this base).
class ProgramError : public std::exception {
public:
    explicit ProgramError(QString message, const char *kind = "Exception")
        : text(std::move(message))
        , utf8(text.toUtf8())
        , kindName(kind)
    {
    }
    const char *what() const noexcept override { return utf8.constData(); }

    const QString &message() const { return text; }
    const char *kind() const { return kindName; }

private:
    QString text;
    QByteArray utf8;
    const char *kindName;
};

// A number did not fit its declared range, e.g. a character count above 255.
class RangeError : public ProgramError {
public:
    RangeError()
        : ProgramError(QStringLiteral("Fehler bei Bereichsprüfung"), "ERangeError")
    {
    }
};

// The windowing system cannot be reached: no display is named, or the named one does not answer.
class DisplayError : public ProgramError {
public:
    DisplayError()
        : ProgramError(QStringLiteral("Keine Verbindung zur Anzeige"), "EDisplayError")
    {
    }
};

// A file operation after the opening failed. Carries the error number the user sees (fileerror.h)
// and its German text.
class FileOperationError : public ProgramError {
public:
    explicit FileOperationError(int errorNumber);

    int errorNumber() const { return number; }

private:
    int number;
};
