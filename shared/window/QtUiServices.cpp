// The user-interface services over Qt's message box, file, folder and colour dialogs and menus.
#include "shared/window/QtUiServices.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

namespace
{
QWidget* Parent()
{
    // With no active window this is null, and the dialog opens without a parent.
    return QApplication::activeWindow();
}
} // namespace

// Turns pairs of description and patterns, split by bars, into Qt's form. "Pictures
// (*.bmp;*.jpg)|*.bmp;*.jpg|All files|*.*||" becomes "Pictures (*.bmp *.jpg);;All files (*)".
QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // A last description without patterns is left out, and an empty description ends the list, as
    // the closing double bar does.
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            break;
        // "*.*" matches every name on Windows; here it would need a dot: every name is "*".
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (const QString p = pattern.trimmed(); !p.isEmpty())
                patterns.append(p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        // A description that shows its patterns already, as Windows filters do, shows them once.
        static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)$"));
        description.remove(shown);
        entries.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

// Calls itself for submenus, so items may be nested to any depth.
void AppendMenuItems(QMenu* menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items)
    {
        if (item.flags & MF_SEPARATOR)
        {
            menu->addSeparator();
            continue;
        }
        // A submenu takes only its text and its enabled state; it gets no id.
        if (item.flags & MF_POPUP)
        {
            QMenu* sub = menu->addMenu(item.text);
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            AppendMenuItems(sub, item.items);
            continue;
        }
        QAction* action = menu->addAction(item.text);
        // TrackPopupMenu reads the id back from here when the item is chosen.
        action->setData(item.id);
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED)
        {
            // An action must be checkable before setChecked has an effect. Items without the flag
            // stay plain, with no box to tick.
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item.flags & MF_DEFAULT)
        {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
    }
}

int QtUiServices::MessageBox(const QString& text, const QString& caption, unsigned style)
{
    return MessageBoxWithDetails(text, QString(), caption, style);
}

int QtUiServices::MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                                        unsigned style)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The style packs several choices into one number; each mask picks out one of them, here the
    // icon and further down the buttons and the default.
    switch (style & MB_ICONMASK)
    {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    struct Button
    {
        QMessageBox::StandardButton button;
        int answer;
    };
    // Each Qt button is paired with the answer the caller expects. The order counts, because the
    // default button is given by its position in this list.
    std::vector<Button> buttons;
    switch (style & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox box(icon, caption.isEmpty() ? ApplicationName() : caption, text, QMessageBox::NoButton,
                    Parent());
    for (const Button& b : buttons)
        box.addButton(b.button);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // The default's number sits in bits 8 and up: MB_DEFBUTTON2 is 0x100, which gives index 1, the
    // second button. A number beyond the list leaves the choice to Qt.
    const size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].button);
    if (style & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    // Without a clicked button this is NoButton, which matches no entry, and the code falls
    // through to the answers for a closed box.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Button& b : buttons)
        if (b.button == clicked)
            return b.answer;
    // Closed without a button: Cancel where there is one, else the only answer.
    for (const Button& b : buttons)
        if (b.answer == IDCANCEL)
            return IDCANCEL;
    // A box with only OK answers IDOK, and a Yes/No box answers IDNO.
    return buttons.size() == 1 ? buttons[0].answer : IDNO;
}

bool QtUiServices::BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen)
{
    QString folder = QFileDialog::getExistingDirectory(Parent(), title, initialFolder);
    // An empty name means the user cancelled; chosen then keeps its old value.
    if (folder.isEmpty())
        return false;
    chosen = folder;
    return true;
}

// The path goes in as the place to start and comes back as the chosen file. It is unchanged when
// the user cancels.
bool QtUiServices::ChooseFile(bool save, const QString& title, const QString& filter,
                              const QString& defaultExtension, QString& path)
{
    QFileDialog dialog(Parent(), title, path, QtFileFilter(filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, while opening demands a file that does.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt adds this suffix to a typed name that has none.
    if (!defaultExtension.isEmpty())
        dialog.setDefaultSuffix(defaultExtension);
    // A path that is a folder is opened as the place to look in, not offered as a file name.
    if (QFileInfo(path).isDir())
        dialog.setDirectory(path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().first();
    return true;
}

bool QtUiServices::ChooseFiles(const QString& title, const QString& filter, const QString& folder,
                               QStringList& paths)
{
    QFileDialog dialog(Parent(), title, folder, QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Without a choice, the caller's list is left as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    paths = dialog.selectedFiles();
    return true;
}

void QtUiServices::BeginBusy(const QString&, int)
{
    // Calls may be nested and are counted. Qt keeps override cursors on a stack, so only the first
    // call pushes one and only the matching last EndBusy takes it off: two begins need two ends
    // before the cursor returns.
    if (m_busy++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndBusy()
{
    // An EndBusy without a BeginBusy is ignored, so the count does not go below 0.
    if (m_busy > 0 && --m_busy == 0)
        QApplication::restoreOverrideCursor();
}

bool QtUiServices::ChooseColour(COLORREF& colour)
{
    QColor chosen =
        QColorDialog::getColor(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)), Parent());
    // The dialog gives an invalid colour when it is cancelled, and the caller's colour stays.
    if (!chosen.isValid())
        return false;
    colour = RGB(chosen.red(), chosen.green(), chosen.blue());
    return true;
}

UINT QtUiServices::TrackPopupMenu(const std::vector<MenuItem>& items, int x, int y, UINT)
{
    QMenu menu(Parent());
    AppendMenuItems(&menu, items);
    // The position is in screen coordinates, and the call waits until the menu closes. An item
    // chosen in a submenu is returned here as well.
    QAction* chosen = menu.exec(QPoint(x, y));
    // 0 means that nothing was chosen, so a command with the id 0 could not be told from a
    // dismissed menu.
    return chosen ? chosen->data().toUInt() : 0;
}

void QtUiServices::MessageBeep(unsigned)
{
    QApplication::beep();
}

bool QtUiServices::OpenDocument(const QString& target)
{
    // A local path opens as a file, anything else as an address.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                               : QUrl::fromUserInput(target);
    // The result tells whether the system accepted the request, not whether the document was
    // shown.
    return url.isValid() && QDesktopServices::openUrl(url);
}
