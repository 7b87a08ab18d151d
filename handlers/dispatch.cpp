#include "handlers/dispatch.h"

#include "handlers/errorbox.h"

#include <QDialog>

namespace {

// The tests' replacement for QDialog::exec(); empty in the program.
Dispatch::ModalRunner modalRunner;

} // namespace

namespace Dispatch {

void runHandler(void (*call)(void *), void *context)
{
    try {
        call(context);
    } catch (...) {
        showErrorBox(std::current_exception());
    }
}

int execModal(QDialog &dialog)
{
    return modalRunner ? modalRunner(dialog) : dialog.exec();
}

void setModalRunner(ModalRunner runner)
{
    modalRunner = std::move(runner);
}

} // namespace Dispatch
