// The error numbers: from errno, and their German texts.
#include "message/fileerror.h"

#include <cerrno>

// Turns a failed call's errno into the number reported to the user, which fileErrorText() then
// turns into the text that FileOperationError carries; neither keeps any state.
int ioErrorNumber(int errnoValue, FileTransfer transfer)
{
    switch (errnoValue) {
    case ENOENT:
        return FileError::FileNotFound;
    case ENOTDIR:
        return FileError::PathNotFound;
    case EMFILE:
    case ENFILE:
        return FileError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return FileError::AccessDenied;
    case EROFS:
        return FileError::WriteProtected;
    // The non-blocking flock in checkAndLock() fails with this on a conflicting lock; that
    // function handles a refused record lock itself, because EACCES would come out as 5 here.
    case EWOULDBLOCK:
        return FileError::LockViolation;
    case ENOSPC:
    case EDQUOT:
        return FileError::DiskFull;
    case EIO:
        return transfer == FileTransfer::Read ? FileError::ReadFault : FileError::WriteFault;
    // Unlisted values stay as they are: EEXIST, once replaceWith() runs out of names, is 17 on
    // Linux and reads "E/A-Fehler 17".
    default:
        return errnoValue;
    }
}

QString fileErrorText(int errorCode)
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
    // Also reached by named numbers without a case above: a full disk, 112, reads "E/A-Fehler
    // 112".
    default:
        return QStringLiteral("E/A-Fehler %1").arg(errorCode);
    }
}
