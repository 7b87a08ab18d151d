#include "app/application.h"

#include "handlers/dispatch.h"
#include "look/hint.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QTranslator>

namespace {

class HintTimingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintWakeUpDelay;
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

    setStyle(new HintTimingStyle);
    setWindowIcon(QIcon(QStringLiteral(":/mainicon.png")));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Dispatch::run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
