// The baselines of the start-up benchmark: a minimal Qt Widgets program with the same kinds of
// widgets as the editor's main window (menu bar, multi-line editor, line edit, label, picture
// buttons) and nothing else. Bare, it draws in Qt's default font; given the argument `faces`, it
// draws in the design's four faces as the editor does (Liberation Sans at 11 and 16 pixels,
// regular and bold): the floor for any program that draws this design.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>

#include <cstring>

namespace {

QFont face(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const bool faces = argc > 1 && std::strcmp(argv[1], "faces") == 0;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    if (faces)
        window.setFont(face(11, false));
    auto *client = new QWidget;
    client->setFixedSize(474, 433);
    window.setCentralWidget(client);
    for (const char *menu : {"&Datei", "&Bearbeiten", "&Hilfe"}) {
        QMenu *items = window.menuBar()->addMenu(QString::fromLatin1(menu));
        for (int i = 0; i < 4; ++i)
            items->addAction(QStringLiteral("Eintrag %1").arg(i));
    }
    auto *editor = new QTextEdit(client);
    editor->setGeometry(16, 56, 441, 321);
    auto *counter = new QLineEdit(QStringLiteral("0"), client);
    counter->setGeometry(96, 392, 65, 28);
    auto *label = new QLabel(QStringLiteral("Zeichen:"), client);
    label->move(16, 398);
    if (faces) {
        editor->setFont(face(16, false));
        counter->setFont(face(16, true));
        label->setFont(face(11, true));
    }
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    for (int i = 0; i < 9; ++i) {
        auto *button = new QPushButton(QIcon(picture), QString(), client);
        button->setGeometry(8 + 46 * i, 3, 38, 39);
    }
    window.show();
    return QApplication::exec();
}
