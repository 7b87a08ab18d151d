// The Wayland keeper's states and every transition between them.
#include "state.h"

KeeperState nextState(KeeperState state, KeeperEvent event, bool editorRuns)
{
    using enum KeeperState;
    using enum KeeperEvent;
    if (event == DeviceFinished)
        return Ended;
    switch (state) {
    case Watching:
        if (event == EditorsOfferSelected)
            return EditorsOffer;
        // The editor ended without its offer ever becoming the selection: it owned nothing.
        if (event == EditorEnded)
            return Ended;
        return Watching;
    case EditorsOffer:
    case EditorLeft:
        // The editor offers again while the keeper waits for a clipboard manager; another
        // client's offer (a manager's among them) after the editor's ends the keeper.
        if (event == EditorsOfferSelected)
            return EditorsOffer;
        if (event == NoneSelected)
            return EditorLeft;
        if (event == OtherSelected)
            return Ended;
        if (event == SelectionTaken)
            return Serving;
        return state;
    case Serving:
        // Beside an editor that runs, the offer that replaced the keeper's source may be the
        // editor's made again: the keeper waits beside it once more, and the selection that
        // follows tells whose it is. The keeper's own source announced back changes nothing.
        if (event == SourceCancelled)
            return editorRuns ? EditorsOffer : Ended;
        return Serving;
    case Ended:
        break;
    }
    return Ended;
}
