/*
 * Builds a separate window that shows seven lines of help text in a sunken box, with an OK button
 * below. All of it sits at fixed pixel positions on one content widget, which a scroll area
 * filling the window carries. When the window is smaller than the content, the user scrolls;
 * nothing is laid out again. The constructor does all the work, and the OK button only closes the
 * window.
 */
#include "helpwindow.h"

#include "app/dispatch.h"
#include "controls/picturebutton.h"
#include "controls/textsizedlabel.h"
#include "desktop/look.h"
#include "desktop/placement.h"

#include <QLabel>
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
    // Both ends of a drawLine() are painted, so the ranges are chosen to draw each border pixel
    // once. At 449 by 185, right is 448 and bottom 184: the columns x = 0 and x = 448 take all
    // four corners, and the rows run from x = 1 to 447.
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

// Rows are 24 pixels apart and 20 high. The first starts at 24 and the last at 168, ending at 188,
// inside the box that spans 16 to 201.
QLabel *staticText(QWidget *parent, const char *name, int top, const QString &text)
{
    auto *label = new TextSizedLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(windowFont(13));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    label->setGeometry(20, top, 0, 20);
    return label;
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

    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // The content keeps its own fixed size instead of being stretched or squeezed to the viewport.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    ScrollBox->viewport()->setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);

    // Created without a parent; the scroll area takes ownership in setWidget() below.
    Content = new QWidget;
    Content->setFixedSize(ContentSize);
    Content->setBackgroundRole(QPalette::Window);

    Bevel1 = new LoweredBox(Content);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(8, 16, 449, 185);

    StaticText1 = staticText(
        Content, "StaticText1", 24,
        QStringLiteral("Dieses Programm ist ein kleiner Texteditor, mit dem man bequem eine "));
    StaticText2 = staticText(
        Content, "StaticText2", 48,
        QStringLiteral("SMS-Nachricht im Textfeld vorbereiten kann (max. 255 Zeichen)."));
    // The numbers in the names do not give the reading order: StaticText5 at 72 stands between
    // StaticText2 at 48 and StaticText3 at 96. The sentences run on from label to label by
    // position.
    StaticText5 = staticText(
        Content, "StaticText5", 72,
        QStringLiteral("Nebenbei wird die Anzahl der bisher eingegeben Zeichen angezeigt."));
    StaticText3 = staticText(
        Content, "StaticText3", 96,
        QStringLiteral("Über die Zwischenablage kann der Text in eine andere Anwendung"));
    StaticText4 = staticText(
        Content, "StaticText4", 120,
        QStringLiteral("übertragen und dann von dieser verschickt werden (z.B. per Internet)."));
    StaticText6 = staticText(
        Content, "StaticText6", 144,
        QStringLiteral("Für die Arbeit mit der Zwischenablage und dem Textfeld stehen im Menü"));
    StaticText7 =
        staticText(Content, "StaticText7", 168, QStringLiteral("verschiedene Funktionen bereit."));

    BitBtn1 = new PictureButton(Content);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(194, 224, 75, 25);
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn1->setGlyph(loadGlyph(QStringLiteral(":/helpok.bmp"), 2));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    BitBtn1->setFocus();

    // Also turns on background filling for Content, which then paints the Window colour chosen
    // above.
    ScrollBox->setWidget(Content);

    connect(BitBtn1, &QPushButton::clicked, this, handler(this, &HelpWindow::BitBtn1Click));
}

// WA_DeleteOnClose is not set in the constructor, so by default close() only hides the window and
// the object can be shown again.
void HelpWindow::BitBtn1Click()
{
    close();
}
