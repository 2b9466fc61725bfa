// CImageCorrectDlg: the image-correction bar.
#include "plenwick/imaging/dialogs/ImageCorrectDlg.h"
#include "plenwick/imaging/dialogs/UpDownButtons.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageCorrectEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/SliderEdit.h"
#include "shared/foundation/FlagScope.h"
#include "shared/foundation/UiServices.h"
#include "shared/imaging/ImageDefaults.h"
#include "shared/window/Commands.h"
#include "shared/window/Keys.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Limits and ids of one bar value. The row of a value is found by kValues[size_t(v)], so the table
// must keep the order of CImageCorrectDlg::Value. `edit` is the edit's control id, and `edit` + 1
// goes to its plus/minus buttons (1603 and 1604 for the scale), so the id after each edit has to
// stay free.
struct ValueInfo
{
    UINT edit;
    int minimum, maximum;
    char key;
    bool percent;
};
constexpr std::array<ValueInfo, CImageCorrectDlg::ValueCount> kValues{{
    {1603, 15, 500, 'W', true},
    {1605, -150, 150, 'X', true},
    {1607, -150, 150, 'Y', true},
    {1630, -179, 179, 'Q', false},
    {1609, -40, 40, 'I', false},
    {1611, -20, 20, 'C', false},
    {1626, -20, 40, 'U', false},
    {1613, -40, 40, 'R', false},
    {1615, -40, 40, 'G', false},
    {1617, -40, 40, 'B', false},
}};

// The picture beside a value's key letter: scale, the two shifts, rotation, brightness,
// contrast, saturation and the three colour channels.
QPixmap ValuePicture(char key)
{
    constexpr int kSize = 16;
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen ink(QColor(32, 32, 32), 1.5);
    const auto arrow = [&](QPointF from, QPointF to)
    {
        p.drawLine(from, to);
        // Unit direction of the arrow, from which the two strokes of the head are built. It
        // divides by the length, so `from` and `to` must differ.
        const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF n(-d.y(), d.x());
        p.drawLine(to, to - 3.5 * d + 3 * n);
        p.drawLine(to, to - 3.5 * d - 3 * n);
    };
    p.setPen(ink);
    switch (key)
    {
    case 'W': // a magnifier
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
        break;
    case 'X':
        arrow(QPointF(8, 8), QPointF(15, 8));
        arrow(QPointF(8, 8), QPointF(1, 8));
        break;
    case 'Y':
        arrow(QPointF(8, 8), QPointF(8, 15));
        arrow(QPointF(8, 8), QPointF(8, 1));
        break;
    case 'Q': // a turning arrow
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This arc starts at the top and runs 270 degrees over the left side, and the arrow head
        // below sits on its starting point (8, 2.5).
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
        arrow(QPointF(5, 2.5), QPointF(8, 2.5));
        break;
    case 'I': // a sun
        p.setBrush(QColor(255, 200, 0));
        p.drawEllipse(QRectF(5, 5, 6, 6));
        for (int ray = 0; ray < 8; ++ray)
        {
            const double a = ray * M_PI / 4;
            // The rays run from radius 4.5 to 7, which leaves a gap around the disc of radius 3.
            p.drawLine(QPointF(8 + 4.5 * std::cos(a), 8 + 4.5 * std::sin(a)),
                       QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a)));
        }
        break;
    case 'C': // half dark, half light
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.setBrush(QColor(32, 32, 32));
        // Starts at twelve o'clock and spans 180 degrees counter-clockwise, so the left half is
        // the dark one.
        p.drawPie(QRectF(2, 2, 12, 12), 90 * 16, 180 * 16);
        break;
    case 'U': // the colours of the wheel
    {
        QConicalGradient wheel(QPointF(8, 8), 0);
        // Seven stops for six hues: i = 6 gives 360 % 360 = 0, the same red as i = 0, so the
        // gradient closes without a seam.
        for (int i = 0; i <= 6; ++i)
            wheel.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
        p.setBrush(wheel);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    }
    default: // R, G, B: the channel's colour
        p.setBrush(key == 'R' ? QColor(220, 0, 0) : key == 'G' ? QColor(0, 170, 0) : QColor(0, 0, 230));
        p.drawRect(QRectF(3, 3, 10, 10));
        break;
    }
    return picture;
}

// The Adjust menu's commands, each moving the focus to one edit.
constexpr std::pair<UINT, CImageCorrectDlg::Value> kFocusCommands[] = {
    {32800, CImageCorrectDlg::W}, {32801, CImageCorrectDlg::X}, {32802, CImageCorrectDlg::Y},
    {32817, CImageCorrectDlg::Q}, {32803, CImageCorrectDlg::I}, {32804, CImageCorrectDlg::C},
    {32816, CImageCorrectDlg::U}, {32805, CImageCorrectDlg::R}, {32807, CImageCorrectDlg::G},
    {32806, CImageCorrectDlg::B},
};

// The group numbers index kApplyButtons, so its order is crop, colour, rotation, which is not the
// order in which Create stacks the boxes. Change both together.
constexpr int kGroupCrop = 0, kGroupColor = 1, kGroupRotation = 2;
// The menu buttons of the groups' apply commands.
constexpr UINT kApplyButtons[] = {1628, 1629, 1633};

// The apply commands of the groups, in the order of their menus: to the next, the rest or all
// of the images (the kinds of an image-set request) or to new images.
constexpr int kToNew = -1;
// One entry of an apply menu. Create appends the entries in table order, so the order here is the
// order on screen. Rotation has no kToNew row, and ApplyToNew depends on that: it takes a group
// other than crop to be colour.
struct ApplyCommand
{
    UINT id;
    int group;
    int kind;
};
constexpr ApplyCommand kApplyCommands[] = {
    {35441, kGroupCrop, 3},      {35272, kGroupCrop, 1},       {35273, kGroupCrop, 0},
    {35274, kGroupCrop, kToNew}, {35442, kGroupColor, 3},      {35276, kGroupColor, 1},
    {35277, kGroupColor, 0},     {35278, kGroupColor, kToNew}, {35426, kGroupRotation, 3},
    {35427, kGroupRotation, 1},  {35428, kGroupRotation, 0},
};

// Returns a pointer into the static table, or null for an id that is not an apply command.
// OnCmdMsg uses the null test to decide whether a command belongs to the bar.
const ApplyCommand* FindApplyCommand(UINT id)
{
    for (const ApplyCommand& command : kApplyCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Any kind other than 3, 1 and 0 gets the "new" text, which is how kToNew (-1) reaches it.
QString ApplyCommandText(int kind)
{
    switch (kind)
    {
    case 3:
        return QStringLiteral("Apply to &next");
    case 1:
        return QStringLiteral("Apply to &rest");
    case 0:
        return QStringLiteral("Apply to &all");
    default:
        return QStringLiteral("Apply to ne&w");
    }
}

// An edit of the bar that appends a percent sign to its formatted value where the table asks for
// one, as for the scale and the shifts.
class CorrectionEdit : public wcSliderButton
{
public:
    CorrectionEdit(bool percent, QWidget* parent) : wcSliderButton(parent), m_percent(percent) {}
    QString FormatValue(int value) override
    {
        return m_percent ? QString::number(value) + QLatin1Char('%') : QString::number(value);
    }

private:
    bool m_percent;
};

// Hundredths of a bar value over 100, in float, rounded half away from zero.
double Hundredths(int value)
{
    // Dividing the rounded whole number by 100.0 as the last step yields the double nearest to the
    // decimal: 137 becomes 1.37 and 15 becomes 0.15, so ConvertCrop compares clean hundredths with
    // the limits.
    return std::round(float(value) / 100.0f * 100.0f) / 100.0;
}
} // namespace

// Hands out a reference to one shared function object, so assigning to it replaces the prompt for
// later calls too. `text` goes in as the initial answer and is overwritten on OK alone; after a
// cancel it still holds what the caller passed.
std::function<bool(const QString&, const QString&, QString&)>& CImageCorrectDlg::AskText()
{
    static std::function<bool(const QString&, const QString&, QString&)> ask =
        [](const QString& title, const QString& label, QString& text)
    {
        bool ok = false;
        const QString answer = QInputDialog::getText(nullptr, title, label, QLineEdit::Normal, text, &ok);
        if (ok)
            text = answer;
        return ok;
    };
    return ask;
}

// Replaceable in the same way as AskText. Closing the box without choosing Yes counts as no.
std::function<bool(const QString&, const QString&)>& CImageCorrectDlg::AskYesNo()
{
    static std::function<bool(const QString&, const QString&)> ask =
        [](const QString& title, const QString& text)
    {
        return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    return ask;
}

// Builds no widgets. Until Create has run, the edits and buttons may be missing, which is why
// several methods test for null.
CImageCorrectDlg::CImageCorrectDlg(CTheDocument* document) : CTheDocumentUser(document)
{
    m_captured.reserve(17);
}

CImageCorrectDlg::~CImageCorrectDlg() = default;

// Uses find rather than operator[], so asking for a button that does not exist returns null and
// leaves no empty entry in m_buttons.
QPushButton* CImageCorrectDlg::Button(UINT id) const
{
    auto it = m_buttons.find(id);
    return it != m_buttons.end() ? it->second : nullptr;
}

// Builds the boxes first, because the menus and click handlers below look their buttons up in
// m_buttons. It ends in mode 0 with the controls disabled; they come alive when an
// ImageSelectionChangeEvent reports a selection.
bool CImageCorrectDlg::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* views = new QHBoxLayout;
    views->addWidget(new QLabel(QStringLiteral("View"), this));
    m_viewList = new QComboBox(this);
    m_viewList->setObjectName(QStringLiteral("list1634"));
    views->addWidget(m_viewList, 1);
    layout->addLayout(views);

    // Makes a button and registers it under its id, which is how the rest of the class reaches it.
    // Without a focus policy, a click leaves the keyboard focus in the edit being used.
    auto addButton = [&](UINT id, QLayout* into, const QString& text, const QString& tip)
    {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        into->addWidget(button);
        m_buttons[id] = button;
        return button;
    };
    addButton(1635, views, QStringLiteral("..."), QStringLiteral("Image Views"));

    // Lays out one box: a row per value, then the reset and apply buttons. It fills m_edits and
    // connects the edits, so a value left out of the `rows` lists would have no edit at all.
    auto group = [&](const QString& title, std::initializer_list<Value> rows, UINT reset, UINT apply)
    {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (Value v : rows)
        {
            const ValueInfo& info = kValues[size_t(v)];
            auto* label = new QLabel(QString(QChar(0x00A4)) + QLatin1Char(info.key), box);
            label->setAlignment(Qt::AlignCenter);
            auto* picture = new QLabel(box);
            picture->setObjectName(QStringLiteral("picture%1").arg(QLatin1Char(info.key)));
            picture->setPixmap(ValuePicture(info.key));
            auto* key = new QHBoxLayout;
            key->addWidget(label);
            key->addWidget(picture);
            grid->addLayout(key, row, 0);
            auto* edit = new CorrectionEdit(info.percent, box);
            edit->Create(0, 0, QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 70, 20}, box, info.edit);
            edit->SetRange(info.minimum, info.maximum, TRUE);
            edit->installEventFilter(this);
            grid->addWidget(edit, row, 1);
            // The option is read while the bar is being built, so a later change to it does not
            // alter the rows already made.
            if (GetOptions().showPlusMinusButtons)
                grid->addWidget(new CUpDownButtons(edit, info.minimum, info.maximum, info.edit + 1, box), row,
                                2);
            m_edits[size_t(v)] = edit;
            // textChanged is also emitted for text set by the program, so OnEditChange has to tell
            // ShowValues' writes from the user's by m_showing.
            connect(edit, &QLineEdit::textChanged, this, [this, v] { OnEditChange(v); });
            ++row;
        }
        auto* buttons = new QHBoxLayout;
        addButton(reset, buttons, QString(), QStringLiteral("Reset"))
            ->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        addButton(apply, buttons, QStringLiteral("Apply"), QString());
        grid->addLayout(buttons, row, 0, 1, 2);
        layout->addWidget(box);
    };
    group(QStringLiteral("Crop/Scale"), {W, X, Y}, 1602, 1628);
    group(QStringLiteral("Rotation"), {Q}, 1632, 1633);
    group(QStringLiteral("Color"), {I, C, U, R, G, B}, 1601, 1629);
    layout->addStretch(1);

    // The menu buttons show their menus; the chosen command comes back to the bar.
    std::map<UINT, std::vector<MenuItem>> menus{
        {1635,
         {MenuItem::Command(33028, QStringLiteral("&Add new ...")),
          MenuItem::Command(33029, QStringLiteral("&Remove")),
          MenuItem::Command(33030, QStringLiteral("Re&name"))}},
    };
    // The group picks the button and the button's id picks the menu, so commands 35441, 35272,
    // 35273 and 35274 all land under button 1628.
    for (const ApplyCommand& command : kApplyCommands)
        menus[kApplyButtons[command.group]].push_back(
            MenuItem::Command(command.id, ApplyCommandText(command.kind)));
    for (const auto& [id, items] : menus)
    {
        QPushButton* button = m_buttons[id];
        // The items are copied into the handler because `menus` is local to Create and gone by the
        // time of a click.
        connect(button, &QPushButton::clicked, this,
                [this, button, items = items]
                {
                    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
                    // The menu opens at the button's lower left corner, in screen coordinates. A
                    // result of 0 means that nothing was chosen.
                    if (UINT command = GetUiServices().TrackPopupMenu(items, at.x(), at.y(), 0))
                        OnCommand(command);
                });
    }
    connect(m_buttons[1601], &QPushButton::clicked, this, [this] { OnResetColor(); });
    connect(m_buttons[1602], &QPushButton::clicked, this, [this] { OnResetCropScale(); });
    connect(m_buttons[1632], &QPushButton::clicked, this, [this] { OnResetRotation(); });
    // `activated` is emitted for a choice by the user, not for setCurrentIndex, so code that moves
    // the selection has to call OnViewSelected itself.
    connect(m_viewList, qOverload<int>(&QComboBox::activated), this, [this](int) { OnViewSelected(); });

    m_viewId = ObjectID();
    m_viewList->clear();
    m_viewList->setEnabled(false);
    m_buttons[1635]->setEnabled(false);
    // The bar may be created after a job was opened. In that case no open event will follow to
    // fill the view list, so it is filled here.
    m_jobOpen = GetDocument() && GetDocument()->IsOpen();
    if (m_jobOpen)
    {
        m_buttons[1635]->setEnabled(true);
        RebuildViewList(ObjectID());
    }
    SetMode0();
    return true;
}

// ---- selection modes

void CImageCorrectDlg::SetNeutral()
{
    // The values follow the order of Value: 100 is the scale in percent, and the shifts, rotation
    // and colours are neutral at 0.
    m_values = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Mode 0 is "nothing to edit", mode 1 is one image whose own values are shown, and mode 2 is
// several images for which the bar holds changes relative to their captured values. OnEditChange
// ignores edits in mode 0.
void CImageCorrectDlg::SetMode0()
{
    m_mode = 0;
    m_current = ObjectID();
    m_selected.clear();
    SetNeutral();
    ShowValues();
    EnableControls(false);
}

// Shows the image's own values, the crop being that of the view in m_viewId. An empty image has
// nothing to correct and puts the bar into mode 0.
void CImageCorrectDlg::SelectOne(const ObjectID& id)
{
    CTheDocument& doc = *GetDocument();
    if (doc.IsImageEmpty(id))
    {
        SetMode0();
        return;
    }
    m_mode = 1;
    m_current = id;
    m_selected.clear();
    ShowCropScale(doc.GetImageCropScale(id, m_viewId));
    ShowRotation(doc.GetImageRotation(id));
    ShowColor(doc.GetImageColorCorrection(id));
    ShowValues();
    EnableControls(true);
}

// Starts the bar at neutral and records where each image stands, so that later edits are computed
// from these records and not from already changed values. Calling it again, as after a change of
// view, takes the images' present state as the new base. Empty images are recorded too and skipped
// when a change is applied.
void CImageCorrectDlg::SelectMany(const QList<ObjectID>& ids)
{
    CTheDocument& doc = *GetDocument();
    m_mode = 2;
    m_current = ObjectID();
    m_selected = ids;
    SetNeutral();
    ShowValues();
    for (const ObjectID& id : ids)
    {
        ORIGINAL original;
        original.cropScale = doc.GetImageCropScale(id, m_viewId);
        original.colorCorrect = doc.GetImageColorCorrection(id);
        original.rotation = doc.GetImageRotation(id);
        m_captured[id.Text()] = original;
    }
    EnableControls(true);
}

// Loads the same selection again, needed when m_viewId has changed because the crop values depend
// on it. SelectMany assigns m_selected from its argument, so it is given a separate list.
void CImageCorrectDlg::ReselectCurrent()
{
    if (m_mode == 1)
        SelectOne(m_current);
    else if (m_mode == 2)
        SelectMany(QList<ObjectID>(m_selected));
    else
        SetMode0();
}

// Turns fractions into whole percent: a scale of 1.25 shows as 125. The vertical shift changes
// sign, so a stored y of 0.2 shows as -20; ConvertCrop turns it back.
void CImageCorrectDlg::ShowCropScale(const CropScale& cs)
{
    m_values[W] = int(std::lround(cs.scale * 100));
    m_values[X] = int(std::lround(cs.x * 100));
    m_values[Y] = int(std::lround(-cs.y * 100));
}

void CImageCorrectDlg::ShowRotation(int rotation)
{
    // One step of the bar is five units of the stored rotation, in the opposite direction: 450
    // shows as -90, and ApplyRotation computes -5 * -90 = 450 again. Integer division drops any
    // remainder.
    m_values[Q] = rotation / -5;
}

void CImageCorrectDlg::ShowColor(const ColorCorrect& cc)
{
    m_values[I] = cc.intensity;
    m_values[C] = cc.contrast;
    m_values[U] = cc.saturation;
    m_values[R] = cc.red;
    m_values[G] = cc.green;
    m_values[B] = cc.blue;
}

// Pushes m_values into the edits. m_showing must be set throughout: otherwise each changed text
// would enter OnEditChange and be applied to the images as if the user had typed it.
void CImageCorrectDlg::ShowValues()
{
    m_showing = true;
    for (size_t v = 0; v < ValueCount; ++v)
        if (m_edits[v])
            m_edits[v]->SetWindowText(QString::number(m_values[v]));
    m_showing = false;
}

// The reverse of ShowValues, taking whatever text stands in the edits at the moment.
void CImageCorrectDlg::ReadEdits()
{
    for (size_t v = 0; v < ValueCount; ++v)
        if (m_edits[v])
            m_values[v] = m_edits[v]->ParseValue(m_edits[v]->text());
}

// m_enabled is also what OnCmdMsg reports for the apply commands. The view list and its button are
// not touched here, since they depend on an open job and not on a selection.
void CImageCorrectDlg::EnableControls(bool enable)
{
    m_enabled = enable;
    for (wcSliderButton* edit : m_edits)
        if (edit)
            edit->setEnabled(enable);
    for (UINT id : {1602u, 1628u, 1632u, 1633u, 1601u, 1629u})
        if (QPushButton* button = Button(id))
            button->setEnabled(enable);
}

// ---- editing

bool CImageCorrectDlg::ConvertCrop(CropScale& cs) const
{
    // Fills `cs` from the bar even when the result is false, so callers must test the result
    // before using it. The minus sign undoes the one in ShowCropScale.
    cs.x = Hundredths(m_values[X]);
    cs.y = Hundredths(-m_values[Y]);
    cs.scale = Hundredths(m_values[W]);
    // Both ends of each range are allowed. A half-typed number can fall outside, in which case the
    // callers leave the images or defaults as they are.
    return cs.scale >= CropScale::ScaleMin && cs.scale <= CropScale::ScaleMax &&
           cs.x >= CropScale::OffsetMin && cs.x <= CropScale::OffsetMax && cs.y >= CropScale::OffsetMin &&
           cs.y <= CropScale::OffsetMax;
}

void CImageCorrectDlg::OnEditChange(Value value)
{
    // Leaves out texts written by ShowValues and edits made with nothing selected.
    if (m_showing || m_mode == 0 || !m_edits[size_t(value)])
        return;
    m_values[size_t(value)] = m_edits[size_t(value)]->ParseValue(m_edits[size_t(value)]->text());
    // Relies on the order of Value: W, X and Y come first, so whatever is neither Q nor up to Y is
    // a colour value.
    if (value == Q)
        ApplyRotation();
    else if (value <= Y)
        ApplyCropScale();
    else
        ApplyColor();
}

void CImageCorrectDlg::ApplyColor()
{
    CTheDocument& doc = *GetDocument();
    ColorCorrect bar;
    // Set takes the channels first and then intensity, contrast and saturation, unlike the order
    // of the bar. If it refuses the values, no image is changed.
    if (!bar.Set(m_values[R], m_values[G], m_values[B], m_values[I], m_values[C], m_values[U]))
        return;
    // While m_applying is set, OnEvent does not reload the bar from image change events, so the
    // edit being typed in is not rewritten by its own change.
    const FlagScope applying(m_applying);
    if (m_mode == 1)
        doc.SetImageColorCorrection(m_current, bar);
    else if (m_mode == 2)
        for (const ObjectID& id : m_selected)
        {
            if (doc.IsImageEmpty(id))
                continue;
            // The sum starts from the captured value, not the present one. With a captured red of
            // 10, typing "1" and then "12" gives 11 and then 22; adding to the present value would
            // give 23.
            const ColorCorrect& o = m_captured[id.Text()].colorCorrect;
            ColorCorrect cc;
            cc.SetClamped(o.red + bar.red, o.green + bar.green, o.blue + bar.blue,
                          o.intensity + bar.intensity, o.contrast + bar.contrast,
                          o.saturation + bar.saturation);
            doc.SetImageColorCorrection(id, cc);
        }
}

// Mode 1 stores the bar's crop as it stands, mode 2 combines it with each captured crop. Either
// way it is written for the view in m_viewId, whereas colour and rotation are set without a view.
void CImageCorrectDlg::ApplyCropScale()
{
    CTheDocument& doc = *GetDocument();
    CropScale cs;
    if (!ConvertCrop(cs))
        return;
    const FlagScope applying(m_applying);
    if (m_mode == 1)
        doc.SetImageViewCropScale(m_current, m_viewId, MakeCropScale(cs.x, cs.y, cs.scale));
    else if (m_mode == 2)
        for (const ObjectID& id : m_selected)
        {
            if (doc.IsImageEmpty(id))
                continue;
            // Shifts add up and scales multiply: a captured scale of 1.5 with 120 in the bar gives
            // 1.8, and a captured x of 0.1 with 5 gives 0.15. The neutral bar of 0, 0 and 100
            // therefore leaves an image as it was captured.
            const CropScale& o = m_captured[id.Text()].cropScale;
            doc.SetImageViewCropScale(id, m_viewId,
                                      MakeCropScale(o.x + cs.x, o.y + cs.y, o.scale * cs.scale));
        }
}

// SetImageRotation is handed the difference between the wanted and the present rotation. For a
// captured 50 and a bar value of 10 the target is 50 - 50 = 0; if the image now stands at 25, the
// call gets -25. Passing the target itself would turn the image further with each keystroke.
void CImageCorrectDlg::ApplyRotation()
{
    CTheDocument& doc = *GetDocument();
    const FlagScope applying(m_applying);
    if (m_mode == 1)
        doc.SetImageRotation(m_current, -5 * m_values[Q] - doc.GetImageRotation(m_current));
    else if (m_mode == 2)
        for (const ObjectID& id : m_selected)
            if (!doc.IsImageEmpty(id))
                doc.SetImageRotation(id, (m_captured[id.Text()].rotation - 5 * m_values[Q]) -
                                             doc.GetImageRotation(id));
}

bool CImageCorrectDlg::Ask(const QString& text)
{
    return GetUiServices().MessageBox(text, ApplicationName(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Shared body of the three resets. The caller has already set its values in m_values to neutral;
// `reset` changes an image in the document and `forget` makes the captured record neutral as well.
// Without `forget`, an image captured with red 10 would jump to 13 when 3 is typed after the
// reset.
void CImageCorrectDlg::ResetGroup(const QString& question,
                                  const std::function<void(CTheDocument&, const ObjectID&)>& reset,
                                  const std::function<void(ORIGINAL&)>& forget)
{
    ShowValues();
    // Several images are reset after a confirmation, a single one at once.
    if (m_mode == 2 && !Ask(question))
        return;
    if (m_mode == 0)
        return;
    CTheDocument& doc = *GetDocument();
    const FlagScope applying(m_applying);
    // One image needs no `forget`, as the captured records are read in mode 2 alone.
    if (m_mode == 1)
        reset(doc, m_current);
    else
        for (const ObjectID& id : m_selected)
            if (!doc.IsImageEmpty(id))
            {
                reset(doc, id);
                forget(m_captured[id.Text()]);
            }
}

void CImageCorrectDlg::OnResetColor()
{
    for (Value v : {I, C, U, R, G, B})
        m_values[size_t(v)] = 0;
    ResetGroup(
        QStringLiteral("Are you sure you want to reset the color corrections for the selected images?"),
        [](CTheDocument& doc, const ObjectID& id) { doc.SetImageColorCorrection(id, ColorCorrect()); },
        [](ORIGINAL& original) { original.colorCorrect = ColorCorrect(); });
}

void CImageCorrectDlg::OnResetCropScale()
{
    m_values[W] = 100;
    m_values[X] = m_values[Y] = 0;
    // The two functions below hold this by reference, which works because ResetGroup calls them
    // before it returns and does not keep them.
    const CropScale neutral = MakeCropScale(0, 0, 1.0);
    ResetGroup(
        QStringLiteral("Are you sure you want to reset the crop/scale for the selected images?"),
        [this, &neutral](CTheDocument& doc, const ObjectID& id)
        { doc.SetImageViewCropScale(id, m_viewId, neutral); },
        [&neutral](ORIGINAL& original) { original.cropScale = neutral; });
}

void CImageCorrectDlg::OnResetRotation()
{
    m_values[Q] = 0;
    // Setting a difference of minus the present rotation brings the image to 0.
    ResetGroup(
        QStringLiteral("Are you sure you want to reset the rotation for the selected images?"),
        [](CTheDocument& doc, const ObjectID& id) { doc.SetImageRotation(id, 0 - doc.GetImageRotation(id)); },
        [](ORIGINAL& original) { original.rotation = 0; });
}

// Fires a request that a listener must answer with the image ids; if none marks it handled,
// nothing happens. The images receive the bar's values as absolute ones, even in mode 2, where
// editing would add them to the captured values.
void CImageCorrectDlg::ApplyToSet(int kind, int group)
{
    CTheDocument& doc = *GetDocument();
    ImageSetRequestEvent request(kind);
    doc.FireEvent(request);
    if (!request.handled)
        return;
    ColorCorrect cc;
    CropScale cs;
    // Values are converted and checked once before the loop, so a refused value changes none of
    // the images.
    if (group == kGroupColor &&
        !cc.Set(m_values[R], m_values[G], m_values[B], m_values[I], m_values[C], m_values[U]))
        return;
    if (group == kGroupCrop && !ConvertCrop(cs))
        return;
    const FlagScope applying(m_applying);
    for (const ObjectID& id : request.ids)
    {
        if (doc.IsImageEmpty(id))
            continue;
        if (group == kGroupColor)
            doc.SetImageColorCorrection(id, cc);
        else if (group == kGroupCrop)
            doc.SetImageViewCropScale(id, m_viewId, MakeCropScale(cs.x, cs.y, cs.scale));
        else
            doc.SetImageRotation(id, -5 * m_values[Q] - doc.GetImageRotation(id));
    }
}

// Writes to the shared image defaults and changes no image of the job. Values that fail the check
// leave the previous defaults in place.
void CImageCorrectDlg::ApplyToNew(int group)
{
    ImageDefaults& defaults = GetImageDefaults();
    if (group == kGroupCrop)
    {
        CropScale cs;
        if (ConvertCrop(cs))
            defaults.cropScale = MakeCropScale(cs.x, cs.y, cs.scale);
    }
    else
    {
        ColorCorrect cc;
        if (cc.Set(m_values[R], m_values[G], m_values[B], m_values[I], m_values[C], m_values[U]))
            defaults.colorCorrect = cc;
    }
}

// Selecting the whole text lets the next digits typed replace the old value.
void CImageCorrectDlg::FocusEdit(Value value)
{
    if (wcSliderButton* edit = m_edits[size_t(value)])
    {
        edit->setFocus(Qt::ShortcutFocusReason);
        edit->selectAll();
    }
}

// Runs a command from the bar's own menus or from OnCmdMsg, and returns false for ids that are not
// the bar's. It does not look at m_enabled; that state is reported to the menus by OnCmdMsg.
bool CImageCorrectDlg::OnCommand(UINT id)
{
    for (const auto& [command, value] : kFocusCommands)
        if (command == id)
        {
            FocusEdit(value);
            return true;
        }
    if (const ApplyCommand* command = FindApplyCommand(id))
    {
        if (command->kind == kToNew)
            ApplyToNew(command->group);
        else
            ApplyToSet(command->kind, command->group);
        return true;
    }
    if (id == 33028 || id == 33029 || id == 33030)
    {
        OnViewsMenu(id);
        return true;
    }
    return false;
}

// With `update` it just reports whether the command is available, without it the command runs. The
// view commands 33028 to 33030 are not answered here and come from the bar's own button menu.
bool CImageCorrectDlg::OnCmdMsg(UINT id, CCmdUI* update)
{
    bool focus = false;
    for (const auto& command : kFocusCommands)
        focus = focus || command.first == id;
    const bool apply = FindApplyCommand(id) != nullptr;
    if (!focus && !apply)
        return false;
    // Moving the focus is offered at any time, applying values needs an image selection.
    if (update)
        update->Enable(focus || m_enabled ? TRUE : FALSE);
    else
        OnCommand(id);
    return true;
}

// ---- image views

void CImageCorrectDlg::RebuildViewList(const ObjectID& select)
{
    // The id of the current row has to be read before the list is cleared, as it decides at the
    // end whether the view really changed.
    const int before = m_viewList->currentIndex();
    const QString beforeId = before >= 0 ? m_viewList->itemData(before).toString() : QString();
    ImageViewList views = GetDocument()->GetImageViews();
    std::sort(views.begin(), views.end(),
              [](const ImageView& a, const ImageView& b) { return a.code < b.code; });
    m_viewList->clear();
    // Row 0 must stay the default entry without an id: OnViewSelected treats index 0 as "no view".
    m_viewList->addItem(QStringLiteral("[default]"), QString());
    int chosen = -1;
    for (const ImageView& view : views)
    {
        m_viewList->addItem(view.code, view.id.Text());
        if (!select.IsEmpty() && view.id == select)
            chosen = m_viewList->count() - 1;
    }
    // With no requested id found, the view is looked up by its code. Closing a job leaves
    // m_viewCode alone, so the next job opens on its view of the same code if it has one, and
    // otherwise on the default row.
    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < m_viewList->count(); ++i)
            if (!m_viewCode.isEmpty() && m_viewList->itemText(i) == m_viewCode)
                chosen = i;
    }
    m_viewList->setCurrentIndex(chosen);
    m_viewList->setEnabled(!views.isEmpty());
    // A rebuild that ends on the same view stays silent. An emptied list gives an empty beforeId,
    // equal to that of the default row, so OnEvent sets m_viewIndex to -1 to force the
    // notification for a newly opened job.
    if (m_viewList->itemData(chosen).toString() != beforeId || m_viewIndex < 0)
        OnViewSelected();
}

// setCurrentIndex does not emit `activated`, hence the direct call.
void CImageCorrectDlg::SelectViewEntry(int index)
{
    m_viewList->setCurrentIndex(index);
    OnViewSelected();
}

void CImageCorrectDlg::OnViewSelected()
{
    const int index = m_viewList->currentIndex();
    m_viewIndex = index;
    m_viewId = index > 0 ? ObjectID(m_viewList->itemData(index).toString()) : ObjectID();
    m_viewCode = index > 0 ? m_viewList->itemText(index) : QString();
    // Must come after m_viewId is set, because the crop values are read for that view. With
    // several images selected this also captures them anew and returns the bar to neutral.
    ReselectCurrent();
    GetDocument()->FireEvent(ImageViewSelectEvent(m_viewId));
}

// Adds, removes or renames a view after asking the user. The prompts have no parent window, so the
// main window is disabled by hand while they are open, and every path after that has to call
// `restore`.
void CImageCorrectDlg::OnViewsMenu(UINT id)
{
    if (!m_jobOpen)
        return;
    QWidget* main = window();
    // A guarded pointer, since the focused widget could be destroyed while the prompt is open.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const bool wasEnabled = main && main->isEnabled();
    if (main && main != this)
        main->setEnabled(false);
    // Enables the main window again only if it was enabled before, and does so ahead of the focus,
    // which a disabled window could not take.
    auto restore = [&]
    {
        if (main && main != this && wasEnabled)
            main->setEnabled(true);
        if (focus)
            focus->setFocus();
    };
    CTheDocument& doc = *GetDocument();
    if (id == 33028)
    {
        QString code;
        const bool ok = AskText()(QStringLiteral("Image View"), QStringLiteral("Add new"), code);
        restore();
        if (ok && !code.isEmpty())
            RebuildViewList(doc.AddImageView(code));
        return;
    }
    // The default entry has no id and can be neither removed nor renamed.
    if (m_viewId.IsEmpty())
    {
        restore();
        return;
    }
    if (id == 33029)
    {
        const bool yes = AskYesNo()(QStringLiteral("ImageView"),
                                    QStringLiteral("Do you want to remove '%1'?").arg(m_viewCode));
        restore();
        if (yes)
        {
            doc.DeleteImageView(m_viewId);
            // Cleared so that RebuildViewList does not search for the removed view's code and
            // falls back to the default row.
            m_viewCode.clear();
            RebuildViewList(ObjectID());
        }
        return;
    }
    QString code = m_viewCode;
    const bool ok =
        AskText()(QStringLiteral("Image View"), QStringLiteral("Rename '%1' to").arg(m_viewCode), code);
    restore();
    if (ok && !code.isEmpty())
    {
        // The id stays the same through a rename, so RebuildViewList sees no change and does not
        // call OnViewSelected. That is why m_viewCode is updated here by hand.
        const ObjectID keep = m_viewId;
        doc.RenameImageView(keep, code);
        m_viewCode = code;
        RebuildViewList(keep);
    }
}

// ---- events and keys

int CImageCorrectDlg::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
    {
        m_jobOpen = true;
        if (QPushButton* views = Button(1635))
            views->setEnabled(true);
        // Marks the view as not yet announced, so that RebuildViewList calls OnViewSelected even
        // when the default row is chosen again.
        m_viewIndex = -1;
        if (m_viewList)
            RebuildViewList(ObjectID());
        SetMode0();
    }
    else if (dynamic_cast<const FileCloseEvent*>(event))
    {
        m_jobOpen = false;
        m_viewId = ObjectID();
        if (m_viewList)
        {
            m_viewList->clear();
            m_viewList->setEnabled(false);
        }
        if (QPushButton* views = Button(1635))
            views->setEnabled(false);
        SetMode0();
    }
    else if (dynamic_cast<const ImageSelectionChangeEvent*>(event))
    {
        // The change event is used as a signal alone; the selection itself is asked for with a
        // second event that a listener fills in. A count of 1 uses `id`, a count of 2 the `ids`
        // list, and anything else empties the bar.
        ImageSelectionRequestEvent request;
        GetDocument()->FireEvent(request);
        if (request.count == 1)
            SelectOne(request.id);
        else if (request.count == 2)
            SelectMany(request.ids);
        else
            SetMode0();
    }
    else if (const auto* change = dynamic_cast<const ImageDoColorCorrectEvent*>(event))
    {
        // The event counts its kinds from 1, so kind 1 is red and kind 6 saturation.
        static constexpr Value kinds[] = {R, G, B, I, C, U};
        if (change->kind < 1 || change->kind > 6)
            return 0;
        const Value v = kinds[change->kind - 1];
        ReadEdits();
        // A step of 0 asks for the edit to be focused instead of changed.
        if (change->value == 0)
        {
            FocusEdit(v);
            return 0;
        }
        const ValueInfo& info = kValues[size_t(v)];
        // The step is held within the value's limits: saturation 38 plus 5 gives 40. A value
        // already at its limit stays equal, and nothing is applied.
        const int next = std::clamp(m_values[size_t(v)] + change->value, info.minimum, info.maximum);
        if (next != m_values[size_t(v)])
        {
            m_values[size_t(v)] = next;
            ShowValues();
            // Paints at once, so the new number is visible before the images are worked on.
            repaint();
            if (m_mode != 0)
                ApplyColor();
        }
    }
    else if (!m_applying && m_mode == 1)
    {
        const auto* image = dynamic_cast<const ImageEvent*>(event);
        if (!image || image->id != m_current)
            return 0;
        CTheDocument& doc = *GetDocument();
        if (dynamic_cast<const ImageCropScaleChangeEvent*>(event))
            ShowCropScale(doc.GetImageCropScale(m_current, m_viewId));
        else if (dynamic_cast<const ImageRotationChangeEvent*>(event))
            ShowRotation(doc.GetImageRotation(m_current));
        else if (dynamic_cast<const ImageColorCorrectChangeEvent*>(event))
            ShowColor(doc.GetImageColorCorrection(m_current));
        else
            return 0;
        ShowValues();
    }
    return 0;
}

// Sees the keys of the edits before they do. Listeners of the document are offered the key first,
// and after that plain letters act as shortcuts to the edits; returning true keeps the key out of
// the text.
bool CImageCorrectDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The key goes to the listeners as the window system's key-down, with the modifiers of
    // this press as the key state.
    SetInputState(key->modifiers(), QApplication::mouseButtons());
    MSG msg;
    msg.hwnd = qobject_cast<QWidget*>(watched);
    msg.message = (key->modifiers() & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = WPARAM(VirtualKeyOfQtKey(key->key(), key->modifiers()));
    msg.lParam = KeyLParam(*key, false);
    MessageEvent offered(&msg);
    GetDocument()->FireEvent(offered);
    if (offered.handled)
        return true;
    // Combinations with Ctrl or Alt go on to the edit, so that Ctrl+C copies instead of jumping to
    // the contrast.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (key->key())
    {
    case Qt::Key_S:
    case Qt::Key_W:
        FocusEdit(W);
        return true;
    case Qt::Key_X:
        FocusEdit(X);
        return true;
    case Qt::Key_Y:
        FocusEdit(Y);
        return true;
    case Qt::Key_Q:
        FocusEdit(Q);
        return true;
    case Qt::Key_I:
        FocusEdit(I);
        return true;
    case Qt::Key_C:
        FocusEdit(C);
        return true;
    case Qt::Key_U:
        FocusEdit(U);
        return true;
    case Qt::Key_R:
        FocusEdit(R);
        return true;
    case Qt::Key_G:
        FocusEdit(G);
        return true;
    case Qt::Key_B:
        FocusEdit(B);
        return true;
    // Digits, the minus sign, arrows and other keys reach the edit as usual.
    default:
        return false;
    }
}
