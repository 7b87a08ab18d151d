// The open and save dialogs of the file commands. Each is set up once with its list of file
// types (a description and the patterns it matches) and the suffix that a name without one gets.
// Each time it runs it starts from the file and the file type chosen last, and remembers the new
// ones only when the user confirms. Qt's own dialog is used rather than the desktop's, so that it
// speaks German everywhere.
#pragma once

#include <QList>
#include <QString>

class QWidget;

// One entry of a dialog's file-type list: its description, shown as it stands, and its patterns
// separated by ';' ("*.*" matches every file, also a name without a dot).
struct FileType {
    QString description;
    QString patterns;
};

class FileCommandDialog {
public:
    // The file types offered, the first of them chosen until the user chooses another.
    void setFileTypes(QList<FileType> types) { fileTypes = std::move(types); }
    void setDefaultSuffix(const QString &suffix) { defaultSuffix = suffix; }

    // Shows the dialog modally; true when the user confirmed a file, which is then fileName().
    bool chooseFile(QWidget *parent);

    // The file confirmed last; empty before the first.
    const QString &fileName() const { return chosenFile; }

protected:
    enum class Kind { Open, Save };
    explicit FileCommandDialog(Kind kind)
        : kind(kind)
    {
    }

private:
    Kind kind;
    QList<FileType> fileTypes;
    qsizetype chosenType = 0;
    QString defaultSuffix;
    QString chosenFile;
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
