/*
 * Installs two callbacks through which the design code opens dialogs of the program: a file dialog
 * and an image mask dialog. Each runs modally, returns false on cancel and writes its results only
 * once accepted. The file dialog also starts in, and updates, the design folder kept in the
 * options.
 */
#include "plenwick/app/ProgramDialogs.h"

#include "plenwick/imaging/dialogs/ImageMaskDlg.h"
#include "plenwick/settings/Options.h"
#include "shared/design/Design.h"
#include "shared/design/dialogs/GraphicDlg.h"
#include "shared/window/QtUiServices.h"

#include <QApplication>
#include <QFileDialog>

// Cuts after the later separator of either kind and keeps it: C:\a/b.txt has them at 2 and 4,
// giving C:\a/. With none, -1 + 1 takes zero characters and the result is empty.
QString FolderOfPath(const QString& path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.left(slash + 1);
}

void InstallProgramDesignFileDialog()
{
    SetDesignFileDialog(
        [](void*, const QString& title, const QString& filter, const QString& defaultExtension, bool save,
           int& filterIndex, QString& path)
        {
            // A reference, so the assignment after a successful choice changes the option itself.
            QString& folder = GetOptions().paths.designFiles;
            const QStringList filters = QtFileFilter(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
            QFileDialog dialog(QApplication::activeWindow(), title, folder);
            dialog.setObjectName(QStringLiteral("DesignFileDialog"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setNameFilters(filters);
            if (filterIndex >= 0 && filterIndex < filters.size())
                dialog.selectNameFilter(filters[filterIndex]);
            dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            if (!defaultExtension.isEmpty())
                dialog.setDefaultSuffix(defaultExtension);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return false;
            path = dialog.selectedFiles().first();
            // If the selected filter is not in the list, indexOf gives -1 and the caller's index
            // stays.
            if (const int chosen = int(filters.indexOf(dialog.selectedNameFilter())); chosen >= 0)
                filterIndex = chosen;
            folder = FolderOfPath(path);
            return true;
        });
}

void InstallGraphicMaskDialog()
{
    CGraphicDlg::SetMaskDialog(
        [](const ComPtr<jvxImage::IBitmap>& current, QWidget* parent, ComPtr<jvxImage::IBitmap>& result)
        {
            CImageMaskDlg dialog(current.Get(), parent);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // Has to be fetched here, before the dialog is destroyed on return.
            result = dialog.GetMask();
            return true;
        });
}
