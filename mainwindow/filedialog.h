// The open and save dialogs of the file commands. Each is configured once, like a dialog placed
// on a window: a filter list of description and pattern pairs separated by '|', the entry
// selected first, a default extension. Each time it runs it starts from the file and the
// file-type entry chosen last, and remembers the new ones only when the user confirms.
// Qt's own dialog is used rather than the desktop's, so that it speaks German everywhere.
#pragma once

#include <QString>

class QFileDialog;
class QWidget;

class FileCommandDialog {
public:
    QString Filter;
    int FilterIndex = 1;
    QString DefaultExt;
    QString FileName;

    // Shows the dialog modally; true when the user confirmed a file, which is then FileName.
    bool Execute(QWidget *parent);

protected:
    enum class Kind { Open, Save };
    explicit FileCommandDialog(Kind kind)
        : kind(kind)
    {
    }

private:
    Kind kind;
};

// Returns only an existing file.
class OpenFileDialog : public FileCommandDialog {
public:
    OpenFileDialog()
        : FileCommandDialog(Kind::Open)
    {
    }
};

// Asks before an existing file is replaced.
class SaveFileDialog : public FileCommandDialog {
public:
    SaveFileDialog()
        : FileCommandDialog(Kind::Save)
    {
    }
};
