/*
 * Sets up the separate window titled "Hilfe", whose closing does not end the program.
 */
#include "unit3.h"

#include "platform/placement.h"

Thelp *help = nullptr;

Thelp::Thelp(QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Hilfe"));
    resize(480, 296);
    setAttribute(Qt::WA_QuitOnClose, false);
    centreOnDesktopWhenFirstShown(this);
}
