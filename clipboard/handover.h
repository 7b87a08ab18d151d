// The hand-over's side in the program: the keeper that waits beside it, started on the first
// copy and again after another program's copy ended it, and sent each text before the clipboard
// changes hands; asked, after a refusal, whether another program copied since.
#pragma once

#include "clipboard/clipboardoffer.h"
#include "clipboard/keeperlink/detached.h"
#include "clipboard/keeperprogram.h"

#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Handover {
public:
    // How long a first copy on Wayland waits at most for the keeper it has just started to watch
    // the clipboard; it takes a few milliseconds.
    static constexpr std::chrono::milliseconds WatchingTime{1000};

    // The keeper of Qt's platform plug-in, from the program's libexec folder.
    Handover();
    // The keeper of `kind` is `program`, and a first copy waits up to `watchingTime` for it.
    Handover(ClipboardKeeper kind, const QString &program, std::chrono::milliseconds watchingTime);
    Handover(const Handover &) = delete;
    Handover &operator=(const Handover &) = delete;
    ~Handover();

    // Puts `data`, which it takes, on the clipboard and hands its text to the keeper first, and
    // then calls `afterSet`, if given, unless `context` has gone. On Wayland the data is marked as
    // the program's own first; a Wayland keeper just started is to watch the clipboard before the
    // data goes on it, so the data then waits, without blocking, until the keeper says it
    // watches or WatchingTime has passed; a copy meanwhile replaces the data that waits.
    void set(QMimeData *data, QObject *context = nullptr,
             const std::function<void()> &afterSet = {});

    // Asks the Wayland keeper whether another client's offer has been the selection since the
    // text sent to it last, and calls `answered` once with the answer, from the event loop,
    // unless `context` goes first: AnotherOffer also where the keeper has ended (it ends once
    // another program copies) or gives no answer within a second, NoKeeper where none runs.
    void ask(QObject *context, const std::function<void(KeeperAnswer)> &answered);

private:
    bool send(const std::string &text);
    void wait(QMimeData *data, QObject *context, const std::function<void()> &afterSet);
    void watchKeeper();
    void stopWatching();
    // Puts the data that waits on the clipboard, if any.
    void setWaiting();
    void start(const std::vector<std::string> &arguments, const std::string &text);
    void followX11Copies();

    const ClipboardKeeper kind;
    // The keeper program, where it is not looked up in the program's libexec folder.
    const QString program;
    const std::chrono::milliseconds watchingTime;
    // The keeper beside the program; its input closes as the program ends.
    KeeperBeside keeper;
    // The text it was sent last.
    std::string lastSent;
    // The answers still to come to asks that nobody waits for any longer.
    int staleAnswers = 0;
    QMetaObject::Connection x11Copies;
    // The data that waits for the Wayland keeper just started to watch, and what follows it.
    std::unique_ptr<QMimeData> waiting;
    QPointer<QObject> waitingContext;
    std::function<void()> waitingAfterSet;
    // The keeper's word that it watches, read from its input, and the bound on the wait for it.
    std::unique_ptr<QSocketNotifier> watchingNotifier;
    QTimer watchingTimeout;

    friend class KeeperQuestion;
};
