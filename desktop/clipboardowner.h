// Sets the clipboard for a window as a Wayland compositor accepts it. A compositor takes the
// clipboard only from the client whose surface has the keyboard focus. A command chosen from the
// keyboard menu runs once the menu has closed, while the focus is on its way back to the window;
// KWin then refuses the clipboard and keeps what it held. The data therefore waits until Qt
// reports the window focused, and is offered once more when KWin refused that very offer, as the
// focus comes back from the menu; a clipboard that another program may have set meanwhile is
// never taken back. On X11 it goes on the clipboard at once.
#pragma once

class QMimeData;
class QWidget;

// Puts `data` on the clipboard (taking it over) on behalf of the window of `widget`; a later call
// for the same window replaces data that still waits.
void setClipboardFromWindow(QWidget *widget, QMimeData *data);
