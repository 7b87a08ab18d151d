// The information windows following the main window's minimising and restoring.
#include "placement/follower.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// A child of the secondary window, so it is destroyed along with it and can hold that window by
// plain pointer; the main window may go first, hence the QPointer, which the destructor checks.
class MainWindowFollower : public QObject {
public:
    MainWindowFollower(QWidget *secondary, QWidget *mainWindow)
        : QObject(secondary)
        , secondary(secondary)
        , mainWindow(mainWindow)
    {
        mainWindow->installEventFilter(this);
    }

    ~MainWindowFollower() override
    {
        if (mainWindow)
            mainWindow->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowStateChange || watched != mainWindow)
            return false;
        if (mainWindow->isMinimized()) {
            // A window already hidden or minimised by itself is left alone and the flag stays
            // false, so that restoring the main window does not bring it up.
            if (secondary->isVisible() && !secondary->isMinimized()) {
                hiddenWithMainWindow = true;
                secondary->hide();
            }
        } else if (hiddenWithMainWindow) {
            // Back beside the main window, which keeps the input.
            hiddenWithMainWindow = false;
            secondary->show();
            mainWindow->activateWindow();
        }
        // Watching only: the main window still handles its own state change.
        return false;
    }

private:
    QWidget *secondary;
    QPointer<QWidget> mainWindow;
    bool hiddenWithMainWindow = false;
};

} // namespace

void followMinimising(QWidget *secondary, QWidget *mainWindow)
{
    new MainWindowFollower(secondary, mainWindow);
}
