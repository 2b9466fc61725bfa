/*
 * Moves a holder's label and colour treatment between a design element's text properties and a
 * form. SetElement must run before exec: it keeps the element and fills the controls, and the
 * element stays untouched until accept writes the result. The three treatment boxes act as one
 * choice that may also be "none", kept exclusive by OnTreatment, while UpdateControls matches the
 * hue and saturation fields to that choice.
 */
#include "shared/design/editor/DesignEditAttributeDlg.h"

#include "shared/design/editor/HueField.h"
#include "shared/design/elements/DesignElements.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

CDesignEditAttributeDlg::CDesignEditAttributeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("551"));
    setWindowTitle(QStringLiteral("Labeled Holder"));
    auto* form = new QFormLayout(this);
    m_label = new QLineEdit(this);
    m_label->setObjectName(QStringLiteral("3044"));
    form->addRow(QStringLiteral("&Label:"), m_label);
    auto check = [&](int id, const char* text)
    {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setObjectName(QString::number(id));
        form->addRow(box);
        // The clicked signal is not sent by setChecked, so OnTreatment can clear the other boxes,
        // and SetElement can load them, without the handler being called again.
        connect(box, &QCheckBox::clicked, this, [this, box] { OnTreatment(box); });
        return box;
    };
    m_blackWhite = check(3267, "as &black && white");
    m_cross = check(3276, "as E&6 cross processing");
    m_sepia = check(3268, "as &sepia/colorized");
    auto spin = [&](int id, const char* label, int low, int high)
    {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::number(id));
        s->setRange(low, high);
        s->setAlignment(Qt::AlignRight);
        form->addRow(QString::fromLatin1(label), s);
        return s;
    };
    // The hue beside its swatch; the spin runs 0-359 and wraps, a typed hue is taken modulo 360.
    m_hueField = new CHueField(3269, this);
    form->addRow(QStringLiteral("&Hue"), m_hueField);
    m_hue = m_hueField->Spin();
    m_hueField->SetHue(30);
    m_intensity = spin(3516, "In&tensity", -99, 99);   // clamped to -40..40 when stored
    m_contrast = spin(3519, "&Contrast", -99, 99);     // -20..20
    m_saturation = spin(3373, "Sat&uration", -99, 99); // -20..40
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A holder needs a label.
    connect(m_label, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ok->setEnabled(!text.isEmpty()); });
    // The field starts empty without a textChanged signal, so OK has to be disabled by hand here.
    m_ok->setEnabled(false);
    UpdateControls();
}

QCheckBox* CDesignEditAttributeDlg::Treatment(int id) const
{
    return id == 3267 ? m_blackWhite : id == 3268 ? m_sepia : id == 3276 ? m_cross : nullptr;
}

void CDesignEditAttributeDlg::SetElement(jvxImage::IDesignElement* element)
{
    m_element = element;
    jvxImage::IDesignElement* e = element;
    m_label->setText(ElementProperty(e, "label"));
    // Setting a text equal to the current one sends no textChanged, so the button state is set
    // again here.
    m_ok->setEnabled(!m_label->text().isEmpty());
    const int treatment = ElementProperty(e, "colour-treatment").toInt();
    m_blackWhite->setChecked(treatment == 1);
    m_sepia->setChecked(treatment == 2);
    m_cross->setChecked(treatment == 3);
    // Without a treatment of 1 to 3 the numbers keep what they show, so a box ticked later starts
    // from those values. Hue and saturation are read just for the treatment that accept stores
    // them with.
    if (treatment >= 1 && treatment <= 3)
    {
        if (treatment == 2)
            m_hueField->SetHue(ElementProperty(e, "hue").toInt());
        m_intensity->setValue(ElementProperty(e, "intensity").toInt());
        m_contrast->setValue(ElementProperty(e, "contrast").toInt());
        if (treatment == 3)
            m_saturation->setValue(ElementProperty(e, "saturation").toInt());
    }
    UpdateControls();
}

void CDesignEditAttributeDlg::OnTreatment(QCheckBox* clicked)
{
    // Unticking the box clears nothing else, which leaves the holder without a treatment.
    if (clicked->isChecked())
        for (QCheckBox* box : {m_blackWhite, m_sepia, m_cross})
            if (box != clicked)
                box->setChecked(false);
    UpdateControls();
}

void CDesignEditAttributeDlg::UpdateControls()
{
    m_hueField->setEnabled(m_sepia->isChecked());
    m_saturation->setEnabled(m_cross->isChecked());
}

int CDesignEditAttributeDlg::exec()
{
    if (!m_element)
        return QDialog::Rejected;
    return QDialog::exec();
}

void CDesignEditAttributeDlg::accept()
{
    jvxImage::IDesignElement* e = m_element.Get();
    // With no element or an empty label the dialog stays open and nothing is written.
    if (!e || m_label->text().isEmpty())
        return;
    SetElementProperty(e, "label", m_label->text());
    // All five properties go first so that no value of an earlier treatment survives: going from
    // sepia to cross processing drops the hue, and with no box ticked none of them is written
    // again.
    for (const char* name : {"colour-treatment", "hue", "intensity", "contrast", "saturation"})
        RemoveElementProperty(e, name);
    const int treatment = m_blackWhite->isChecked() ? 1
                          : m_sepia->isChecked()    ? 2
                          : m_cross->isChecked()    ? 3
                                                    : 0;
    if (treatment)
    {
        SetElementProperty(e, "colour-treatment", QString::number(treatment));
        // The spin accepts -99 to 99, so a typed 75 is stored as 40.
        SetElementProperty(e, "intensity",
                           QString::number(std::clamp(SpinValueOrZero(m_intensity), -40, 40)));
        SetElementProperty(e, "contrast", QString::number(std::clamp(SpinValueOrZero(m_contrast), -20, 20)));
        if (treatment == 2)
            SetElementProperty(e, "hue", QString::number(m_hueField->Hue()));
        if (treatment == 3)
            SetElementProperty(e, "saturation",
                               QString::number(std::clamp(SpinValueOrZero(m_saturation), -20, 40)));
    }
    QDialog::accept();
}
