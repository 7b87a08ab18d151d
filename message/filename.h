// File names are bytes, and the file dialog hands them out decoded: this finds the bytes a decoded
// path came from. The message file layer reads and saves under them; the file dialogs check with
// it that a chosen name names one file.
#pragma once

#include "message/fileerror.h"

#include <QByteArray>
#include <QString>

// The bytes of the file name that the path was decoded from (with U+FFFD for what is not UTF-8).
// A name that survives decoding is encoded again; for one that does not, the folder's one entry
// whose name decodes the same is taken, or the name encoded as it stands where there is none (or
// the folder cannot be listed). 0, or FileError::AmbiguousName where two entries decode the same.
int nameOnDisk(const QString &path, QByteArray &bytes);
