// What the Wayland keeper's protocol objects share: where it stands, the text it serves, its
// pastes and the compositor's objects it uses, which go before the connection does.
#pragma once

#include "pastes.h"
#include "state.h"

#include <memory>
#include <string>

struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;

struct Keeper {
    KeeperState state = KeeperState::Watching;
    // The editor runs: its input has not ended.
    bool editorRuns = false;
    // Another client's offer has been the selection since the editor's last text, for the
    // editor's ask after a refusal.
    bool anotherOffer = false;
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const std::string> latin1;
    Pastes pastes;
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    zwlr_data_control_device_v1 *device = nullptr;
    zwlr_data_control_source_v1 *source = nullptr;

    Keeper() = default;
    Keeper(const Keeper &) = delete;
    Keeper &operator=(const Keeper &) = delete;
    ~Keeper();

    // Moves on by `event`.
    void learn(KeeperEvent event) { state = nextState(state, event, editorRuns); }
};
