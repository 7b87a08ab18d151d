// Helpers shared by the widget tests: showing a window active, typing as a keyboard does, and
// answering the program's modal dialogs instead of showing them.
#pragma once

#include "app/windows.h"
#include "handlers/modal.h"
#include "infowindows/aboutwindow.h"
#include "infowindows/helpwindow.h"
#include "look/picturebutton.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messageedit.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace WidgetTesting {

// A control of a window found by its object name, the name the design gave it; a missing one
// ends the test run at once, naming it.
template <typename Control = QWidget> Control *named(const QObject &window, const char *name)
{
    auto *control = window.findChild<Control *>(QLatin1String(name));
    if (!control)
        qFatal("%s has no %s named %s", window.metaObject()->className(),
               Control::staticMetaObject.className(), name);
    return control;
}

// The main window's editor `Editor1` and counter `Zeich`.
inline MessageEdit *editorOf(const QObject &window)
{
    return named<MessageEdit>(window, "Editor1");
}
inline QLineEdit *counterOf(const QObject &window)
{
    return named<QLineEdit>(window, "Zeich");
}

// A menu item (such as "Einfgen1") or a picture button (such as "insert1", or "BitBtn1", the OK
// button of the help and About windows).
inline QAction *menuItemOf(const QObject &window, const char *name)
{
    return named<QAction>(window, name);
}
inline PictureButton *buttonOf(const QObject &window, const char *name)
{
    return named<PictureButton>(window, name);
}

// One control of the main window as the user meets it: its place in the client area (empty
// where the text decides the size), its tool-tip and the name a screen reader reads (empty where
// it has none). The layout, tool-tip and accessibility tests all read this one table.
struct Control {
    const char *name;
    QRect geometry;
    QString toolTip;
    QString accessibleName;
};

inline const QList<Control> &mainWindowControls()
{
    static const QList<Control> controls = {
        {"Editor1",
         {16, 56, 441, 321},
         QStringLiteral("in diesem Fenster erfolgt die Texteingabe"),
         QStringLiteral("Textfeld")},
        {"Zeich",
         {96, 392, 65, 28},
         QStringLiteral("hier sieht man die Anzahl der eingegeben Zeichen"),
         QStringLiteral("Zeichanzahl")},
        {"Label1", {}, {}, {}},
        {"ToolBar1", {0, 0, 474, 46}, {}, {}},
        {"open1",
         {8, 3, 38, 39},
         QStringLiteral("öffnet eine kleine Textdatei"),
         QStringLiteral("Öffnen")},
        {"save1",
         {54, 3, 38, 39},
         QStringLiteral("speichert den Fensterinhalt in eine Textdatei"),
         QStringLiteral("Speichern")},
        {"copy1",
         {100, 3, 38, 39},
         QStringLiteral("kopiert den gesamten Text in die Zwischablage"),
         QStringLiteral("Kopieren")},
        {"insert1",
         {146, 3, 38, 39},
         QStringLiteral("fügt den Inhalt aus der Zwischablage ein"),
         QStringLiteral("Einfügen")},
        {"cut1",
         {192, 3, 38, 39},
         QStringLiteral("verschiebt den gesamten Text in die Zwischenablage"),
         QStringLiteral("Ausschneiden")},
        {"del1",
         {238, 3, 38, 39},
         QStringLiteral("löscht den Inhalt des Textfensters"),
         QStringLiteral("Löschen")},
        {"ToolButton3", {184, 3, 8, 39}, {}, {}},
        {"help1",
         {285, 3, 38, 39},
         QStringLiteral("ruft das Hilfefenster auf"),
         QStringLiteral("Hilfe")},
        {"info1",
         {331, 3, 38, 39},
         QStringLiteral("zeigt Info zum Programm"),
         QStringLiteral("Info")},
        {"ToolButton8", {369, 3, 56, 39}, {}, {}},
        {"exit1",
         {426, 2, 38, 38},
         QStringLiteral("beendet das Programm"),
         QStringLiteral("Beenden")},
    };
    return controls;
}

// One text of the help or About window as the user reads it: the label's object name, its place
// in the client area (its width follows the text), its height, its text and its font's pixel
// size and weight. The layout, text and accessibility tests of those windows read these tables.
struct TextControl {
    const char *row;
    const char *name;
    QPoint position;
    int height;
    QString text;
    int pixelSize;
    bool bold;
};

inline const QList<TextControl> &helpWindowTexts()
{
    static const QList<TextControl> texts = {
        {"line 1 ends with a blank",
         "StaticText1",
         {20, 24},
         20,
         QStringLiteral("Dieses Programm ist ein kleiner Texteditor, mit dem man bequem eine "),
         13,
         false},
        {"line 2",
         "StaticText2",
         {20, 48},
         20,
         QStringLiteral("SMS-Nachricht im Textfeld vorbereiten kann (max. 255 Zeichen)."),
         13,
         false},
        {"line 3 is StaticText5",
         "StaticText5",
         {20, 72},
         20,
         QStringLiteral("Nebenbei wird die Anzahl der bisher eingegeben Zeichen angezeigt."),
         13,
         false},
        {"line 4 is StaticText3",
         "StaticText3",
         {20, 96},
         20,
         QStringLiteral("Über die Zwischenablage kann der Text in eine andere Anwendung"),
         13,
         false},
        {"line 5 is StaticText4",
         "StaticText4",
         {20, 120},
         20,
         QStringLiteral("übertragen und dann von dieser verschickt werden (z.B. per Internet)."),
         13,
         false},
        {"line 6",
         "StaticText6",
         {20, 144},
         20,
         QStringLiteral("Für die Arbeit mit der Zwischenablage und dem Textfeld stehen im Menü"),
         13,
         false},
        {"line 7",
         "StaticText7",
         {20, 168},
         20,
         QStringLiteral("verschiedene Funktionen bereit."),
         13,
         false},
    };
    return texts;
}

inline const QList<TextControl> &aboutWindowTexts()
{
    static const QList<TextControl> texts = {
        {"program name", "Label1", {128, 16}, 37, QStringLiteral("KESTA-SMS"), 32, true},
        {"version with en dash",
         "Label2",
         {128, 64},
         13,
         QStringLiteral("Version 1.1 – Freeware"),
         11,
         false},
        {"origin, first line",
         "Label3",
         {32, 112},
         16,
         QStringLiteral("Dieses Programm entstand auf"),
         13,
         false},
        {"origin, second line",
         "Label4",
         {32, 136},
         16,
         QStringLiteral("Anregung von Kesta."),
         13,
         false},
    };
    return texts;
}

// The help and About windows, for the tables that run over the texts of both.
enum class InfoWindow { Help, About };

} // namespace WidgetTesting

Q_DECLARE_METATYPE(WidgetTesting::TextControl)
Q_DECLARE_METATYPE(WidgetTesting::InfoWindow)

namespace WidgetTesting {

inline QWidget &infoWindowOf(Windows &windows, InfoWindow which)
{
    if (which == InfoWindow::Help)
        return windows.helpWindow;
    return windows.aboutWindow;
}

// One row for each text of the help and About windows, in the columns "window" and "control".
inline void addInfoTextRows()
{
    QTest::addColumn<InfoWindow>("window");
    QTest::addColumn<TextControl>("control");
    for (const TextControl &control : helpWindowTexts())
        QTest::addRow("help, %s", control.row) << InfoWindow::Help << control;
    for (const TextControl &control : aboutWindowTexts())
        QTest::addRow("About, %s", control.row) << InfoWindow::About << control;
}

// Shows a window and makes it the active one; false when it did not become active.
[[nodiscard]] inline bool showActive(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Types text into a widget; a '\n' is the Return key. Characters beyond ASCII go as key events
// with their text, as a keyboard layout that has them sends them.
inline void type(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        if (text[i] == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                                Qt::NoModifier);
        i += length - 1;
    }
}

// Answers the file dialog with a file (or cancels it when the file is empty), presses OK in
// every message box, and records what they showed; message boxes as "caption|text".
struct Dialogs {
    explicit Dialogs(QString answer = {})
        : answer(std::move(answer))
    {
        Modal::setRunner([this](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                fileDialogs << Shown{files->nameFilters(),
                                     files->selectedNameFilter(),
                                     files->selectedFiles(),
                                     files->defaultSuffix(),
                                     files->fileMode(),
                                     files->acceptMode(),
                                     files->testOption(QFileDialog::DontConfirmOverwrite)};
                if (this->answer.isEmpty())
                    return int(QDialog::Rejected);
                files->selectFile(this->answer);
                if (!filterAnswer.isEmpty())
                    files->selectNameFilter(filterAnswer);
                if (!confirmAsUser)
                    return int(QDialog::Accepted);
                QMetaObject::invokeMethod(files, "accept");
                return files->result();
            }
            auto &box = static_cast<QMessageBox &>(dialog);
            boxes << box.windowTitle() + u'|' + box.text();
            icons << box.icon();
            return int(boxAnswer);
        });
    }
    ~Dialogs() { Modal::setRunner({}); }

    struct Shown {
        QStringList nameFilters;
        QString selectedNameFilter;
        QStringList selectedFiles;
        QString defaultSuffix;
        QFileDialog::FileMode fileMode;
        QFileDialog::AcceptMode acceptMode;
        bool noOverwriteQuestion;
    };

    QString answer;
    QString filterAnswer;
    // Confirms the file as the dialog's button does, with the dialog's own checks (which may
    // ask a question of their own that nobody answers here).
    bool confirmAsUser = false;
    // The button every message box is answered with.
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
    QList<Shown> fileDialogs;
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
};

} // namespace WidgetTesting
