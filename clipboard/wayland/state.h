// Where the Wayland keeper stands beside the editor, and every way it moves on: the one place
// that says how what the compositor and the editor tell changes what the keeper does.
#pragma once

enum class KeeperState {
    // Beside the editor, the selection not the editor's offer (none of its offers yet, or the
    // selection as the keeper found it).
    Watching,
    // The selection is the editor's offer.
    EditorsOffer,
    // The editor's offer has gone, and no other client's took its place: the keeper takes the
    // selection over, unless a clipboard manager takes the text first.
    EditorLeft,
    // The keeper's own source is the selection, or on its way to be.
    Serving,
    // Another client copied, the editor ended owning nothing, or the compositor went away.
    Ended,
};

// What the keeper learns.
enum class KeeperEvent {
    // The selection is now the editor's offer, none, or another client's offer.
    EditorsOfferSelected,
    NoneSelected,
    OtherSelected,
    // The keeper's source was replaced by another offer.
    SourceCancelled,
    // The keeper has set its own source as the selection.
    SelectionTaken,
    // The editor's input has ended: it has ended.
    EditorEnded,
    // The compositor has let go of the keeper's device.
    DeviceFinished,
};

// The state after `event` in `state`; `editorRuns` while the editor's input is open.
KeeperState nextState(KeeperState state, KeeperEvent event, bool editorRuns);
