// Ends the program as its close command does when it is asked to end by a signal: SIGTERM (a
// logout, `kill`), SIGINT (Ctrl+C in a terminal) or SIGHUP (the terminal closed). The signal
// handler only writes into a pipe that the event loop watches, so that the end runs on the GUI
// thread with everything the close command does, the hand-over of the clipboard included. A
// second signal while ending ends the program at once. Once the program has ended in order,
// main() ends the process by the first signal, so that whoever started it learns what ended it.
#pragma once

#include <functional>

class QObject;

// From now on the first of these signals runs `end` in the event loop, as a slot of `context`;
// a signal that was ignored when the program started stays ignored. Called once, after the
// application object exists.
void routeEndingSignals(QObject *context, std::function<void()> end);

// The signal that asked the program to end, or 0 when none did.
int endingSignal();

// Ends the process by `signal`, as the signal's default would have: a shell then reports 128 +
// the signal's number, and a script that the user interrupted with Ctrl+C stops.
[[noreturn]] void endBySignal(int signal);
