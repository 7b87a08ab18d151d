// The bytes of a file name that the file dialog hands out decoded.
#include "message/filename.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>

int nameOnDisk(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            bytes.append('/');
        const QString &part = parts[i];
        // A name without U+FFFD came from valid UTF-8 and goes back to the same bytes.
        if (!part.contains(QChar::ReplacementCharacter)) {
            bytes.append(QFile::encodeName(part));
            continue;
        }
        // Only here is the folder listed: for the entries whose names decode to the part.
        QByteArray match = QFile::encodeName(part);
        int matches = 0;
        // A folder that cannot be listed leaves the name as it stands; opening it tells the rest.
        DIR *folder = ::opendir(i == 0 ? "." : bytes.constData());
        while (const dirent *found = folder != nullptr ? ::readdir(folder) : nullptr) {
            const QByteArray candidate(found->d_name);
            if (QFile::decodeName(candidate) == part) {
                match = candidate;
                ++matches;
            }
        }
        if (folder != nullptr)
            ::closedir(folder);
        // Two files that look the same: neither is taken for the other.
        if (matches > 1)
            return FileError::AmbiguousName;
        bytes.append(match);
    }
    return 0;
}
