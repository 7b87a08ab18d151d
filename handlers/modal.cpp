// The seam through which every modal dialog is shown.
#include "handlers/modal.h"

#include <QDialog>

namespace {

// The tests' replacement for QDialog::exec(); empty in the program.
Modal::Runner runner;

} // namespace

namespace Modal {

int exec(QDialog &dialog)
{
    // A modal dialog ends with the program's run. The error boxes have no parent, so that they
    // stand centred on the screen; without this, one that is open would count as a window of the
    // program's own, and closing the main window (on a signal or at the session's end) would
    // leave the program running with the box until it was answered.
    dialog.setAttribute(Qt::WA_QuitOnClose, false);
    return runner ? runner(dialog) : dialog.exec();
}

void setRunner(Runner replacement)
{
    runner = std::move(replacement);
}

} // namespace Modal
