/*
 * Two dialogs that edit the same process-wide record, GetImportFromDiskSettings(). Their
 * constructors copy the record into the widgets, and their accept() overrides write the widgets
 * back before closing, so Cancel drops what was typed or ticked. The masked dialog describes a
 * folder, a filename pattern and a number range, with a live example name. The setup dialog holds
 * how pictures are referenced, turned, mirrored, mapped through a LUT and sharpened; its LUT list
 * is read from the record itself and edited in a further dialog.
 */
#include "plenwick/images/import/dialogs/ImportSetupDialogs.h"
#include "plenwick/imaging/dialogs/LUTsDlg.h"

#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/MaskedAdd.h"
#include "shared/foundation/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
// The names also serve lookups: UpdateControls of the setup dialog finds its note label by name.
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An integer edit whose empty text means 0 and which shows 0 as empty.
QLineEdit* IntOrEmpty(QWidget* parent, const char* name, int value)
{
    auto* edit = Named(new QLineEdit(parent), name);
    // The upper bound is the largest int, so a number the validator lets through always fits the
    // toInt in IntOf.
    edit->setValidator(new QIntValidator(0, 0x7FFFFFFF, edit));
    edit->setText(value == 0 ? QString() : QString::number(value));
    return edit;
}

// toInt gives 0 for empty text, which is the other half of IntOrEmpty: 0 is shown as blank and
// read back as 0, while 12 stays 12.
int IntOf(const QLineEdit* edit)
{
    return edit->text().toInt();
}

// The accepted signal is connected to QDialog::accept, which is virtual, so OK reaches the
// override of the dialog passed in, with its checks and its saving.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
} // namespace

CImagesFromDiskMaskedDlg::CImagesFromDiskMaskedDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import From Disk Masked"));
    const ImportFromDiskSettings& s = GetImportFromDiskSettings();
    m_path = Named(new QLineEdit(s.path, this), "edit1804");
    m_pre = Named(new QLineEdit(s.filenamePre, this), "edit1704");
    m_width = IntOrEmpty(this, "edit1705", s.filenameWidth);
    m_post = Named(new QLineEdit(s.filenamePost, this), "edit1706");
    m_ext = Named(new QLineEdit(s.filenameExt, this), "edit1707");
    m_example = Named(new QLabel(this), "static1701");
    m_from = IntOrEmpty(this, "edit1806", s.fromNumber);
    m_to = IntOrEmpty(this, "edit1807", s.toNumber);
    auto* browse = Named(new QPushButton(QStringLiteral("&Browse..."), this), "button1805");

    auto* form = new QFormLayout;
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("&Path:"), pathRow);
    auto* format = new QGroupBox(QStringLiteral("Filename format"), this);
    auto* formatForm = new QFormLayout(format);
    formatForm->addRow(QStringLiteral("p&re"), m_pre);
    formatForm->addRow(QStringLiteral("+ &no-width"), m_width);
    formatForm->addRow(QStringLiteral("+ p&ost"), m_post);
    formatForm->addRow(QStringLiteral("+ e&xt"), m_ext);
    formatForm->addRow(QStringLiteral("eg."), m_example);
    formatForm->addRow(
        QStringLiteral("Note:"),
        new QLabel(QStringLiteral("Leave the no-width field blank for filenames with no image numbers."),
                   format));
    auto* limit = new QGroupBox(QStringLiteral("Limit"), this);
    auto* limitForm = new QFormLayout(limit);
    limitForm->addRow(QStringLiteral("&from image no"), m_from);
    limitForm->addRow(QStringLiteral("&to image no"), m_to);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(format);
    layout->addWidget(limit);
    layout->addWidget(OkCancel(this));

    // The four parts of the pattern refresh the example as they change; the path and the limits
    // play no part in it. The initial texts were set before these connections, hence the direct
    // UpdateExample call at the end.
    for (QLineEdit* e : {m_pre, m_width, m_post, m_ext})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateExample(); });
    connect(browse, &QPushButton::clicked, this,
            [this]
            {
                QString chosen;
                // The path edit changes only when the call returns true; otherwise the typed path
                // stays.
                if (GetUiServices().BrowseForFolder(QStringLiteral("Path to import images from"),
                                                    m_path->text(), chosen))
                    m_path->setText(chosen);
            });
    UpdateExample();
}

QString CImagesFromDiskMaskedDlg::Example() const
{
    return m_example->text();
}

// A blank width reaches MaskedExample as 0, the value for names without an image number.
void CImagesFromDiskMaskedDlg::UpdateExample()
{
    m_example->setText(MaskedExample(m_pre->text(), IntOf(m_width), m_post->text(), m_ext->text()));
}

void CImagesFromDiskMaskedDlg::accept()
{
    const int from = IntOf(m_from), to = IntOf(m_to);
    // The limits are compared only when both are given: from 10 to 5 is refused, from 10 with a
    // blank end is accepted. A refusal beeps, moves the focus to the end number and returns before
    // anything is stored, so the dialog stays open and the settings are untouched.
    if (from != 0 && to != 0 && to < from)
    {
        GetUiServices().MessageBeep(MB_OK);
        m_to->setFocus();
        return;
    }
    ImportFromDiskSettings& s = GetImportFromDiskSettings();
    s.path = m_path->text();
    // The stored path ends in a slash, so "scans" becomes "scans/". An empty path is left empty,
    // since adding a slash would turn it into the root folder.
    if (!s.path.isEmpty() && !s.path.endsWith(u'/'))
        s.path += u'/';
    s.fromNumber = from;
    s.toNumber = to;
    s.filenamePre = m_pre->text();
    s.filenameWidth = IntOf(m_width);
    s.filenamePost = m_post->text();
    s.filenameExt = m_ext->text();
    QDialog::accept();
}

CImagesFromDiskSetupDlg::CImagesFromDiskSetupDlg(bool referenceForced, QWidget* parent)
    : QDialog(parent), m_forced(referenceForced)
{
    setWindowTitle(QStringLiteral("Images From Disk Setup"));
    const ImportFromDiskSettings& s = GetImportFromDiskSettings();
    m_reference = Named(
        new QCheckBox(QStringLiteral("Import preview only, when printing or exporting access &original file"),
                      this),
        "check1827");
    // These two radio buttons exclude each other because they share the dialog as parent. The
    // rotate buttons have their group box as parent and so form a set of their own.
    m_keepPath =
        Named(new QRadioButton(QStringLiteral("&Remember the actual path of each image"), this), "radio3154");
    m_discardPath =
        Named(new QRadioButton(QStringLiteral("&Discard the path and search for images when required"), this),
              "radio3155");
    auto* note =
        Named(new QLabel(QStringLiteral("The search paths for images are set in the options."), this),
              "static3156");
    // The index in both arrays is the value stored in the rotate setting, counted in quarter
    // turns: 2 is 180° and 3 is 270°. Reordering one array alone would pair a text with the wrong
    // name.
    const char* rotateNames[4] = {"radio1622", "radio1623", "radio1625", "radio1624"};
    const char* rotateTexts[4] = {"&0°", "&90°", "&180°", "2&70°"};
    auto* rotate = new QGroupBox(QStringLiteral("Rotate:"), this);
    auto* rotateRow = new QHBoxLayout(rotate);
    for (int i = 0; i < 4; ++i)
    {
        // The degree sign takes two bytes in UTF-8, so the text needs fromUtf8; fromLatin1 would
        // show an extra character.
        m_rotate[i] = Named(new QRadioButton(QString::fromUtf8(rotateTexts[i]), rotate), rotateNames[i]);
        rotateRow->addWidget(m_rotate[i]);
    }
    auto* mirror = new QGroupBox(QStringLiteral("Mirror:"), this);
    auto* mirrorRow = new QHBoxLayout(mirror);
    m_vertical = Named(new QCheckBox(QStringLiteral("&Vertical"), mirror), "check1702");
    m_horizontal = Named(new QCheckBox(QStringLiteral("&Horizontal"), mirror), "check1703");
    mirrorRow->addWidget(m_vertical);
    mirrorRow->addWidget(m_horizontal);
    auto* lut = new QGroupBox(QStringLiteral("Apply &LUT"), this);
    auto* lutRow = new QHBoxLayout(lut);
    m_lut = Named(new QComboBox(lut), "combo1813");
    lutRow->addWidget(m_lut, 1);
    auto* editLuts = Named(new QPushButton(QStringLiteral("..."), lut), "button1814");
    editLuts->setToolTip(QStringLiteral("Edit the LUTs"));
    lutRow->addWidget(editLuts);
    m_sharpen = Named(new QCheckBox(QStringLiteral("&Sharpen"), this), "check1824");
    m_kernel = Named(new QComboBox(this), "list1825");
    for (int k : {3, 5, 7})
        m_kernel->addItem(QString::number(k), k);
    m_strength = Named(new QLineEdit(this), "edit1826");
    m_strength->setValidator(new QIntValidator(0, 65535, m_strength));

    auto* sharpenRow = new QHBoxLayout;
    sharpenRow->addWidget(m_sharpen);
    auto* kernelLabel = new QLabel(QStringLiteral("&Kernel"), this);
    kernelLabel->setBuddy(m_kernel);
    sharpenRow->addWidget(kernelLabel);
    sharpenRow->addWidget(m_kernel);
    auto* strengthLabel = new QLabel(QStringLiteral("S&trength"), this);
    strengthLabel->setBuddy(m_strength);
    sharpenRow->addWidget(strengthLabel);
    sharpenRow->addWidget(m_strength);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_reference, m_keepPath, m_discardPath, note, rotate, mirror, lut})
        layout->addWidget(w);
    layout->addLayout(sharpenRow);
    layout->addWidget(OkCancel(this));

    // When forced, the box is shown ticked and locked whatever the stored setting says, and
    // accept() leaves that setting alone.
    m_reference->setChecked(referenceForced || s.reference);
    m_reference->setEnabled(!referenceForced);
    (s.keepPath ? m_keepPath : m_discardPath)->setChecked(true);
    // The cast turns a negative value into a very large one, so a single comparison catches both
    // ends: -1 and 4 both select 0°.
    m_rotate[unsigned(s.rotate) > 3u ? 0 : s.rotate]->setChecked(true);
    m_vertical->setChecked(s.flipVertical);
    m_horizontal->setChecked(s.flipHorizontal);
    FillLutBox(s.lut);
    connect(editLuts, &QPushButton::clicked, this, [this] { OnEditLuts(); });
    m_sharpen->setChecked(s.sharpen.on);
    // A stored kernel size that is not in the list, such as 4, gives -1 here and falls back to the
    // first entry, 3.
    const int kernel = m_kernel->findData(int(s.sharpen.kernel));
    m_kernel->setCurrentIndex(kernel < 0 ? 0 : kernel);
    m_strength->setText(QString::number(s.sharpen.strength));
    connect(m_reference, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(m_sharpen, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    UpdateControls();
}

// Rebuilds the box from the list in the settings. The first entry carries an empty key; the others
// show the description and carry the LUT's key. A key that is not found selects the first entry.
void CImagesFromDiskSetupDlg::FillLutBox(const QString& key)
{
    m_lut->clear();
    m_lut->addItem(QStringLiteral("[name]"), QString());
    for (const LutRef& ref : GetImportFromDiskSettings().luts.luts)
        m_lut->addItem(ref.description, ref.key);
    const int chosen = m_lut->findData(key);
    m_lut->setCurrentIndex(chosen > 0 ? chosen : 0);
}

// The editor gets the list in the settings and the key now selected. After OK the box is refilled,
// because entries may have changed, and the editor's resulting key is selected; otherwise the box
// stays as it was. This dialog keeps no list of its own.
void CImagesFromDiskSetupDlg::OnEditLuts()
{
    CLUTsDlg editor(GetImportFromDiskSettings().luts, false, m_lut->currentData().toString(), this);
    if (editor.exec() == QDialog::Accepted)
        FillLutBox(editor.ResultKey());
}

void CImagesFromDiskSetupDlg::UpdateControls()
{
    const bool reference = m_reference->isChecked();
    m_keepPath->setEnabled(reference);
    m_discardPath->setEnabled(reference);
    // The constructor keeps no member for this label, so it is found by object name. The name here
    // must match the one given there, or findChild returns null.
    findChild<QLabel*>(QStringLiteral("static3156"))->setEnabled(reference);
    m_kernel->setEnabled(m_sharpen->isChecked());
    m_strength->setEnabled(m_sharpen->isChecked());
}

void CImagesFromDiskSetupDlg::accept()
{
    ImportFromDiskSettings& s = GetImportFromDiskSettings();
    // A forced tick is not the user's choice, so it must not overwrite the stored one.
    if (!m_forced)
        s.reference = m_reference->isChecked();
    s.keepPath = m_keepPath->isChecked();
    s.rotate = 0;
    for (int i = 0; i < 4; ++i)
        if (m_rotate[i]->isChecked())
            s.rotate = i;
    s.flipVertical = m_vertical->isChecked();
    s.flipHorizontal = m_horizontal->isChecked();
    s.lut = m_lut->currentData().toString();
    // Disabled controls are saved too: with sharpening off, kernel and strength are still stored
    // and appear again the next time the dialog opens.
    s.sharpen.on = m_sharpen->isChecked();
    s.sharpen.kernel = int16_t(m_kernel->currentData().toInt());
    s.sharpen.strength = int16_t(m_strength->text().toInt());
    QDialog::accept();
}
