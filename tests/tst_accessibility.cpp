// What assistive technology reads from the three windows through Qt's accessibility interfaces:
// names, descriptions, roles and the label relation, on the objects that the window's
// accessibility tree leads to.
#include "infowindows/aboutwindow.h"
#include "look/picturebutton.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"
#include "testmain.h"
#include "widgettesting.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace WidgetTesting;

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qWarning() << "no accessible interface for" << object;
    return interface;
}

// Every object reachable from the window's accessible interface through its children, as a
// screen reader walks it.
QSet<QObject *> accessibleTree(QWidget *window)
{
    QSet<QObject *> found;
    QList<QAccessibleInterface *> pending{accessible(window)};
    while (!pending.isEmpty()) {
        QAccessibleInterface *interface = pending.takeLast();
        if (!interface || !interface->isValid())
            continue;
        if (QObject *object = interface->object())
            found.insert(object);
        for (int i = 0; i < interface->childCount(); ++i)
            pending << interface->child(i);
    }
    return found;
}

// What keeps a screen reader from reading `control` in `window` as `role` named `name`; empty
// when nothing does.
QString unreadable(QWidget *window, QWidget *control, QAccessible::Role role, const QString &name)
{
    if (!control)
        return QStringLiteral("no such control");
    if (!accessibleTree(window).contains(control))
        return control->objectName() + QStringLiteral(" is not in the tree");
    QAccessibleInterface *interface = accessible(control);
    if (!interface)
        return control->objectName() + QStringLiteral(" has no accessible interface");
    if (interface->role() != role)
        return control->objectName() +
               QStringLiteral(" has the role %1, not %2").arg(interface->role()).arg(role);
    if (interface->state().invisible)
        return control->objectName() + QStringLiteral(" is invisible to a screen reader");
    if (name.isEmpty() || interface->text(QAccessible::Name) != name)
        return control->objectName() + QStringLiteral(" is read as \"%1\", not \"%2\"")
                                           .arg(interface->text(QAccessible::Name), name);
    return {};
}

} // namespace

class tst_Accessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namedControls_data();
    void namedControls();
    void everyPictureButtonIsNamed();
    void editor();
    void counterIsLabelled();
    void infoWindows_data();
    void infoWindows();
    void infoWindowTexts_data();
    void infoWindowTexts();
    void aboutWindowIsDialogWithNamedPicture();
};

void tst_Accessibility::namedControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    for (const Control &control : mainWindowControls()) {
        if (!control.accessibleName.isEmpty())
            QTest::newRow(control.name)
                << QString::fromLatin1(control.name) << control.accessibleName;
    }
}

void tst_Accessibility::namedControls()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    Windows windows;
    windows.mainWindow.show();
    auto *widget = windows.mainWindow.findChild<QWidget *>(control);
    QVERIFY(widget);
    const auto role =
        qobject_cast<PictureButton *>(widget) ? QAccessible::Button : QAccessible::EditableText;
    QCOMPARE(unreadable(&windows.mainWindow, widget, role, name), QString());
    QAccessibleInterface *interface = accessible(widget);
    // The description is the tool-tip the mouse shows, so keyboard users hear it too.
    QVERIFY(!widget->toolTip().isEmpty());
    QCOMPARE(interface->text(QAccessible::Description), widget->toolTip());
    QVERIFY(interface->state().focusable);
}

void tst_Accessibility::everyPictureButtonIsNamed()
{
    // A picture button shows no caption: without a name it would be read as an empty button.
    Windows windows;
    const QList<PictureButton *> buttons = windows.mainWindow.findChildren<PictureButton *>();
    QCOMPARE(buttons.size(), 9);
    QSet<QString> names;
    for (PictureButton *button : buttons) {
        QAccessibleInterface *interface = accessible(button);
        QVERIFY(interface);
        const QString name = interface->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(button->objectName()));
        QVERIFY2(!interface->text(QAccessible::Description).isEmpty(),
                 qPrintable(button->objectName()));
        names.insert(name);
    }
    QCOMPARE(names.size(), buttons.size());
}

void tst_Accessibility::editor()
{
    Windows windows;
    windows.mainWindow.show();
    QAccessibleInterface *interface = accessible(editorOf(windows.mainWindow));
    QVERIFY(interface);
    QVERIFY(interface->state().editable);
    QVERIFY(interface->state().multiLine);

    // The typed text is what a screen reader reads back.
    type(editorOf(windows.mainWindow), QStringLiteral("Hallo"));
    QAccessibleTextInterface *text = interface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 5);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Hallo"));
}

void tst_Accessibility::counterIsLabelled()
{
    Windows windows;
    windows.mainWindow.show();
    MainWindow &mainWindow = windows.mainWindow;
    QAccessibleInterface *counter = accessible(counterOf(mainWindow));
    QVERIFY(counter);
    QVERIFY(counter->state().readOnly);
    QCOMPARE(counter->text(QAccessible::Value), QStringLiteral("0"));
    type(editorOf(mainWindow), QStringLiteral("abc"));
    QCOMPARE(counter->text(QAccessible::Value), QStringLiteral("3"));

    // Label1 labels the counter: its buddy is the counter, and the counter's label relation
    // leads to it, so the label is read with the field.
    QCOMPARE(named<QLabel>(mainWindow, "Label1")->buddy(), counterOf(mainWindow));
    QAccessibleInterface *label = accessible(named<QLabel>(mainWindow, "Label1"));
    QVERIFY(label);
    QCOMPARE(label->role(), QAccessible::StaticText);
    QCOMPARE(label->text(QAccessible::Name), named<QLabel>(mainWindow, "Label1")->text());
    const auto labelledBy = counter->relations(QAccessible::Label);
    QCOMPARE(labelledBy.size(), 1);
    QCOMPARE(labelledBy.first().first, label);
    QCOMPARE(labelledBy.first().second, QAccessible::Label);
    const auto labels = label->relations(QAccessible::Labelled);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first, counter);
}

void tst_Accessibility::infoWindows_data()
{
    QTest::addColumn<InfoWindow>("window");
    QTest::newRow("help window") << InfoWindow::Help;
    QTest::newRow("About window") << InfoWindow::About;
}

void tst_Accessibility::infoWindows()
{
    QFETCH(InfoWindow, window);
    Windows windows;
    QWidget &shown = infoWindowOf(windows, window);
    shown.show();
    // The help window is a plain top-level widget, to which Qt gives the client role: its title
    // names it as it names the About dialog.
    QCOMPARE(accessible(&shown)->text(QAccessible::Name), shown.windowTitle());
    QCOMPARE(unreadable(&shown, buttonOf(shown, "BitBtn1"), QAccessible::Button,
                        buttonOf(shown, "BitBtn1")->text()),
             QString());
}

void tst_Accessibility::infoWindowTexts_data()
{
    addInfoTextRows();
}

void tst_Accessibility::infoWindowTexts()
{
    QFETCH(InfoWindow, window);
    QFETCH(TextControl, control);
    Windows windows;
    QWidget &shown = infoWindowOf(windows, window);
    shown.show();
    auto *label = shown.findChild<QLabel *>(QString::fromLatin1(control.name));
    QCOMPARE(unreadable(&shown, label, QAccessible::StaticText, control.text), QString());
}

void tst_Accessibility::aboutWindowIsDialogWithNamedPicture()
{
    Windows windows;
    AboutWindow &about = windows.aboutWindow;
    about.show();
    QCOMPARE(accessible(&about)->role(), QAccessible::Dialog);
    // The picture is announced as a picture with a name rather than as an empty graphic.
    QAccessibleInterface *picture = accessible(named<QLabel>(about, "Image1"));
    QVERIFY(picture);
    QCOMPARE(picture->role(), QAccessible::Graphic);
    QVERIFY(!picture->text(QAccessible::Name).isEmpty());
}

KESTA_TEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
