/*
 * Runs the tools bar, which shows position, size, angle and nudge steps of the selection and
 * writes edits back to the layout. OnEvent receives the layout and each change of selection,
 * chooses the mode and fills the fields; the mode then decides in Enable what can be edited and in
 * Apply what is changed. Apply takes its values from the fields and m_rotation. While m_filling is
 * set, the handlers for the angle and the units ignore changes the bar makes itself. m_shownUnits
 * records the unit the numbers are in, so that they can be converted or stored correctly.
 */
#include "shared/design/editor/DesignToolsDlg.h"

#include "shared/design/editor/DesignImageView.h"
#include "shared/design/editor/DesignToolsLogic.h"
#include "shared/design/editor/ElementCopy.h"

#include "shared/foundation/ErrorReporting.h"

#include "platform/com/ComError.h"
#include "platform/engine/FrameGeometry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace
{
// Both switches are read when a bar is constructed, so they must be set before; a bar that already
// exists does not change.
bool g_angleEdit = false;
bool g_severalElements = false;

// The mode of the bar: nothing to edit, one element, the layout itself, or several elements at
// once.
enum
{
    kNothing = 0,
    kElement = 1,
    kLayout = 2,
    kSeveral = 3,
};
} // namespace

void CDesignToolsDlg::SetAngleEdit(bool on)
{
    g_angleEdit = on;
}

void CDesignToolsDlg::SetSeveralElements(bool on)
{
    g_severalElements = on;
}

// Adds the degree sign to the text the base class makes of the value.
QString CDesignToolsDlg::wcSliderButton_Degrees::FormatValue(int value)
{
    return wcSliderButton::FormatValue(value) + QChar(0x00B0);
}

CDesignToolsDlg::CDesignToolsDlg(QWidget* parent) : QWidget(parent), m_several(g_severalElements)
{
    setObjectName(QStringLiteral("dialogbar101"));
    setWindowTitle(QStringLiteral("Tools"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    m_units = new QComboBox(this);
    m_units->setObjectName(QStringLiteral("units"));
    row->addWidget(m_units);
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i)
    {
        if (i == 0)
            row->addWidget(new QLabel(QStringLiteral("Offset"), this));
        if (i == 2)
            row->addWidget(new QLabel(QStringLiteral("Size"), this));
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(QString::fromLatin1(names[i]));
        m_fields[i]->setAlignment(Qt::AlignRight);
        m_fields[i]->setMaximumWidth(70);
        // Only these four fields are watched, so Enter in the angle or nudge fields does not reach
        // Apply by this way.
        m_fields[i]->installEventFilter(this);
        // textEdited is sent for the user's typing and not for setText, so filling the bar never
        // marks it as modified.
        connect(m_fields[i], &QLineEdit::textEdited, this,
                [this]
                {
                    m_modified = true;
                    Enable();
                });
        row->addWidget(m_fields[i]);
    }
    // The edit exists only with this switch on, which is why the other methods test m_angle before
    // they use it.
    if (g_angleEdit)
    {
        row->addWidget(new QLabel(QStringLiteral("Angle"), this));
        m_angle = new wcSliderButton_Degrees(this);
        m_angle->setObjectName(QStringLiteral("2807"));
        m_angle->SetControlId(2807);
        m_angle->setAlignment(Qt::AlignRight);
        m_angle->setMaximumWidth(70);
        // The range holds 360 whole degrees, each direction once: 180 is left out because it is
        // the same as -180.
        m_angle->SetRange(-180, 179, TRUE);
        m_angle->SetWrap(true);
        // Unlike textEdited, textChanged is also sent when the program sets the text, so
        // OnAngleChange has to check m_filling.
        connect(m_angle, &QLineEdit::textChanged, this, [this] { OnAngleChange(); });
        row->addWidget(m_angle);
    }
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("apply"));
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    row->addWidget(m_apply);
    row->addWidget(new QLabel(QStringLiteral("Nudge"), this));
    for (int i = 0; i < 2; ++i)
    {
        m_nudge[i] = new QLineEdit(this);
        m_nudge[i]->setObjectName(i == 0 ? QStringLiteral("nudgeX") : QStringLiteral("nudgeY"));
        m_nudge[i]->setAlignment(Qt::AlignRight);
        m_nudge[i]->setMaximumWidth(60);
        connect(m_nudge[i], &QLineEdit::textEdited, this, [this] { NudgeEdited(); });
        row->addWidget(m_nudge[i]);
    }
    row->addStretch(1);
    // activated reports a choice by the user, not the changes that FillUnits and Fill make to the
    // list.
    connect(m_units, QOverload<int>::of(&QComboBox::activated), this, [this](int) { UnitsChanged(); });
    Enable();
}

bool CDesignToolsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a field applies what was typed.
    if (event->type() == QEvent::KeyPress)
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_mode != kNothing && m_modified)
            Apply();
    }
    // The key is passed on in any case, so the field still handles Enter itself.
    return QWidget::eventFilter(watched, event);
}

// The unit code is the entry's data, not its index: 1 abstract, 3 inch, 4 mm. Without a current
// entry the result is -1.
int CDesignToolsDlg::CurrentUnits() const
{
    return m_units->currentIndex() >= 0 ? m_units->currentData().toInt() : -1;
}

// Has to run before Fill, which looks up its unit in this list. Abstract and absolute units are
// never offered together, as there is no conversion between them here.
void CDesignToolsDlg::FillUnits(bool abstract)
{
    m_filling = true;
    m_units->clear();
    if (abstract)
        m_units->addItem(QStringLiteral("abstract"), 1);
    else
    {
        m_units->addItem(QStringLiteral("inch"), 3);
        m_units->addItem(QStringLiteral("mm"), 4);
    }
    m_filling = false;
}

// Shows one set of values and marks the bar as unmodified. Without a position the offsets stay
// empty.
void CDesignToolsDlg::Fill(int units, double x, double y, double width, double height, bool position)
{
    m_filling = true;
    m_shownUnits = units;
    // A unit that is not in the list gives -1, which leaves the box blank and makes CurrentUnits
    // return -1.
    const int at = m_units->findData(units);
    m_units->setCurrentIndex(at);
    m_fields[0]->setText(position ? FormatLength(x, units) : QString());
    m_fields[1]->setText(position ? FormatLength(y, units) : QString());
    m_fields[2]->setText(FormatLength(width, units));
    m_fields[3]->setText(FormatLength(height, units));
    const auto [nx, ny] = NudgeFor(units, TheDesignerSettings());
    m_nudge[0]->setText(QString::number(nx, 'g'));
    m_nudge[1]->setText(QString::number(ny, 'g'));
    m_modified = false;
    m_filling = false;
}

// Setting m_shownUnits to -1 also keeps NudgeEdited from storing anything. The nudge texts stay as
// they are.
void CDesignToolsDlg::Clear()
{
    m_mode = kNothing;
    m_element.Reset();
    m_elements.clear();
    m_rotation = 0;
    m_shownUnits = -1;
    for (QLineEdit* field : m_fields)
        field->clear();
    m_modified = false;
}

void CDesignToolsDlg::ShowAngle()
{
    // The edit is set only when it is empty or shows another value, so that typing in it is
    // not disturbed by the bar reloading after the angle was applied.
    if (!m_angle)
        return;
    // The edit shows whole degrees, while Apply takes m_rotation itself.
    const int degrees = int(m_rotation);
    // The old state is restored instead of cleared, so a caller that is still filling stays
    // protected. Without the flag, SetValue would lead through OnAngleChange into Apply.
    const bool filling = m_filling;
    m_filling = true;
    if (m_angle->text().isEmpty() || m_angle->ParseValue(m_angle->text()) != degrees)
        m_angle->SetValue(degrees);
    m_filling = filling;
}

// Applies each change of the angle at once, without the Apply button. Other pending field edits go
// with it, since Apply reads all fields.
void CDesignToolsDlg::OnAngleChange()
{
    if (m_filling || m_mode != kElement)
        return;
    m_rotation = m_angle->ParseValue(m_angle->text());
    m_modified = true;
    Apply();
    Enable();
}

// Handles a new layout and a changed selection; other events leave the bar as it is. A selection
// is only evaluated once a layout has been set.
int CDesignToolsDlg::OnEvent(EventSource*, const Event* event)
{
    if (const auto* set = dynamic_cast<const ImageCtlSet*>(event))
    {
        m_layout = set->layout;
        LayoutSize size;
        if (!m_layout || FAILED(m_layout->GetSize(&size)))
        {
            m_nudge[0]->clear();
            m_nudge[1]->clear();
        }
        else
        {
            // The steps of the layout's unit, none of them beyond the layout.
            auto [nx, ny] = NudgeFor(size.unit, TheDesignerSettings());
            // A negative step is replaced as well: with a layout 3 wide, both 5 and -1 become 3.
            if (nx < 0 || nx > size.width)
                nx = size.width;
            if (ny < 0 || ny > size.height)
                ny = size.height;
            m_filling = true;
            m_shownUnits = size.unit;
            m_nudge[0]->setText(QString::number(nx, 'g'));
            m_nudge[1]->setText(QString::number(ny, 'g'));
            m_filling = false;
        }
    }
    else if (const auto* change = dynamic_cast<const ImageCtlSelectionChange*>(event))
    {
        // Starts from an empty bar, so each path below that finds nothing to show leaves the mode
        // at kNothing.
        Clear();
        if (change->selection.GetCount() == 1 && m_layout)
        {
            const ParseItemPtr& item = change->selection[0];
            LayoutSize size;
            ComCheck(m_layout->GetSize(&size));
            // An item with a parent is looked up as an element of the layout; the one without
            // stands for the layout itself.
            if (item->GetParent())
            {
                const LONG index = IndexOfElement(m_layout.Get(), item->GetImage());
                if (index >= 0)
                {
                    jvxImage::TJvxFrame frame;
                    ComCheck(m_layout->GetItemFrame(index, &frame));
                    m_mode = 1;
                    m_element = item->image;
                    FillUnits(size.unit == 1);
                    m_rotation = DegreesOfTurn(frame.rotation);
                    // The frame holds its centre, the bar shows the left and top edge: centre 5
                    // with width 4 is shown as 3.
                    Fill(frame.units, frame.x - frame.width / 2, frame.y - frame.height / 2, frame.width,
                         frame.height, true);
                }
            }
            else
            {
                m_mode = 2;
                FillUnits(GetDesign() && GetDesign()->IsAbstract());
                Fill(size.unit, 0, 0, size.width, size.height, false);
            }
        }
        else if (m_several && change->selection.GetCount() > 1 && m_layout)
            FillSeveral(change->selection);
    }
    else
        return 0;
    ShowAngle();
    Enable();
    return 0;
}

void CDesignToolsDlg::FillSeveral(const ParseItemList& selection)
{
    // The elements of the layout among the selection, in the layout's unit; a width or height
    // they all share is shown, else the field stays empty and Apply keeps each one's own.
    LayoutSize size;
    ComCheck(m_layout->GetSize(&size));
    std::vector<jvxImage::TJvxFrame> frames;
    for (const ParseItemPtr& item : selection)
    {
        if (!item->GetParent())
            continue;
        const LONG index = IndexOfElement(m_layout.Get(), item->GetImage());
        if (index < 0)
            continue;
        jvxImage::TJvxFrame frame;
        ComCheck(m_layout->GetItemFrame(index, &frame));
        // The frames may be in different units, so they are brought to the layout's unit before
        // their sizes are compared.
        frames.push_back(ConvertFrame(frame, size.unit));
        m_elements.push_back(item->image);
    }
    // With fewer than two elements left the mode stays kNothing, and the bar remains empty.
    if (m_elements.size() < 2)
    {
        m_elements.clear();
        return;
    }
    m_mode = kSeveral;
    FillUnits(size.unit == 1);
    // Shows the first element's size as a candidate; the loop below clears a side as soon as one
    // element differs.
    Fill(size.unit, 0, 0, frames[0].width, frames[0].height, false);
    m_filling = true;
    for (const jvxImage::TJvxFrame& frame : frames)
    {
        // Compares the formatted texts, so sizes that look the same in the bar count as equal. A
        // field once cleared stays empty.
        if (FormatLength(frame.width, size.unit) != m_fields[2]->text())
            m_fields[2]->clear();
        if (FormatLength(frame.height, size.unit) != m_fields[3]->text())
            m_fields[3]->clear();
    }
    m_filling = false;
}

// Has to be called after each change of m_mode or m_modified. Offsets and angle belong to a single
// element, and the layout's size can be edited only if its design is resizable.
void CDesignToolsDlg::Enable()
{
    const bool any = m_mode != kNothing;
    m_units->setEnabled(any);
    m_nudge[0]->setEnabled(any);
    m_nudge[1]->setEnabled(any);
    m_fields[0]->setEnabled(m_mode == kElement);
    m_fields[1]->setEnabled(m_mode == kElement);
    const bool size = m_mode == kLayout ? GetDesign() && GetDesign()->IsResizable() : any;
    m_fields[2]->setEnabled(size);
    m_fields[3]->setEnabled(size);
    m_apply->setEnabled(any && m_modified);
    if (m_angle)
        m_angle->setEnabled(m_mode == kElement);
}

void CDesignToolsDlg::UnitsChanged()
{
    if (m_filling)
        return;
    const int from = m_shownUnits;
    const int to = CurrentUnits();
    // Noted even when nothing is converted, so that the nudge steps are stored under the unit now
    // chosen.
    m_shownUnits = to;
    // Only inch and mm convert into each other. Choosing the same unit again also ends here, which
    // spares the numbers another rounding.
    if (!((from == 3 && to == 4) || (from == 4 && to == 3)))
        return;
    m_filling = true;
    for (QLineEdit* field : m_fields)
    {
        // An empty field must stay empty, because with several elements it means that each keeps
        // its own size.
        if (!field->text().isEmpty())
            field->setText(FormatLength(ConvertToolsLength(field->text().toDouble(), from, to), to));
    }
    for (QLineEdit* field : m_nudge)
    {
        const double converted = ConvertToolsLength(field->text().toDouble(), from, to);
        // Steps are rounded to two decimals in inches and one in mm: 0.1 inch is 2.54 mm and
        // becomes 2.5. As setText sends no textEdited, the stored steps do not change.
        const int decimals = to == 3 ? 2 : 1;
        const double scale = std::pow(10.0, decimals);
        field->setText(QString::number(std::floor(converted * scale + 0.5) / scale, 'g'));
    }
    m_filling = false;
}

// Stores both steps under the unit shown. Abstract steps have their own pair, while inch and mm
// share one with a unit flag, 0 for inch and 1 for mm. The sign is dropped, and a text that is no
// number counts as 0.
void CDesignToolsDlg::NudgeEdited()
{
    DesignerSettings& s = TheDesignerSettings();
    const double x = std::fabs(m_nudge[0]->text().toDouble());
    const double y = std::fabs(m_nudge[1]->text().toDouble());
    switch (m_shownUnits)
    {
    case 1:
        s.nudgeAbstractX = x;
        s.nudgeAbstractY = y;
        break;
    case 3:
    case 4:
        s.nudgeAbsoluteUnits = m_shownUnits == 3 ? 0 : 1;
        s.nudgeAbsoluteX = x;
        s.nudgeAbsoluteY = y;
        break;
    default:
        break;
    }
}

// Writes the bar to the layout according to the mode. Errors are reported here, since the call
// comes from Qt signal handlers and an exception must not pass through Qt's event loop.
void CDesignToolsDlg::Apply()
{
    try
    {
        if (m_mode == kElement && m_layout && m_element)
        {
            // The index is looked up anew each time, because the position of an element in the
            // layout may have changed since it was selected.
            const LONG index = IndexOfElement(m_layout.Get(), m_element.Get());
            if (index < 0)
                _com_issue_error(E_POINTER);
            const double x = m_fields[0]->text().toDouble();
            const double y = m_fields[1]->text().toDouble();
            const double width = m_fields[2]->text().toDouble();
            const double height = m_fields[3]->text().toDouble();
            // Turns degrees into a fraction of a full turn from 0 up to but not including 1: -90
            // becomes 270 / 360 = 0.75.
            const double angle = std::fmod(m_rotation + 360, 360) / 360;
            // Goes back from the edge to the centre that the frame holds: offset 3 with width 4
            // gives 5.
            const jvxImage::TJvxFrame frame{CurrentUnits(), x + width / 2, y + height / 2,
                                            width,          height,        angle};
            ApplyElementFrame(*this, m_layout.Get(), index, frame);
        }
        else if (m_mode == kSeveral && m_layout)
        {
            // Each element keeps its offset and its own units; a size field left empty keeps
            // that side of each.
            const int units = CurrentUnits();
            const QString width = m_fields[2]->text().trimmed();
            const QString height = m_fields[3]->text().trimmed();
            std::vector<std::pair<LONG, jvxImage::TJvxFrame>> frames;
            for (const ComPtr<IUnknown>& element : m_elements)
            {
                const LONG index = IndexOfElement(m_layout.Get(), element.Get());
                if (index < 0)
                    continue;
                jvxImage::TJvxFrame own;
                ComCheck(m_layout->GetItemFrame(index, &own));
                // A length typed in inches or millimetres does not fit an element kept in other
                // units (relative to its layout, or abstract): that one keeps its size.
                const auto length = [](LONG u) { return u == 3 || u == 4 || u == 5; };
                if (own.units != units && !(length(own.units) && length(units)))
                    continue;
                jvxImage::TJvxFrame frame = ConvertFrame(own, units);
                // The edges are taken before the size changes, so that the element grows to the
                // right and downwards: centre 10 and width 4 give left 8, and with a new width of
                // 6 the centre moves to 11.
                const double left = frame.x - frame.width / 2;
                const double top = frame.y - frame.height / 2;
                if (!width.isEmpty())
                    frame.width = width.toDouble();
                if (!height.isEmpty())
                    frame.height = height.toDouble();
                frame.x = left + frame.width / 2;
                frame.y = top + frame.height / 2;
                // Back to the element's own unit, so that editing in inches does not change the
                // unit an element is kept in.
                ConvertFrameInPlace(frame, own.units);
                frames.emplace_back(index, frame);
            }
            // The frames are collected first and handed over in one call, so an error while
            // reading one of them leaves all elements unchanged.
            if (!frames.empty())
                ApplyElementFrames(*this, m_layout.Get(), frames);
        }
        else if (m_mode == kLayout && m_layout && GetDesign() && GetDesign()->IsResizable())
        {
            const LayoutSize size{CurrentUnits(), m_fields[2]->text().toDouble(),
                                  m_fields[3]->text().toDouble(), 0};
            ComCheck(m_layout->SetSize(&size));
            // For a new design in its default version the size is also passed on under the
            // design's kind.
            if (GetVersion() == kVersionDefault && GetDesign()->IsNew())
                SetDesignSize(GetDesign()->GetKind(), size);
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
}
