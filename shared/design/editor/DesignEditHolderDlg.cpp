/*
 * Edits what fills a hole in a layout, the colour treatment of an image placed there, and the
 * selectors for pose, view and image number. SetHole has to run before exec: it loads the
 * element's properties, and UpdateControls then enables what the chosen fill can use. The element
 * changes only in accept, which writes the properties for that fill and composes the "^label" text
 * from the fill and the selectors. The stored fill codes and the order of the radio buttons
 * differ, so two small functions translate between them.
 */
#include "shared/design/editor/DesignEditHolderDlg.h"

#include "shared/design/editor/HueField.h"
#include "shared/design/elements/DesignElements.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
// Read while a dialog is being built, so a change affects dialogs created afterwards and not one
// that already exists.
bool g_imageBackgroundOption = true;
} // namespace

// Fill 1, the image, is the third button, and fill 2, the explicit design, is the second. Other
// values pass through unchanged, so an unknown code such as 7 matches no button.
int HoleFillToRadio(int fill)
{
    return fill == 1 ? 2 : fill == 2 ? 1 : fill;
}

// Swapping 1 and 2 is its own inverse; a change here needs the same change in HoleFillToRadio.
int HoleRadioToFill(int radio)
{
    return radio == 1 ? 2 : radio == 2 ? 1 : radio;
}

// Empty parts are skipped together with their separator: "[item]", "1", "" and "3" give "[item] ·
// 1 · 3", and an empty base leaves no separator in front.
QString HoleLabel(const QString& base, const QString& poses, const QString& views, const QString& index)
{
    QString label = base;
    for (const QString& part : {poses, views, index})
    {
        if (part.isEmpty())
            continue;
        if (!label.isEmpty())
            label += QStringLiteral(" \u00B7 ");
        label += part;
    }
    return label;
}

void CDesignEditHolderDlg::SetImageBackgroundOption(bool on)
{
    g_imageBackgroundOption = on;
}

CDesignEditHolderDlg::CDesignEditHolderDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("650"));
    setWindowTitle(QStringLiteral("Hole"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Fill hole with:"), this));
    auto* group = new QButtonGroup(this);
    const std::pair<int, const char*> fills[] = {
        {3265, "Selected item &design (or image if no design is selected)"},
        {3510, "&Explicit item design"},
        {3266, "&Image (without item design)"}};
    for (int i = 0; i < 3; ++i)
    {
        m_fill[i] = new QRadioButton(QString::fromUtf8(fills[i].second), this);
        m_fill[i]->setObjectName(QString::number(fills[i].first));
        group->addButton(m_fill[i], i);
        layout->addWidget(m_fill[i]);
        // The clicked signal is not sent by setChecked, so SetHole has to call UpdateControls
        // itself after loading.
        connect(m_fill[i], &QRadioButton::clicked, this, &CDesignEditHolderDlg::UpdateControls);
    }
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_itemName = new QLineEdit(this);
    m_itemName->setObjectName(QStringLiteral("3511"));
    form->addRow(QStringLiteral("- &name"), m_itemName);
    auto check = [&](int id, const char* text)
    {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setObjectName(QString::number(id));
        form->addRow(box);
        return box;
    };
    m_blackWhite = check(3267, "as &black && white");
    m_cross = check(3276, "as E&6 cross processing");
    m_sepia = check(3268, "as &sepia/colorized");
    for (QCheckBox* box : {m_blackWhite, m_cross, m_sepia})
        connect(box, &QCheckBox::clicked, this, [this, box] { OnTreatment(box); });
    auto spin = [&](int id, const char* label, int low, int high)
    {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::number(id));
        s->setRange(low, high);
        form->addRow(QString::fromLatin1(label), s);
        return s;
    };
    // The hue beside its swatch; the spin runs 0-359 and wraps, a typed hue is taken modulo 360.
    m_hueField = new CHueField(3269, this);
    form->addRow(QStringLiteral("&Hue"), m_hueField);
    m_hue = m_hueField->Spin();
    m_hueField->SetHue(30);
    // These ranges equal the limits applied in accept. The spin pulls a loaded value to the
    // nearest end, so a stored intensity of 60 shows as 40.
    m_intensity = spin(3516, "In&tensity", -40, 40);
    m_contrast = spin(3519, "&Contrast", -20, 20);
    m_saturation = spin(3373, "Sat&uration", -20, 40);
    // Without the option this box is not created, so m_noBackground has to be tested before use.
    if (g_imageBackgroundOption)
        m_noBackground = check(3560, "No image back&ground");
    m_poses = new QLineEdit(this);
    m_poses->setObjectName(QStringLiteral("3513"));
    form->addRow(g_imageBackgroundOption ? QStringLiteral("&Poses") : QStringLiteral("&Pose"), m_poses);
    m_views = new QLineEdit(this);
    m_views->setObjectName(QStringLiteral("4255"));
    form->addRow(g_imageBackgroundOption ? QStringLiteral("&Views") : QStringLiteral("&View"), m_views);
    m_index = new QLineEdit(this);
    m_index->setObjectName(QStringLiteral("3514"));
    if (g_imageBackgroundOption)
    {
        form->addRow(QStringLiteral("Image n&o"), m_index);
        form->addRow(new QLabel(QStringLiteral("(used for collages)"), this));
    }
    else
    {
        // No field for the image number: it is read and written back as it was.
        m_index->hide();
        auto* note = new QLabel(
            QStringLiteral("Specify multiple poses or views to match on by separating each with a "
                           "semicolon ; (leave a trailing semicolon to use the default image if no "
                           "pose or matches)"),
            this);
        note->setWordWrap(true);
        form->addRow(note);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QCheckBox* CDesignEditHolderDlg::Treatment(int id) const
{
    return id == 3267 ? m_blackWhite : id == 3268 ? m_sepia : id == 3276 ? m_cross : nullptr;
}

void CDesignEditHolderDlg::SetHole(jvxImage::IDesignElement* element, int mode)
{
    m_element = element;
    jvxImage::IDesignElement* e = element;
    int fill = int(int16_t(ElementProperty(e, "fill").toInt()));
    const int treatment = ElementProperty(e, "colour-treatment").toInt();
    m_blackWhite->setChecked(treatment == 1);
    m_sepia->setChecked(treatment == 2);
    m_cross->setChecked(treatment == 3);
    if (treatment)
    {
        m_hueField->SetHue(ElementProperty(e, "hue").toInt());
        m_intensity->setValue(ElementProperty(e, "intensity").toInt());
        m_contrast->setValue(ElementProperty(e, "contrast").toInt());
        m_saturation->setValue(ElementProperty(e, "saturation").toInt());
    }
    if (mode == 1)
    {
        // Mode 1 allows just an image: the stored fill is overridden, the other two buttons are
        // disabled, and OK writes fill 1 even if the element held another code.
        fill = 1;
        m_fill[0]->setEnabled(false);
        m_fill[1]->setEnabled(false);
    }
    const int radio = HoleFillToRadio(fill);
    for (int i = 0; i < 3; ++i)
        m_fill[i]->setChecked(i == radio);
    m_itemName->setText(ElementProperty(e, "item"));
    // Several entries of one selector are separated by tabs in the element and by semicolons on
    // screen, so 1, tab, 2 shows as "1;2". The way back is in accept.
    auto shown = [&](const char* name)
    { return ElementProperty(e, name).replace(QLatin1Char('\t'), QLatin1Char(';')); };
    m_poses->setText(shown("poses"));
    m_views->setText(shown("views"));
    m_index->setText(shown("index"));
    if (m_noBackground)
        m_noBackground->setChecked(int16_t(ElementProperty(e, "no-background").toInt()) != 0);
    UpdateControls();
}

// Returns the stored code, not the button index. With no button checked it is -1, for which accept
// leaves the fill as it was.
int CDesignEditHolderDlg::Fill() const
{
    for (int i = 0; i < 3; ++i)
        if (m_fill[i]->isChecked())
            return HoleRadioToFill(i);
    return -1;
}

void CDesignEditHolderDlg::UpdateControls()
{
    // The treatments and the background option apply to an image alone. Their boxes are disabled
    // but not cleared for another fill, so switching back before OK brings the same choice back.
    const bool image = Fill() == 1;
    for (QCheckBox* box : {m_blackWhite, m_sepia, m_cross, m_noBackground})
        if (box)
            box->setEnabled(image);
    m_hueField->setEnabled(image && m_sepia->isChecked());
    const bool any = m_blackWhite->isChecked() || m_sepia->isChecked() || m_cross->isChecked();
    m_intensity->setEnabled(image && any);
    m_contrast->setEnabled(image && any);
    m_saturation->setEnabled(image && m_cross->isChecked());
    m_itemName->setEnabled(Fill() == 2);
}

void CDesignEditHolderDlg::OnTreatment(QCheckBox* clicked)
{
    // At most one colour treatment.
    if (clicked->isChecked())
        for (QCheckBox* box : {m_blackWhite, m_sepia, m_cross})
            if (box != clicked)
                box->setChecked(false);
    UpdateControls();
}

int CDesignEditHolderDlg::exec()
{
    if (!m_element)
        return QDialog::Rejected;
    return QDialog::exec();
}

void CDesignEditHolderDlg::accept()
{
    jvxImage::IDesignElement* e = m_element.Get();
    // Without an element there is nothing to write, so OK ends the dialog like Cancel.
    if (!e)
    {
        QDialog::reject();
        return;
    }
    // Clears all the treatment properties, so that a fill without an image keeps none and a
    // changed treatment leaves no stale hue or saturation behind.
    auto removeTreatment = [&]
    {
        for (const char* name : {"colour-treatment", "hue", "intensity", "contrast", "saturation"})
            RemoveElementProperty(e, name);
    };
    QString label;
    switch (Fill())
    {
    // The "item" property is not removed here or for an image, so an earlier design name shows
    // again when the hole is next edited.
    case 0:
        SetElementProperty(e, "fill", QStringLiteral("0"));
        removeTreatment();
        label = QStringLiteral("[item]");
        break;
    case 1:
    {
        // The label base stays empty for an image, so its label consists of the selectors alone.
        SetElementProperty(e, "fill", QStringLiteral("1"));
        const int treatment = m_blackWhite->isChecked() ? 1
                              : m_sepia->isChecked()    ? 2
                              : m_cross->isChecked()    ? 3
                                                        : 0;
        removeTreatment();
        if (treatment)
        {
            SetElementProperty(e, "colour-treatment", QString::number(treatment));
            SetElementProperty(e, "intensity",
                               QString::number(std::clamp(SpinValueOrZero(m_intensity), -40, 40)));
            SetElementProperty(e, "contrast",
                               QString::number(std::clamp(SpinValueOrZero(m_contrast), -20, 20)));
            if (treatment == 2)
                SetElementProperty(e, "hue", QString::number(m_hueField->Hue()));
            if (treatment == 3)
                SetElementProperty(e, "saturation",
                                   QString::number(std::clamp(SpinValueOrZero(m_saturation), -20, 40)));
        }
        break;
    }
    case 2:
        SetElementProperty(e, "fill", QStringLiteral("2"));
        removeTreatment();
        // An explicit design is labelled with its name; an empty name removes the property and
        // adds nothing to the label.
        if (!m_itemName->text().isEmpty())
        {
            SetElementProperty(e, "item", m_itemName->text());
            label = m_itemName->text();
        }
        else
            RemoveElementProperty(e, "item");
        break;
    default:
        break; // no choice: fill, treatment and item stay as they were
    }
    // A hole keeps its image-background option where the dialog does not offer it.
    if (m_noBackground)
    {
        if (m_noBackground->isChecked())
            SetElementProperty(e, "no-background", QStringLiteral("1"));
        else
            RemoveElementProperty(e, "no-background");
    }
    const std::pair<const char*, QLineEdit*> selectors[] = {
        {"poses", m_poses}, {"views", m_views}, {"index", m_index}};
    for (auto [name, edit] : selectors)
    {
        // The replacement works on a copy, so the edits keep their semicolons for the label below.
        // A trailing semicolon is kept as a trailing tab.
        if (edit->text().isEmpty())
            RemoveElementProperty(e, name);
        else
            SetElementProperty(e, name, QString(edit->text()).replace(QLatin1Char(';'), QLatin1Char('\t')));
    }
    // The label is rebuilt on each OK from the text on screen: fill 0 with poses "1;2" gives
    // "[item] · 1;2". If nothing is left to show, the property is removed.
    label = HoleLabel(label, m_poses->text(), m_views->text(), m_index->text());
    if (label.isEmpty())
        RemoveElementProperty(e, "^label");
    else
        SetElementProperty(e, "^label", label);
    QDialog::accept();
}
