/*
 * Turns a numeric input/output error code into an exception that carries the code and a German
 * message, specific for the codes listed and generic for the rest.
 */
#include "exceptions.h"

EInOutError::EInOutError(int errorCode)
    : Exception(messageFor(errorCode))
    , ErrorCode(errorCode)
{
}

QString EInOutError::messageFor(int errorCode)
{
    switch (errorCode) {
    case 2:
        return QStringLiteral("Datei nicht gefunden");
    case 3:
        return QStringLiteral("Ungültiger Dateiname");
    case 4:
        return QStringLiteral("Zu viele geöffnete Dateien");
    case 5:
        return QStringLiteral("Dateizugriff verweigert");
    case 100:
        return QStringLiteral("Versuch hinter dem Dateiende zu lesen");
    case 101:
        return QStringLiteral("Zu wenig Speicherplatz");
    case 106:
        return QStringLiteral("Ungültige numerische Eingabe");
    default:
        // An unlisted code stays readable in the message: 103 gives "E/A-Fehler 103".
        return QStringLiteral("E/A-Fehler %1").arg(errorCode);
    }
}
