/*
 * Leads the user through four pages that gather the choices for a school export, and then opens
 * the export dialog on the result. The pages share one engine object and write to it when they are
 * left, so a later page can read what an earlier one stored; the field page relies on this to fix
 * the name and ID fields. The output path, trim and thumbnail choices go to the program's export
 * values instead. The export target is built on the same engine, and only after the wizard was
 * finished.
 */
#include "plenwick/exchange/dialogs/SchoolWizard.h"

#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/exchange/dialogs/ExportDialog.h"
#include "plenwick/imaging/render/RenderBitmap.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Returns the key of the first field with this special code, or an empty string if no field has
// it. Callers treat the empty result as "no such field".
QString KeyOfSpecial(const DetailsFields& fields, int32_t code)
{
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).specialCode == code)
            return fields.GetAt(i).key;
    return QString();
}

// One row per field showing its name, the row of `key` selected.
void FillFieldGrid(QListWidget* grid, const DetailsFields& fields, const QString& key)
{
    grid->clear();
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        auto* item = new QListWidgetItem(fields.GetAt(i).name, grid);
        // The key travels with the row as user data, so the selection can be read back without
        // relying on the displayed name.
        item->setData(Qt::UserRole, fields.GetAt(i).key);
        // With an empty key no row is made current, and the user has to choose one before the page
        // counts as complete.
        if (!key.isEmpty() && fields.GetAt(i).key == key)
            grid->setCurrentItem(item);
    }
}

// Every field starts ticked, so all of them are exported unless the user unticks some.
void FillCheckGrid(QListWidget* grid, const DetailsFields& fields)
{
    grid->clear();
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        auto* item = new QListWidgetItem(fields.GetAt(i).name, grid);
        item->setData(Qt::UserRole, fields.GetAt(i).key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
}

// Returns the keys in row order, which is the document's field order. Disabled rows count as well,
// which keeps the fixed name and ID fields in the result.
QStringList CheckedKeys(QListWidget* grid)
{
    QStringList keys;
    for (int i = 0; i < grid->count(); ++i)
        if (grid->item(i)->checkState() != Qt::Unchecked)
            keys << grid->item(i)->data(Qt::UserRole).toString();
    return keys;
}
} // namespace

// ---- Name and ID Fields

CExportNameIDPpg::CExportNameIDPpg(CTheDocument& document, CExport& engine)
    : m_document(document), m_engine(engine), m_fields(document.GetSubjectFields())
{
    setTitle(QStringLiteral("Name and ID Fields"));
    setSubTitle(QStringLiteral("Confirm/select the name and ID fields"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Names are made up of:"), this), 0, 0, 1, 3);
    auto* two = new QRadioButton(QStringLiteral("&two fields"), this);
    auto* one = new QRadioButton(QStringLiteral("&one field"), this);
    m_mode = new QButtonGroup(this);
    // The ids 0 for two fields and 1 for one field are the values that NameMode() returns.
    m_mode->addButton(two, 0);
    m_mode->addButton(one, 1);
    layout->addWidget(two, 1, 0);
    layout->addWidget(one, 1, 1);
    m_nameLabel = new QLabel(this);
    m_firstLabel = new QLabel(QStringLiteral("&First name field"), this);
    m_hasId = new QCheckBox(QStringLiteral("&Subjects have an ID"), this);
    m_idLabel = new QLabel(QStringLiteral("&ID field"), this);
    m_name = new QListWidget(this);
    m_first = new QListWidget(this);
    m_id = new QListWidget(this);
    m_nameLabel->setBuddy(m_name);
    m_firstLabel->setBuddy(m_first);
    m_idLabel->setBuddy(m_id);
    layout->addWidget(m_nameLabel, 2, 0);
    layout->addWidget(m_firstLabel, 2, 1);
    layout->addWidget(m_hasId, 1, 2);
    layout->addWidget(m_idLabel, 2, 2);
    layout->addWidget(m_name, 3, 0);
    layout->addWidget(m_first, 3, 1);
    layout->addWidget(m_id, 3, 2);

    // InitFromSpecialFields.
    const QString last = KeyOfSpecial(m_fields, DetailSpecialLastName);
    const QString first = KeyOfSpecial(m_fields, DetailSpecialFirstName);
    const QString whole = KeyOfSpecial(m_fields, DetailSpecialWholeName);
    const QString id = KeyOfSpecial(m_fields, DetailSpecialUnique);
    // One field is preselected only when a whole-name field exists and neither a last-name nor a
    // first-name field does. A document with all three starts with two fields, and so does one
    // with none of them.
    const bool twoFields = !last.isEmpty() || !first.isEmpty() || whole.isEmpty();
    m_mode->button(twoFields ? 0 : 1)->setChecked(true);
    // This one list serves both modes: it selects the last name with two fields and the whole name
    // with one. UpdateStates() changes its label to match.
    FillFieldGrid(m_name, m_fields, twoFields ? last : whole);
    FillFieldGrid(m_first, m_fields, first);
    FillFieldGrid(m_id, m_fields, id);
    m_hasId->setChecked(!id.isEmpty());

    connect(m_mode, &QButtonGroup::idClicked, this, [this] { UpdateStates(); });
    connect(m_hasId, &QCheckBox::toggled, this,
            [this]
            {
                UpdateStates();
                emit completeChanged();
            });
    for (QListWidget* grid : {m_name, m_first, m_id})
        connect(grid, &QListWidget::currentRowChanged, this, [this] { emit completeChanged(); });
    UpdateStates();
}

// Anything other than id 1, including the -1 for no checked button, counts as two fields.
int CExportNameIDPpg::NameMode() const
{
    return m_mode->checkedId() == 1 ? 1 : 0;
}

// Lists that don't apply are disabled but keep their selection, so switching the mode or the ID
// box back restores the earlier choice. The readers must therefore check the mode before they use
// a list.
void CExportNameIDPpg::UpdateStates()
{
    const bool two = NameMode() == 0;
    m_nameLabel->setText(two ? QStringLiteral("&Last name field") : QStringLiteral("&Whole name field"));
    m_firstLabel->setEnabled(two);
    m_first->setEnabled(two);
    m_idLabel->setEnabled(m_hasId->isChecked());
    m_id->setEnabled(m_hasId->isChecked());
}

// An item can be current in Qt without being selected, so both are required. Without the second
// test, a row the user has deselected would still count as chosen.
QString CExportNameIDPpg::SelectedKey(QListWidget* grid) const
{
    QListWidgetItem* item = grid->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

// A name is needed in both modes. With two fields, a first name is needed as well, and it must be
// a different field from the last name. An ID is needed only while its box is ticked.
bool CExportNameIDPpg::isComplete() const
{
    const QString name = SelectedKey(m_name);
    if (name.isEmpty())
        return false;
    if (NameMode() == 0)
    {
        const QString first = SelectedKey(m_first);
        if (first.isEmpty() || first == name)
            return false;
    }
    return !m_hasId->isChecked() || !SelectedKey(m_id).isEmpty();
}

bool CExportNameIDPpg::validatePage()
{
    // The rules are checked again before anything is stored. On failure the page beeps, stays open
    // and leaves the engine unchanged.
    if (!isComplete())
    {
        QApplication::beep();
        return false;
    }
    if (NameMode() == 1)
        m_engine.SetWholeNameField(SelectedKey(m_name));
    else
        m_engine.SetNameFields(SelectedKey(m_name), SelectedKey(m_first));
    // The engine may still hold an ID from an earlier visit to this page, so it has to be cleared
    // when the box is now unticked.
    if (m_hasId->isChecked())
        m_engine.SetIdField(SelectedKey(m_id));
    else
        m_engine.ClearIdField();
    return true;
}

// ---- Exported Fields

CExportFieldsPpg::CExportFieldsPpg(CTheDocument& document, CExport& engine)
    : m_engine(engine), m_subjectFields(document.GetSubjectFields()),
      m_folderFields(document.GetFolderFields()), m_fileFields(document.GetFileFields())
{
    setTitle(QStringLiteral("Exported Fields"));
    setSubTitle(QStringLiteral("Select the fields to include in the database"));
    auto* layout = new QGridLayout(this);
    m_subjects = new QListWidget(this);
    m_folders = new QListWidget(this);
    m_files = new QListWidget(this);
    const std::pair<const char*, QListWidget*> columns[] = {
        {"&Subject fields", m_subjects}, {"&Folder fields", m_folders}, {"F&ile fields", m_files}};
    int column = 0;
    // The column number advances only in the second addWidget() call, which puts each label
    // directly above its list.
    for (const auto& [text, grid] : columns)
    {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(grid);
        layout->addWidget(label, 0, column);
        layout->addWidget(grid, 1, column++);
    }
    // The lists are filled once, here and not in initializePage(), so the user's ticks survive
    // going back and forward again.
    FillCheckGrid(m_subjects, m_subjectFields);
    FillCheckGrid(m_folders, m_folderFields);
    FillCheckGrid(m_files, m_fileFields);
}

// Runs each time the page is entered with Next, since the name page may have stored other fields
// in the meantime. It depends on that page's validatePage() having filled the engine.
void CExportFieldsPpg::initializePage()
{
    // The chosen name and ID fields are always exported: their rows are included and fixed.
    std::set<QString> fixed;
    if (m_engine.GetNameMode() == 0)
        fixed = {m_engine.GetLastNameKey(), m_engine.GetFirstNameKey()};
    else if (m_engine.GetNameMode() == 1)
        fixed = {m_engine.GetWholeNameKey()};
    if (!m_engine.GetIdKey().isEmpty())
        fixed.insert(m_engine.GetIdKey());
    for (int i = 0; i < m_subjects->count(); ++i)
    {
        QListWidgetItem* item = m_subjects->item(i);
        if (fixed.count(item->data(Qt::UserRole).toString()))
        {
            // The row is ticked before it is locked, since the user may have unticked it on an
            // earlier visit. Leaving out the enabled flag stops the user from changing it.
            item->setCheckState(Qt::Checked);
            item->setFlags(Qt::ItemIsSelectable);
        }
        else
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    }
}

// Reads all three lists and replaces the engine's field selections with the ticked keys.
void CExportFieldsPpg::Collect()
{
    m_engine.SetSubjectFields(CheckedKeys(m_subjects));
    m_engine.SetFolderFields(CheckedKeys(m_folders));
    m_engine.SetFileFields(CheckedKeys(m_files));
}

bool CExportFieldsPpg::validatePage()
{
    Collect();
    return true;
}

// QWizard calls this when the user goes back, so the ticks reach the engine in that direction too.
void CExportFieldsPpg::cleanupPage()
{
    Collect();
}

// ---- Folders

CSchoolFilterPpg::CSchoolFilterPpg(CTheDocument& document, CSchool& engine)
    : m_document(document), m_engine(engine)
{
    setTitle(QStringLiteral("Paths"));
    setSubTitle(QStringLiteral("Select the folders to include"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Folders"), this);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    label->setBuddy(m_tree);
    layout->addWidget(label);
    layout->addWidget(m_tree);

    m_root = new QTreeWidgetItem(m_tree, {QStringLiteral("All")});
    m_root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    m_root->setCheckState(0, Qt::Unchecked);
    // The "All" item has an empty id, by which SetState() knows to keep it out of the set of
    // checked folders.
    m_ids[m_root] = QString();
    AddChildFolders(m_root, QString());
    // The root was created unticked, so this toggle ticks the whole tree and fills m_checked: the
    // page starts with every folder included. The signal is connected only afterwards, so building
    // the tree doesn't reach the handler.
    ToggleItem(m_root);
    m_root->setExpanded(true);
    connect(m_tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int)
            {
                // Changing a check state in code emits itemChanged again. The flag makes the
                // handler ignore those signals, which would otherwise call it over and over.
                if (m_updating)
                    return;
                // The user clicked the check box: undo Qt's change and apply the toggle rule.
                m_updating = true;
                // Qt has already flipped the box by now. For an unticked folder, the click ticks
                // it, this line unticks it again, and ToggleItem() then sees the old state and
                // ticks the folder with all its subfolders.
                item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                m_updating = false;
                ToggleItem(item);
            });
}

// Adds the subfolders of a folder depth first, recording each item's folder id in m_ids.
void CSchoolFilterPpg::AddChildFolders(QTreeWidgetItem* item, const QString& folder)
{
    for (const ObjectID& child : m_document.GetChildFolders(ObjectID(folder)))
    {
        auto* childItem = new QTreeWidgetItem(item, {m_document.GetFolderName(child)});
        childItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        childItem->setCheckState(0, Qt::Unchecked);
        m_ids[childItem] = child.Text();
        AddChildFolders(childItem, child.Text());
    }
    // Sorting moves the items but doesn't recreate them, so the item pointers used as keys in
    // m_ids stay valid.
    item->sortChildren(0, Qt::AscendingOrder);
}

// Applies one state to an item and everything below it, keeping m_checked in step with the boxes.
// It must run while m_updating is set, as ToggleItem() arranges, because each change emits
// itemChanged.
void CSchoolFilterPpg::SetState(QTreeWidgetItem* item, bool checked)
{
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    const QString& id = m_ids[item];
    if (!id.isEmpty())
    {
        if (checked)
            m_checked.insert(id);
        else
            m_checked.erase(id);
    }
    for (int i = 0; i < item->childCount(); ++i)
        SetState(item->child(i), checked);
}

void CSchoolFilterPpg::ToggleItem(QTreeWidgetItem* item)
{
    const bool updating = m_updating;
    m_updating = true;
    const bool checked = item->checkState(0) != Qt::Checked;
    // Unticking any folder means that "All" no longer holds, so its box is cleared without
    // touching the other folders. With A and B under a ticked "All", unticking A leaves B ticked
    // and in m_checked. Folders between the item and the root keep their state.
    if (!checked && m_root->checkState(0) == Qt::Checked)
        m_root->setCheckState(0, Qt::Unchecked);
    SetState(item, checked);
    // The earlier value is restored instead of a plain false, so a caller that had already set the
    // flag keeps its protection.
    m_updating = updating;
}

bool CSchoolFilterPpg::validatePage()
{
    // The filter lists each ticked folder by its own id, subfolders included, and "All" adds no
    // entry of its own.
    m_engine.SetFolderFilter(m_checked);
    return true;
}

void CSchoolFilterPpg::cleanupPage()
{
    m_engine.SetFolderFilter(m_checked);
}

// ---- Paths

CSchoolPathsPpg::CSchoolPathsPpg(CTheDocument& document, CSchool& engine)
    : m_document(document), m_engine(engine)
{
    setTitle(QStringLiteral("Paths"));
    setSubTitle(QStringLiteral("Set the paths for the output database, related files and installer"));
    auto* layout = new QGridLayout(this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("outputPath"));
    auto* browse = new QPushButton(QStringLiteral("&Browse"), this);
    m_folder = new QLineEdit(this);
    m_title = new QLineEdit(this);
    m_trim = new QCheckBox(QStringLiteral("&Aspect ratio trim for new images (width:height):"), this);
    m_cx = new QLineEdit(this);
    m_cy = new QLineEdit(this);
    for (QLineEdit* edit : {m_cx, m_cy})
    {
        // The upper limit is the largest int16_t value, so a typed number fits the cast in
        // validatePage().
        edit->setValidator(new QIntValidator(0, 32767, edit));
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(60);
    }
    m_internal = new QCheckBox(QStringLiteral("Use &internal (thumbnail) images"), this);
    auto* pathLabel = new QLabel(QStringLiteral("&Output path"), this);
    pathLabel->setBuddy(m_path);
    auto* folderLabel = new QLabel(QStringLiteral("In a &folder called"), this);
    folderLabel->setBuddy(m_folder);
    auto* titleLabel =
        new QLabel(QStringLiteral("Database &title (install to this folder at the school)"), this);
    titleLabel->setBuddy(m_title);
    layout->addWidget(pathLabel, 0, 0, 1, 3);
    layout->addWidget(m_path, 1, 0, 1, 2);
    layout->addWidget(browse, 1, 2);
    layout->addWidget(folderLabel, 2, 0, 1, 3);
    layout->addWidget(m_folder, 3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("/ Folidex"), this), 3, 2);
    layout->addWidget(titleLabel, 4, 0, 1, 3);
    layout->addWidget(m_title, 5, 0, 1, 3);
    auto* trimRow = new QHBoxLayout;
    trimRow->addWidget(m_trim);
    trimRow->addWidget(m_cx);
    trimRow->addWidget(new QLabel(QStringLiteral(":"), this));
    trimRow->addWidget(m_cy);
    trimRow->addStretch();
    layout->addLayout(trimRow, 6, 0, 1, 3);
    layout->addWidget(m_internal, 7, 0, 1, 3);

    connect(browse, &QPushButton::clicked, this,
            [this]
            {
                QString chosen;
                if (GetUiServices().BrowseForFolder(QStringLiteral("Browse for school file output path"),
                                                    m_path->text(), chosen))
                    m_path->setText(chosen);
            });
    connect(m_trim, &QCheckBox::toggled, this, [this] { OnTrimToggle(); });
    for (QLineEdit* edit : {m_cx, m_cy})
        connect(edit, &QLineEdit::textChanged, this, [this] { emit completeChanged(); });
}

void CSchoolPathsPpg::initializePage()
{
    // The defaults are offered when the page is first shown; after Back and Next it keeps what
    // the user entered.
    if (m_loaded)
        return;
    m_loaded = true;
    const ExportValues& settings = GetExportValues();
    m_path->setText(settings.path);
    const QString title = m_document.GetTitle();
    m_folder->setText(title);
    // A document titled "Oak" would give "Oak - 2024" during that year. The year is taken from
    // UTC, so around New Year it can differ from the local one.
    m_title->setText(title + QStringLiteral(" - ") +
                     QString::number(QDateTime::currentDateTimeUtc().date().year()));
    m_trim->setChecked(settings.trimOn);
    // A stored 0 is shown as an empty box, and toInt() turns the empty text back into 0 when the
    // page is stored.
    m_cx->setText(settings.trimCx ? QString::number(settings.trimCx) : QString());
    m_cy->setText(settings.trimCy ? QString::number(settings.trimCy) : QString());
    m_internal->setChecked(settings.useDrafts);
    // setChecked() emits toggled only when the state really changes, so an unticked box that stays
    // unticked needs this call to disable the two numbers.
    OnTrimToggle();
}

void CSchoolPathsPpg::OnTrimToggle()
{
    m_cx->setEnabled(m_trim->isChecked());
    m_cy->setEnabled(m_trim->isChecked());
    emit completeChanged();
}

// With trimming on, the width must be at least 1; an empty box converts to 0 and so counts as
// incomplete. With trimming off, the page is always complete.
bool CSchoolPathsPpg::isComplete() const
{
    return !(m_trim->isChecked() && m_cx->text().toInt() < 1);
}

bool CSchoolPathsPpg::validatePage()
{
    SetExportPath(m_path->text());
    m_engine.SetFolderName(m_folder->text());
    m_engine.SetTitle(m_title->text());
    // The trim values are stored even when trimming is off, so the numbers are offered again the
    // next time the wizard runs.
    ExportValues& settings = GetExportValues();
    settings.trimOn = m_trim->isChecked();
    settings.trimCx = int16_t(m_cx->text().toInt());
    settings.trimCy = int16_t(m_cy->text().toInt());
    SetUseDrafts(m_internal->isChecked());
    return true;
}

// ---- the wizard

CSchoolWizard::CSchoolWizard(CTheDocument& document, CSchool& engine, QWidget* parent) : QWizard(parent)
{
    setWindowTitle(QStringLiteral("Export"));
    setWizardStyle(QWizard::ClassicStyle);
    // Shows the Back button on the first page too, where there is nothing to go back to and it
    // stays disabled.
    setOption(QWizard::NoBackButtonOnStartPage, false);
    m_namePage = new CExportNameIDPpg(document, engine);
    m_fieldsPage = new CExportFieldsPpg(document, engine);
    m_filterPage = new CSchoolFilterPpg(document, engine);
    m_pathsPage = new CSchoolPathsPpg(document, engine);
    // The pages are shown in the order they are added. The name page must come before the field
    // page, which reads the chosen keys from the engine. addPage() also makes the wizard the owner
    // of the pages.
    addPage(m_namePage);
    addPage(m_fieldsPage);
    addPage(m_filterPage);
    addPage(m_pathsPage);
}

// Gives the target the two callbacks that handle pictures for this document. The renderer holds a
// reference to the document, so the document must outlive the target.
void SetJobColours(CExportToSchool& target, CTheDocument& document)
{
    target.SetBackgroundRenderer([&document](jvxImage::IBitmap* picture, jvxImage::IBitmap* background)
                                 { return RenderPictureOverBackground(&document, picture, background); });
    target.SetColourConverter(JobPictureConverter(&document));
}

void RunSchoolExport(CTheDocument& document, CSchool& engine, QWidget* parent)
{
    try
    {
        CSchoolWizard wizard(document, engine, parent);
        // Cancelling ends here with no export. Choices from pages already passed remain in the
        // engine, since each page stores its own when it is left.
        if (wizard.exec() != QDialog::Accepted)
            return;
        CExportToSchool target(&engine);
        // The callbacks must be in place before the export dialog gets the target.
        SetJobColours(target, document);
        CExportDlg dialog(document, target, parent);
        dialog.exec();
    }
    catch (...)
    {
        // This must be called inside the handler, where the current exception is still available.
        // Catching everything here keeps errors from the wizard, the target or the dialog from
        // reaching the caller.
        ReportCurrentException();
    }
}
