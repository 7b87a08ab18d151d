// The application object: Qt's German catalogue, the tool-tip timing, the icon and the desktop
// name, and the backstop that shows an exception escaping an event in the error box.
#include "app/application.h"

#include "handlers/dispatch.h"
#include "look/picture.h"
#include "look/tooltip.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QProxyStyle>
#include <QTranslator>

namespace {

class ToolTipTimingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return ToolTipWakeUpDelay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Lets Wayland desktops match the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral(VIVURADU_APP_ID));

    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);

    setStyle(new ToolTipTimingStyle);
    setWindowIcon(QIcon(QPixmap::fromImage(readPicture(QStringLiteral(":/mainicon.png")))));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Dispatch::run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
