// The Wayland keeper's states: every way it moves on from each of them.
#include "clipboard/wayland/state.h"

#include <QTest>

#include <vector>

namespace {

struct Step {
    KeeperEvent event;
    KeeperState after;
};
using Steps = std::vector<Step>;

} // namespace

Q_DECLARE_METATYPE(KeeperState)
Q_DECLARE_METATYPE(Steps)

// Where the Wayland keeper beside the program stands after what the compositor and the program
// tell it: it takes the clipboard over only once the program's offer has gone without another
// client's in its place, steps aside when the program offers again, and ends at another client's
// copy after the program's, at the program's end before any offer of its was the selection, and
// when the compositor lets go of its device.
class tst_KeeperState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void movesOn_data();
    void movesOn();
};

void tst_KeeperState::movesOn_data()
{
    using enum KeeperEvent;
    using enum KeeperState;
    QTest::addColumn<KeeperState>("start");
    QTest::addColumn<bool>("editorRuns");
    QTest::addColumn<Steps>("steps");
    QTest::newRow("others' selections before the program's offer change nothing")
        << Watching << true << Steps{{OtherSelected, Watching}, {NoneSelected, Watching}};
    QTest::newRow("the program's offer, then none: the keeper takes over")
        << Watching << true
        << Steps{{EditorsOfferSelected, EditorsOffer},
                 {NoneSelected, EditorLeft},
                 {SelectionTaken, Serving}};
    QTest::newRow("another client's copy after the program's offer ends the keeper")
        << Watching << true << Steps{{EditorsOfferSelected, EditorsOffer}, {OtherSelected, Ended}};
    QTest::newRow("a clipboard manager takes the text as the program's offer goes")
        << Watching << true
        << Steps{{EditorsOfferSelected, EditorsOffer},
                 {NoneSelected, EditorLeft},
                 {OtherSelected, Ended}};
    QTest::newRow("the program offers again before the keeper takes over")
        << Watching << true
        << Steps{{EditorsOfferSelected, EditorsOffer},
                 {NoneSelected, EditorLeft},
                 {EditorsOfferSelected, EditorsOffer}};
    QTest::newRow("the program ends before any offer of its was the selection")
        << Watching << false << Steps{{EditorEnded, Ended}};
    QTest::newRow("the program ends while its offer is the selection: the keeper waits for it")
        << EditorsOffer << false << Steps{{EditorEnded, EditorsOffer}, {NoneSelected, EditorLeft}};
    QTest::newRow("serving, its own source announced back changes nothing")
        << Serving << true << Steps{{OtherSelected, Serving}, {NoneSelected, Serving}};
    QTest::newRow("serving beside the program, the source replaced: it waits beside once more")
        << Serving << true << Steps{{SourceCancelled, EditorsOffer}, {OtherSelected, Ended}};
    QTest::newRow("serving beside the program, the program's offer comes back")
        << Serving << true
        << Steps{{SourceCancelled, EditorsOffer}, {EditorsOfferSelected, EditorsOffer}};
    QTest::newRow("serving after the program's end, the source replaced: it ends")
        << Serving << false << Steps{{SourceCancelled, Ended}};
    QTest::newRow("the device let go ends it wherever it stands")
        << EditorsOffer << true << Steps{{DeviceFinished, Ended}};
    QTest::newRow("once ended, nothing brings it back")
        << Ended << true << Steps{{EditorsOfferSelected, Ended}, {NoneSelected, Ended}};
}

void tst_KeeperState::movesOn()
{
    QFETCH(KeeperState, start);
    QFETCH(bool, editorRuns);
    QFETCH(Steps, steps);
    KeeperState state = start;
    for (std::size_t number = 0; number < steps.size(); ++number) {
        state = nextState(state, steps[number].event, editorRuns);
        QVERIFY2(state == steps[number].after,
                 qPrintable(QStringLiteral("step %1: state %2, not %3")
                                .arg(number)
                                .arg(int(state))
                                .arg(int(steps[number].after))));
    }
}

QTEST_GUILESS_MAIN(tst_KeeperState)
#include "tst_keeperstate.moc"
