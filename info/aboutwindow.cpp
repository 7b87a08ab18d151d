/*
 * Builds a fixed-size, application-modal dialog whose picture, four labels and OK button are
 * placed by pixel position in the constructor. Text colours are set as each label is made and
 * again in changeEvent(), because they are computed against the window's current background. The
 * picture stays empty until showEvent() fills it. Key handling swallows Esc and Enter, so the
 * dialog ends through close(), which the OK button reaches by way of the handler wrapper.
 */
#include "aboutwindow.h"

#include "app/dispatch.h"
#include "controls/picturebutton.h"
#include "controls/textsizedlabel.h"
#include "desktop/look.h"
#include "desktop/placement.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

const QColor Background(52, 243, 172);

QLabel *label(QWidget *parent, const char *name, const QPoint &topLeft, int height,
              const QFont &font, const QString &text)
{
    auto *label = new TextSizedLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Reads the parent's Window colour, so the parent's palette must be final before a label is
    // made.
    setTextColour(label, Navy, parent->palette().color(QPalette::Window));
    label->setGeometry(QRect(topLeft, QSize(0, height)));
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Über..."));
    setFixedSize(348, 237);
    setFont(windowFont(11));
    setWindowModality(Qt::ApplicationModal);
    // Closing this window must not count as closing the last one, which would let Qt end the
    // program.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Background);
    setPalette(colours);
    setAutoFillBackground(true);
    placeWhenFirstShown(this, std::nullopt, FrameRequest::OnceOnScreen);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(32, 16, 57, 57);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAccessibleName(QStringLiteral("Programmbild: Handy mit Stift"));

    Label1 =
        label(this, "Label1", {128, 16}, 37, windowFont(32, true), QStringLiteral("KESTA-SMS"));
    Label2 = label(this, "Label2", {128, 64}, 13, windowFont(11),
                   QStringLiteral("Version 1.1 – Freeware"));
    Label3 = label(this, "Label3", {32, 112}, 16, windowFont(13),
                   QStringLiteral("Dieses Programm entstand auf"));
    Label4 =
        label(this, "Label4", {32, 136}, 16, windowFont(13), QStringLiteral("Anregung von Kesta."));

    BitBtn1 = new PictureButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(136, 184, 75, 25);
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn1->setGlyph(loadGlyph(QStringLiteral(":/aboutok.bmp"), 2));
    // Qt makes push buttons in a dialog auto-default, which would let Enter press OK from
    // elsewhere in the window.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    BitBtn1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, handler(this, &AboutWindow::BitBtn1Click));
}

// QDialog would reject on Esc and click a default button on Enter. Accepting the event here also
// stops it from travelling on to a parent.
void AboutWindow::keyPressEvent(QKeyEvent *event)
{
    // Neither a cancel nor a default button: Esc and Enter leave the window as it is.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        break;
    default:
        QDialog::keyPressEvent(event);
        break;
    }
}

// Label4 is the last label created, so once it is set all four exist. Before that the pointers are
// null, and the palette change made in the constructor passes without touching them.
void AboutWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The window's own palette is set before its labels exist.
    if (isPaletteChange(event) && Label4)
        for (QLabel *text : {Label1, Label2, Label3, Label4})
            setTextColour(text, Navy, palette().color(QPalette::Window));
}

void AboutWindow::showEvent(QShowEvent *event)
{
    // A pixmap that failed to load stays null, so the next show tries again.
    if (Image1->pixmap().isNull())
        Image1->setPixmap(QPixmap(QStringLiteral(":/about.jpg")));
    QDialog::showEvent(event);
}

// For a visible dialog close() ends in reject(), as the close box does, so exec() returns Rejected
// either way.
void AboutWindow::BitBtn1Click()
{
    close();
}
