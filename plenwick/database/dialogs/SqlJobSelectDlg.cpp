/*
 * Chooses an existing job, names a new one or edits a job's properties, all in one dialog whose
 * mode decides which widgets exist and what an empty choice means. The season, workspace and
 * account combos narrow the job list, the offers and the auxiliary paths, so a change in one of
 * them reloads these. Jobs arrive one per posted message: RefreshJobs opens the query and
 * AddNextJob adds a row and posts again, with m_generation marking messages of replaced queries.
 * UpdateOk keeps the buttons and fields in step, and accept checks the input again before it fills
 * m_choice and closes.
 */
#include "plenwick/database/dialogs/SqlJobSelectDlg.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/ScopeFilter.h"
#include "plenwick/database/dialogs/PickListKeys.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/PickList.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/SystemInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace
{
// FillScope reads this statement and the next two by position, so all three must return the id,
// the description and the default flag in this order.
const char* const kSeasons =
    "SELECT SeasonID,Description,IsDefault FROM Seasons WHERE IsActive=TRUE ORDER BY Description,SeasonID";
const char* const kWorkspaces =
    "SELECT WorkspaceID,Description,IsDefault FROM Workspaces WHERE IsActive=TRUE "
    "ORDER BY Description,WorkspaceID";
const char* const kAccounts =
    "SELECT AccountID,Description,IsDefault FROM Accounts WHERE IsActive=TRUE ORDER BY Description,AccountID";
const char* const kSubSamples =
    "SELECT SubSampleID,Description,IsDefault FROM SubSamples WHERE Type=? ORDER BY Description,SubSampleID";
constexpr int16_t kIndividualImageType = -2;

const QString kNone = QStringLiteral("[none]");
const QString kNoPaths = QStringLiteral("No paths defined. Cannot create job.");
const QString kDuplicateName = QStringLiteral(
    "A job with this name already exists. Are you sure want to create a new job with this name?");
const QString kAuxiliaryExists = QStringLiteral(
    "An auxiliary file with this path/name already exists. This file may belong to another job. If you "
    "continue, you will overwrite this file. You should answer No now and set another auxiliary name. "
    "\n\nAre you sure want to create a new job with this auxiliary name?");
const QString kAuxiliaryNotAName =
    QStringLiteral("The auxiliary file name must be a plain file name, without folders: \"%1\"");

int32_t IntOf(const sql::Value& value)
{
    return value.ToInt();
}

/// A file name that stays in its folder: no separator, not "." or "..".
bool IsPlainFileName(const QString& name)
{
    // The name is later joined to a folder, and a separator or ".." in it would lead to a
    // different folder.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}
// A list-only combo box that shows its placeholder text while nothing is chosen, as the combo's
// window text shows there; Qt's own box leaves the field empty when it holds no items.
class TextWhenEmptyComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Replaces only the text in the style option and then draws the frame and the label as usual.
    // It shows, for example, kNoPaths when FillPaths finds no folder.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        if (currentIndex() < 0 && !placeholderText().isEmpty())
            option.currentText = placeholderText();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};
} // namespace

// The order matters: the form is built first, then the texts are set, then the scope combos are
// filled, because offers, paths and jobs are queried with the scope chosen there. Signals are
// connected last. The queries made here are not wrapped in RunReported, so an exception from them
// reaches the code that creates the dialog.
CSqlJobSelectDlg::CSqlJobSelectDlg(QWidget* parent, const QString& title, const QString& jobName,
                                   sql::Server& server, SqlJobSelectMode mode, unsigned options, uint32_t,
                                   int32_t seasonId, int32_t workspaceId, int32_t accountId, int32_t offerId,
                                   const QString& auxiliaryName, const QString& auxiliaryPath)
    : QDialog(parent), m_mode(mode), m_options(options), m_server(server), m_presetSeason(0),
      m_presetWorkspace(0), m_presetAccount(0), m_presetOffer(0), m_givenAuxiliaryName(auxiliaryName),
      m_givenAuxiliaryPath(auxiliaryPath)
{
    // The properties form starts from the job's own ids and the open form from the scope saved at
    // the last opening. A new job keeps the zeros and so starts from the rows marked as default.
    if (m_mode == SqlJobSelectMode::Properties)
    {
        m_presetSeason = seasonId;
        m_presetWorkspace = workspaceId;
        m_presetAccount = accountId;
        m_presetOffer = offerId;
    }
    else if (m_mode == SqlJobSelectMode::OpenJob)
    {
        const Options& settings = GetOptions();
        m_presetSeason = settings.sqlLastOpenSeason;
        m_presetWorkspace = settings.sqlLastOpenWorkspace;
        m_presetAccount = settings.sqlLastOpenAccount;
    }

    CPickList::RegisterWindowClass();
    setWindowTitle(title);
    m_jobEdit = new QLineEdit(this);
    m_jobEdit->setObjectName(QStringLiteral("edit4000"));
    m_list = new CPickList;
    m_list->Create(0, WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 260, 160}, this, 4001);
    m_list->setObjectName(QStringLiteral("list4001"));
    m_list->setMinimumSize(260, 160);
    m_season = MakeCombo(4002);
    m_workspace = MakeCombo(4003);
    m_account = MakeCombo(4004);
    if (IsNewOrProperties())
        BuildNewJobForm();
    else
        BuildOpenJobForm();

    {
        const QSignalBlocker blocker(m_jobEdit);
        m_jobEdit->setText(jobName);
    }
    // Only BuildNewJobForm makes the auxiliary widgets, so this pointer tells whether the form has
    // them.
    if (m_auxiliaryCheck)
    {
        const QSignalBlocker blockCheck(m_auxiliaryCheck);
        const QSignalBlocker blockName(m_auxiliaryName);
        m_auxiliaryCheck->setChecked(!auxiliaryName.isEmpty());
        m_auxiliaryName->setText(auxiliaryName);
    }

    FillScope(m_season, kSeasons, m_presetSeason);
    FillScope(m_workspace, kWorkspaces, m_presetWorkspace);
    FillScope(m_account, kAccounts, m_presetAccount);
    if (IsNewOrProperties())
    {
        FillSubSamples();
        FillOffers();
        FillPaths();
    }
    m_jobEdit->setFocus();
    m_list->SetItemHeight(HIWORD(uintptr_t(GetDialogBaseUnits())) * 9 / 8);
    // For a new job the auxiliary name follows the job name. Given the job name "Spring" and the
    // auxiliary name "old", the field shows "Spring"; with an empty job name "old" remains.
    if (m_mode == SqlJobSelectMode::NewJob && m_auxiliaryCheck->isChecked() && !jobName.isEmpty())
    {
        const QSignalBlocker blocker(m_auxiliaryName);
        m_auxiliaryName->setText(jobName);
    }
    // Needs both the job text and the chosen scope, as its query filters by them.
    RefreshJobs();
    UpdateOk();

    // Connected only now, so that filling the widgets above does not start a query for every
    // change. Handlers that query the database run inside RunReported, which keeps exceptions out
    // of Qt's signal delivery.
    connect(m_jobEdit, &QLineEdit::textChanged, this,
            [this] { RunReported([this] { OnJobNameChanged(); }); });
    for (QComboBox* combo : {m_season, m_workspace, m_account})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this] { RunReported([this] { OnScopeChanged(); }); });
    if (m_auxiliaryCheck)
    {
        connect(m_auxiliaryCheck, &QCheckBox::toggled, this,
                [this] { RunReported([this] { OnAuxiliaryChecked(); }); });
        connect(m_auxiliaryName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
        connect(m_auxiliaryPath, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this] { UpdateOk(); });
    }
    // Moving through the list with the keys takes the same path as choosing with the mouse, so the
    // job name is copied into the edit.
    new PickListKeys(m_jobEdit, m_list, [this] { OnListSelectionChanged(); });
}

CSqlJobSelectDlg::~CSqlJobSelectDlg() = default;

QComboBox* CSqlJobSelectDlg::MakeCombo(int id)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("combo%1").arg(id));
    return combo;
}

// Serves both the new job and the properties form. The offer, subsample and auxiliary widgets are
// created here and not in the open form, so code that touches them has to check the mode or the
// pointer first.
void CSqlJobSelectDlg::BuildNewJobForm()
{
    m_offer = MakeCombo(4005);
    m_subSample = MakeCombo(4009);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("&Job"), m_jobEdit);
    auto* choices = new QFormLayout;
    choices->addRow(QStringLiteral("&Season"), m_season);
    choices->addRow(QStringLiteral("&Workspace"), m_workspace);
    choices->addRow(QStringLiteral("&Account"), m_account);
    choices->addRow(QStringLiteral("S&ubsample"), m_subSample);
    choices->addRow(QStringLiteral("&Offer"), m_offer);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QFormLayout(group);
    m_auxiliaryCheck = new QCheckBox(QStringLiteral("Auxiliary file"), group);
    m_auxiliaryCheck->setObjectName(QStringLiteral("check4006"));
    m_auxiliaryName = new QLineEdit(group);
    m_auxiliaryName->setObjectName(QStringLiteral("edit4007"));
    // This box type is used so that the message about missing paths is visible although the box
    // has no items.
    m_auxiliaryPath = new TextWhenEmptyComboBox(group);
    m_auxiliaryPath->setObjectName(QStringLiteral("combo4008"));
    groupLayout->addRow(m_auxiliaryCheck);
    groupLayout->addRow(QStringLiteral("&Filename"), m_auxiliaryName);
    groupLayout->addRow(QStringLiteral("&Path"), m_auxiliaryPath);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("button1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSqlJobSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSqlJobSelectDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(choices);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Here the job edit is one more filter above the list; the name handed back comes from the chosen
// list item, not from this text.
void CSqlJobSelectDlg::BuildOpenJobForm()
{
    auto* filters = new QFormLayout;
    filters->addRow(QStringLiteral("&Season"), m_season);
    filters->addRow(QStringLiteral("&Workspace"), m_workspace);
    filters->addRow(QStringLiteral("&Account"), m_account);
    filters->addRow(QStringLiteral("&Job"), m_jobEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("button1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSqlJobSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSqlJobSelectDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
}

// The first entry of a combo has the id 0 in each mode but reads differently: "*" is a filter that
// lets everything through, "[none]" means that the job has no such value.
QString CSqlJobSelectDlg::NoneText() const
{
    return m_mode == SqlJobSelectMode::OpenJob ? QStringLiteral("*") : kNone;
}

// What accept hands back for a combo. In the properties form an empty combo gives -1, which is
// distinct from 0 for "[none]": the value was not chosen here and is to stay as it is.
int32_t CSqlJobSelectDlg::ChosenId(const QComboBox* combo) const
{
    if (!combo || combo->currentIndex() < 0)
        return m_mode == SqlJobSelectMode::Properties ? -1 : 0;
    return combo->currentData().toInt();
}

// What the queries filter by. Unlike ChosenId it gives 0 for an empty combo in every mode, so that
// no filter is applied. The combo must not be null.
int32_t CSqlJobSelectDlg::FilterId(const QComboBox* combo) const
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

// Fills one scope combo and picks its entry. The preset wins over a default row, wherever the two
// stand; outside the properties form the first default row is used when the preset is not found.
// Signals are blocked, since OnScopeChanged would otherwise run while the combo is half filled.
void CSqlJobSelectDlg::FillScope(QComboBox* combo, const char* statement, int32_t preset)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    int current = -1;
    auto rows = m_server.Execute(statement);
    while (rows->Next())
    {
        sql::Value id, description, isDefault;
        rows->Get(0, &id);
        rows->Get(1, &description);
        rows->Get(2, &isDefault);
        combo->addItem(description.ToString(), IntOf(id));
        const int index = combo->count() - 1;
        if (IntOf(id) == preset)
            current = index;
        else if (m_mode != SqlJobSelectMode::Properties && current < 0 && isDefault.IsBool(true))
            current = index;
    }
    // Inserted after the loop, so the index found above moves up by one. With the rows 5 (default)
    // and 8 and the preset 8, current goes from 0 to 1 in the loop and becomes 2 here.
    combo->insertItem(0, NoneText(), 0);
    if (current >= 0)
        ++current;
    // The properties form shows "[none]" for a job without this choice, and nothing for a
    // choice that is no longer active (which then stays as it is).
    if (current < 0 && (m_mode != SqlJobSelectMode::Properties || preset == 0))
        current = 0;
    // Set even when it is -1, because Qt makes the first item added to an empty combo current by
    // itself.
    combo->setCurrentIndex(current);
    // A combo that holds only the entry for "no choice" offers nothing to pick.
    combo->setEnabled(combo->count() > 1);
}

// This combo has no "[none]" entry. In the properties form nothing is selected, so ChosenId
// reports -1 until the user picks a subsample.
void CSqlJobSelectDlg::FillSubSamples()
{
    const QSignalBlocker blocker(m_subSample);
    m_subSample->clear();
    auto statement = m_server.Prepare(kSubSamples, 1);
    statement->SetParam(0, sql::Value(kIndividualImageType));
    auto rows = statement->Execute();
    int current = -1;
    while (rows->Next())
    {
        sql::Value id, description, isDefault;
        rows->Get(0, &id);
        rows->Get(1, &description);
        rows->Get(2, &isDefault);
        m_subSample->addItem(description.ToString(), IntOf(id));
        if (m_mode != SqlJobSelectMode::Properties && isDefault.IsBool(true))
            current = m_subSample->count() - 1; // the last default row wins
    }
    // Without a default row a new job takes the first subsample.
    if (m_mode != SqlJobSelectMode::Properties && current < 0 && m_subSample->count() > 0)
        current = 0;
    m_subSample->setCurrentIndex(current);
    m_subSample->setEnabled(m_subSample->count() > 1);
}

// Runs at the start and after each scope change, as the offers depend on the scope. An offer that
// is still listed stays chosen; otherwise the first default row is taken, or "[none]" when there
// is none.
void CSqlJobSelectDlg::FillOffers()
{
    const QSignalBlocker blocker(m_offer);
    // With this option the combo stays empty and disabled, and accept stores 0 as the offer.
    if (m_options & SqlJobSelectNoOffer)
    {
        m_offer->clear();
        m_offer->setEnabled(false);
        return;
    }
    // Read before clear(), which drops the selection. On the first call the combo is empty and the
    // preset is used.
    const int32_t remembered = m_offer->currentIndex() >= 0 ? m_offer->currentData().toInt() : m_presetOffer;
    m_offer->clear();
    m_offer->addItem(kNone, 0);
    // Offers belong to a season, workspace and account, never to one job.
    const ScopeFilter filter =
        MakeLevelScopeFilter(FilterId(m_season), FilterId(m_workspace), FilterId(m_account));
    // The filter brings its condition as text with placeholders and its values separately; Bind
    // has to supply them before Execute.
    auto statement = m_server.Prepare("SELECT OfferID,Description,IsDefault FROM Offers WHERE " +
                                      filter.text + " AND IsActive!=0 ORDER BY Description,OfferID");
    filter.Bind(*statement);
    auto rows = statement->Execute();
    int current = -1;
    int firstDefault = -1;
    while (rows->Next())
    {
        sql::Value id, description, isDefault;
        rows->Get(0, &id);
        rows->Get(1, &description);
        rows->Get(2, &isDefault);
        m_offer->addItem(description.ToString(), IntOf(id));
        const int index = m_offer->count() - 1;
        // A remembered 0 stands for "[none]" and must not be matched against a row.
        if (IntOf(id) == remembered && remembered != 0)
            current = index;
        if (firstDefault < 0 && isDefault.IsBool(true))
            firstDefault = index;
    }
    // Keeps a default offer from being assigned to a job that has none just because its properties
    // were opened.
    if (current < 0 && remembered == 0 && m_mode == SqlJobSelectMode::Properties)
        current = 0; // the job has no offer
    if (current < 0)
        current = firstDefault >= 0 ? firstDefault : 0;
    m_offer->setCurrentIndex(current);
    m_offer->setEnabled(m_offer->count() > 1);
}

// Lists the folders defined for the chosen scope and tries to keep the current one. The text is
// saved first because clear() removes it, and the placeholder is reset in case the last scope had
// no paths.
void CSqlJobSelectDlg::FillPaths()
{
    const QSignalBlocker blocker(m_auxiliaryPath);
    const QString before = m_auxiliaryPath->currentIndex() >= 0 ? m_auxiliaryPath->currentText() : QString();
    m_auxiliaryPath->clear();
    m_auxiliaryPath->setPlaceholderText(QString());
    const ScopeFilter filter =
        MakeScopeFilter(FilterId(m_season), FilterId(m_workspace), FilterId(m_account), 0);
    auto statement = m_server.Prepare("SELECT Path FROM Paths WHERE Type=0 AND (" + filter.text +
                                      ") ORDER BY AccountID DESC,SeasonID DESC,Sequence");
    filter.Bind(*statement);
    auto rows = statement->Execute();
    while (rows->Next())
    {
        sql::Value path;
        rows->Get(0, &path);
        m_auxiliaryPath->addItem(path.ToString());
    }
    // With no item current, AuxiliaryFolder returns an empty text. AuxiliaryInvalid then holds
    // back OK for a new job with an auxiliary file, unless the caller gave a path.
    if (m_auxiliaryPath->count() == 0)
    {
        m_auxiliaryPath->setPlaceholderText(kNoPaths);
        m_auxiliaryPath->setCurrentIndex(-1);
        return;
    }
    // Only a folder picked in this dialog is restored here; the path given by the caller is not
    // preselected, and a folder missing from the new list leaves the box empty.
    if (m_mode == SqlJobSelectMode::Properties)
    {
        m_auxiliaryPath->setCurrentIndex(m_auxiliaryPath->findText(before));
        return;
    }
    // The folder chosen before the scope changed, else the one the caller gave, else the first.
    int current = before.isEmpty() ? -1 : m_auxiliaryPath->findText(before);
    // MatchFixedString compares the whole text but ignores case, unlike the exact search for the
    // earlier choice.
    if (current < 0 && !m_givenAuxiliaryPath.isEmpty())
        current = m_auxiliaryPath->findText(m_givenAuxiliaryPath, Qt::MatchFixedString);
    m_auxiliaryPath->setCurrentIndex(current < 0 ? 0 : current);
}

// Starts the job list anew. As in a new search, dropping the old result and raising the number
// first makes queued messages of the earlier query harmless.
void CSqlJobSelectDlg::RefreshJobs()
{
    m_list->ResetContent();
    m_jobs.reset();
    ++m_generation;
    QByteArray text = "SELECT Name,JobID FROM Jobs WHERE Name LIKE ?";
    std::vector<int32_t> ids;
    const std::pair<const char*, QComboBox*> levels[] = {
        {" SeasonID=?", m_season}, {" WorkspaceID=?", m_workspace}, {" AccountID=?", m_account}};
    // Adds one condition per chosen level. For "Spr" with season 3, no workspace and account 7 the
    // conditions are Name, SeasonID and AccountID, bound to "Spr%", 3 and 7. The ids are collected
    // in the order of their placeholders, which the binding below depends on.
    for (const auto& [condition, combo] : levels)
    {
        const int32_t id = FilterId(combo);
        if (id <= 0)
            continue;
        text += " AND";
        text += condition;
        ids.push_back(id);
    }
    text += " AND IsActive!=0 ORDER BY Name,JobID";
    auto statement = m_server.Prepare(text, int(ids.size()) + 1);
    // The typed text is the beginning of a LIKE pattern: "%" and "_" keep their meaning.
    statement->SetParam(0, sql::Value(m_jobEdit->text() + QLatin1Char('%')));
    for (std::size_t i = 0; i < ids.size(); ++i)
        statement->SetParam(int(i) + 1, sql::Value(ids[i]));
    m_jobs = statement->Execute();
    ::PostMessage(this, AddRowMessage, m_generation);
}

// Adds one job per message, so typing stays possible while a long list loads, and refreshes OK
// each time.
void CSqlJobSelectDlg::AddNextJob(WPARAM generation)
{
    if (generation != m_generation || !m_jobs)
        return; // a row of a query that was replaced
    if (m_jobs->Next())
    {
        sql::Value name, id;
        m_jobs->Get(0, &name);
        m_jobs->Get(1, &id);
        const int index = m_list->AddItem(name.ToString(), IsNewOrProperties() ? 1 : 0);
        m_list->SetItemValue(index, Variant(LONG(IntOf(id))));
        ::PostMessage(this, AddRowMessage, generation);
    }
    else
    {
        m_jobs.reset();
        // Only the open form selects a single hit by itself; in the other forms the edit holds a
        // name the user is free to choose.
        if (m_mode == SqlJobSelectMode::OpenJob && m_list->GetCount() == 1)
        {
            // While the flag is set, WindowProc ignores the list's change notification. Otherwise
            // OnListSelectionChanged would write the full name over the typed text, turning "Spr"
            // into "Spring" while the user is still typing.
            m_selecting = true;
            m_list->SetCurSel(0);
            m_selecting = false;
        }
    }
    UpdateOk();
}

// Handles the dialog's own row message and the notifications of the job list, whose id is 4001;
// notifications of other controls are ignored. A double click does the same as OK.
LRESULT CSqlJobSelectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == AddRowMessage)
    {
        AddNextJob(wParam);
        return 0;
    }
    if (message == WM_NOTIFY)
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != 4001)
            return 0;
        if (header->code == 1 && !m_selecting)
            OnListSelectionChanged();
        else if (header->code == NM_DBLCLK)
            accept();
    }
    return 0;
}

// Copies the chosen job's name into the edit. With the signal unblocked, OnJobNameChanged would
// call RefreshJobs and empty the very list the user is moving through.
void CSqlJobSelectDlg::OnListSelectionChanged()
{
    const int current = m_list->GetCurSel();
    if (current >= 0)
    {
        const QString name = m_list->GetItemText(current);
        // The name comes from the list: it names the chosen job, so the list stays as it is.
        const QSignalBlocker blocker(m_jobEdit);
        m_jobEdit->setText(name);
        m_jobEdit->setCursorPosition(int(name.size()));
        if (m_mode == SqlJobSelectMode::NewJob && m_auxiliaryCheck->isChecked())
            m_auxiliaryName->setText(name);
    }
    UpdateOk();
}

// For a new job with an auxiliary file, each change of the job name also replaces the auxiliary
// name, including one typed by hand.
void CSqlJobSelectDlg::OnJobNameChanged()
{
    if (m_mode == SqlJobSelectMode::NewJob && m_auxiliaryCheck->isChecked())
        m_auxiliaryName->setText(m_jobEdit->text());
    RefreshJobs();
    UpdateOk();
}

// Jobs, offers and paths all depend on the scope. UpdateOk comes last because FillPaths blocks its
// combo's signals, and the folder it leaves selected can decide whether OK is allowed.
void CSqlJobSelectDlg::OnScopeChanged()
{
    RefreshJobs();
    if (IsNewOrProperties())
    {
        FillOffers();
        FillPaths();
    }
    UpdateOk();
}

// Ticking the box for a new job proposes the job name as the file name; in the properties form the
// name already there is kept.
void CSqlJobSelectDlg::OnAuxiliaryChecked()
{
    if (m_mode == SqlJobSelectMode::NewJob && m_auxiliaryCheck->isChecked())
        m_auxiliaryName->setText(m_jobEdit->text());
    UpdateOk();
}

// Empty in the open form, which has no such edit. The text is returned even while the box is
// unticked, so callers check the box themselves.
QString CSqlJobSelectDlg::AuxiliaryName() const
{
    return m_auxiliaryName ? m_auxiliaryName->text() : QString();
}

QString CSqlJobSelectDlg::AuxiliaryFolder() const
{
    return m_auxiliaryPath && m_auxiliaryPath->currentIndex() >= 0 ? m_auxiliaryPath->currentText()
                                                                   : QString();
}

// A new job's file counts as changed in any case. In the properties form it is compared with the
// name and path the caller gave.
bool CSqlJobSelectDlg::AuxiliaryChanged() const
{
    if (m_mode == SqlJobSelectMode::NewJob)
        return true;
    return AuxiliaryName() != m_givenAuxiliaryName || AuxiliaryFolder() != m_givenAuxiliaryPath;
}

// Without a ticked box there is nothing to check. Otherwise the name must be filled, and a changed
// file needs a folder, either selected or given by the caller. A job whose file was left alone is
// thus valid even if it has no folder.
bool CSqlJobSelectDlg::AuxiliaryInvalid() const
{
    if (!m_auxiliaryCheck || !m_auxiliaryCheck->isChecked())
        return false;
    return AuxiliaryName().isEmpty() ||
           (AuxiliaryChanged() && AuxiliaryFolder().isEmpty() && m_givenAuxiliaryPath.isEmpty());
}

// The open form needs just a chosen job, and it returns early because the auxiliary widgets below
// do not exist there. The other forms need a job name and valid auxiliary data; a list selection
// is not required.
void CSqlJobSelectDlg::UpdateOk()
{
    if (m_mode == SqlJobSelectMode::OpenJob)
    {
        m_ok->setEnabled(m_list->GetCurSel() >= 0);
        return;
    }
    const bool checked = m_auxiliaryCheck->isChecked();
    m_auxiliaryName->setEnabled(checked);
    m_auxiliaryPath->setEnabled(checked && m_auxiliaryPath->count() > 0);
    m_ok->setEnabled(!m_jobEdit->text().isEmpty() && !AuxiliaryInvalid());
}

// Returns true for Yes alone, so every other result stops the action.
bool CSqlJobSelectDlg::Ask(const QString& question)
{
    return GetUiServices().MessageBox(question, ApplicationName(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The whole body runs in RunReported: if a query throws, the error is reported and the dialog
// stays open, as QDialog::accept is reached only at the end of each path. m_choice may then be
// partly filled, which is harmless to callers that read it after Accepted only.
void CSqlJobSelectDlg::accept()
{
    RunReported(
        [this]
        {
            m_choice.seasonId = ChosenId(m_season);
            m_choice.workspaceId = ChosenId(m_workspace);
            m_choice.accountId = ChosenId(m_account);
            if (m_mode == SqlJobSelectMode::OpenJob)
            {
                const int current = m_list->GetCurSel();
                if (current < 0)
                {
                    QDialog::reject();
                    return;
                }
                const Variant value = m_list->GetItemValue(current);
                m_choice.jobId = value.vt == VT_I4 ? int32_t(value.lVal) : 0;
                m_choice.jobName = m_list->GetItemText(current);
                // The constructor uses these ids as presets the next time a job is opened.
                Options& options = GetOptions();
                options.sqlLastOpenSeason = m_choice.seasonId;
                options.sqlLastOpenWorkspace = m_choice.workspaceId;
                options.sqlLastOpenAccount = m_choice.accountId;
                QDialog::accept();
                return;
            }
            // Checked again because a double click on the list gets here without passing through
            // the OK button.
            if (m_jobEdit->text().isEmpty() || AuxiliaryInvalid())
                return;
            const bool auxiliary = m_auxiliaryCheck->isChecked();
            const QString fileName = AuxiliaryName();
            if (auxiliary && !IsPlainFileName(fileName))
            {
                GetUiServices().MessageBox(kAuxiliaryNotAName.arg(fileName), ApplicationName(),
                                           MB_OK | MB_ICONWARNING);
                m_auxiliaryName->setFocus();
                return;
            }
            if (m_mode == SqlJobSelectMode::NewJob)
            {
                // Counts every job with this name, inactive ones and those of other scopes
                // included, although the list may not show them. A duplicate is allowed once the
                // user confirms it.
                auto statement = m_server.Prepare("SELECT COUNT(*) FROM Jobs WHERE Name=?", 1);
                statement->SetParam(0, sql::Value(m_jobEdit->text()));
                if (statement->Execute()->GetScalar().ToInt() != 0 && !Ask(kDuplicateName))
                    return;
            }
            // Skipped for an unchanged file in the properties form, where an existing file is
            // expected and asking about it would make no sense.
            if (auxiliary && AuxiliaryChanged())
            {
                // "@+" in a folder stands for the job's name made safe for a file name.
                QString folder = AuxiliaryFolder();
                // The folder "/jobs/@+" with the job "Spring" and the file name "Spring" is
                // checked as "/jobs/Spring/Spring.auxiliary".
                folder.replace(QLatin1String("@+"), MakeValidFileName(m_jobEdit->text()));
                const QString path = AddTrailingSeparator(folder) + fileName + QStringLiteral(".auxiliary");
                if (QFileInfo::exists(ToSystemPath(path)) && !Ask(kAuxiliaryExists))
                    return;
            }
            m_choice.jobName = m_jobEdit->text();
            m_choice.subSampleId = ChosenId(m_subSample);
            // With the no-offer option the combo is empty, and ChosenId would return -1 in the
            // properties form; 0 is stored instead.
            m_choice.offerId = (m_options & SqlJobSelectNoOffer) ? 0 : ChosenId(m_offer);
            m_choice.auxiliaryName = auxiliary ? fileName : QString();
            // The folder is handed back as selected, with "@+" still in it; the replaced text
            // above served only the check for an existing file.
            m_choice.auxiliaryPath = auxiliary ? AuxiliaryFolder() : QString();
            QDialog::accept();
        });
}
