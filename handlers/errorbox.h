// The application's title and the two boxes in which the program reports failures it did not
// handle itself: the error box for an exception that left an event handler, and the final box
// for a failure while the program starts.
#pragma once

#include <QString>

#include <exception>

// The title derived from the program file's path: the name after the last separator (slash or
// backslash), cut at its first full stop, everything after the first character in lower case.
QString titleFromProgramPath(const QString &path);

// The title of this program, derived once from its program file.
const QString &applicationTitle();

// A message as the error box shows it: a full stop is appended unless the message is empty or
// its last character is a control character, a blank or a punctuation mark from '!' to '.'.
QString errorBoxText(const QString &message);

// The German message of an exception, whatever its type.
QString messageOf(const std::exception_ptr &error);

// Shows the error box: the title as caption, the error icon, the text, one OK button.
void showErrorBox(const std::exception_ptr &error);

// The message dialog of the error kind with which a command reports a failure itself: captioned
// "Fehler", the error icon, the text and one OK button that Enter and Escape both press.
void showErrorMessage(const QString &text);

// The text of the final box shown when the program cannot start.
QString startupFailureText(const std::exception_ptr &error, const QString &programPath);

// Shows the final box captioned "Anwendungsfehler".
void showStartupFailure(const std::exception_ptr &error);

// Writes the final box's text to standard error, for a failure where no box can be shown.
void writeStartupFailure(const std::exception_ptr &error);
