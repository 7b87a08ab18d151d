/*
 * Sets up a titled, fixed-size dialog whose closing does not count towards quitting the
 * application.
 */
#include "unit2.h"

#include "platform/placement.h"

TAbout *About = nullptr;

TAbout::TAbout(QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Über..."));
    setFixedSize(348, 237);
    setAttribute(Qt::WA_QuitOnClose, false);
    centreOnDesktopWhenFirstShown(this);
}
