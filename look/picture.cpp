// Reading the program's own pictures by the format their names end in.
#include "look/picture.h"

#include <QFileInfo>
#include <QImageReader>

QImage readPicture(const QString &resource)
{
    QImageReader reader(resource, QFileInfo(resource).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
