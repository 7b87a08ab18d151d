// The About window's controls, laid out and wired.
#include "infowindows/aboutwindow.h"

#include "handlers/dispatch.h"
#include "infowindows/windowparts.h"
#include "look/look.h"
#include "look/picture.h"
#include "look/picturebutton.h"
#include "placement/placement.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

const QColor Background(52, 243, 172);

} // namespace

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Über..."));
    setFixedSize(348, 237);
    // Child widgets without a font of their own inherit this one, as the OK button does unless it
    // sets another.
    setFont(windowFont(11));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Background);
    setPalette(colours);
    setAutoFillBackground(true);
    placeWhenFirstShown(this, std::nullopt, FrameRequest::OnceOnScreen);

    // The label stays empty here; showEvent fills it.
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(32, 16, 57, 57);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setAccessibleName(QStringLiteral("Programmbild: Handy mit Stift"));

    // The four pointers are assigned together once all the labels exist, so changeEvent need only
    // test the last one to know that the whole array is filled.
    texts = {
        textLabel(this, "Label1", {128, 16}, 37, windowFont(32, true), QStringLiteral("KESTA-SMS")),
        textLabel(this, "Label2", {128, 64}, 13, windowFont(11),
                  QStringLiteral("Version " VIVURADU_VERSION " – Freeware")),
        textLabel(this, "Label3", {32, 112}, 16, windowFont(13),
                  QStringLiteral("Dieses Programm entstand auf")),
        textLabel(this, "Label4", {32, 136}, 16, windowFont(13),
                  QStringLiteral("Anregung von Kesta.")),
    };
    // The palette change above came while the array still held null pointers and coloured nothing,
    // so the labels get their first colours here.
    for (QLabel *text : texts)
        setTextColour(text, Navy, palette().color(QPalette::Window));

    PictureButton *ok = okButton(this, {136, 184, 75, 25}, QStringLiteral(":/aboutok.bmp"));
    connect(ok, &QPushButton::clicked, this, handler(this, &AboutWindow::dismiss));
}

// A key arrives here only after the focused child has ignored it. Accepting it keeps it from
// QDialog, whose own handler would reject the dialog on Esc and click a default button on Enter.
// Key_Return is the main key and Key_Enter the one on the keypad, so both are named.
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

void AboutWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The window's own palette is set before its labels exist.
    if (isPaletteChange(event) && texts.back())
        for (QLabel *text : texts)
            setTextColour(text, Navy, palette().color(QPalette::Window));
}

void AboutWindow::showEvent(QShowEvent *event)
{
    // A null pixmap serves as the "not loaded yet" mark, so later showings reuse the decoded
    // picture. Should reading give a null image, the mark stays and the next showing tries again.
    if (picture->pixmap().isNull())
        picture->setPixmap(QPixmap::fromImage(readPicture(QStringLiteral(":/about.jpg"))));
    QDialog::showEvent(event);
}

void AboutWindow::dismiss()
{
    // Goes through the same close event as the title bar's close box, which QDialog turns into a
    // reject; OK therefore reports no acceptance to a caller.
    close();
}
