// The aspect-ratio dialog: a grid of ratios, trim and head-guide settings, enable rules.
#include "plenwick/document/dialogs/AspectRatiosDlg.h"

#include "plenwick/settings/Options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Column order of the grid. It has to match the header texts set in the constructor, and
// ColumnCount has to stay last because it sizes the table and bounds the loops that visit a whole
// row.
enum Column
{
    ColDescription = 0,
    ColWidth,
    ColHeight,
    ColColour,
    ColOn,
    ColumnCount
};

// Data kept on the grid items beside their text: the colour on the colour cell, and the locked
// flag on the description cell. Both travel with the items when rows are swapped.
constexpr int kColourRole = Qt::UserRole + 1;
constexpr int kLockedRole = Qt::UserRole + 2;

// Holds the replaceable colour chooser, empty until SetColourChooser is called. It is shared by
// all instances of the dialog. The chooser gets the current colour, may change it, and returns
// whether one was picked.
CAspectRatiosDlg::ColourChooser& Chooser()
{
    static CAspectRatiosDlg::ColourChooser chooser;
    return chooser;
}

// Red sits in the lowest byte and blue in the third, the reverse of Qt's own RGB value. For
// example 0xFF8000 gives red 0, green 128 and blue 255. ToColorRef is the inverse, and both must
// keep this order or stored colours would change when edited.
QColor FromColorRef(uint32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
uint32_t ToColorRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// Fills 14 by 10 pixels inside a 16 by 12 white pixmap, which leaves a white edge one pixel wide
// around the colour.
QIcon Swatch(uint32_t colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, 14, 10, FromColorRef(colour));
    return QIcon(pixmap);
}

int Percent(float fraction)
{
    return static_cast<int>(std::floor(fraction * 100.0 + 0.5));
}

QLineEdit* NumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QIntValidator(0, 99999, edit));
    edit->setMaximumWidth(60);
    return edit;
}
} // namespace

void CAspectRatiosDlg::SetColourChooser(ColourChooser chooser)
{
    Chooser() = std::move(chooser);
}

// Empty text, or text that is not a number, counts as 0. The checks in UpdateEnables rely on this
// to treat an empty field as too small.
int CAspectRatiosDlg::NumberOf(const QLineEdit* edit)
{
    return edit->text().trimmed().toInt();
}

// Shows 0 as an empty field, and NumberOf reads an empty field as 0 again, so an unset number
// keeps its value.
void CAspectRatiosDlg::SetNumber(QLineEdit* edit, int value)
{
    edit->setText(value == 0 ? QString() : QString::number(value));
}

// Keeps a reference to the caller's list, which must outlive the dialog. The widgets are filled
// from it, and nothing is written back until accept, so Cancel leaves the list and the global
// settings as they were.
CAspectRatiosDlg::CAspectRatiosDlg(AspectRatios& list, QWidget* parent) : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("Aspect Ratio & Head Guides"));
    auto* layout = new QVBoxLayout(this);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("grid1105"));
    m_grid->setHorizontalHeaderLabels(QStringLiteral("Description|Width|Height|Color|On").split(u'|'));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_new->setObjectName(QStringLiteral("button1106"));
    m_remove = new QPushButton(QStringLiteral("&Remove"), this);
    m_remove->setObjectName(QStringLiteral("button1107"));
    m_up = new QPushButton(this);
    m_up->setObjectName(QStringLiteral("button1102"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down = new QPushButton(this);
    m_down->setObjectName(QStringLiteral("button1103"));
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton* b : {m_new, m_remove, m_up, m_down})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    auto* trimRow = new QHBoxLayout;
    m_trim = new QCheckBox(QStringLiteral("&Trim images to an aspect ratio of"), this);
    m_trim->setObjectName(QStringLiteral("check3468"));
    m_trimWidth = NumberEdit(this, "edit3469");
    m_trimHeight = NumberEdit(this, "edit3470");
    trimRow->addWidget(m_trim);
    trimRow->addWidget(m_trimWidth);
    trimRow->addWidget(new QLabel(QStringLiteral(":"), this));
    trimRow->addWidget(m_trimHeight);
    layout->addLayout(trimRow);

    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(new QLabel(QStringLiteral("Indicate the following guides:"), this));
    m_guideDotted = new QRadioButton(QStringLiteral("&dotted"), this);
    m_guideDotted->setObjectName(QStringLiteral("radio3738"));
    m_guideSolid = new QRadioButton(QStringLiteral("&solid"), this);
    m_guideSolid->setObjectName(QStringLiteral("radio3739"));
    styleRow->addWidget(m_guideDotted);
    styleRow->addWidget(m_guideSolid);
    layout->addLayout(styleRow);

    auto* head = new QGridLayout;
    m_headGuide = new QCheckBox(QStringLiteral("Enable &head guide"), this);
    m_headGuide->setObjectName(QStringLiteral("check3549"));
    head->addWidget(m_headGuide, 0, 0, 1, 4);
    m_ovalWidth = NumberEdit(this, "edit3447");
    m_ovalHeight = NumberEdit(this, "edit3448");
    m_top = NumberEdit(this, "edit3450");
    m_bottom = NumberEdit(this, "edit3451");
    m_centre = NumberEdit(this, "edit3453");
    auto* ovalLabel = new QLabel(QStringLiteral("Oval ratio"), this);
    auto* colon = new QLabel(QStringLiteral(":"), this);
    auto* topLabel =
        new QLabel(QStringLiteral("&Position of top && bottom (% of image height from the top)"), this);
    auto* centreLabel =
        new QLabel(QStringLiteral("Position of horizontal &center (% of image width from the left)"), this);
    topLabel->setBuddy(m_top);
    centreLabel->setBuddy(m_centre);
    head->addWidget(ovalLabel, 1, 0);
    head->addWidget(m_ovalWidth, 1, 1);
    head->addWidget(colon, 1, 2);
    head->addWidget(m_ovalHeight, 1, 3);
    head->addWidget(topLabel, 2, 0);
    head->addWidget(m_top, 2, 1);
    head->addWidget(m_bottom, 2, 3);
    head->addWidget(centreLabel, 3, 0);
    head->addWidget(m_centre, 3, 1);
    // What the head guide box switches on and off, labels included, so that the whole block greys
    // out together. The box itself is not in the list, or it could not be ticked again.
    m_headGuideControls = {ovalLabel, m_ovalWidth, colon,       m_ovalHeight, topLabel,
                           m_top,     m_bottom,    centreLabel, m_centre};
    layout->addLayout(head);

    auto* outline = new QHBoxLayout;
    outline->addWidget(new QLabel(QStringLiteral("Outline"), this));
    // Also keeps these three radio buttons apart from the dotted and solid pair above. All five
    // have the same parent, and without a group Qt would allow just one of them to be checked. The
    // button ids 0, 1 and 2 are the values stored as the line type.
    m_lineType = new QButtonGroup(this);
    const char* lineNames[] = {"non&e", "&dotted", "&solid"};
    for (int i = 0; i < 3; ++i)
    {
        auto* radio = new QRadioButton(QString::fromLatin1(lineNames[i]), this);
        radio->setObjectName(QStringLiteral("radio%1").arg(3555 + i));
        m_lineType->addButton(radio, i);
        outline->addWidget(radio);
    }
    m_lineColour = new QPushButton(QStringLiteral("Co&lor"), this);
    m_lineColour->setObjectName(QStringLiteral("colour3559"));
    outline->addWidget(m_lineColour);
    m_fade = new QCheckBox(QStringLiteral("&Fade background"), this);
    m_fade->setObjectName(QStringLiteral("check3560"));
    m_fadeAmount = NumberEdit(this, "edit3562");
    outline->addWidget(m_fade);
    auto* byLabel = new QLabel(QStringLiteral("- b&y"), this);
    byLabel->setBuddy(m_fadeAmount);
    outline->addWidget(byLabel);
    outline->addWidget(m_fadeAmount);
    outline->addWidget(new QLabel(QStringLiteral("%"), this));
    layout->addLayout(outline);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("buttonOK"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CAspectRatiosDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CAspectRatiosDlg::reject);

    // Load the data.
    m_trim->setChecked(list.trim);
    SetNumber(m_trimWidth, list.trimWidth);
    SetNumber(m_trimHeight, list.trimHeight);
    m_headGuide->setChecked(list.headGuide);
    SetNumber(m_ovalWidth, list.ovalWidth);
    SetNumber(m_ovalHeight, list.ovalHeight);
    // The positions are set directly and not through SetNumber, so a position of 0 is shown as "0"
    // and not as an empty field.
    m_top->setText(QString::number(Percent(list.headTop)));
    m_bottom->setText(QString::number(Percent(list.headBottom)));
    m_centre->setText(QString::number(Percent(list.headCentre)));
    const HeadGuideSettings& settings = GetHeadGuideSettings();
    // A stored line type other than 0, 1 or 2 has no button, so none is checked, and accept then
    // stores 0.
    if (QAbstractButton* b = m_lineType->button(settings.lineType))
        b->setChecked(true);
    m_lineColourValue = settings.lineColor;
    m_lineColour->setIcon(Swatch(m_lineColourValue));
    m_fade->setChecked(settings.fadeOn);
    m_fadeAmount->setText(QString::number(settings.fadeAmount));
    (GetOptions().keepAspectRatio ? m_guideSolid : m_guideDotted)->setChecked(true);
    FillGrid();

    // These signals are connected after the data is loaded, so filling the fields does not run the
    // enable rules on a half-filled dialog. That is why UpdateEnables is called once by hand at
    // the end.
    connect(m_new, &QPushButton::clicked, this, &CAspectRatiosDlg::OnNew);
    connect(m_remove, &QPushButton::clicked, this, &CAspectRatiosDlg::OnRemove);
    connect(m_up, &QPushButton::clicked, this, &CAspectRatiosDlg::OnMoveUp);
    connect(m_down, &QPushButton::clicked, this, &CAspectRatiosDlg::OnMoveDown);
    connect(m_lineColour, &QPushButton::clicked, this,
            [this]
            {
                uint32_t colour = m_lineColourValue;
                if (Chooser() ? Chooser()(this, colour) : false)
                {
                    m_lineColourValue = colour;
                    m_lineColour->setIcon(Swatch(colour));
                }
            });
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &CAspectRatiosDlg::UpdateEnables);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column)
            {
                // The colour cell cannot be edited as text, so a double click opens the chooser
                // for it. The other cells are left to the table.
                if (column == ColColour && !IsRowLocked(row))
                    EditColour(row);
            });
    for (QCheckBox* check : {m_trim, m_headGuide, m_fade})
        connect(check, &QCheckBox::toggled, this, &CAspectRatiosDlg::UpdateEnables);
    // These are the fields whose numbers decide whether OK is available. The head position fields
    // are not among them because UpdateEnables does not look at their text.
    for (QLineEdit* edit : {m_trimWidth, m_trimHeight, m_ovalWidth, m_ovalHeight, m_fadeAmount})
        connect(edit, &QLineEdit::textChanged, this, &CAspectRatiosDlg::UpdateEnables);
    UpdateEnables();
}

void CAspectRatiosDlg::FillGrid()
{
    m_grid->setRowCount(0);
    for (const AspectRatios::Entry& entry : m_list.entries)
        AddRow(entry);
}

// Appends a row and gives all five cells an item. SwapRows, EditColour and accept use those items
// without a null check, so a row must not be added in any other way.
void CAspectRatiosDlg::AddRow(const AspectRatios::Entry& entry)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto* description = new QTableWidgetItem(entry.description);
    description->setData(kLockedRole, entry.locked);
    m_grid->setItem(row, ColDescription, description);
    m_grid->setItem(row, ColWidth, new QTableWidgetItem(QString::number(entry.width)));
    m_grid->setItem(row, ColHeight, new QTableWidgetItem(QString::number(entry.height)));
    auto* colour = new QTableWidgetItem;
    colour->setData(kColourRole, entry.color);
    colour->setIcon(Swatch(entry.color));
    colour->setFlags(colour->flags() & ~Qt::ItemIsEditable);
    m_grid->setItem(row, ColColour, colour);
    auto* on = new QTableWidgetItem;
    on->setFlags((on->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    on->setCheckState(entry.on ? Qt::Checked : Qt::Unchecked);
    m_grid->setItem(row, ColOn, on);
    // Done last, when all the cells have their items. Taking away the flags stops editing and
    // ticking, but the item keeps its check state, so accept still reads the right value for a
    // locked row.
    if (entry.locked)
        for (int c = 0; c < ColumnCount; ++c)
            m_grid->item(row, c)->setFlags(m_grid->item(row, c)->flags() &
                                           ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

// Gives -1 when nothing is selected; callers have to test for that before using the row.
int CAspectRatiosDlg::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.front().topRow();
}

bool CAspectRatiosDlg::IsRowLocked(int row) const
{
    const QTableWidgetItem* item = m_grid->item(row, ColDescription);
    return item && item->data(kLockedRole).toBool();
}

// Takes both items out before putting either back. The table owns its items and setItem deletes
// the one it replaces, so setting a cell that was still occupied would destroy half of the swap.
void CAspectRatiosDlg::SwapRows(int a, int b)
{
    for (int c = 0; c < ColumnCount; ++c)
    {
        QTableWidgetItem* first = m_grid->takeItem(a, c);
        QTableWidgetItem* second = m_grid->takeItem(b, c);
        m_grid->setItem(a, c, second);
        m_grid->setItem(b, c, first);
    }
}

// An installed chooser is used in place of Qt's colour dialog. Either way the local colour is
// changed first and copied to the cell only if a choice was made, so cancelling leaves the row
// alone. The stored value and the icon must be updated together, since accept reads the value and
// the user sees the icon.
void CAspectRatiosDlg::EditColour(int row)
{
    QTableWidgetItem* item = m_grid->item(row, ColColour);
    uint32_t colour = item->data(kColourRole).toUInt();
    const bool chosen = Chooser() ? Chooser()(this, colour)
                                  : [&]
    {
        const QColor c = QColorDialog::getColor(FromColorRef(colour), this);
        if (c.isValid())
            colour = ToColorRef(c);
        return c.isValid();
    }();
    if (chosen)
    {
        item->setData(kColourRole, colour);
        item->setIcon(Swatch(colour));
    }
}

// Adds a black 1:1 row that is switched on, then selects it and opens its description for typing.
// The row reaches the caller's list only through accept.
void CAspectRatiosDlg::OnNew()
{
    AspectRatios::Entry entry;
    entry.width = 1;
    entry.height = 1;
    entry.color = 0;
    entry.on = true;
    AddRow(entry);
    const int row = m_grid->rowCount() - 1;
    m_grid->selectRow(row);
    m_grid->setCurrentCell(row, ColDescription);
    m_grid->editItem(m_grid->item(row, ColDescription));
    UpdateEnables();
}

void CAspectRatiosDlg::OnRemove()
{
    const int row = SelectedRow();
    // The same condition that enables the button, repeated so that the slot also holds when it is
    // run by other means.
    if (row < 0 || IsRowLocked(row))
        return;
    m_grid->removeRow(row);
    UpdateEnables();
}

void CAspectRatiosDlg::OnMoveUp()
{
    const int row = SelectedRow();
    // Below 1 covers both no selection (-1) and the top row. A locked row above blocks the move
    // too: with row 0 locked, row 2 can move up to 1 but no further.
    if (row < 1 || IsRowLocked(row) || IsRowLocked(row - 1))
        return;
    SwapRows(row, row - 1);
    // The selection follows the moved row, so repeated clicks carry the same entry further up.
    m_grid->selectRow(row - 1);
    UpdateEnables();
}

void CAspectRatiosDlg::OnMoveDown()
{
    const int row = SelectedRow();
    if (row < 0 || row + 1 >= m_grid->rowCount() || IsRowLocked(row))
        return;
    SwapRows(row, row + 1);
    m_grid->selectRow(row + 1);
    UpdateEnables();
}

// Works out the button and field states afresh from what the widgets show and keeps no state of
// its own, so it can be called at any time and as often as needed. Code that changes rows,
// selection or a checked number has to end up here.
void CAspectRatiosDlg::UpdateEnables()
{
    const int row = SelectedRow();
    const bool unlocked = row >= 0 && !IsRowLocked(row);
    m_remove->setEnabled(unlocked);
    m_up->setEnabled(unlocked && row >= 1 && !IsRowLocked(row - 1));
    m_down->setEnabled(unlocked && row + 1 < m_grid->rowCount());

    const bool trim = m_trim->isChecked();
    m_trimWidth->setEnabled(trim);
    m_trimHeight->setEnabled(trim);
    const bool head = m_headGuide->isChecked();
    for (QWidget* w : m_headGuideControls)
        w->setEnabled(head);

    // The sizes matter only while their box is ticked. With trimming on and an empty width,
    // NumberOf gives 0 and OK is disabled; unticking the box makes it available again.
    const bool badTrim = trim && (NumberOf(m_trimWidth) < 1 || NumberOf(m_trimHeight) < 1);
    const bool badOval = head && (NumberOf(m_ovalWidth) < 1 || NumberOf(m_ovalHeight) < 1);
    // Applies whether or not the fade box is ticked, so 101 in that field is enough to disable OK.
    const bool badFade = NumberOf(m_fadeAmount) > 100;
    m_ok->setEnabled(!(badTrim || badOval || badFade));
}

// Copies the widgets into the caller's list, the shared head guide settings and the options, then
// closes the dialog. The OK button's state serves as the validity test, so a call that does not
// come from the button is held to the same rules.
void CAspectRatiosDlg::accept()
{
    if (!m_ok->isEnabled())
        return;
    // Built in a separate list in the order the rows are shown, which is how moves, additions and
    // removals reach the caller.
    QList<AspectRatios::Entry> entries;
    for (int row = 0; row < m_grid->rowCount(); ++row)
    {
        AspectRatios::Entry e;
        e.locked = IsRowLocked(row);
        e.description = m_grid->item(row, ColDescription)->text();
        e.width = m_grid->item(row, ColWidth)->text().toInt();
        e.height = m_grid->item(row, ColHeight)->text().toInt();
        e.color = m_grid->item(row, ColColour)->data(kColourRole).toUInt();
        e.on = m_grid->item(row, ColOn)->checkState() == Qt::Checked;
        entries.append(e);
    }
    m_list.entries = entries;
    m_list.trim = m_trim->isChecked();
    m_list.trimWidth = NumberOf(m_trimWidth);
    m_list.trimHeight = NumberOf(m_trimHeight);
    m_list.headGuide = m_headGuide->isChecked();
    m_list.ovalWidth = NumberOf(m_ovalWidth);
    m_list.ovalHeight = NumberOf(m_ovalHeight);
    const int top = NumberOf(m_top);
    const int bottom = NumberOf(m_bottom);
    // The two positions may be typed in either order. With 80 as top and 20 as bottom, 0.2 is
    // stored as the top and 0.8 as the bottom.
    m_list.headTop = static_cast<float>(std::min(top, bottom) / 100.0);
    m_list.headBottom = static_cast<float>(std::max(top, bottom) / 100.0);
    m_list.headCentre = static_cast<float>(NumberOf(m_centre) / 100.0);

    HeadGuideSettings& settings = GetHeadGuideSettings();
    // checkedId is -1 when no button is checked, and this turns it into 0.
    settings.lineType = std::max(0, m_lineType->checkedId());
    settings.lineColor = m_lineColourValue;
    settings.fadeOn = m_fade->isChecked();
    settings.fadeAmount = NumberOf(m_fadeAmount);
    GetOptions().keepAspectRatio = m_guideSolid->isChecked();
    // Comes after the writes, because it ends exec and the caller may then use the list.
    QDialog::accept();
}

// Blocks until the dialog is closed. On true the list holds the edited values; on false it is
// unchanged.
bool EditAspectRatios(AspectRatios& list, QWidget* parent)
{
    CAspectRatiosDlg dialog(list, parent);
    return dialog.exec() == QDialog::Accepted;
}

void InstallAspectRatiosDialog()
{
    // The editor callback takes the parent first and the list second, the other way round from
    // EditAspectRatios, so a small lambda swaps them.
    AspectRatios::SetEditor([](QWidget* parent, AspectRatios& list)
                            { return EditAspectRatios(list, parent); });
}
