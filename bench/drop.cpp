// The paste benchmark's drop in one process: the main window on the screen takes a drop of a
// large text, as the X drag and drop protocol hands it over once it has arrived, and the time runs
// from the drop until the counter shows 255. The floor is what every receiver of the text pays
// however little it keeps: decoding the UTF-8 that the transfer brings. Rounds interleaved;
// medians.
//
//     bench_drop [ROUNDS]
#include "controls/messageedit.h"
#include "editor/mainwindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QByteArray logOfSize(qsizetype size)
{
    QByteArray log;
    for (int number = 0; log.size() < size; ++number)
        log += QStringLiteral("Zeile %1: Grüße aus der Protokolldatei, Maße und Gewichte prüfen.\n")
                   .arg(number, 8, 10, QChar(u'0'))
                   .toUtf8();
    return log;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from dropping the text on the editor until the counter shows 255.
double drop(MessageEdit *editor, QLineEdit *counter, const QByteArray &utf8)
{
    QMimeData data;
    data.setData(QStringLiteral("text/plain"), utf8);
    const QPoint at = editor->viewport()->rect().center();
    QElapsedTimer timer;
    timer.start();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &dropped);
    QApplication::processEvents();
    const double milliseconds = timer.nsecsElapsed() / 1e6;
    if (counter->text() != u"255")
        std::fprintf(stderr, "the counter shows %s\n", qPrintable(counter->text()));
    editor->clearText();
    return milliseconds;
}

double decode(const QByteArray &utf8)
{
    QElapsedTimer timer;
    timer.start();
    const QString text = QString::fromUtf8(utf8);
    const double milliseconds = timer.nsecsElapsed() / 1e6;
    if (text.isEmpty())
        std::fprintf(stderr, "nothing decoded\n");
    return milliseconds;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    MainWindow form;
    form.show();
    auto *editor = form.findChild<MessageEdit *>(QStringLiteral("Editor1"));
    auto *counter = form.findChild<QLineEdit *>(QStringLiteral("Zeich"));
    std::printf("rounds: %d, a drop on the main window in one process; medians\n", rounds);
    std::fflush(stdout);
    for (const qsizetype mebibytes : {1, 40}) {
        const QByteArray utf8 = logOfSize(mebibytes * 1024 * 1024);
        std::vector<double> drops, decodes;
        drop(editor, counter, utf8);
        for (int round = 0; round < rounds; ++round) {
            decodes.push_back(decode(utf8));
            drops.push_back(drop(editor, counter, utf8));
        }
        std::printf("%2lld MiB  UTF-8 decode %8.1f ms   drop to 255 %8.1f ms   %5.2fx the decode\n",
                    static_cast<long long>(mebibytes), median(decodes), median(drops),
                    median(drops) / median(decodes));
        std::fflush(stdout);
    }
    return 0;
}
