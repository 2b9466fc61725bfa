// The face-detection and heights panels and the "Height Settings" dialog.
#include "plenwick/imaging/dialogs/ImageToolPanels.h"
#include "plenwick/imaging/dialogs/UpDownButtons.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/SliderEdit.h"
#include "shared/foundation/EventSource.h"
#include "shared/window/Wnd.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{
// PostImagesCommand sends these as the command id of a WM_COMMAND, so each number must match what
// the receiving window handles.
constexpr UINT kDetectFaces = 35415, kDetectAndCrop = 35416, kRedrawFaceLines = 35417, kDetectHeights = 35429;

// Values written through FormatValue carry the sign, as 50%, and StoreSettings hands that same
// text back to ParseValue.
class PercentEdit : public wcSliderButton
{
public:
    using wcSliderButton::wcSliderButton;
    QString FormatValue(int value) override { return QString::number(value) + QLatin1Char('%'); }
};

// Asks for the selection by event: whoever listens fills in the request during FireEvent, so the
// count is read straight afterwards. One or two selected images count as usable; none, or three
// and more, do not.
bool SelectionReported(CTheDocument* document)
{
    ImageSelectionRequestEvent request;
    document->FireEvent(request);
    return request.count == 1 || request.count == 2;
}

// Sets jobOpen only when it returns true. For an unrelated event the flag keeps its value, and the
// caller can go on to test for other event types.
bool JobEvent(const Event* event, bool& jobOpen)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        jobOpen = true;
    else if (dynamic_cast<const FileCloseEvent*>(event))
        jobOpen = false;
    else
        return false;
    return true;
}
} // namespace

void PostImagesCommand(QWidget* from, UINT command)
{
    // The message is queued, not sent, so the click handler returns before the command runs.
    // Whatever the command reads must therefore be stored before this call.
    if (from && from->window())
        ::PostMessage(from->window(), WM_COMMAND, WPARAM(command), 0);
}

// ---- faces

CImageFacesDlg::CImageFacesDlg(CTheDocument* document, EventSource* app)
    : CTheDocumentUser(document), m_app(app)
{
}

// Builds the row from left to right, then connects to the application events and fills the
// controls. The settings come last because LoadSettings and UpdateControls use every control
// pointer without a null check.
bool CImageFacesDlg::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("Faces"), this));
    detect = new QPushButton(QStringLiteral("Detect"), this);
    detect->setObjectName(QStringLiteral("button4120"));
    row->addWidget(detect);
    auto check = [&](UINT id, const QString& text)
    {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QStringLiteral("check%1").arg(id));
        row->addWidget(box);
        // clicked comes from the user only. A setChecked from code does not emit it, so such
        // callers have to store the settings themselves.
        connect(box, &QCheckBox::clicked, this, [this] { StoreSettings(); });
        return box;
    };
    // The helper captures the local layout by reference and is used only inside Create; the slot
    // connected within it captures just the panel, which outlives the call.
    auto number = [&](UINT id, int minimum, int maximum)
    {
        auto* edit = new PercentEdit(this);
        edit->Create(0, 0, QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 20}, this, id);
        edit->SetRange(minimum, maximum, TRUE);
        row->addWidget(edit);
        // The option is read once, while the panel is built. The arrows take the id after their
        // edit, for example 4113 beside edit 4112.
        if (GetOptions().showPlusMinusButtons)
            row->addWidget(new CUpDownButtons(edit, minimum, maximum, id + 1, this));
        // Unlike clicked, textChanged also fires when code sets the text, which is why
        // LoadSettings has to raise m_loading.
        connect(edit, &QLineEdit::textChanged, this, [this] { StoreSettings(); });
        return edit;
    };
    alignX = check(4111, QStringLiteral("align"));
    dx = number(4112, 20, 80);
    alignY = check(4114, QStringLiteral("align"));
    dy = number(4115, 20, 80);
    size = check(4117, QStringLiteral("and size"));
    cy = number(4118, 10, 120);
    // The doubled ampersand shows as a single one; one alone would mark a keyboard shortcut.
    crop = new QPushButton(QStringLiteral("Detect && Crop"), this);
    crop->setObjectName(QStringLiteral("button4121"));
    row->addWidget(crop);
    lines = new QCheckBox(QStringLiteral("Show lines"), this);
    lines->setObjectName(QStringLiteral("check4122"));
    row->addWidget(lines);
    connect(lines, &QCheckBox::clicked, this, [this] { OnShowLines(); });
    connect(detect, &QPushButton::clicked, this, [this] { OnDetect(); });
    connect(crop, &QPushButton::clicked, this, [this] { OnDetectAndCrop(); });
    if (m_app)
        m_app->Connect(this);
    m_jobOpen = GetDocument()->IsOpen();
    LoadSettings();
    // Writes the values just loaded back to the options and, through UpdateControls, gives the
    // controls their first enabled state.
    StoreSettings();
    return true;
}

// A stored 0 is shown as an empty edit, and StoreSettings turns an empty edit into 0 again, so an
// unset value survives the round trip.
void CImageFacesDlg::LoadSettings()
{
    const Options& o = GetOptions();
    // Without the flag the first text set below would run StoreSettings, which would read the
    // edits not yet filled and overwrite their options.
    m_loading = true;
    alignX->setChecked(o.faceDetectAlignOnX);
    alignY->setChecked(o.faceDetectAlignOnY);
    size->setChecked(o.faceDetectSizeOn);
    lines->setChecked(o.faceLinesOn);
    auto show = [](wcSliderButton* e, int v) { e->SetWindowText(v == 0 ? QString() : QString::number(v)); };
    show(dx, o.faceDetectAlignDX);
    show(dy, o.faceDetectAlignDY);
    show(cy, o.faceDetectSizeCY);
    m_loading = false;
}

void CImageFacesDlg::StoreSettings()
{
    if (m_loading)
        return;
    // A reference to the shared options: the assignments below take effect at once, with no
    // separate save step here.
    Options& o = GetOptions();
    auto read = [](wcSliderButton* e) { return e->text().isEmpty() ? 0 : e->ParseValue(e->text()); };
    o.faceDetectAlignOnX = alignX->isChecked();
    o.faceDetectAlignOnY = alignY->isChecked();
    o.faceDetectSizeOn = size->isChecked();
    o.faceLinesOn = lines->isChecked();
    o.faceDetectAlignDX = read(dx);
    o.faceDetectAlignDY = read(dy);
    o.faceDetectSizeCY = read(cy);
    UpdateControls();
}

// Each number follows its own check box. Detect needs an open job and a usable selection; cropping
// also needs at least one of the three boxes, so with all of them clear only Detect stays
// available.
void CImageFacesDlg::UpdateControls()
{
    dx->setEnabled(alignX->isChecked());
    dy->setEnabled(alignY->isChecked());
    cy->setEnabled(size->isChecked());
    const bool can = m_jobOpen && m_selection;
    detect->setEnabled(can);
    crop->setEnabled(can && (alignX->isChecked() || alignY->isChecked() || size->isChecked()));
    lines->setEnabled(true);
}

void CImageFacesDlg::OnDetect()
{
    // Detection turns the lines on first. Since setChecked does not emit clicked, OnShowLines does
    // not run, and its storing and redraw are done here by hand. With the lines already on, only
    // the detect command is posted.
    if (!lines->isChecked())
    {
        lines->setChecked(true);
        StoreSettings();
        PostImagesCommand(this, kRedrawFaceLines);
    }
    PostImagesCommand(this, kDetectFaces);
}

void CImageFacesDlg::OnDetectAndCrop()
{
    PostImagesCommand(this, kDetectAndCrop);
}

void CImageFacesDlg::OnShowLines()
{
    // Stored before posting, so that a handler reading the option finds the new state.
    StoreSettings();
    PostImagesCommand(this, kRedrawFaceLines);
}

// Job events change only m_jobOpen. A selection change makes the panel ask the document again
// instead of relying on the event's contents.
int CImageFacesDlg::OnEvent(EventSource*, const Event* event)
{
    if (JobEvent(event, m_jobOpen))
        UpdateControls();
    else if (dynamic_cast<const ImageSelectionChangeEvent*>(event))
    {
        m_selection = SelectionReported(GetDocument());
        UpdateControls();
    }
    return 0;
}

// ---- heights

CImageHeightsDlg::CImageHeightsDlg(CTheDocument* document, EventSource* app)
    : CTheDocumentUser(document), m_app(app)
{
}

bool CImageHeightsDlg::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("Heights"), this));
    detect = new QPushButton(QStringLiteral("Detect"), this);
    detect->setObjectName(QStringLiteral("button4259"));
    row->addWidget(detect);
    row->addStretch(1);
    // This panel has no options to store, so the click posts its command directly.
    connect(detect, &QPushButton::clicked, this, [this] { PostImagesCommand(this, kDetectHeights); });
    if (m_app)
        m_app->Connect(this);
    m_jobOpen = GetDocument()->IsOpen();
    // The selection is queried at once, so a panel created while a job is open need not wait for
    // the next change. With no job the right side is skipped and no request is fired.
    m_selection = m_jobOpen && SelectionReported(GetDocument());
    Update();
    return true;
}

void CImageHeightsDlg::Update()
{
    detect->setEnabled(m_jobOpen && m_selection);
}

int CImageHeightsDlg::OnEvent(EventSource*, const Event* event)
{
    if (JobEvent(event, m_jobOpen))
        Update();
    else if (dynamic_cast<const ImageSelectionChangeEvent*>(event))
    {
        m_selection = SelectionReported(GetDocument());
        Update();
    }
    return 0;
}

// ---- height settings

namespace
{
// One upper-case character: a second one is refused.
class CodeEdit : public QLineEdit
{
public:
    explicit CodeEdit(QWidget* parent) : QLineEdit(parent)
    {
        setMaxLength(1);
        // textEdited is emitted for user input but not for setText, so replacing the text inside
        // the slot does not call it again. Typing a becomes A.
        connect(this, &QLineEdit::textEdited, this,
                [this](const QString& text)
                {
                    if (text != text.toUpper())
                        setText(text.toUpper());
                });
    }
};
} // namespace

// Edits a copy of the settings. The caller's object is untouched, and Settings() returns the
// original values until OnOK has run.
CHeightSettingsDlg::CHeightSettingsDlg(const HeightSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    setWindowTitle(QStringLiteral("Height Settings"));
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(QStringLiteral("Height Indicator extremes"), this));
    auto edit = [&](QLineEdit* e, UINT id, const QString& text)
    {
        e->setObjectName(QStringLiteral("edit%1").arg(id));
        e->setText(text);
        return e;
    };
    // Only the first character is shown. Text set from code bypasses the upper-case slot, so a
    // stored lower-case code appears as it is until OnOK converts it.
    code1 = edit(new CodeEdit(this), 4267, settings.code1.left(1));
    height1 = edit(new QLineEdit(this), 4268, settings.height1);
    code2 = edit(new CodeEdit(this), 4269, settings.code2.left(1));
    height2 = edit(new QLineEdit(this), 4270, settings.height2);
    code1->setMaxLength(1);
    code2->setMaxLength(1);
    form->addRow(QStringLiteral("Code 1:"), code1);
    form->addRow(QStringLiteral("corresponds to a height of"), height1);
    form->addRow(QStringLiteral("Code 2:"), code2);
    form->addRow(QStringLiteral("corresponds to a height of"), height2);
    form->addRow(new QLabel(QStringLiteral("Heights are extrapolated between code 1 and 2"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Repeats the one-character and upper-case rules for text that did not come from typing. The
// heights are kept as text, without parsing. The fields are filled before accept, so a caller
// resuming after the dialog closes finds them complete.
void CHeightSettingsDlg::OnOK()
{
    m_settings.code1 = code1->text().left(1).toUpper();
    m_settings.height1 = height1->text();
    m_settings.code2 = code2->text().left(1).toUpper();
    m_settings.height2 = height2->text();
    accept();
}
