// Reads the program's own pictures. Each is read by the format its name ends in (".bmp", ".png",
// ".jpg"), which Qt reads itself or through the one image plug-in of that format. A QImage made
// from a file name instead asks every image plug-in installed whether it reads the file, which
// loads each of them, with the libraries they need, into the process: a few milliseconds of every
// start-up, for pictures whose format the program knows.
#pragma once

#include <QImage>
#include <QString>

// The picture at `resource` (":/name.format"); a null image when it cannot be read.
QImage readPicture(const QString &resource);
