#include "dispatch.h"

#include "errorbox.h"

#include <QDialog>

namespace {

// How many handlers are running, one inside another; the error of an inner one waits in
// `pending` for the outer one.
int depth = 0;
std::exception_ptr pending;
Dispatch::ModalRunner modalRunner;

} // namespace

namespace Dispatch {

void runHandler(void (*call)(void *), void *context)
{
    ++depth;
    try {
        call(context);
        raisePending();
    } catch (...) {
        --depth;
        if (depth > 0)
            pending = std::current_exception();
        else
            showErrorBox(std::current_exception());
        return;
    }
    --depth;
}

void raisePending()
{
    if (pending)
        std::rethrow_exception(std::exchange(pending, nullptr));
}

int execModal(QDialog &dialog)
{
    // The modal loop dispatches on its own; its handlers report their errors at once, and an
    // error kept for the handler that opened the dialog waits until the dialog has closed.
    const int outerDepth = std::exchange(depth, 0);
    std::exception_ptr outerPending = std::exchange(pending, nullptr);
    const int result = modalRunner ? modalRunner(dialog) : dialog.exec();
    depth = outerDepth;
    pending = std::move(outerPending);
    return result;
}

void setModalRunner(ModalRunner runner)
{
    modalRunner = std::move(runner);
}

} // namespace Dispatch
