// The whole-text commands of the main window: copy, cut, paste and delete, each started from its
// menu item and from its tool-bar button.
#include "editor/unit1.h"
#include "platform/bitbtn.h"
#include "platform/richedit.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

using namespace WidgetTesting;

namespace {

struct Command {
    const char *name;
    QAction *TForm1::*item;
    TBitBtn *TForm1::*button;
};

const Command Commands[] = {
    {"copy", &TForm1::Kopieren1, &TForm1::copy1},
    {"cut", &TForm1::Ausschneiden1, &TForm1::cut1},
    {"paste", &TForm1::Einfgen1, &TForm1::insert1},
    {"delete", &TForm1::Lschen1, &TForm1::del1},
};

const Command &command(const QString &name)
{
    return *std::find_if(std::begin(Commands), std::end(Commands),
                         [&](const Command &c) { return name == QLatin1String(c.name); });
}

void run(TForm1 &form, const Command &c, bool fromButton)
{
    if (fromButton)
        QTest::mouseClick(form.*c.button, Qt::LeftButton);
    else
        (form.*c.item)->trigger();
}

void select(TRichEdit *editor, int start, int end)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

} // namespace

class tst_Commands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeTextCommands_data();
    void wholeTextCommands();
    void cutThenPasteBringsTextBack();
    void pasteWithoutTextLeavesEditor_data();
    void pasteWithoutTextLeavesEditor();
};

void tst_Commands::wholeTextCommands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fromButton");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<QString>("expectedClipboard");
    QTest::addColumn<QString>("expectedCount");

    const QString hw = QStringLiteral("Hallo Welt");
    const QString full(255, u'a');
    struct Row {
        const char *tag;
        const char *command;
        QString text;
        int start, end;
        QString before, afterText;
        int caret;
        QString afterClipboard, count;
    };
    const Row rows[] = {
        {"copy with caret inside", "copy", hw, 3, 3, QStringLiteral("alt"), hw, 3, hw,
         QStringLiteral("10")},
        {"copy takes whole text, not the selection", "copy", hw, 6, 10, QStringLiteral("alt"), hw,
         6, hw, QStringLiteral("10")},
        {"copy of a backwards selection", "copy", hw, 8, 2, QStringLiteral("alt"), hw, 2, hw,
         QStringLiteral("10")},
        {"copy hands out line breaks as LF", "copy", QStringLiteral("Hallo\r\nWelt"), 0, 0,
         QString(), QStringLiteral("Hallo\r\nWelt"), 0, QStringLiteral("Hallo\nWelt"),
         QStringLiteral("11")},
        {"copy of umlauts and euro", "copy", QStringLiteral("Grüße €"), 7, 7, QString(),
         QStringLiteral("Grüße €"), 7, QStringLiteral("Grüße €"), QStringLiteral("7")},
        {"cut with part selected takes all", "cut", hw, 0, 5, QStringLiteral("alt"), QString(), 0,
         hw, QStringLiteral("0")},
        {"cut on empty editor", "cut", QString(), 0, 0, QStringLiteral("vorher"), QString(), 0,
         QStringLiteral("vorher"), QStringLiteral("0")},
        {"delete leaves the clipboard", "delete", hw, 2, 4, QStringLiteral("Kopie"), QString(), 0,
         QStringLiteral("Kopie"), QStringLiteral("0")},
        {"delete on empty editor", "delete", QString(), 0, 0, QStringLiteral("Kopie"), QString(), 0,
         QStringLiteral("Kopie"), QStringLiteral("0")},
        {"paste at the caret", "paste", QStringLiteral("Hallo"), 5, 5, QStringLiteral(" Welt"), hw,
         10, QStringLiteral(" Welt"), QStringLiteral("10")},
        {"paste replaces the selection", "paste", hw, 6, 10, QStringLiteral("Kesta"),
         QStringLiteral("Hallo Kesta"), 11, QStringLiteral("Kesta"), QStringLiteral("11")},
        {"paste into a full editor inserts nothing", "paste", full, 255, 255, QStringLiteral("b"),
         full, 255, QStringLiteral("b"), QStringLiteral("255")},
        {"paste inserts as much as fits", "paste", QString(250, u'a'), 0, 0,
         QStringLiteral("0123456789"), QStringLiteral("01234") + QString(250, u'a'), 5,
         QStringLiteral("0123456789"), QStringLiteral("255")},
        {"paste never splits a line break", "paste", QString(254, u'a'), 254, 254,
         QStringLiteral("\nb"), QString(254, u'a'), 254, QStringLiteral("\nb"),
         QStringLiteral("254")},
        {"paste of umlauts and euro", "paste", QString(), 0, 0, QStringLiteral("äöüß€"),
         QStringLiteral("äöüß€"), 5, QStringLiteral("äöüß€"), QStringLiteral("5")},
        {"paste turns foreign characters into ?", "paste", QString(), 0, 0, QStringLiteral("Ωx😀"),
         QStringLiteral("?x?"), 3, QStringLiteral("Ωx😀"), QStringLiteral("3")},
        {"paste of a lone LF", "paste", QString(), 0, 0, QStringLiteral("a\nb"),
         QStringLiteral("a\r\nb"), 3, QStringLiteral("a\nb"), QStringLiteral("4")},
        {"paste of a lone CR", "paste", QString(), 0, 0, QStringLiteral("a\rb"),
         QStringLiteral("a\r\nb"), 3, QStringLiteral("a\rb"), QStringLiteral("4")},
        {"paste of CR LF", "paste", QString(), 0, 0, QStringLiteral("a\r\nb"),
         QStringLiteral("a\r\nb"), 3, QStringLiteral("a\r\nb"), QStringLiteral("4")},
    };
    for (const Row &row : rows) {
        for (const bool fromButton : {false, true}) {
            QTest::addRow("%s, from the %s", row.tag, fromButton ? "button" : "menu")
                << QString::fromLatin1(row.command) << fromButton << row.text << row.start
                << row.end << row.before << row.afterText << row.caret << row.afterClipboard
                << row.count;
        }
    }
}

void tst_Commands::wholeTextCommands()
{
    QFETCH(QString, name);
    QFETCH(bool, fromButton);
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedCaret);
    QFETCH(QString, expectedClipboard);
    QFETCH(QString, expectedCount);

    QGuiApplication::clipboard()->setText(clipboardBefore);
    TForm1 form;
    showActive(form);
    form.Editor1->setText(text);
    select(form.Editor1, selectionStart, selectionEnd);
    // The editor keeps its caret and selection while another control has the focus.
    form.Zeich->setFocus();

    run(form, command(name), fromButton);

    QCOMPARE(form.Editor1->text(), expectedText);
    QCOMPARE(form.Editor1->textCursor().position(), expectedCaret);
    QVERIFY2(!form.Editor1->textCursor().hasSelection(), "a selection is left");
    QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
    QCOMPARE(form.Zeich->text(), expectedCount);
    QCOMPARE(QApplication::focusWidget(), form.Editor1);
}

void tst_Commands::cutThenPasteBringsTextBack()
{
    TForm1 form;
    showActive(form);
    form.Editor1->setText(QStringLiteral("Hallo\r\nWelt"));
    select(form.Editor1, 2, 4);
    form.Ausschneiden1->trigger();
    QCOMPARE(form.Zeich->text(), QStringLiteral("0"));
    form.Einfgen1->trigger();
    QCOMPARE(form.Editor1->text(), QStringLiteral("Hallo\r\nWelt"));
    QCOMPARE(form.Zeich->text(), QStringLiteral("11"));
}

void tst_Commands::pasteWithoutTextLeavesEditor_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("empty clipboard") << QString();
    QTest::newRow("picture only") << QStringLiteral("image");
    QTest::newRow("formatted text keeps only its characters") << QStringLiteral("html");
}

void tst_Commands::pasteWithoutTextLeavesEditor()
{
    QFETCH(QString, format);
    auto *data = new QMimeData;
    if (format == QLatin1String("image"))
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    if (format == QLatin1String("html")) {
        data->setHtml(QStringLiteral("<b>fett</b><img src=\"x.png\">"));
        data->setText(QStringLiteral("fett"));
    }
    QGuiApplication::clipboard()->setMimeData(data);
    TForm1 form;
    showActive(form);
    form.Editor1->setText(QStringLiteral("abc"));
    form.Editor1->moveCursor(QTextCursor::End);
    form.Einfgen1->trigger();
    const QString expected =
        format == QLatin1String("html") ? QStringLiteral("abcfett") : QStringLiteral("abc");
    QCOMPARE(form.Editor1->text(), expected);
    QCOMPARE(form.Zeich->text(), QString::number(expected.size()));
    const QString html = form.Editor1->toHtml();
    QVERIFY2(!html.contains(QLatin1String("font-weight:700")) &&
                 !html.contains(QLatin1String("<img")),
             "formatting came in with the paste");
}

KESTA_TEST_MAIN(tst_Commands)
#include "tst_commands.moc"
