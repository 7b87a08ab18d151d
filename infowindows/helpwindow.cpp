// The help window's controls, laid out and wired.
#include "infowindows/helpwindow.h"

#include "handlers/dispatch.h"
#include "infowindows/windowparts.h"
#include "look/look.h"
#include "look/picturebutton.h"
#include "placement/placement.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A sunken box of one-pixel lines: shadow along the top and left, highlight along the bottom and
// right; the inside is left as it is.
class LoweredBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The vertical lines own all four corners and the horizontal ones stop a pixel short of them,
    // so no pixel is drawn in both colours. At 449 by 185 pixels, right is 448 and bottom 184, and
    // the horizontal lines run from x = 1 to 447. The colours are read at each painting and so
    // follow the palette.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int right = width() - 1;
        const int bottom = height() - 1;
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, bottom, 0, 0);
        painter.drawLine(1, 0, right - 1, 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(right, 0, right, bottom);
        painter.drawLine(right - 1, bottom, 1, bottom);
    }
};

// One line of the text, `top` pixels down the box.
void line(QWidget *parent, const char *name, int top, const QString &text)
{
    textLabel(parent, name, {20, top}, 20, windowFont(13), text);
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Hilfe"));
    setFont(windowFont(11));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(FallbackClientSize);
    placeWhenFirstShown(this, OuterSize, FrameRequest::OnceOnScreen);

    auto *scrollArea = new QScrollArea(this);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The content keeps its fixed size, and scroll bars appear when the viewport is smaller. At
    // the fallback client size of 472 by 269 the 457 by 249 content fits without them.
    scrollArea->setWidgetResizable(false);
    // Keeps the scroll area from taking the keyboard focus from the OK button.
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea);

    // Made without a parent; setWidget below puts it into the scroll area, which then owns it and
    // everything in it.
    auto *content = new QWidget;
    // ContentSize ends exactly at the outermost controls: the box reaches 8 + 449 = 457 across and
    // the OK button 224 + 25 = 249 down. Moving or enlarging either means changing ContentSize
    // too, or the control is cut off.
    content->setFixedSize(ContentSize);
    content->setBackgroundRole(QPalette::Window);

    auto *box = new LoweredBox(content);
    box->setObjectName(QStringLiteral("Bevel1"));
    box->setGeometry(8, 16, 449, 185);

    // The lines are siblings of the box, made after it and so stacked above it. Their tops count
    // from the content's upper edge: 24 lies 8 pixels below the box's top at 16. Each next line
    // starts 24 pixels lower, which leaves 4 pixels between labels 20 high.
    line(content, "StaticText1", 24,
         QStringLiteral("Dieses Programm ist ein kleiner Texteditor, mit dem man bequem eine "));
    line(content, "StaticText2", 48,
         QStringLiteral("SMS-Nachricht im Textfeld vorbereiten kann (max. 255 Zeichen)."));
    line(content, "StaticText5", 72,
         QStringLiteral("Nebenbei wird die Anzahl der bisher eingegeben Zeichen angezeigt."));
    line(content, "StaticText3", 96,
         QStringLiteral("Über die Zwischenablage kann der Text in eine andere Anwendung"));
    line(content, "StaticText4", 120,
         QStringLiteral("übertragen und dann von dieser verschickt werden (z.B. per Internet)."));
    line(content, "StaticText6", 144,
         QStringLiteral("Für die Arbeit mit der Zwischenablage und dem Textfeld stehen im Menü"));
    line(content, "StaticText7", 168, QStringLiteral("verschiedene Funktionen bereit."));

    PictureButton *ok = okButton(content, {194, 224, 75, 25}, QStringLiteral(":/helpok.bmp"));

    scrollArea->setWidget(content);

    connect(ok, &QPushButton::clicked, this, handler(this, &HelpWindow::dismiss));
}

void HelpWindow::dismiss()
{
    close();
}
