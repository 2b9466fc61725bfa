/*
 * Implements the program's message boxes, file choosers and beep with Qt dialogs, taking
 * Windows-style flags and filter strings and translating them on the way in. Answers go back as
 * Windows ids or as a bool with an output path. Each dialog is modal and returns only when the
 * user has answered.
 */
#include "plenwick/app/AppUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace
{
// Null when no window of the program is active; the dialog then simply has no parent.
QWidget* Owner()
{
    return QApplication::activeWindow();
}

// "Text files (*.txt)|*.txt|All files (*.*)|*.*||" becomes Qt's ";;"-separated name filters.
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Without a name and pattern pair the text is passed through unchanged.
    if (parts.size() < 2)
        return filter;
    QStringList filters;
    // Parts are taken in pairs, and an odd one at the end is ignored. "Images|*.png;*.jpg" becomes
    // "Images (*.png *.jpg)"; a name that already has a parenthesis is taken to carry its
    // patterns.
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        QString name = parts[i];
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                    QLatin1Char(')');
        filters << name;
    }
    return filters.join(QStringLiteral(";;"));
}
} // namespace

int AppUiServices::MessageBox(const QString& text, const QString& caption, unsigned style)
{
    QMessageBox box(Owner());
    box.setWindowTitle(caption.isEmpty() ? ApplicationName() : caption);
    box.setText(text);
    switch (style & MB_ICONMASK)
    {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button
    {
        QMessageBox::StandardButton button;
        int answer;
    };
    // The order here matters: the default-button flag is an index into this list.
    std::vector<Button> buttons;
    switch (style & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    // The flag holds the index in bits 8 and up, so 0x100 selects the second button. An index past
    // the list leaves the choice to Qt.
    const std::size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].button);
    const int clicked = box.exec();
    for (const Button& b : buttons)
        if (clicked == b.button)
            return b.answer;
    // Reached when the result matches no listed button. A box with one button gives that button's
    // answer; any other gives IDCANCEL, even if it has no Cancel button.
    return buttons.size() == 1 ? buttons.front().answer : IDCANCEL;
}

bool AppUiServices::BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen)
{
    const QString folder = QFileDialog::getExistingDirectory(Owner(), title, initialFolder);
    // An empty result means the user cancelled; chosen keeps its old value.
    if (folder.isEmpty())
        return false;
    chosen = folder;
    return true;
}

bool AppUiServices::ChooseFile(bool save, const QString& title, const QString& filter,
                               const QString& defaultExtension, QString& path)
{
    // The path works both ways: it is where the dialog starts, and it is overwritten only when a
    // file is accepted.
    QFileDialog dialog(Owner(), title, path, QtFilter(filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must allow a name that does not exist yet; opening must not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return true;
}

// The beep type is ignored, so all types sound the same.
void AppUiServices::MessageBeep(unsigned)
{
    QApplication::beep();
}
