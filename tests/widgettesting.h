// Helpers shared by the widget tests: showing a window active, typing as a keyboard does, and
// answering the program's modal dialogs instead of showing them.
#pragma once

#include "editor/unit1.h"
#include "info/unit2.h"
#include "info/unit3.h"
#include "platform/dispatch.h"
#include "platform/follower.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

namespace WidgetTesting {

inline void showActive(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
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
        Dispatch::setModalRunner([this](QDialog &dialog) {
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
            return int(QMessageBox::Ok);
        });
    }
    ~Dialogs() { Dispatch::setModalRunner({}); }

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
    QList<Shown> fileDialogs;
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
};

// The three windows as the program creates them, reachable through the program-wide references.
struct Windows {
    Windows()
    {
        Form1 = &form;
        About = &about;
        help = &helpWindow;
        followMinimising(&helpWindow, &form);
    }
    ~Windows()
    {
        help = nullptr;
        About = nullptr;
        Form1 = nullptr;
    }

    TForm1 form;
    TAbout about;
    Thelp helpWindow;
};

} // namespace WidgetTesting
