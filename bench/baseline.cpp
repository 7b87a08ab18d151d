// The baseline of the start-up benchmark: a minimal Qt Widgets program with the same kinds of
// widgets as the editor's main window (menu bar, multi-line editor, line edit, label, picture
// buttons) and nothing else.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    auto *client = new QWidget;
    client->setFixedSize(474, 433);
    window.setCentralWidget(client);
    for (const char *menu : {"&Datei", "&Bearbeiten", "&Hilfe"}) {
        QMenu *items = window.menuBar()->addMenu(QString::fromLatin1(menu));
        for (int i = 0; i < 4; ++i)
            items->addAction(QStringLiteral("Eintrag %1").arg(i));
    }
    (new QTextEdit(client))->setGeometry(16, 56, 441, 321);
    (new QLineEdit(QStringLiteral("0"), client))->setGeometry(96, 392, 65, 28);
    (new QLabel(QStringLiteral("Zeichen:"), client))->move(16, 398);
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    for (int i = 0; i < 9; ++i) {
        auto *button = new QPushButton(QIcon(picture), QString(), client);
        button->setGeometry(8 + 46 * i, 3, 38, 39);
    }
    window.show();
    return QApplication::exec();
}
