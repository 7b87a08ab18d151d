// How the program dispatches its handlers: an exception that leaves a handler reaches the error
// box once, an exception from a handler nested in another handler's Qt call is shown where it
// happens and the outer handler goes on, a modal dialog reports its own errors while it runs, and
// an exception that escapes an event is caught by the application object before it unwinds through
// Qt; an open box never keeps the program running.
#include "handlers/dispatch.h"
#include "handlers/errorbox.h"
#include "handlers/modal.h"
#include "message/exceptions.h"
#include "testmain.h"

#include <QDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>

#include <functional>

namespace {

class Signals : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void outer();
    void inner();
};

// Records the error boxes; any other dialog is run by `other`.
struct Boxes {
    Boxes()
    {
        Modal::setRunner([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                texts << box->text();
                return int(QMessageBox::Ok);
            }
            return other ? other() : int(QDialog::Rejected);
        });
    }
    ~Boxes() { Modal::setRunner({}); }

    QStringList texts;
    std::function<int()> other;
};

struct Handlers : QObject {
    void failInner() { throw ProgramError(QStringLiteral("innen")); }

    void outerCallsInner()
    {
        Q_EMIT signals_->inner();
        reachedAfterCall = true;
    }

    void outerOpensDialog()
    {
        QDialog dialog;
        Modal::exec(dialog);
        reachedAfterCall = true;
    }

    Signals *signals_ = nullptr;
    bool reachedAfterCall = false;
};

// One of the outer handlers: each calls into Qt, and the inner handler runs inside that call.
using OuterHandler = void (Handlers::*)();

// An object whose handling of an event fails, as a widget's event handler can.
struct FailingReceiver : QObject {
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw ProgramError(QStringLiteral("beim Ereignis"));
        return QObject::event(event);
    }
};

} // namespace

Q_DECLARE_METATYPE(OuterHandler)

class tst_Dispatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorLeavingHandlerIsShownOnce();
    void nestedErrorIsShownWhereItHappens_data();
    void nestedErrorIsShownWhereItHappens();
    void errorEscapingAnEventIsShownAndTheProgramGoesOn();
    void openBoxEndsWithTheMainWindow_data();
    void openBoxEndsWithTheMainWindow();
};

void tst_Dispatch::errorLeavingHandlerIsShownOnce()
{
    Boxes boxes;
    Signals source;
    Handlers handlers;
    connect(&source, &Signals::inner, &handlers, handler(&handlers, &Handlers::failInner));
    Q_EMIT source.inner();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("innen.")});
    Q_EMIT source.inner();
    QCOMPARE(boxes.texts.size(), 2);
}

void tst_Dispatch::nestedErrorIsShownWhereItHappens_data()
{
    QTest::addColumn<OuterHandler>("outer");
    QTest::newRow("inner handler run by the outer's call into Qt") << &Handlers::outerCallsInner;
    QTest::newRow("inner handler run while the outer's modal dialog runs")
        << &Handlers::outerOpensDialog;
}

void tst_Dispatch::nestedErrorIsShownWhereItHappens()
{
    QFETCH(OuterHandler, outer);
    Boxes boxes;
    Signals source;
    Handlers handlers;
    handlers.signals_ = &source;
    connect(&source, &Signals::outer, &handlers, handler(&handlers, outer));
    connect(&source, &Signals::inner, &handlers, handler(&handlers, &Handlers::failInner));
    // The box is up before the inner signal's next receiver runs.
    QStringList shownAtOnce;
    connect(&source, &Signals::inner, &handlers, [&] { shownAtOnce = boxes.texts; });
    // While the dialog is open the inner handler runs, as the About window's OK button's does.
    boxes.other = [&] {
        Q_EMIT source.inner();
        return int(QDialog::Rejected);
    };
    Q_EMIT source.outer();
    QCOMPARE(shownAtOnce, QStringList{QStringLiteral("innen.")});
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(handlers.reachedAfterCall, "the inner handler's error ended the outer handler");
}

void tst_Dispatch::errorEscapingAnEventIsShownAndTheProgramGoesOn()
{
    Boxes boxes;
    FailingReceiver receiver;
    QEvent failing(QEvent::User);
    QVERIFY2(!QCoreApplication::sendEvent(&receiver, &failing),
             "a failed event was reported as handled");
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("beim Ereignis.")});

    // The next failure is shown in a box of its own, not kept for a handler that has ended.
    QCoreApplication::sendEvent(&receiver, &failing);
    QCOMPARE(boxes.texts.size(), 2);
}

void tst_Dispatch::openBoxEndsWithTheMainWindow_data()
{
    QTest::addColumn<std::function<void()>>("show");
    QTest::newRow("the box \"Fehler\" of a command") << std::function<void()>(
        [] { showErrorMessage(QStringLiteral("Konnte Datei nicht anlegen. I/O-Fehler: 5!")); });
    QTest::newRow("the error box") << std::function<void()>([] {
        showErrorBox(std::make_exception_ptr(ProgramError(QStringLiteral("E/A-Fehler 29"))));
    });
}

// The error boxes have no parent, so that they stand centred on the screen; yet neither is a
// window that keeps the program running: when the main window closes while one is open, as a
// signal or the session's end closes it, the program ends with the box still open.
void tst_Dispatch::openBoxEndsWithTheMainWindow()
{
    QFETCH(std::function<void()>, show);
    bool parentless = false;
    bool keepsTheProgram = true;
    Modal::setRunner([&](QDialog &box) {
        parentless = box.parentWidget() == nullptr;
        keepsTheProgram = box.testAttribute(Qt::WA_QuitOnClose);
        return int(QMessageBox::Ok);
    });
    const auto restore = qScopeGuard([] { Modal::setRunner({}); });
    show();
    QVERIFY(parentless);
    QVERIFY2(!keepsTheProgram, "an open box keeps the program running after its main window");
}

KESTA_TEST_MAIN(tst_Dispatch)
#include "tst_dispatch.moc"
