// The source of the paste benchmark's drops: a window that offers a text file's contents as
// another program offers what the user drags from it. A press of the left button in it starts a
// drag of the text, and it puts the same text on the clipboard, so that `xclip -o` fetches the
// same data from the same owner.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(const QString &text)
        : Text(text)
    {
        setWindowTitle(QStringLiteral("Ziehquelle"));
        resize(200, 200);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(Text);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QString Text;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.readAll());
    QGuiApplication::clipboard()->setText(text);
    DragSource source(text);
    source.show();
    return application.exec();
}
