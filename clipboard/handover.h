// The hand-over's side in the program: the keeper that waits beside it, started on the first
// copy and again after another program's copy ended it, and sent each text before the clipboard
// changes hands; asked, after a refusal, whether another program copied since.
#pragma once

#include "clipboard/clipboardoffer.h"
#include "clipboard/detached.h"
#include "clipboard/keeperprogram.h"

#include <QMetaObject>

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QObject;

class Handover {
public:
    Handover();
    Handover(const Handover &) = delete;
    Handover &operator=(const Handover &) = delete;
    ~Handover();

    // Puts `data`, which it takes, on the clipboard and hands its text to the keeper first. On
    // Wayland, the data is marked as the program's own first.
    void set(QMimeData *data);

    // Asks the Wayland keeper whether another client's offer has been the selection since the
    // text sent to it last, and calls `answered` once with the answer, from the event loop,
    // unless `context` goes first: AnotherOffer also where the keeper has ended (it ends once
    // another program copies) or gives no answer within a second, NoKeeper where none runs.
    void ask(QObject *context, const std::function<void(KeeperAnswer)> &answered);

private:
    bool send(const std::string &text);
    void start(const std::vector<std::string> &arguments, const std::string &text);
    void followX11Copies();

    const ClipboardKeeper kind;
    // The keeper beside the program; its input closes as the program ends.
    KeeperBeside keeper;
    // The text it was sent last.
    std::string kept;
    // The answers still to come to asks that nobody waits for any longer.
    int staleAnswers = 0;
    QMetaObject::Connection x11Copies;

    friend class KeeperQuestion;
};
