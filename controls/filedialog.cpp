#include "controls/filedialog.h"

#include "app/dispatch.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The dialog's file-type list for a filter "description|pattern|...": each description is shown
// as it stands, and the pattern "*.*" matches every file, also names without a dot.
QStringList nameFiltersOf(const QString &filter)
{
    // Qt shows a name filter "Description (patterns)" without its last parenthesis when the
    // details are hidden, so the description is shown exactly as it stands.
    const QStringList parts = filter.split(u'|');
    QStringList nameFilters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        patterns.replace(u';', u' ');
        nameFilters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return nameFilters;
}

// Qt's dialog accepts a name to save in a folder that does not exist; this one stays open and
// says so, as for any other name it cannot take. The text is Qt's own, translated in the
// QFileDialog context of Qt's catalogue.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (acceptMode() == AcceptSave && !chosen.isEmpty() &&
            !QFileInfo(chosen.constFirst()).absoluteDir().exists()) {
            QMessageBox box(
                QMessageBox::Warning, windowTitle(),
                QFileDialog::tr("%1\nDirectory not found.\nPlease verify the correct directory "
                                "name was given.")
                    .arg(QFileInfo(chosen.constFirst()).absolutePath()),
                QMessageBox::Ok, this);
            Dispatch::execModal(box);
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

bool TFileDialog::Execute(QWidget *parent)
{
    FileDialog dialog(parent);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(kind == Kind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList nameFilters = nameFiltersOf(Filter);
    dialog.setNameFilters(nameFilters);
    dialog.selectNameFilter(nameFilters.value(FilterIndex - 1));
    dialog.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);

    if (Dispatch::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    // With the details hidden, the dialog names the chosen filter as it shows it.
    const QString chosen = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        if (chosen == nameFilters[i] || chosen == Filter.section(u'|', int(2 * i), int(2 * i)))
            FilterIndex = int(i) + 1;
    }
    return true;
}
