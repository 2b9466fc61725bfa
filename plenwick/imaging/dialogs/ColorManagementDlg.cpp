// The colour-management sheet and its two pages.
#include "plenwick/imaging/dialogs/ColorManagementDlg.h"
#include "plenwick/imaging/dialogs/ImagingDialogsLogInternal.h"
#include "shared/window/Wnd.h"

#include "platform/icm/ColorProfiles.h"
#include "platform/win/Text.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/color/iccDocReader.h"
#include "plenwick/imaging/dialogs/ImagingDialogsLogInternal.h"
#include "shared/color/ColorProfile.h"
#include "shared/color/ColorSettings.h"
#include "shared/color/ColorSpace.h"
#include "shared/color/ColorTransform.h"
#include "shared/color/Icc.h"
#include "shared/color/ProfilePaths.h"
#include "shared/foundation/Logging.h"
#include "shared/foundation/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <new>

namespace
{
const QString TextLoad = QStringLiteral("Load..."); // 1612
const QString TextNotRgbSource = QStringLiteral(
    "Sorry, that doesn't look like a valid profile for use as an RGB source color space.");          // 1613
const QString TextNotProfile = QStringLiteral("Sorry, that is not a valid ICC color profile.");      // 1614
const QString TextFileProblem = QStringLiteral("Sorry, a problem occured accessing that file.");     // 1615
// Name of row 0, whose id is -1. It is a real choice, unlike the id 0 that stands for a job
// without a color space.
const QString TextNone = QStringLiteral("None");                                                     // 1616
const QString TextPrinterSpace = QStringLiteral("Assume bitmaps are in the printer's color space."); // 1617
const QString TextBuiltIn =
    QStringLiteral("This is a built-in color space. It does not require an ICC profile."); // 1618
const QString TextLoadError =
    QStringLiteral("There was an error loading the color space information from this file."); // 1619
const QString TextNotSet = QStringLiteral("A color space has not been set for this file.");   // 1620
// UpdateStatus compares the shown status with this text to decide whether Set Default is enabled,
// so no other status may use the same words.
const QString TextMakeDefault =
    QStringLiteral("Click here to make this the default color space for new files."); // 1621
const QString TextInJob = QStringLiteral("This profile is stored in the job file.");  // 1622
const QString TextIsDefault =
    QStringLiteral("This is the default color space that will be assigned to new files."); // 1623
const QString TextWriteError =
    QStringLiteral("An error occured writing the color space information to the document."); // 1600
const QString TextDefaultSet = QStringLiteral("Default color space has been set in job.");   // 1808

QString Wide(const std::string& text)
{
    return QString::fromStdU16String(AnsiToUtf16(text));
}

// Separator rows are a line across the middle; other rows their name, or the path without one.
class RowDelegate : public QStyledItemDelegate
{
public:
    // Keeps a reference to the page's rows, not a copy, so painting follows each row added later.
    // The vector must live as long as the delegate paints.
    RowDelegate(const std::vector<ColorSpaceEntry>& rows, QObject* parent)
        : QStyledItemDelegate(parent), m_rows(rows)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An invalid index has row -1, which becomes a huge size_t, fails the bounds test and
        // falls through to the standard painting.
        const size_t row = size_t(index.row());
        if (row < m_rows.size() && m_rows[row].IsSeparator())
        {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Mid));
            const int y = option.rect.center().y();
            painter->drawLine(option.rect.left(), y, option.rect.right(), y);
            painter->restore();
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const std::vector<ColorSpaceEntry>& m_rows;
};

// The page's list order back to the intent; no selection gives -1.
int IntentFromList(int order)
{
    switch (order)
    {
    case 0:
        return 0;
    // The list shows Saturation before Relative Colorimetric, while ICC numbers relative
    // colorimetric 1 and saturation 2. Entries 1 and 2 therefore trade places; 0 and 3 stay.
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return -1;
    }
}

// A one-line label that shortens its text with an ellipsis to fit (end ellipsis for the
// description, path ellipsis for the path).
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode)
    {
        setTextFormat(Qt::PlainText);
        // Together with minimumSizeHint this lets the layout make the label narrower than its
        // text. With QLabel's own hint a long profile path would force the whole page wide.
        setMinimumWidth(1);
    }
    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The text is shortened at each paint and text() keeps the full string, so a wider label
        // shows more of it again.
        QPainter p(this);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), m_mode, contentsRect().width()));
    }

private:
    Qt::TextElideMode m_mode;
};

// Compares spelling only, ignoring case. A relative and a full path to one file count as
// different, so callers must bring both to the same form first, as SelectSpace does.
bool SamePath(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// A profile added by force although it could not be read has no name and shows its path. A
// separator has neither and gives an empty text.
QString RowText(const ColorSpaceEntry& e)
{
    return e.name.isEmpty() ? e.path : e.name;
}
} // namespace

namespace
{
bool IsUsableMonitorProfile(const QString& path)
{
    try
    {
        std::shared_ptr<ColorProfile> profile = ColorProfile::FromName(path.toStdU16String());
        std::shared_ptr<ColorSpace> space = profile ? ProfileColorSpace(profile) : nullptr;
        if (!space)
            return false;
        // Built only to see whether it throws; the object is dropped at once. An exception here
        // means that the screen cannot be drawn in this profile.
        ColorTransform check(*SrgbColorSpace(), *space, 0);
        return true;
    }
    catch (...)
    {
        LogSwallowedException(ImagingDialogsLog(), "a monitor profile was refused");
        return false;
    }
}
} // namespace

// ---- Basics

CColorManagementBasicsPpg::CColorManagementBasicsPpg(CColorManagementDlg& sheet)
    : CPropertyPage(QStringLiteral("Basics")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog656"));
    auto* layout = new QVBoxLayout(this);
    m_enable = new QCheckBox(QStringLiteral("&Enable Color Management"), this);
    m_enable->setObjectName(QStringLiteral("check3300"));
    m_faithful = new QRadioButton(QStringLiteral("&View the most faithful image reproduction possible on the "
                                                 "monitor, without regard to the printer"),
                                  this);
    m_faithful->setObjectName(QStringLiteral("radio3301"));
    m_proof = new QRadioButton(
        QStringLiteral("View images on the monitor as they will appear when printed ('soft &proofing')"),
        this);
    m_proof->setObjectName(QStringLiteral("radio3302"));
    auto* intentLabel = new QLabel(QStringLiteral("Rendering &intent:"), this);
    m_intent = new QComboBox(this);
    m_intent->setObjectName(QStringLiteral("combo3303"));
    m_intent->addItems({QStringLiteral("Perceptual (recommended)"), QStringLiteral("Saturation"),
                        QStringLiteral("Relative Colorimetric"), QStringLiteral("Absolute Colorimetric")});
    intentLabel->setBuddy(m_intent);
    auto* monitorLabel =
        new QLabel(QStringLiteral("&Monitor profile (empty: the display's own, else sRGB):"), this);
    m_monitor = new QLineEdit(this);
    m_monitor->setObjectName(QStringLiteral("edit3304"));
    monitorLabel->setBuddy(m_monitor);
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_browse->setObjectName(QStringLiteral("button3305"));
    auto* monitorRow = new QHBoxLayout;
    monitorRow->addWidget(m_monitor, 1);
    monitorRow->addWidget(m_browse);
    layout->addWidget(m_enable);
    layout->addWidget(m_faithful);
    layout->addWidget(m_proof);
    layout->addWidget(intentLabel);
    layout->addWidget(m_intent);
    layout->addWidget(monitorLabel);
    layout->addLayout(monitorRow);
    layout->addStretch(1);
    // The signal comes only when the check state changes, so OnInitPage also calls UpdateEnabling
    // itself. With enabled false on a new, unchecked box no signal would arrive.
    QObject::connect(m_enable, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    QObject::connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseMonitorProfile(); });
}

BOOL CColorManagementBasicsPpg::OnSetActive()
{
    // The controls are filled on the first visit only, so coming back to the page keeps what the
    // user has entered. The flag also tells OnApply, and for the other page the sheet's Apply,
    // whether a page has been visited.
    if (!created)
    {
        created = true;
        OnInitPage();
    }
    return TRUE;
}

void CColorManagementBasicsPpg::OnInitPage()
{
    m_enable->setChecked(enabled);
    (softProof ? m_proof : m_faithful)->setChecked(true);
    m_intent->setCurrentIndex(IntentToListOrder(intent));
    m_monitor->setText(monitorProfile);
    UpdateEnabling();
}

void CColorManagementBasicsPpg::OnBrowseMonitorProfile()
{
    // An empty field starts the browser in the first color directory, otherwise it starts at the
    // path typed so far. Cancelling gives an empty string and leaves the field alone.
    const QString start = m_monitor->text().isEmpty()
                              ? QString::fromStdU16String(GetColorDirectories().front())
                              : m_monitor->text();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Monitor profile"), start,
                                                        QStringLiteral("Color profiles (*.icc *.icm)"));
    if (!chosen.isEmpty())
        m_monitor->setText(chosen);
}

void CColorManagementBasicsPpg::UpdateEnabling()
{
    const bool on = m_enable->isChecked();
    m_faithful->setEnabled(on);
    m_intent->setEnabled(on);
    m_monitor->setEnabled(on);
    m_browse->setEnabled(on);
    m_proof->setEnabled(false); // soft proofing is not offered
}

// The screen's profile must be one the screen can be drawn in: a profile that a transform from
// sRGB can be made to. Anything else is refused and the page is not left.
BOOL CColorManagementBasicsPpg::OnKillActive()
{
    // An empty field passes unchecked, since it stands for the display's own profile or sRGB.
    const QString typed = m_monitor->text().trimmed();
    if (!typed.isEmpty() && !IsUsableMonitorProfile(typed))
    {
        GetUiServices().MessageBox(TextNotProfile + QStringLiteral("\n") + typed, ApplicationName(),
                                   MB_OK | MB_ICONSTOP);
        m_monitor->setFocus();
        return FALSE;
    }
    return TRUE;
}

BOOL CColorManagementBasicsPpg::OnApply()
{
    // On a page not yet visited the controls hold their initial state. Reading them would
    // overwrite the values that Prepare put into the fields.
    if (created)
        OnOK();
    return TRUE;
}

void CColorManagementBasicsPpg::OnOK()
{
    // The fields must be filled before the call to Apply at the end, which copies them into the
    // settings.
    enabled = m_enable->isChecked();
    // The proofing button is disabled, so a stored true survives here until the user picks the
    // faithful button, and a false stays false.
    softProof = m_proof->isChecked();
    intent = IntentFromList(m_intent->currentIndex());
    monitorProfile = m_monitor->text().trimmed();
    m_sheet.Apply(0);
}

// ---- Bitmaps

QString CColorManagementBitmapsPpg::ErrorText(int err)
{
    switch (err)
    {
    case ErrFile:
        return TextFileProblem;
    case ErrNotProfile:
        return TextNotProfile;
    case ErrNotRgbSource:
        return TextNotRgbSource;
    // ErrList has no text of its own and gives an empty string.
    default:
        return {};
    }
}

CColorManagementBitmapsPpg::CColorManagementBitmapsPpg(CColorManagementDlg& sheet)
    : CPropertyPage(QStringLiteral("Bitmaps")), m_sheet(sheet), m_imageType(IndividualImageType)
{
    setObjectName(QStringLiteral("dialog658"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Current file"), this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(
        new QLabel(QStringLiteral("Use the following color space for images in this file:"), group));
    m_list = new QComboBox(group);
    m_list->setObjectName(QStringLiteral("combo3308"));
    // QComboBox does not take ownership of a delegate; the list as its parent deletes it.
    m_list->setItemDelegate(new RowDelegate(m_rows, m_list));
    inner->addWidget(m_list);
    m_description = new ElidedLabel(Qt::ElideRight, group);
    m_description->setObjectName(QStringLiteral("static3309"));
    inner->addWidget(m_description);
    m_path = new ElidedLabel(Qt::ElideMiddle, group);
    m_path->setObjectName(QStringLiteral("static3310"));
    inner->addWidget(m_path);
    auto* statusRow = new QHBoxLayout();
    m_icon = new QLabel(group);
    m_icon->setObjectName(QStringLiteral("static3307"));
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    // The icon is set once; UpdateStatus only shows or hides it.
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    m_status = new QLabel(group);
    m_status->setObjectName(QStringLiteral("static3306"));
    m_status->setWordWrap(true);
    statusRow->addWidget(m_icon);
    statusRow->addWidget(m_status, 1);
    inner->addLayout(statusRow);
    m_setDefault = new QPushButton(QStringLiteral("Set Default"), group);
    m_setDefault->setObjectName(QStringLiteral("button3312"));
    inner->addWidget(m_setDefault, 0, Qt::AlignLeft);
    layout->addWidget(group);
    layout->addStretch(1);
    // activated comes from the user's choice only. currentIndexChanged would also fire on the
    // setCurrentIndex calls in FillList and Select and lead back into OnSelChange.
    QObject::connect(m_list, qOverload<int>(&QComboBox::activated), this,
                     [this](int index) { OnSelChange(index); });
    QObject::connect(m_setDefault, &QPushButton::clicked, this, [this] { OnSetDefault(); });
}

void CColorManagementBitmapsPpg::LoadFromDocument(CTheDocument* document)
{
    // Everything is reset before the document is looked at, so without an open document the page
    // has job id 0 and no load error, which reads as a space not set.
    changed = false;
    chosenId = 0;
    chosenPath.clear();
    m_job = {};
    m_loadError = false;
    if (!document || !document->IsOpen())
        return;
    try
    {
        ColorSpaceEntry entry;
        entry.id = document->GetColorProfileKind(m_imageType);
        // Ids used throughout the page: -2 is an ICC profile, -1 none, 1 to 9 the built-in spaces
        // and 0 not set. The entry's path stays empty here, and that marks the profile as the one
        // stored in the job.
        if (entry.id == -2)
        {
            iccDocReader reader(document, m_imageType);
            iccReadDesc desc;
            // The exception is caught below and becomes m_loadError, so a damaged profile leaves
            // the page usable with a warning. Running out of memory is passed on to the caller
            // instead.
            if (iccParse(reader, desc) < 0)
                throw std::runtime_error("the job's profile cannot be read");
            entry.name = Wide(desc.description);
            entry.manufacturer = Wide(desc.manufacturer);
            entry.model = Wide(desc.model);
            entry.copyright = Wide(desc.copyright);
        }
        m_job = entry;
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (...)
    {
        m_loadError = true;
        m_job = {};
    }
}

BOOL CColorManagementBitmapsPpg::OnSetActive()
{
    if (!created)
    {
        created = true;
        if (!FillList())
        {
            // The code 3 is neither Accepted nor Rejected, so RunColorManagementDialog returns
            // false after this.
            m_sheet.done(3);
            return FALSE;
        }
        // With a load error or no space in the job, no row is selected. UpdateStatus then shows
        // the warning icon and the matching text.
        if (!m_loadError && m_job.id != 0)
            SelectJobSpace();
        else
            UpdateStatus();
    }
    return TRUE;
}

// Builds the rows in a fixed order: None at 0, the built-in spaces at 1 to 9, a separator at 10,
// then the job's own profile at 11 if it has one, the installed profiles and "Load..." last.
// Returns false only when memory runs out.
bool CColorManagementBitmapsPpg::FillList()
{
    m_filling = true;
    m_rows.clear();
    m_list->clear();
    m_sel = -1;
    try
    {
        // Adds to the rows and to the combo box together. Row numbers are used for both, so the
        // two must stay the same length and in the same order.
        auto append = [this](const ColorSpaceEntry& e)
        {
            m_rows.push_back(e);
            m_list->addItem(RowText(e));
        };
        append({-1, {}, TextNone, {}, {}, {}});
        for (int id = 1; id <= 9; ++id)
            append({id, {}, QString::fromLatin1(WorkingSpaceName(id)), {}, {}, {}});
        append({});
        if (m_job.id == -2)
        {
            append(m_job); // always row 11
            append({});
        }
        std::vector<std::u16string> installed;
        EnumRgbColorProfiles(installed);
        bool added = false;
        // AddProfile stands on the left of the || on purpose: with added first, the short circuit
        // would skip every profile after the first success. Profiles that are refused are left out
        // without a message.
        for (const std::u16string& path : installed)
            added = AddProfile(-1, QString::fromStdU16String(path), false, false) >= 0 || added;
        // Without this test a list with no usable installed profile would show two separators in a
        // row.
        if (added)
            append({});
        // Has id 0 like the job without a space, but also a name, which tells it from the nameless
        // separators.
        append({0, {}, TextLoad, {}, {}, {}});
    }
    catch (const std::bad_alloc&)
    {
        m_filling = false;
        return false;
    }
    // QComboBox makes the first item added to an empty list current by itself. This puts it back
    // to no selection, in step with m_sel.
    m_list->setCurrentIndex(-1);
    m_filling = false;
    return true;
}

namespace
{
// Whether pictures can be drawn from the profile: LittleCMS opens it and links it to sRGB at
// every rendering intent, as drawing will.
bool CanDrawFrom(const std::u16string& path)
{
    try
    {
        const std::shared_ptr<ColorSpace> source = ProfileColorSpace(ColorProfile::FromName(path));
        const std::shared_ptr<ColorSpace> target = SrgbColorSpace();
        // Each transform is built and dropped just to see whether it throws. A profile that links
        // at intents 0 to 2 but fails at 3 is refused.
        for (int intent = 0; intent <= 3; ++intent)
            ColorTransform(*source, *target, intent, ColorTransform::Bgra8);
        return true;
    }
    catch (...)
    {
        LogSwallowedException(ImagingDialogsLog(), "a profile that cannot be drawn from");
        return false;
    }
}
} // namespace

// Inserts a row for the profile and returns its index, or a negative error code with the list
// unchanged. noClassCheck drops the device class filter but still wants RGB. force drops both
// filters and the drawing test, and adds a row even for a profile that cannot be read.
int CColorManagementBitmapsPpg::AddProfile(int index, const QString& path, bool noClassCheck, bool force)
{
    std::u16string resolved = path.toStdU16String();
    if (!ResolveColorProfilePath(resolved))
        return ErrFile;
    // Both lists end with 0. The classes are input, color space and display profiles, so printer
    // profiles are kept out of the installed ones.
    static const uint32_t classes[] = {IccSig("scnr"), IccSig("spac"), IccSig("mntr"), 0};
    static const uint32_t spaces[] = {IccSig("RGB "), 0};
    iccReadDesc desc(noClassCheck || force ? nullptr : classes, force ? nullptr : spaces);
    iccFileReader reader;
    const bool opened = reader.open(resolved);
    const int rc = opened ? iccParse(reader, desc) : jvx::iccIoError;
    ColorSpaceEntry row;
    row.id = -2;
    // A stop before any description was seen is taken as a refusal by the class or space filter,
    // so it is told apart from a damaged file.
    if (rc == jvx::iccStop && !desc.seenDescription && !force)
        return ErrNotRgbSource;
    if (!opened || rc < 0)
    {
        // Bad content and failed access get different messages. With force the code goes on, and
        // the row has no name but only its path.
        if (!force)
            return rc == jvx::iccNotProfile || rc == jvx::iccMalformed ? ErrNotProfile : ErrFile;
    }
    else if (!force && !CanDrawFrom(resolved))
        return ErrNotRgbSource;
    else
    {
        row.name = Wide(desc.description);
        row.manufacturer = Wide(desc.manufacturer);
        row.model = Wide(desc.model);
        row.copyright = Wide(desc.copyright);
    }
    // The path is kept in relative form where possible, the form SelectSpace searches for. Select
    // turns it back into a full path for display.
    std::u16string shown = resolved;
    if (MakeProfilePathRelative(shown))
        row.path = QString::fromStdU16String(shown);
    else
        row.path = QString::fromStdU16String(resolved);
    // A negative index or one past the end appends: with 12 rows, -1 gives 12. An index equal to
    // the size also appends.
    const int at = index < 0 || index > int(m_rows.size()) ? int(m_rows.size()) : index;
    m_rows.insert(m_rows.begin() + at, row);
    m_list->insertItem(at, RowText(row));
    // A combo box that has reached its maximum count ignores the insert. The row is then taken out
    // again, or all later row numbers would be off by one.
    if (m_list->count() != int(m_rows.size()))
    {
        m_rows.erase(m_rows.begin() + at);
        return ErrList;
    }
    // Keeps the selection on the same entry: with row 5 selected, an insert at 5 moves it to 6. No
    // selection, -1, is below any insert position and stays.
    if (m_sel >= at)
        ++m_sel;
    return at;
}

// Selects the row for a space, adding one for a profile not yet listed. Returns the row index or a
// negative error code; on an error the selection is left as it was.
int CColorManagementBitmapsPpg::SelectSpace(int id, const QString& path, bool noClassCheck, bool force)
{
    // A profile without a path is the one stored in the job, which SelectJobSpace picks by its row
    // instead.
    if (id == -2 && path.isEmpty())
        return ErrList;
    QString shown = path;
    if (!shown.isEmpty())
    {
        std::u16string p = shown.toStdU16String();
        if (MakeProfilePathRelative(p))
            shown = QString::fromStdU16String(p);
    }
    int found = -1;
    // The id is enough for None and the built-in spaces. All profiles share -2, so they must match
    // by path too.
    for (size_t i = 0; i < m_rows.size() && found < 0; ++i)
        if (m_rows[i].id == id && (id != -2 || SamePath(m_rows[i].path, shown)))
            found = int(i);
    if (found < 0)
    {
        if (id != -2)
            return ErrNotProfile;
        // The new row goes directly before "Load...", so that entry stays last: if it stands at
        // 12, the profile gets 12 and it moves to 13. The name test passes over separators.
        int load = int(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == 0 && !m_rows[i].name.isEmpty())
                load = int(i);
        found = AddProfile(load, path, noClassCheck, force);
        if (found < 0)
            return found;
    }
    Select(found);
    return found;
}

int CColorManagementBitmapsPpg::SelectJobSpace()
{
    if (m_job.id == -1 || (m_job.id >= 1 && m_job.id <= 9))
        return SelectSpace(m_job.id, {}, true, true);
    // Without a profile in the job, row 11 may be an installed profile or "Load...". The id and
    // the empty path confirm that it is the job's own.
    if (m_job.id == -2 && m_rows.size() > 11 && m_rows[11].id == -2 && m_rows[11].path.isEmpty())
    {
        Select(11);
        return 11;
    }
    return ErrList;
}

void CColorManagementBitmapsPpg::Select(int index)
{
    // m_sel comes first, since Description and UpdateStatus below read it. An index of -1 clears
    // the description and path and brings up the warning.
    m_sel = index;
    m_list->setCurrentIndex(index);
    m_description->setText(Description());
    QString path;
    if (index >= 0 && !m_rows[size_t(index)].path.isEmpty())
    {
        std::u16string p = m_rows[size_t(index)].path.toStdU16String();
        ResolveColorProfilePath(p);
        path = QString::fromStdU16String(p);
    }
    m_path->setText(path);
    UpdateStatus();
}

void CColorManagementBitmapsPpg::OnSelChange(int index)
{
    // The combo box has already moved to the new entry, but m_sel still holds the old one. It is
    // needed for the direction of the step and to go back after a cancel or an error.
    const int previous = m_sel;
    if (index < 0 || index >= int(m_rows.size()))
    {
        Select(-1);
        return;
    }
    // Separators are passed in the direction of travel, so the arrow keys do not stick on them:
    // from 9 down to 10 goes on to 11, from 11 up to 10 goes on to 9.
    const int step = index > previous ? 1 : -1;
    int i = index;
    while (i >= 0 && i < int(m_rows.size()) && m_rows[size_t(i)].IsSeparator())
        i += step;
    if (i < 0 || i >= int(m_rows.size()))
    {
        Select(previous);
        return;
    }
    const ColorSpaceEntry& row = m_rows[size_t(i)];
    if (row.id == 0) // "Load..."
    {
        std::u16string folder;
        GetColorDirectory(folder);
        QString chosen = QString::fromStdU16String(folder);
        if (!GetUiServices().ChooseFile(false, QStringLiteral("Browse for Color Profile"),
                                        QStringLiteral("Color Profiles (*.icm;*.icc)|*.icm;*.icc||"),
                                        QString(), chosen))
        {
            Select(previous);
            return;
        }
        // A file the user picks may be of any device class, but must still be RGB and drawable.
        // SelectSpace may insert into m_rows, which makes the reference row invalid, so it is not
        // read after this call.
        const int rc = SelectSpace(-2, chosen, true, false);
        if (rc < 0)
        {
            GetUiServices().MessageBeep(MB_ICONWARNING);
            GetUiServices().MessageBox(ErrorText(rc), ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
            // The combo box still shows "Load..." and has to return to the earlier choice. On
            // success SelectSpace has already selected the profile.
            Select(previous);
        }
        return;
    }
    Select(i);
}

QString CColorManagementBitmapsPpg::Description() const
{
    if (m_sel < 0)
        return {};
    const ColorSpaceEntry& row = m_rows[size_t(m_sel)];
    if (row.id == -1)
        return TextPrinterSpace;
    if (row.id >= 1 && row.id <= 9)
        return TextBuiltIn;
    if (row.id == -2)
        return row.copyright;
    return {};
}

QString CColorManagementBitmapsPpg::Status() const
{
    // No selection has two causes, a job profile that could not be read and a job without a space,
    // and each has its own text.
    if (m_sel < 0)
        return m_loadError ? TextLoadError : TextNotSet;
    const ColorSpaceEntry& row = m_rows[size_t(m_sel)];
    const ColorManagementSettings& settings = GetColorManagementSettings();
    if (row.id == 0)
        return {};
    if (row.id == -2)
    {
        // The profile in the job has no file path that could be stored as a default, so it gets a
        // text that leaves Set Default disabled.
        if (row.path.isEmpty())
            return TextInJob;
        // Both the kind and the file must match, because a file name from an earlier default can
        // remain in the settings after a built-in space has been chosen.
        return settings.BitmapSpace == -2 &&
                       SamePath(row.path, QString::fromStdU16String(settings.BitmapSpaceIccFile))
                   ? TextIsDefault
                   : TextMakeDefault;
    }
    return row.id == settings.BitmapSpace ? TextIsDefault : TextMakeDefault;
}

void CColorManagementBitmapsPpg::UpdateStatus()
{
    m_icon->setVisible(m_sel < 0);
    m_status->setText(Status());
    // The button follows the status text, so Status alone decides when a default can be set.
    m_setDefault->setEnabled(m_status->text() == TextMakeDefault);
}

void CColorManagementBitmapsPpg::OnSetDefault()
{
    if (m_sel < 0)
        return;
    const ColorSpaceEntry& row = m_rows[size_t(m_sel)];
    ColorManagementSettings& settings = GetColorManagementSettings();
    // Written to the shared settings at once, without waiting for OK or Apply.
    settings.BitmapSpace = row.id;
    // For other spaces the old file name stays in the settings. It does no harm, since Status and
    // Apply read it only when BitmapSpace is -2.
    if (row.id == -2)
        settings.BitmapSpaceIccFile = row.path.toStdU16String();
    UpdateStatus();
}

BOOL CColorManagementBitmapsPpg::OnApply()
{
    if (created)
        OnOK();
    return TRUE;
}

void CColorManagementBitmapsPpg::OnOK()
{
    // No selection gives id 0 and no change. That leaves Apply free to give the job the default
    // space.
    if (m_sel < 0)
    {
        chosenId = 0;
        chosenPath.clear();
        changed = false;
    }
    else
    {
        const ColorSpaceEntry& row = m_rows[size_t(m_sel)];
        chosenId = row.id;
        chosenPath = row.path;
        // A profile with a path counts as changed every time, since the job's own has no path to
        // compare with. Otherwise the ids decide: the job's profile chosen again is -2 against -2
        // and unchanged, space 3 in a job with 5 is a change.
        changed = (row.id == -2 && !row.path.isEmpty()) || row.id != m_job.id;
    }
    m_sheet.Apply(1);
}

// ---- The sheet

CColorManagementDlg::CColorManagementDlg(QWidget* parent, CTheDocument* document)
    : CPropertySheet(QStringLiteral("Color Management"), parent, false), m_document(document),
      m_basics(*this), m_bitmaps(*this)
{
    // The order gives the page numbers that the pages pass to Apply: Basics 0, Bitmaps 1.
    AddPage(&m_basics);
    AddPage(&m_bitmaps);
}

void CColorManagementDlg::Prepare()
{
    const ColorManagementSettings& settings = GetColorManagementSettings();
    m_basics.enabled = settings.Enabled;
    m_basics.softProof = settings.SoftProof;
    m_basics.intent = settings.Intent;
    m_basics.monitorProfile = QString::fromStdU16String(settings.MonitorProfileFile);
    // A page already visited does not fill its controls again in OnSetActive, so they are
    // refreshed here. A new page does it on its first visit.
    if (m_basics.created)
        m_basics.OnInitPage();
    m_bitmaps.LoadFromDocument(m_document);
}

int CColorManagementDlg::DoModal()
{
    // Must run before exec, because the first page reads these fields as soon as it becomes
    // active.
    Prepare();
    return exec();
}

BOOL CColorManagementDlg::Apply(int pageIndex)
{
    // Basics applies before Bitmaps has copied its choice into chosenId and changed. If both were
    // visited, the work waits for the call from Bitmaps; if Bitmaps was not, this call does it all
    // with the values loaded from the job.
    if (pageIndex == 0 && m_bitmaps.created)
        return TRUE; // the last created page applies
    ColorManagementSettings& settings = GetColorManagementSettings();
    // Settings are stored before the document is touched and stay in force even if writing to the
    // job fails.
    settings.Enabled = m_basics.enabled;
    settings.SoftProof = m_basics.softProof;
    settings.Intent = m_basics.intent;
    settings.MonitorProfileFile = m_basics.monitorProfile.toStdU16String();

    BOOL result = TRUE;
    if (m_document && m_document->IsOpen())
    {
        // Starts as true, so having nothing to write counts as success and shows no message.
        bool stored = true, storedDefault = false;
        try
        {
            // A chosen space is written only if it differs from the job's. Profiles go in by path,
            // None and the built-in spaces by number.
            if (m_bitmaps.changed && m_bitmaps.chosenId != 0)
                stored = m_bitmaps.chosenId == -2
                             ? m_document->SetColorProfile(m_bitmaps.chosenPath, IndividualImageType)
                             : m_document->SetColorProfileKind(m_bitmaps.chosenId, IndividualImageType);
            // The default goes only to a job without a space: a sheet closed without its
            // Bitmaps page knows nothing of the job's choice.
            else if (settings.Enabled && m_bitmaps.chosenId == 0 &&
                     m_document->GetColorProfileKind(IndividualImageType) == 0)
            {
                stored =
                    settings.BitmapSpace == -2
                        ? m_document->SetColorProfile(QString::fromStdU16String(settings.BitmapSpaceIccFile),
                                                      IndividualImageType)
                        : m_document->SetColorProfileKind(settings.BitmapSpace, IndividualImageType);
                // Reached only if the store call did not throw. The message about the default also
                // needs stored to be true.
                storedDefault = true;
            }
        }
        catch (const std::exception&)
        {
            stored = false;
        }
        catch (...)
        {
            stored = false;
        }
        if (!stored)
        {
            GetUiServices().MessageBox(TextWriteError, ApplicationName(), MB_OK | MB_ICONSTOP);
            result = FALSE;
        }
        else if (storedDefault)
            GetUiServices().MessageBox(TextDefaultSet, ApplicationName(), MB_OK | MB_ICONINFORMATION);
    }
    // Every window draws itself again in the new settings: the views keep what they drew until
    // they are invalidated, so an update of the main window alone showed the old colours.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
    {
        main->update();
        // An update of the main window does not reach what its views have kept, so each Wnd below
        // it is invalidated. Plain Qt widgets are passed over.
        for (QWidget* child : main->findChildren<QWidget*>())
            if (auto* window = dynamic_cast<Wnd*>(child))
                window->Invalidate(FALSE);
    }
    return result;
}

bool RunColorManagementDialog(QWidget* parent, CTheDocument* document)
{
    CColorManagementDlg sheet(parent, document);
    // True only if the sheet ended with Accepted; any other result code, such as the 3 from a
    // failed list, gives false.
    return sheet.DoModal() == QDialog::Accepted;
}
