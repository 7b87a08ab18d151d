#include "core/exceptions.h"

EInOutError::EInOutError(int errorCode)
    : Exception(messageFor(errorCode))
    , ErrorCode(errorCode)
{
}

QString EInOutError::messageFor(int errorCode)
{
    switch (errorCode) {
    case FileError::FileNotFound:
        return QStringLiteral("Datei nicht gefunden");
    case FileError::PathNotFound:
        return QStringLiteral("Ungültiger Dateiname");
    case FileError::TooManyOpenFiles:
        return QStringLiteral("Zu viele geöffnete Dateien");
    case FileError::AccessDenied:
        return QStringLiteral("Dateizugriff verweigert");
    case FileError::ReadBeyondEnd:
        return QStringLiteral("Versuch hinter dem Dateiende zu lesen");
    case FileError::DiskWriteError:
        return QStringLiteral("Zu wenig Speicherplatz");
    case FileError::InvalidNumericFormat:
        return QStringLiteral("Ungültige numerische Eingabe");
    default:
        return QStringLiteral("E/A-Fehler %1").arg(errorCode);
    }
}
