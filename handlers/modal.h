// The one seam through which the program shows a modal dialog. The tests replace how it shows
// one, so that no test ever waits on a real dialog.
#pragma once

#include <functional>

class QDialog;

namespace Modal {

// Shows a dialog modally and returns its result. The dialog never keeps the program running: once
// the main window has closed, the program ends with the dialog still open.
int exec(QDialog &dialog);

// Replaces how exec() shows a dialog; an empty function restores the dialog's own exec().
using Runner = std::function<int(QDialog &)>;
void setRunner(Runner runner);

} // namespace Modal
