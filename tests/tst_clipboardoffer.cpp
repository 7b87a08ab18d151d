// An offer to a Wayland compositor that may refuse it, played through scripted reports of the
// compositor and answers of the keeper.
#include "clipboard/clipboardoffer.h"

#include <QTest>

#include <variant>
#include <vector>

using Step = ClipboardOffer::Step;
using Change = ClipboardOffer::Change;

namespace {

// What reaches the offer: a change that Qt reports, or the keeper's answer to an ask.
using Report = std::variant<Change, KeeperAnswer>;

// The compositor announced the program's offer back (or Qt forgot it as keyboard focus left).
const Change Owned{true, false, true, false};
// KWin cancelled the offer at once, with no selection announced: its refusal.
const Change Refusal{false, false, true, false};
// Another program's copy cancelled the offer within the refusal time.
const Change OtherCopyAtOnce{false, true, true, false};
// A cancellation long after the offer, with no selection announced.
const Change LateCancellation{false, false, false, false};
// Focus came back: KWin announces the selection as it stands, within the focus return time or
// after it, another program's or none.
const Change BackToAnother{false, true, false, true};
const Change BackLateToAnother{false, true, false, false};
const Change BackLateToNone{false, false, false, false};

struct Scripted {
    Report report;
    Step step;
};
using Script = std::vector<Scripted>;

} // namespace

Q_DECLARE_METATYPE(Script)

// One offer played through sequences of refusals, answers of the keeper beside the program and
// other programs' copies: after a refusal the offer is made again only where the keeper saw no
// other program's offer since, or where no keeper runs and focus comes back from the menu at
// once; another program's copy always stands.
class tst_ClipboardOffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheScript_data();
    void followsTheScript();
};

void tst_ClipboardOffer::followsTheScript_data()
{
    using enum KeeperAnswer;
    QTest::addColumn<Script>("script");
    QTest::newRow("taken at once") << Script{{Owned, Step::Wait}};
    QTest::newRow("taken, then another program copies: its copy stands")
        << Script{{Owned, Step::Wait}, {OtherCopyAtOnce, Step::Stand}};
    QTest::newRow("taken, focus leaves, then another program's copy cancels it")
        << Script{{Owned, Step::Wait}, {Owned, Step::Wait}, {Refusal, Step::Stand}};
    QTest::newRow("another program's copy cancels the offer at once")
        << Script{{OtherCopyAtOnce, Step::Stand}};
    QTest::newRow("a cancellation after the answer time is another program's copy")
        << Script{{LateCancellation, Step::Stand}};
    QTest::newRow("refused, no other offer since: made again and taken")
        << Script{{Refusal, Step::Refused},
                  {BackToAnother, Step::AskKeeper},
                  {NoOtherOffer, Step::OfferAgain},
                  {Owned, Step::Wait}};
    QTest::newRow("refused after a change that a busy program read first")
        << Script{{Owned, Step::Wait},
                  {Refusal, Step::Refused},
                  {BackToAnother, Step::AskKeeper},
                  {NoOtherOffer, Step::OfferAgain}};
    QTest::newRow("refused, another program copied before focus came back: it stands") << Script{
        {Refusal, Step::Refused}, {BackToAnother, Step::AskKeeper}, {AnotherOffer, Step::Stand}};
    QTest::newRow("refused, another program copied, focus came back late: it stands")
        << Script{{Refusal, Step::Refused},
                  {BackLateToAnother, Step::AskKeeper},
                  {AnotherOffer, Step::Stand}};
    QTest::newRow("refused, focus came back late, no other offer since: made again")
        << Script{{Refusal, Step::Refused},
                  {BackLateToAnother, Step::AskKeeper},
                  {NoOtherOffer, Step::OfferAgain}};
    QTest::newRow("refused twice, then taken") << Script{{Refusal, Step::Refused},
                                                         {BackToAnother, Step::AskKeeper},
                                                         {NoOtherOffer, Step::OfferAgain},
                                                         {Refusal, Step::Refused},
                                                         {BackToAnother, Step::AskKeeper},
                                                         {NoOtherOffer, Step::OfferAgain},
                                                         {Owned, Step::Wait}};
    QTest::newRow("refused twice, another program copied after the second: it stands")
        << Script{{Refusal, Step::Refused},         {BackToAnother, Step::AskKeeper},
                  {NoOtherOffer, Step::OfferAgain}, {Refusal, Step::Refused},
                  {BackToAnother, Step::AskKeeper}, {AnotherOffer, Step::Stand}};
    QTest::newRow("made again, taken, then another program copies: it stands")
        << Script{{Refusal, Step::Refused},
                  {BackToAnother, Step::AskKeeper},
                  {NoOtherOffer, Step::OfferAgain},
                  {Owned, Step::Wait},
                  {OtherCopyAtOnce, Step::Stand}};
    QTest::newRow("announcements while the keeper is asked wait for its answer")
        << Script{{Refusal, Step::Refused},
                  {BackToAnother, Step::AskKeeper},
                  {BackToAnother, Step::Wait},
                  {NoOtherOffer, Step::OfferAgain}};
    QTest::newRow("an answer once the offer stands changes nothing")
        << Script{{OtherCopyAtOnce, Step::Stand}, {NoOtherOffer, Step::Wait}};
    QTest::newRow("without a keeper, focus back from the menu: made again") << Script{
        {Refusal, Step::Refused}, {BackToAnother, Step::AskKeeper}, {NoKeeper, Step::OfferAgain}};
    QTest::newRow("without a keeper, back late to another program's copy: it stands") << Script{
        {Refusal, Step::Refused}, {BackLateToAnother, Step::AskKeeper}, {NoKeeper, Step::Stand}};
    QTest::newRow("without a keeper, back late to an empty clipboard: made again") << Script{
        {Refusal, Step::Refused}, {BackLateToNone, Step::AskKeeper}, {NoKeeper, Step::OfferAgain}};
}

void tst_ClipboardOffer::followsTheScript()
{
    QFETCH(Script, script);
    ClipboardOffer offer;
    offer.made();
    for (std::size_t number = 0; number < script.size(); ++number) {
        const Scripted &scripted = script[number];
        const Step step = std::holds_alternative<Change>(scripted.report)
                              ? offer.changed(std::get<Change>(scripted.report))
                              : offer.answered(std::get<KeeperAnswer>(scripted.report));
        QVERIFY2(step == scripted.step, qPrintable(QStringLiteral("report %1: step %2, not %3")
                                                       .arg(number)
                                                       .arg(int(step))
                                                       .arg(int(scripted.step))));
        if (step == Step::OfferAgain)
            offer.made();
    }
}

QTEST_GUILESS_MAIN(tst_ClipboardOffer)
#include "tst_clipboardoffer.moc"
