/*
 * Edits the adjustments given to pictures from the hot source: LUT, rotation, mirroring and
 * sharpening. The constructor builds the controls and loads them from the shared settings, and
 * accept writes them back in one go, so Cancel leaves the adjustment values as they were. The LUT
 * list can be edited from here in a second dialog, after which FillLutBox rebuilds the box around
 * the key it returns.
 */
#include "plenwick/images/hot/dialogs/ImagesFromHotSetupDlg.h"

#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/imaging/dialogs/LUTsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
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
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

CImagesFromHotSetupDlg::CImagesFromHotSetupDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Images From Hot Source Setup"));
    auto* after = new QGroupBox(QStringLiteral("After import"), this);
    auto* afterLayout = new QVBoxLayout(after);
    auto* lutRow = new QHBoxLayout;
    auto* lutLabel = new QLabel(QStringLiteral("Apply &LUT"), after);
    lutRow->addWidget(lutLabel);
    m_lut = Named(new QComboBox(after), "combo1813");
    lutLabel->setBuddy(m_lut);
    lutRow->addWidget(m_lut);
    auto* editLuts = Named(new QPushButton(QStringLiteral("..."), after), "button1814");
    lutRow->addWidget(editLuts);
    afterLayout->addLayout(lutRow);
    // The radio index follows the buttons' order (0°, 90°, 180°, 270°), not their ids.
    const char* rotateNames[4] = {"radio1622", "radio1623", "radio1625", "radio1624"};
    const char* rotateTexts[4] = {"&0°", "&90°", "&180°", "2&70°"};
    auto* rotateRow = new QHBoxLayout;
    rotateRow->addWidget(new QLabel(QStringLiteral("Rotate:"), after));
    // The index i is the value stored as the rotation, so the order of both arrays matters: index
    // 2 is radio1625 with 180°, index 3 is radio1624 with 270°.
    for (int i = 0; i < 4; ++i)
    {
        m_rotate[i] = Named(new QRadioButton(QString::fromUtf8(rotateTexts[i]), after), rotateNames[i]);
        rotateRow->addWidget(m_rotate[i]);
    }
    afterLayout->addLayout(rotateRow);
    auto* mirrorRow = new QHBoxLayout;
    mirrorRow->addWidget(new QLabel(QStringLiteral("Mirror:"), after));
    m_vertical = Named(new QCheckBox(QStringLiteral("&Vertical"), after), "check1702");
    m_horizontal = Named(new QCheckBox(QStringLiteral("&Horizontal"), after), "check1703");
    mirrorRow->addWidget(m_vertical);
    mirrorRow->addWidget(m_horizontal);
    afterLayout->addLayout(mirrorRow);
    m_sharpen = Named(new QCheckBox(QStringLiteral("&Sharpen"), after), "check1824");
    m_kernel = Named(new QComboBox(after), "list1825");
    // Each entry carries its size as data, so loading and saving go by the size itself and not by
    // the row: 5 is in row 1 but is stored as 5.
    for (int k : {3, 5, 7})
        m_kernel->addItem(QString::number(k), k);
    m_strength = Named(new QLineEdit(after), "edit1826");
    // The upper bound is the largest value of int16_t, the type in which accept stores the
    // strength.
    m_strength->setValidator(new QIntValidator(0, 32767, m_strength));
    auto* sharpenRow = new QHBoxLayout;
    sharpenRow->addWidget(m_sharpen);
    auto* kernelLabel = new QLabel(QStringLiteral("&Kernel"), after);
    kernelLabel->setBuddy(m_kernel);
    sharpenRow->addWidget(kernelLabel);
    sharpenRow->addWidget(m_kernel);
    auto* strengthLabel = new QLabel(QStringLiteral("S&trength"), after);
    strengthLabel->setBuddy(m_strength);
    sharpenRow->addWidget(strengthLabel);
    sharpenRow->addWidget(m_strength);
    afterLayout->addLayout(sharpenRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(after);
    layout->addWidget(buttons);

    const ImportFromHotSettings& s = GetImportFromHotSettings();
    // A stored rotation outside 0 to 3 would index past the array; it selects 0° instead, the same
    // fallback HotSourceAdjustments uses.
    m_rotate[unsigned(s.rotate) > 3u ? 0 : s.rotate]->setChecked(true);
    m_vertical->setChecked(s.flipVertical);
    m_horizontal->setChecked(s.flipHorizontal);
    m_sharpen->setChecked(s.sharpen.on);
    // findData gives -1 for a size that is not in the list. Row 0, size 3, is then shown, and OK
    // stores that.
    const int kernel = m_kernel->findData(int(s.sharpen.kernel));
    m_kernel->setCurrentIndex(kernel < 0 ? 0 : kernel);
    m_strength->setText(QString::number(s.sharpen.strength));
    FillLutBox(s.lut);
    connect(m_sharpen, &QCheckBox::toggled, this, [this] { OnSharpen(); });
    connect(editLuts, &QPushButton::clicked, this, [this] { OnEditLuts(); });
    // Called directly because the box was set before its signal was connected, and an unticked box
    // that stays unticked sends no signal anyway.
    OnSharpen();
}

// Rebuilds the box from the current list and selects the entry with `key`. Row 0 stands for no
// LUT, so entry i of the list is in row i + 1: a key found at index 2 selects row 3. An empty key,
// or one no longer in the list, leaves row 0 selected.
void CImagesFromHotSetupDlg::FillLutBox(const QString& key)
{
    m_lut->setUpdatesEnabled(false);
    m_lut->clear();
    m_lut->addItem(QStringLiteral("[name]"), QString());
    int chosen = 0;
    const LutList& luts = GetImportFromHotSettings().luts;
    for (size_t i = 0; i < luts.luts.size(); ++i)
    {
        m_lut->addItem(luts.luts[i].description, luts.luts[i].key);
        // The test for 0 makes the first match win when a key occurs twice.
        if (chosen == 0 && !key.isEmpty() && luts.luts[i].key == key)
            chosen = int(i) + 1;
    }
    m_lut->setCurrentIndex(chosen);
    m_lut->setUpdatesEnabled(true);
}

QString CImagesFromHotSetupDlg::GetSelectedLut() const
{
    // Row 0 and an empty box (index -1) both give an empty string, on which HotSourceAdjustments
    // skips the LUT lookup.
    return m_lut->currentIndex() > 0 ? m_lut->currentData().toString() : QString();
}

void CImagesFromHotSetupDlg::OnEditLuts()
{
    // The editor starts from the entry selected now, which may differ from the stored one until OK
    // is pressed. When it is cancelled the box is not rebuilt and the selection stays.
    CLUTsDlg editor(GetImportFromHotSettings().luts, false, GetSelectedLut(), this);
    if (editor.exec() == QDialog::Accepted)
        FillLutBox(editor.ResultKey());
}

// Only greys out the two fields. Their values are kept and still saved by accept, so ticking the
// box again later brings them back.
void CImagesFromHotSetupDlg::OnSharpen()
{
    m_kernel->setEnabled(m_sharpen->isChecked());
    m_strength->setEnabled(m_sharpen->isChecked());
}

// The new values reach the next worker that StartNext creates; one already running keeps the copy
// it was given.
void CImagesFromHotSetupDlg::accept()
{
    ImportFromHotSettings& s = GetImportFromHotSettings();
    // The buttons share one parent and so exclude each other; 0 remains if none is checked.
    s.rotate = 0;
    for (int i = 0; i < 4; ++i)
        if (m_rotate[i]->isChecked())
            s.rotate = i;
    s.flipVertical = m_vertical->isChecked();
    s.flipHorizontal = m_horizontal->isChecked();
    s.lut = GetSelectedLut();
    s.sharpen.on = m_sharpen->isChecked();
    s.sharpen.kernel = int16_t(m_kernel->currentData().toInt());
    // An empty field converts to 0 and is stored as strength 0.
    s.sharpen.strength = int16_t(m_strength->text().toInt());
    // The base call comes last, so the settings are complete by the time exec returns.
    QDialog::accept();
}
