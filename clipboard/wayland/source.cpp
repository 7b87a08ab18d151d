// The Wayland keeper's own data source, serving the text last sent.
#include "source.h"

#include "clipboard/keeperlink/latin1.h"
#include "data-control-client-protocol.h"
#include "keeper.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

// The types a Wayland program finds the text under, and the X targets that the compositor's
// X bridge passes on under their own names.
constexpr std::array<const char *, 5> MimeTypes{"text/plain;charset=utf-8", "text/plain",
                                                "UTF8_STRING", "STRING", "TEXT"};

void send(void *data, zwlr_data_control_source_v1 *, const char *mimeType, std::int32_t fd)
{
    auto *keeper = static_cast<Keeper *>(data);
    keeper->pastes.start(fd,
                         std::string_view(mimeType) == "STRING" ? keeper->latin1 : keeper->text);
}

void cancelled(void *data, zwlr_data_control_source_v1 *)
{
    static_cast<Keeper *>(data)->learn(KeeperEvent::SourceCancelled);
}

constexpr zwlr_data_control_source_v1_listener SourceListener{send, cancelled};

} // namespace

void takeSelection(Keeper &keeper, const std::string &text)
{
    keeper.text = std::make_shared<const std::string>(text);
    keeper.latin1 = std::make_shared<const std::string>(latin1(text));
    if (keeper.source)
        zwlr_data_control_source_v1_destroy(keeper.source);
    keeper.source = zwlr_data_control_manager_v1_create_data_source(keeper.manager);
    zwlr_data_control_source_v1_add_listener(keeper.source, &SourceListener, &keeper);
    for (const char *type : MimeTypes)
        zwlr_data_control_source_v1_offer(keeper.source, type);
    zwlr_data_control_device_v1_set_selection(keeper.device, keeper.source);
    keeper.learn(KeeperEvent::SelectionTaken);
}
