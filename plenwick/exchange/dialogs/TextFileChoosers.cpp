// The file choosers with a Setup button, over Qt's own (non-native) file dialog.
#include "plenwick/exchange/dialogs/TextFileChoosers.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace
{
// Runs the open and save choosers as modal Qt file dialogs with an extra Setup row, or hands the
// whole request to a replacement function when one is set. Each DoModal wraps its virtual OnSetup
// in a lambda and passes it, with title and folder, either to the function held here or to
// RunChooser; the chosen path ends up in m_path. The replacement is one function-local static
// shared by both classes, so it stays in force until SetTextFileChooser is called again.
TextFileChooser& Override()
{
    static TextFileChooser chooser;
    return chooser;
}

bool RunChooser(bool save, const QString& title, const QString& folder,
                const std::function<void(QWidget*)>& onSetup, QWidget* parent, QString& path)
{
    QFileDialog dialog(parent, title, folder);
    // A native dialog has no Qt layout to extend; only Qt's own one gives the grid that takes the
    // Setup row below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (save)
    {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
    }
    else
    {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("Text Files (*.txt *.csv)"), QStringLiteral("All Files (*)")});
    }
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    {
        // Read before anything is added, so note and button share a new row under Qt's widgets.
        // The button takes the last column and the note the rest: of 3 columns, the note spans 2.
        const int row = grid->rowCount();
        auto* note = new QLabel(save ? QStringLiteral("Press Setup to edit text export parameters")
                                     : QStringLiteral("Press Setup to edit text import parameters"),
                                &dialog);
        auto* setup = new QPushButton(QStringLiteral("&Setup"), &dialog);
        setup->setObjectName(save ? QStringLiteral("button3333") : QStringLiteral("button1507"));
        grid->addWidget(note, row, 0, 1, grid->columnCount() - 1);
        grid->addWidget(setup, row, grid->columnCount() - 1);
        QObject::connect(setup, &QPushButton::clicked, &dialog,
                         [&dialog, onSetup]
                         {
                             if (onSetup)
                                 onSetup(&dialog);
                         });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Written on acceptance only, so after a cancel the caller's path keeps its earlier value.
    path = dialog.selectedFiles().front();
    return true;
}
} // namespace

void SetTextFileChooser(TextFileChooser chooser)
{
    Override() = std::move(chooser);
}

CFileImportOpenDlg::CFileImportOpenDlg(const QString& title, const QString& folder, QWidget* parent)
    : m_title(title), m_folder(folder), m_parent(parent)
{
}

bool CFileImportOpenDlg::DoModal()
{
    auto setup = [this](QWidget* chooser) { OnSetup(chooser); };
    if (Override())
        return Override()(false, m_title, m_folder, setup, m_path);
    return RunChooser(false, m_title, m_folder, setup, m_parent, m_path);
}

CFileExportOpenDlg::CFileExportOpenDlg(const QString& title, const QString& folder, QWidget* parent)
    : m_title(title), m_folder(folder), m_parent(parent)
{
}

bool CFileExportOpenDlg::DoModal()
{
    auto setup = [this](QWidget* chooser) { OnSetup(chooser); };
    if (Override())
        return Override()(true, m_title, m_folder, setup, m_path);
    return RunChooser(true, m_title, m_folder, setup, m_parent, m_path);
}
