// Where the program's event handlers are dispatched. Every handler connection goes through
// handler(), so an exception that leaves a handler never unwinds through Qt's own frames: it is
// caught right there and shown in the error box, and the program goes on. A handler that runs
// inside another handler's call into Qt (the editor's change event while a command sets the
// text) reports its own error where it happens; the outer handler is not told.
#pragma once

#include <type_traits>

namespace Dispatch {

// Runs call(context) as one handler, catching whatever leaves it.
void runHandler(void (*call)(void *), void *context);

// Runs one handler, catching whatever leaves it. A template over runHandler(), so that wrapping
// every event costs no allocation.
template <typename Handler> void run(Handler &&handler)
{
    using Callable = std::remove_reference_t<Handler>;
    runHandler([](void *callable) { (*static_cast<Callable *>(callable))(); },
               const_cast<void *>(static_cast<const void *>(&handler)));
}

} // namespace Dispatch

// A slot for connect() that runs a member handler of `object` through Dispatch::run.
template <typename Object, typename... Args>
auto handler(Object *object, void (Object::*method)(Args...))
{
    return [object, method](Args... args) { Dispatch::run([&] { (object->*method)(args...); }); };
}
