// Where the program's event handlers are dispatched. Every handler connection goes through
// handler(), so an exception that leaves a handler never unwinds through Qt's own frames: it is
// caught here and shown in the error box, and the program goes on.
//
// A handler may run inside another handler's call into Qt (the editor's change event while the
// open command sets the text). Its exception is then kept and raised again by raisePending() in
// the outer handler as soon as the Qt call returns, so the outer command stops at that step.
//
// Every modal dialog runs through execModal(), the seam that tests replace so that no test ever
// waits on a real dialog. A modal loop starts a fresh dispatch level: an error inside it is shown
// at once and the dialog goes on.
#pragma once

#include <exception>
#include <functional>

class QDialog;

namespace Dispatch {

// The bookkeeping of run(): a handler starts, ends, or fails with an exception.
void enter();
void leave();
void fail(std::exception_ptr error);

// Raises again an exception kept from a handler that ran inside the current one.
void raisePending();

// Runs one handler, catching whatever leaves it. A template, so that wrapping every event
// costs no allocation.
template <typename Handler> void run(Handler &&handler)
{
    enter();
    try {
        handler();
        raisePending();
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    leave();
}

// Shows a dialog modally and returns its result.
int execModal(QDialog &dialog);

// Replaces how execModal() shows a dialog; an empty function restores the real exec().
using ModalRunner = std::function<int(QDialog &)>;
void setModalRunner(ModalRunner runner);

} // namespace Dispatch

// A slot for connect() that runs a member handler of `object` through Dispatch::run.
template <typename Object, typename... Args>
auto handler(Object *object, void (Object::*method)(Args...))
{
    return [object, method](Args... args) { Dispatch::run([&] { (object->*method)(args...); }); };
}
