// Where handlers run: the catch around every handler.
#include "handlers/dispatch.h"

#include "handlers/errorbox.h"

namespace Dispatch {

void runHandler(void (*call)(void *), void *context)
{
    try {
        call(context);
    } catch (...) {
        showErrorBox(std::current_exception());
    }
}

} // namespace Dispatch
