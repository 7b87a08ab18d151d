// The clipboard's copy: the text set on the clipboard and handed to the keeper beside the program.
#include "clipboard/clipboard.h"

#include "clipboard/handover.h"
#include "clipboard/platformname.h"
#include "clipboard/waylandoffer.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>

Clipboard::Clipboard()
    : Clipboard(std::make_unique<Handover>())
{
}

Clipboard::Clipboard(std::unique_ptr<Handover> handover)
    : handover(std::move(handover))
{
}

// Defined here, where Handover is a complete type, as the unique_ptr needs to delete it.
Clipboard::~Clipboard() = default;

void Clipboard::copy(QWidget &widget, QMimeData *data)
{
    // Null until the widget's top-level window has been given a native window; copy() then takes
    // the direct path below, even on Wayland.
    QWindow *window = widget.window()->windowHandle();
    if (window) {
        // An offer left from an earlier copy goes before the new data is set or offered.
        // findChildren returns a list of its own, so deleting children does not disturb the loop.
        for (WaylandOffer *earlier :
             window->findChildren<WaylandOffer *>(Qt::FindDirectChildrenOnly))
            delete earlier;
    }
    if (!window || !isWaylandPlatform(QGuiApplication::platformName())) {
        handover->set(data);
        return;
    }
    new WaylandOffer(window, data, *handover);
}
