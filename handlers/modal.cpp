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
    return runner ? runner(dialog) : dialog.exec();
}

void setRunner(Runner replacement)
{
    runner = std::move(replacement);
}

} // namespace Modal
