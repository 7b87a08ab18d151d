// The open and save dialogs: Qt's file dialog set up as the file commands need it, and its checks
// of the chosen name against the file on disk.
#include "mainwindow/filedialog.h"

#include "handlers/modal.h"
#include "message/filename.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <sys/stat.h>

namespace {

// The dialog's file-type list: each description shown as it stands, and the pattern "*.*"
// matching every file, also names without a dot.
QStringList nameFiltersOf(const QList<FileType> &types)
{
    // Qt shows a name filter "Description (patterns)" without its last parenthesis when the
    // details are hidden, so the description is shown exactly as it stands.
    QStringList nameFilters;
    for (const FileType &type : types) {
        QString patterns = type.patterns;
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        patterns.replace(u';', u' ');
        nameFilters << QStringLiteral("%1 (%2)").arg(type.description, patterns);
    }
    return nameFilters;
}

// Qt's dialog accepts a name to save in a folder that does not exist; this one stays open and
// says so, as for any other name it cannot take. The texts are Qt's own, translated in the
// QFileDialog context of Qt's catalogue, but for one case that Qt's dialog does not know:
// file names are bytes, and one that is not UTF-8 comes out of the dialog decoded, with U+FFFD, and
// Qt's own checks would look for a file under the decoded name. The dialog checks the file that
// the program will open or replace instead (nameOnDisk), and refuses with a text of its own a
// name that two files of the folder share once decoded.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        const QString name = chosen.constFirst();
        QByteArray bytes;
        const int error = nameOnDisk(name, bytes);
        if (error == FileError::AmbiguousName) {
            warn(QStringLiteral("%1\nMehrere Dateien in diesem Ordner tragen diesen Namen.\n"
                                "Bitte benennen Sie eine davon um.")
                     .arg(QFileInfo(name).fileName()));
            return;
        }
        const bool renamed = error == 0 && bytes != QFile::encodeName(name);
        if (acceptMode() == AcceptSave &&
            !(renamed ? isFolder(bytes.left(bytes.lastIndexOf('/') + 1))
                      : QFileInfo(name).absoluteDir().exists())) {
            warn(QFileDialog::tr("%1\nDirectory not found.\nPlease verify the correct directory "
                                 "name was given.")
                     .arg(QFileInfo(name).absolutePath()));
            return;
        }
        struct stat status;
        if (!renamed || ::stat(bytes.constData(), &status) == -1 || !S_ISREG(status.st_mode)) {
            QFileDialog::accept();
            return;
        }
        // An existing file that Qt's checks do not find under the decoded name.
        if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite)) {
            QMessageBox question(QMessageBox::Warning, windowTitle(),
                                 QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(name).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, this);
            question.setDefaultButton(QMessageBox::No);
            if (Modal::exec(question) != QMessageBox::Yes)
                return;
        }
        QDialog::accept();
    }

private:
    static bool isFolder(const QByteArray &path)
    {
        struct stat status;
        return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    void warn(const QString &text)
    {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        Modal::exec(box);
    }
};

} // namespace

bool FileCommandDialog::chooseFile(QWidget *parent)
{
    FileDialog dialog(parent);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(kind == Kind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList nameFilters = nameFiltersOf(fileTypes);
    dialog.setNameFilters(nameFilters);
    dialog.selectNameFilter(nameFilters.value(chosenType));
    dialog.setDefaultSuffix(defaultSuffix);
    if (!chosenFile.isEmpty())
        dialog.selectFile(chosenFile);

    if (Modal::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosenFile = dialog.selectedFiles().constFirst();
    // With the details hidden, the dialog names the chosen filter as it shows it.
    const QString chosen = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        if (chosen == nameFilters[i] || chosen == fileTypes[i].description)
            chosenType = i;
    }
    return true;
}
