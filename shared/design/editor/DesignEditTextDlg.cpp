/*
 * Edits the text of a design element, with its character formats, paragraph alignment, frame
 * options and, for curved text, kerning. A caller hands over the element through SetTextImage or
 * SetCurvedText, which load it into the text control, into a table of character formats and into a
 * table of paragraph alignments. A change of text or format alters these tables first, is then
 * stored in the element at once, and Refresh finally sets the tool bar from the selection. The
 * flag m_refreshing is raised while the code itself changes the control, so that its signals are
 * not taken for edits by the user. Only the scale and the kerning wait for accept().
 */
#include "shared/design/editor/DesignEditTextDlg.h"

#include "shared/design/editor/ColourChoice.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/foundation/ErrorReporting.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace
{
// A spin button beside an edit: `delta` -1 for the up arrow, +1 for the down arrow.
class CSpinButton : public QAbstractSpinBox
{
public:
    // The box is just wide enough for the arrows, takes no focus and has a read-only line, so a
    // click steps the neighbouring edit while the caret stays where it was. The value lives in
    // that edit, not here.
    CSpinButton(const QString& name, std::function<void(int)> onDelta, QWidget* parent)
        : QAbstractSpinBox(parent), m_onDelta(std::move(onDelta))
    {
        setObjectName(name);
        setFixedWidth(16);
        setFocusPolicy(Qt::NoFocus);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        lineEdit()->setReadOnly(true);
    }
    // Qt passes a positive count for the up arrow, so the sign is turned: one step up calls the
    // handler with -1, and the handlers subtract their delta to raise the value.
    void stepBy(int steps) override
    {
        if (m_onDelta)
            m_onDelta(-steps);
    }

protected:
    // The base class decides from a value of its own, which this box does not have, so both arrows
    // are offered here whenever the button is enabled. Nothing limits the range at this point;
    // that is left to the handlers.
    StepEnabled stepEnabled() const override
    {
        return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepEnabledFlag(StepNone);
    }

private:
    std::function<void(int)> m_onDelta;
};

// An edit with its spin button, as one tool bar item.
QWidget* EditWithSpin(QLineEdit* edit, QAbstractSpinBox* spin, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(spin);
    return box;
}

// Reads the number at the start of the text and ignores what follows: "50%" gives 50 and "12abc"
// gives 12. Text without a leading number ("abc", an empty edit) and a number too large for a
// double ("1e999") give nothing, so the callers choose their own fallback.
std::optional<double> LeadingValue(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    bool ok = false;
    const double value = match.hasMatch() ? match.captured(0).trimmed().toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Runs a handler and reports whatever it throws, because an exception must not travel out through
// Qt's signal and event code. The spin buttons and the text handler are wrapped in it.
void Guarded(const std::function<void()>& work)
{
    try
    {
        work();
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

enum class AlignPicture
{
    Left,
    Center,
    Right,
    Top,
    Middle,
    Bottom
};

/// The button picture of an alignment: lines set left, centred or right; a bar at the top, in
/// the middle or at the bottom of a box.
QIcon PictureOf(AlignPicture kind, const QColor& ink)
{
    QPixmap picture(16, 15);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    switch (kind)
    {
    case AlignPicture::Left:
    case AlignPicture::Center:
    case AlignPicture::Right:
        for (int row = 0; row < 4; ++row)
        {
            // Long and short lines take turns, 14 and 9 pixels, within columns 1 to 14. A short
            // line therefore starts at 1 when set left, at 1 + 5 / 2 = 3 when centred and at 15 -
            // 9 = 6 when set right.
            const int length = row % 2 ? 9 : 14;
            const int x = kind == AlignPicture::Left     ? 1
                          : kind == AlignPicture::Center ? 1 + (14 - length) / 2
                                                         : 15 - length;
            painter.fillRect(x, 2 + 3 * row, length, 2, ink);
        }
        break;
    case AlignPicture::Top:
    case AlignPicture::Middle:
    case AlignPicture::Bottom:
    {
        painter.setPen(ink);
        painter.drawRect(1, 0, 13, 14);
        const int y = kind == AlignPicture::Top ? 2 : kind == AlignPicture::Middle ? 6 : 10;
        painter.fillRect(4, y, 8, 3, ink);
        break;
    }
    }
    return QIcon(picture);
}

// A COLORREF holds red in its lowest byte, the reverse of the usual RGB notation: 0x0000FF is pure
// red and 0xFF0000 pure blue.
QColor FromColourRef(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
} // namespace

CDesignEditTextDlg::CDesignEditTextDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("130"));
    setWindowTitle(QStringLiteral("Text"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("546"));
    layout->addWidget(bar);

    m_fontList = new QComboBox(this);
    m_fontList->setObjectName(QStringLiteral("3183"));
    m_fontList->addItems(ScalableFaces());
    m_fontList->setCurrentIndex(-1);
    m_fontList->setFixedWidth(170);
    bar->addWidget(m_fontList);
    bar->addSeparator();
    // Adds a checkable button and keeps both the button and its tool bar action under the same id.
    // The action is needed because a widget inside a QToolBar is shown or hidden through its
    // action, not through the widget itself.
    auto addCheck = [&](int id, const QString& text)
    {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::number(id));
        b->setText(text);
        b->setCheckable(true);
        m_buttonActions[id] = bar->addWidget(b);
        m_buttons[id] = b;
        return b;
    };
    addCheck(33312, QStringLiteral("Fit"));
    m_sizeEdit = new QLineEdit(this);
    m_sizeEdit->setObjectName(QStringLiteral("3215"));
    m_sizeEdit->setFixedWidth(50);
    m_sizeSpin = new CSpinButton(
        QStringLiteral("sizeSpin"), [this](int delta) { Guarded([&] { OnSizeSpin(delta); }); }, this);
    bar->addWidget(EditWithSpin(m_sizeEdit, m_sizeSpin, this));
    m_kerningLabel = bar->addWidget(new QLabel(QStringLiteral(" Kerning "), this));
    m_kerningEdit = new QLineEdit(this);
    m_kerningEdit->setObjectName(QStringLiteral("3217"));
    m_kerningEdit->setMaximumWidth(60);
    m_kerningSpin = new CSpinButton(
        QStringLiteral("kerningSpin"), [this](int delta) { Guarded([&] { OnKerningSpin(delta); }); }, this);
    m_kerningAction = bar->addWidget(EditWithSpin(m_kerningEdit, m_kerningSpin, this));
    // Kerning stays hidden for ordinary text; SetCurvedText brings the label and the edit back.
    m_kerningLabel->setVisible(false);
    m_kerningAction->setVisible(false);
    addCheck(33315, QStringLiteral("Wrap"));
    bar->addSeparator();
    addCheck(33304, QStringLiteral("B"));
    addCheck(33305, QStringLiteral("I"));
    addCheck(33306, QStringLiteral("U"));
    bar->addSeparator();
    m_colourPicker = MakeColourChoice(this, 3184, 44, [this](COLORREF chosen) { OnColour(chosen); });
    bar->addWidget(m_colourPicker);
    m_opacityEdit = new QLineEdit(this);
    m_opacityEdit->setObjectName(QStringLiteral("3424"));
    m_opacityEdit->setFixedWidth(40);
    m_opacitySpin = new CSpinButton(
        QStringLiteral("opacitySpin"), [this](int delta) { Guarded([&] { OnOpacitySpin(delta); }); }, this);
    bar->addWidget(EditWithSpin(m_opacityEdit, m_opacitySpin, this));
    bar->addSeparator();
    // The alignment buttons show their 16 x 15 pictures, so that the whole bar fits on the screen.
    const std::tuple<int, const char*, AlignPicture> pictured[] = {
        {33301, "Left", AlignPicture::Left},    {33303, "Center", AlignPicture::Center},
        {33302, "Right", AlignPicture::Right},  {0, nullptr, AlignPicture::Left},
        {33316, "Top", AlignPicture::Top},      {33318, "Middle", AlignPicture::Middle},
        {33317, "Bottom", AlignPicture::Bottom}};
    for (const auto& [id, text, picture] : pictured)
    {
        if (!id)
        {
            bar->addSeparator();
            continue;
        }
        // The text is set although only the icon is drawn, since the accessible name below is
        // taken from it.
        QToolButton* b = addCheck(id, QString::fromLatin1(text));
        b->setIcon(PictureOf(picture, palette().color(QPalette::ButtonText)));
        b->setIconSize(QSize(16, 15));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAccessibleName(b->text());
    }
    m_toolBar = bar;

    m_textControl = new QTextEdit(this);
    m_textControl->setObjectName(QStringLiteral("3182"));
    m_textControl->setAcceptRichText(false);
    QPalette palette = m_textControl->palette();
    palette.setColor(QPalette::Base, QColor(189, 203, 189));
    m_textControl->setPalette(palette);
    m_textControl->installEventFilter(this);
    layout->addWidget(m_textControl, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // accept is virtual, so this connection reaches the override below, which writes the scale and
    // kerning back before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // activated, textEdited and clicked are sent for actions of the user only, not for
    // setCurrentIndex, setText or setChecked. Refresh can therefore write to these controls
    // without starting their handlers.
    connect(m_fontList, qOverload<int>(&QComboBox::activated), this, &CDesignEditTextDlg::OnFace);
    connect(m_sizeEdit, &QLineEdit::textEdited, this, &CDesignEditTextDlg::OnSize);
    connect(m_opacityEdit, &QLineEdit::textEdited, this, &CDesignEditTextDlg::OnOpacity);
    connect(m_buttons[33304], &QToolButton::clicked, this,
            [this] { OnEffect(33304, 1, TextFormatMask::Bold); });
    connect(m_buttons[33305], &QToolButton::clicked, this,
            [this] { OnEffect(33305, 2, TextFormatMask::Italic); });
    connect(m_buttons[33306], &QToolButton::clicked, this,
            [this] { OnEffect(33306, 4, TextFormatMask::Underline); });
    connect(m_buttons[33301], &QToolButton::clicked, this, [this] { OnAlign(0); });
    connect(m_buttons[33303], &QToolButton::clicked, this, [this] { OnAlign(1); });
    connect(m_buttons[33302], &QToolButton::clicked, this, [this] { OnAlign(2); });
    // The ids do not follow the order of the values: 33318 is the middle (1) and 33317 the bottom
    // (2).
    const std::pair<int, int> vertical[] = {{33316, 0}, {33318, 1}, {33317, 2}};
    for (auto [id, value] : vertical)
        connect(m_buttons[id], &QToolButton::clicked, this,
                [this, value = value]
                {
                    SetElementProperty(m_element.Get(), "valign", QString::number(value));
                    Refresh();
                });
    connect(m_buttons[33312], &QToolButton::clicked, this,
            [this](bool on)
            {
                SetElementProperty(m_element.Get(), "fit", on ? QStringLiteral("1") : QStringLiteral("0"));
                Refresh();
            });
    // Switching on writes "3", but Refresh shows the button checked for whatever value is not 0.
    connect(m_buttons[33315], &QToolButton::clicked, this,
            [this](bool on)
            {
                SetElementProperty(m_element.Get(), "wrap", on ? QStringLiteral("3") : QStringLiteral("0"));
                Refresh();
            });
    // contentsChange arrives before textChanged for the same edit. The format and paragraph tables
    // are thus already in step with the new text when the textChanged handler stores them.
    connect(m_textControl->document(), &QTextDocument::contentsChange, this,
            &CDesignEditTextDlg::OnContentsChange);
    connect(m_textControl, &QTextEdit::cursorPositionChanged, this, &CDesignEditTextDlg::OnSelChanged);
    connect(m_textControl, &QTextEdit::selectionChanged, this, &CDesignEditTextDlg::OnSelChanged);
    connect(m_textControl, &QTextEdit::textChanged, this,
            [this]
            {
                if (m_refreshing || !m_element)
                    return;
                Guarded(
                    [this]
                    {
                        SetElementProperty(m_element.Get(), "text", m_textControl->toPlainText());
                        // An emptied text starts again at size 1.0.
                        if (m_textControl->toPlainText().isEmpty())
                        {
                            SetElementProperty(m_element.Get(), "size", QStringLiteral("1"));
                            // The formats are loaded again, for a length of 0, after the size was
                            // written, so that StoreFormats below does not bring back the size
                            // from before.
                            m_formats.Load(m_element.Get(), 0);
                            m_typing.size = 1.0;
                        }
                        StoreFormats();
                        StoreParagraphs();
                        Refresh();
                    });
            });
}

namespace
{
/// "Nimbus Roman [urw]" (a family that several foundries offer) as "Nimbus Roman".
QString WithoutFoundry(QString family)
{
    const int bracket = family.lastIndexOf(QStringLiteral(" ["));
    // The position must be above 0, so a name that consists of nothing but a bracketed part is not
    // cut down to an empty one.
    if (bracket > 0 && family.endsWith(QLatin1Char(']')))
        family.truncate(bracket);
    return family;
}
} // namespace

// Lists the faces offered for choice: scalable families, less those whose only writing system is
// Symbol. Duplicates are dropped after the foundry is cut off, so "Nimbus Roman [urw]" and the
// same family from a second foundry give one entry.
QStringList CDesignEditTextDlg::ScalableFaces()
{
    QFontDatabase database;
    QStringList faces;
    for (const QString& family : database.families())
    {
        if (!database.isScalable(family))
            continue;
        const QList<QFontDatabase::WritingSystem> systems = database.writingSystems(family);
        if (systems.size() == 1 && systems.front() == QFontDatabase::Symbol)
            continue;
        const QString face = WithoutFoundry(family);
        if (!faces.contains(face))
            faces.append(face);
    }
    faces.sort();
    return faces;
}

// Asks Qt which family it really uses for the requested name, and cuts off the foundry so that the
// result can be found in the list of ScalableFaces. An empty name stays empty instead of turning
// into the default font.
QString CDesignEditTextDlg::DrawnFace(const QString& face)
{
    if (face.isEmpty())
        return face;
    QFont font;
    font.setFamily(face); // as the engine's text layout asks for it
    return WithoutFoundry(QFontInfo(font).family());
}

void CDesignEditTextDlg::SetCurvedText(jvxImage::IDesignElement* element, int flags)
{
    // The flags 1, 2 and 4 hide Fit, Wrap and the vertical alignment, and 2 also lets Enter close
    // the dialog. This call has to come first, because it loads the paragraphs and the element
    // that the lines below work on.
    SetTextImage(element, flags | 7);
    m_curved = true;
    m_kerningLabel->setVisible(true);
    m_kerningAction->setVisible(true);
    bool ok = false;
    // A missing or unreadable kerning counts as 1.0, which is shown as 100 %.
    double kerning = ElementProperty(element, "kerning").toDouble(&ok);
    if (!ok)
        kerning = 1.0;
    m_kerningEdit->setText(FormatPercent(kerning));
    // The curve has one alignment: the whole text takes it, and OK gives back the first
    // paragraph's.
    m_paras.SetAll(m_paras.Base());
    ShowParagraphs();
    Refresh();
}

void CDesignEditTextDlg::SetTextImage(jvxImage::IDesignElement* element, int flags)
{
    m_element = element;
    m_flags = flags;
    // The element is edited at scale 1; its own scale is kept here until accept() writes it back.
    m_savedScale = ElementProperty(element, "scale");
    SetElementProperty(element, "scale", QStringLiteral("1"));
    m_buttonActions[33312]->setVisible(!(flags & 1));
    m_buttonActions[33315]->setVisible(!(flags & 2));
    for (int id : {33316, 33318, 33317})
        m_buttonActions[id]->setVisible(!(flags & 4));
    // Filling the control sends the same signals as typing. With the flag up, OnContentsChange,
    // OnSelChanged and the textChanged handler ignore them, so loading neither shifts the tables
    // nor writes to the element.
    m_refreshing = true;
    const QString text = ElementProperty(element, "text");
    m_textControl->setPlainText(text);
    // The text is read back from the control, since the paragraph table is matched against the
    // text as the control shows it.
    m_shownText = m_textControl->toPlainText();
    m_formats.Load(element, int(text.size()));
    m_paras.Load(element, m_shownText);
    // The typing format is the first character's; the whole text starts selected, so that a
    // format chosen at once applies to all of it.
    m_typing = m_formats.Range(0, 0);
    Select(0, int(text.size()));
    m_refreshing = false;
    ShowFormats();
    ShowParagraphs();
    // Text without an opacity of its own shows 100 % and offers no opacity edit.
    m_opacityEdit->setEnabled(m_formats.Base().mask & TextFormatMask::Opacity);
    m_opacitySpin->setEnabled(m_opacityEdit->isEnabled());
    if (!m_opacityEdit->isEnabled())
        m_opacityEdit->setText(QStringLiteral("100%"));
    Refresh();
    m_textControl->setFocus();
}

// The mask of the result tells which properties are valid. For a selection, a missing bit means
// that the characters differ in that property; for a bare caret the typing format is complete, so
// it takes the mask of the base format.
CharFormat CDesignEditTextDlg::GetFormat() const
{
    const auto [start, end] = Selection();
    if (start == end)
    {
        CharFormat typing = m_typing;
        typing.mask = m_formats.Base().mask;
        return typing;
    }
    return m_formats.Range(start, end);
}

// Changes just the properties named in the format's mask. With a bare caret the element is left
// alone and the change waits in m_typing for the next typed characters; with a selection it is
// applied and stored at once.
void CDesignEditTextDlg::ApplyFormat(const CharFormat& format)
{
    if (!m_element)
        return;
    const auto [start, end] = Selection();
    if (start == end)
        MergeFormat(m_typing, format);
    else
    {
        m_formats.Apply(start, end, format);
        StoreFormats();
    }
}

void CDesignEditTextDlg::StoreFormats()
{
    if (m_element)
        m_formats.Store(m_element.Get());
    ShowFormats();
}

// The store is told whether the text is curved, because a curve has a single alignment. The
// control is realigned afterwards to match the table.
void CDesignEditTextDlg::StoreParagraphs()
{
    if (m_element)
        m_paras.Store(m_element.Get(), m_curved);
    ShowParagraphs();
}

// Walks the control's blocks and the paragraph table side by side. Blocks beyond the end of the
// table take the base alignment; 0 is left, 2 is right and other values are centred.
void CDesignEditTextDlg::ShowParagraphs()
{
    const bool kept = m_refreshing;
    m_refreshing = true;
    int index = 0;
    for (QTextBlock block = m_textControl->document()->begin(); block.isValid();
         block = block.next(), ++index)
    {
        const uint32_t align = index < m_paras.Count() ? m_paras.At(index) : m_paras.Base();
        const Qt::Alignment shown = align == 0   ? Qt::AlignLeft
                                    : align == 2 ? Qt::AlignRight
                                                 : Qt::AlignHCenter;
        // Blocks that are already right are skipped, which spares needless changes to the
        // document.
        if (block.blockFormat().alignment() == shown)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(shown);
        QTextCursor(block).setBlockFormat(format);
    }
    // The former value is put back instead of false, so a call made during another refresh does
    // not lower the guard too early.
    m_refreshing = kept;
}

void CDesignEditTextDlg::ShowFormats()
{
    // Format changes of the control's document are no edits of the text.
    const bool kept = m_refreshing;
    m_refreshing = true;
    // Sizes are shown relative to the size most characters have.
    std::map<double, int> counts;
    for (int i = 0; i < m_formats.Length(); ++i)
        ++counts[m_formats.At(i).size];
    double base = 1.0;
    int most = 0;
    // The map runs from small to large and only a higher count wins, so on a tie the smaller size
    // becomes the base. Five characters of size 1.0 and three of 2.0 give base 1.0, and the three
    // are drawn at double height. Sizes of 0 or less are passed over, which keeps the division
    // below valid.
    for (const auto& [size, count] : counts)
        if (count > most && size > 0)
        {
            most = count;
            base = size;
        }
    const int basePixels = std::max(QFontInfo(m_textControl->font()).pixelSize(), 8);
    QTextCursor cursor(m_textControl->document());
    for (int i = 0; i < m_formats.Length();)
    {
        const CharFormat& f = m_formats.At(i);
        int j = i + 1;
        // The run grows while its characters agree in each property that the base format has,
        // because Range clears the bit of a property that differs. A run holds at least one
        // character, so the outer loop moves on.
        while (j < m_formats.Length() && m_formats.Range(i, j + 1).mask == m_formats.Base().mask)
            ++j;
        QTextCharFormat shown;
        if (!f.face.isEmpty())
            shown.setFontFamily(f.face);
        shown.setFontWeight((f.effects & 1) ? QFont::Bold : QFont::Normal);
        shown.setFontItalic(f.effects & 2);
        shown.setFontUnderline(f.effects & 4);
        QFont sized;
        // The preview keeps sizes between 0.6 and 3 times the base, so that very small or large
        // characters stay readable: with base 1.0, size 5.0 is drawn like 3.0. The stored size is
        // not touched.
        sized.setPixelSize(int(std::lround(basePixels * std::clamp(f.size / base, 0.6, 3.0))));
        // Only the pixel size is taken from this font. Without the flag its default family,
        // weight, italic and underline would overwrite those set above.
        shown.setFont(sized, QTextCharFormat::FontPropertiesSpecifiedOnly);
        shown.setForeground(FromColourRef(f.colour));
        cursor.setPosition(i);
        cursor.setPosition(j, QTextCursor::KeepAnchor);
        cursor.setCharFormat(shown);
        i = j;
    }
    m_refreshing = kept;
}

std::pair<int, int> CDesignEditTextDlg::Selection() const
{
    const QTextCursor cursor = m_textControl->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

void CDesignEditTextDlg::Select(int start, int end)
{
    QTextCursor cursor = m_textControl->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_textControl->setTextCursor(cursor);
}

bool CDesignEditTextDlg::Indeterminate(int id) const
{
    const QToolButton* button = Button(id);
    return button && button->property("indeterminate").toBool();
}

// Runs for caret moves as well as for selections. In an empty text the typing format is kept, so a
// format chosen before the first character is not lost.
void CDesignEditTextDlg::OnSelChanged()
{
    if (m_refreshing || !m_element)
        return;
    // With nothing selected the typing format is the format of the character before the caret.
    const auto [start, end] = Selection();
    if (start == end && m_formats.Length() > 0)
        m_typing = m_formats.Range(start, start);
    Refresh();
}

void CDesignEditTextDlg::OnContentsChange(int position, int removed, int added)
{
    if (m_refreshing || !m_element)
        return;
    // Typed characters take the typing format, or the format of the first one they replace.
    const CharFormat inserted =
        removed > 0 && position < m_formats.Length() ? m_formats.At(position) : m_typing;
    // The format for the new characters was picked above, before the removal, since the replaced
    // character is gone afterwards. Replacing the "b" of "abc" by "xy" removes one entry at 1 and
    // inserts two with the format of "b".
    m_formats.Remove(position, removed);
    m_formats.Insert(position, added, inserted);
    const QString shown = m_textControl->toPlainText();
    // The paragraph table needs the text from before and after the edit to find the paragraphs
    // concerned, so m_shownText may be replaced only after this call.
    m_paras.Edit(m_shownText, shown, position, removed, added);
    m_shownText = shown;
    const int length = int(shown.size());
    // Qt may count the closing paragraph mark of the document in its numbers, though the plain
    // text leaves it out. The table is cut or filled up at its end, so that it has one entry for
    // each shown character.
    if (m_formats.Length() > length)
        m_formats.Remove(length, m_formats.Length() - length);
    else if (m_formats.Length() < length)
        m_formats.Insert(m_formats.Length(), length - m_formats.Length(), inserted);
}

// Bit 1 of the mask is set when the selected paragraphs share one alignment; Refresh reads it that
// way.
ParaFormat CDesignEditTextDlg::GetParaFormat() const
{
    const auto [start, end] = Selection();
    return m_paras.Range(m_shownText, start, end);
}

void CDesignEditTextDlg::SetParaFormat(const ParaFormat& format)
{
    // Formats without the alignment bit, or with a value other than 0, 1 or 2, are ignored and
    // nothing is stored.
    if (!m_element || !(format.mask & 1) || format.alignment > 2)
        return;
    const auto [start, end] = Selection();
    m_paras.Apply(m_shownText, start, end, format);
    StoreParagraphs();
}

std::optional<SizeUnits> CDesignEditTextDlg::Units() const
{
    // The element's size units count only while the text is not fitted to its frame.
    const QString kind = ElementProperty(m_element.Get(), "units");
    // When the flags hide the Fit button, the "fit" property is disregarded and the units count
    // even if it is "1".
    if (kind.isEmpty() || (!(m_flags & 1) && ElementProperty(m_element.Get(), "fit") == QLatin1String("1")))
        return std::nullopt;
    const double factor = ElementProperty(m_element.Get(), "unitFactor").toDouble();
    // A missing, unreadable or non-positive factor becomes 1.0.
    return SizeUnits{kind.toInt(), factor > 0 ? factor : 1.0};
}

// Sets the tool bar from the element and the current selection, and changes neither the element
// nor the tables. Handlers call it last, after their change has been stored.
void CDesignEditTextDlg::Refresh()
{
    if (!m_element)
        return;
    const bool kept = m_refreshing;
    m_refreshing = true;
    const auto [start, end] = Selection();
    const int length = m_formats.Length();
    const CharFormat format = GetFormat();
    // A face the system lacks shows the one the text is drawn in; the element keeps its own.
    int face = -1;
    if ((format.mask & TextFormatMask::Face) && !format.face.isEmpty())
    {
        face = m_fontList->findText(format.face, Qt::MatchExactly);
        if (face < 0)
            face = m_fontList->findText(DrawnFace(format.face), Qt::MatchExactly);
    }
    m_fontList->setCurrentIndex(face);
    // Writing the text is no entry: only an edit by the user applies a size.
    m_sizeEdit->setText((format.mask & TextFormatMask::Size) ? FormatSize(format.size, Units()) : QString());
    const bool fit = ElementProperty(m_element.Get(), "fit") == QLatin1String("1");
    m_buttons[33312]->setChecked(fit);
    // True while the selection is anything less than the whole text, a bare caret included. In a
    // fitted text of 10 characters, selecting 2 to 5 keeps the size edit enabled, while selecting
    // 0 to 10 disables it, because fitting then governs the size.
    const bool part = length > 0 && (start > 0 || end < length);
    m_sizeEdit->setEnabled(part || !fit);
    m_sizeSpin->setEnabled(m_sizeEdit->isEnabled());
    m_buttons[33315]->setChecked(ElementProperty(m_element.Get(), "wrap").toInt() != 0);
    const std::pair<int, uint32_t> effects[] = {
        {33304, TextFormatMask::Bold}, {33305, TextFormatMask::Italic}, {33306, TextFormatMask::Underline}};
    for (auto [id, bit] : effects)
    {
        const bool mixed = !(format.mask & bit);
        m_buttons[id]->setProperty("indeterminate", mixed);
        // The shift relies on each mask bit lying one place above its effect bit: the effects 1, 2
        // and 4 go with the masks 2, 4 and 8. Changing either set of values breaks this line.
        m_buttons[id]->setChecked(!mixed && (format.effects & (bit >> 1)));
    }
    // A colour mixed across the selection shows as "Automatic".
    m_colourPicker->SetColour((format.mask & TextFormatMask::Colour) ? COLORREF(format.colour) : CLR_DEFAULT);
    // When opacity is not offered, the edit keeps the 100 % that SetTextImage put there.
    if (m_opacityEdit->isEnabled())
    {
        m_opacityEdit->setText((format.mask & TextFormatMask::Opacity) ? FormatOpacity(format.opacity)
                                                                       : QString());
    }
    // Paragraphs aligned differently leave all three alignment buttons indeterminate.
    const ParaFormat para = GetParaFormat();
    const std::pair<int, uint32_t> aligns[] = {{33301, 0}, {33303, 1}, {33302, 2}};
    for (auto [id, value] : aligns)
    {
        m_buttons[id]->setProperty("indeterminate", !(para.mask & 1));
        m_buttons[id]->setChecked((para.mask & 1) && para.alignment == value);
    }
    const QString valignText = ElementProperty(m_element.Get(), "valign");
    // An element without "valign" is shown as middle, as is any value other than 0 and 2.
    const int valign = valignText.isEmpty() ? 1 : valignText.toInt();
    m_buttons[33316]->setChecked(valign == 0);
    m_buttons[33317]->setChecked(valign == 2);
    m_buttons[33318]->setChecked(valign != 0 && valign != 2);
    m_refreshing = kept;
}

bool CDesignEditTextDlg::KerningShown() const
{
    // This asks the action, whose visibility does not depend on the dialog being on the screen.
    return m_kerningAction->isVisible();
}

bool CDesignEditTextDlg::ButtonShown(int id) const
{
    const auto it = m_buttonActions.find(id);
    return it != m_buttonActions.end() && it->second->isVisible();
}

QToolButton* CDesignEditTextDlg::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// With a bare caret only the size for the next typed characters changes. With a selection the
// characters are stepped by the table, so different sizes need not become equal.
void CDesignEditTextDlg::StepSize(double step)
{
    const auto [start, end] = Selection();
    if (start == end)
        m_typing.size = ::StepSize(m_typing.size, step);
    else
    {
        m_formats.StepSizes(start, end, step);
        StoreFormats();
    }
    Refresh();
}

void CDesignEditTextDlg::OnSizeSpin(int delta)
{
    // The up arrow sends -1, which makes a step of +0.1.
    StepSize(-0.1 * delta);
    m_textControl->setFocus();
}

void CDesignEditTextDlg::OnOpacitySpin(int delta)
{
    if (!m_opacityEdit->isEnabled())
        return;
    // An empty edit, as shown for mixed opacities, counts as 0. From "50%" the up arrow gives 0.5
    // + 0.01, shown as 51 %.
    const double value =
        std::clamp(LeadingValue(m_opacityEdit->text()).value_or(0) / 100, 0.0, 1.0) - 0.01 * delta;
    const QString text = FormatPercent(value);
    m_opacityEdit->setText(text);
    // setText sends no textEdited, so the handler has to be called here.
    OnOpacity(); // the change applies it
    m_textControl->setFocus();
}

void CDesignEditTextDlg::OnKerningSpin(int delta)
{
    // From "100%" the up arrow gives 1.05, shown as 105 %. The new value stays in the edit;
    // accept() is what writes it to the element.
    const double value = std::max(LeadingValue(m_kerningEdit->text()).value_or(0) / 100, 0.0) - 0.05 * delta;
    m_kerningEdit->setText(FormatPercent(value));
    m_textControl->setFocus();
    Refresh();
}

void CDesignEditTextDlg::OnFace(int index)
{
    if (index < 0)
        return;
    CharFormat format;
    format.mask = TextFormatMask::Face;
    format.face = m_fontList->itemText(index);
    ApplyFormat(format);
    m_textControl->setFocus();
}

// Applies the size while the user types. There is no Refresh at the end, since it would rewrite
// the edit in its standard form under the user's caret.
void CDesignEditTextDlg::OnSize()
{
    if (m_refreshing || !m_sizeEdit->isEnabled())
        return;
    // A text that is no size of at least 0.1 ("abc", "-5", "0.05") is not applied.
    const std::optional<double> size = ParseSize(m_sizeEdit->text(), Units());
    if (!size)
        return;
    CharFormat format;
    format.mask = TextFormatMask::Size;
    format.size = *size;
    ApplyFormat(format);
}

void CDesignEditTextDlg::OnOpacity()
{
    if (m_refreshing || !m_opacityEdit->isEnabled())
        return;
    const std::optional<int> opacity = ParseOpacity(m_opacityEdit->text());
    // Text that cannot be read as an opacity leaves the formats unchanged, so half-typed input
    // does no harm to them.
    if (!opacity)
        return;
    CharFormat format;
    format.mask = TextFormatMask::Opacity;
    format.opacity = uint16_t(*opacity);
    ApplyFormat(format);
}

void CDesignEditTextDlg::OnEffect(int id, uint32_t bit, uint32_t mask)
{
    CharFormat format;
    format.mask = mask;
    // The click has already toggled the button, so this is the new state. A mixed selection shows
    // the button unchecked, and the first click therefore sets the effect on the whole selection.
    // An effect of 0 with its mask bit set removes it.
    format.effects = m_buttons[id]->isChecked() ? bit : 0;
    ApplyFormat(format);
    Refresh();
}

void CDesignEditTextDlg::OnAlign(uint32_t alignment)
{
    for (int id : {33301, 33303, 33302})
        m_buttons[id]->setProperty("indeterminate", false);
    SetParaFormat(ParaFormat{1, alignment});
    // Clicking the button of the present alignment would uncheck it; Refresh checks it again, so
    // that one of the three stays marked.
    Refresh();
}

void CDesignEditTextDlg::OnColour(uint32_t chosen)
{
    m_textControl->setFocus();
    CharFormat format;
    format.mask = TextFormatMask::Colour;
    format.colour = chosen == CLR_DEFAULT ? 0 : uint32_t(chosen & 0xFFFFFF); // "Automatic": black
    ApplyFormat(format);
    Refresh();
}

// One size shared by the dialogs of this class for as long as the program runs. It starts out
// invalid, which showEvent takes as "none yet".
QSize& CDesignEditTextDlg::RememberedSize()
{
    static QSize size;
    return size;
}

void CDesignEditTextDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_laidOut)
        return;
    // A dialog opened again comes up at the size it had last, about the same centre. Else it is
    // at least as wide as its whole tool bar, as far as the screen allows.
    QSize wanted = RememberedSize();
    // Without a remembered size the width comes from the tool bar and the layout margins. The
    // screen limit allows for the window frame, and the result is not narrower than the dialog
    // already is.
    if (!wanted.isValid())
    {
        const QMargins margins = layout()->contentsMargins();
        int width = std::max(this->width(), m_toolBar->sizeHint().width() + margins.left() + margins.right());
        if (const QScreen* shown = screen())
            width = std::min(width, shown->availableGeometry().width() -
                                        (frameGeometry().width() - geometry().width()));
        wanted = QSize(std::max(width, this->width()), height());
    }
    if (wanted != size())
    {
        const QPoint centre = geometry().center();
        resize(wanted);
        QRect placed = geometry();
        placed.moveCenter(centre);
        if (const QScreen* shown = screen())
        {
            // Kept on the screen.
            const QRect room = shown->availableGeometry();
            // The upper bound is raised to room.left() because std::clamp needs its bounds in
            // order. On a screen from 0 to 999, a dialog 1200 wide would give -201 as upper bound;
            // it becomes 0, and the dialog starts at the left edge.
            placed.moveLeft(
                std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
            placed.moveTop(
                std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
        }
        move(placed.topLeft());
    }
    // Set last, so that the resize above is not recorded by resizeEvent. Later showings of the
    // same dialog leave its size and place alone.
    m_laidOut = true;
}

void CDesignEditTextDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Sizes from before the first layout are not remembered; otherwise a preliminary size would be
    // used for the next dialog.
    if (m_laidOut)
        RememberedSize() = size();
}

bool CDesignEditTextDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter ends the dialog when the caller asked so (a curved text has one line).
    if (watched == m_textControl && event->type() == QEvent::KeyPress && (m_flags & 2))
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
        {
            accept();
            // Returning true consumes the key, so no line break enters the text.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Formats, text and alignment were stored while editing, so only the properties held back are
// written here, before the base class closes the dialog.
void CDesignEditTextDlg::accept()
{
    if (m_element)
        SetElementProperty(m_element.Get(), "scale", m_savedScale.isEmpty() ? QString() : m_savedScale);
    if (m_element && m_curved)
    {
        const QString typed = QString(m_kerningEdit->text()).remove(QLatin1Char('%')).trimmed();
        bool ok = false;
        const double percent = typed.toDouble(&ok);
        // The whole entry must be a number once the percent sign is removed, otherwise the element
        // keeps its kerning. "120%" is stored as 1.2, "-5" as 0, and "abc" changes nothing.
        if (ok && std::isfinite(percent))
            SetElementProperty(m_element.Get(), "kerning",
                               QString::number(std::max(percent / 100, 0.0), 'g', 15));
    }
    QDialog::accept();
}
