/*
 * Edits one barcode element through a form shared by linear and two-dimensional barcodes.
 * SetBarcode or SetBarcode2D has to run before exec: it keeps the element and sets the kind, and
 * Load then fills the type list for that kind and reads the properties. The bar colour lives in
 * m_colour, which the picker's callback and SetColour update, and accept writes the controls and
 * that colour back.
 */
#include "shared/design/editor/DesignEditBarcodeDlg.h"

#include "shared/design/editor/ColourChoice.h"
#include "shared/design/elements/BarcodeRender.h"
#include "shared/design/elements/DesignElements.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

CDesignEditBarcodeDlg::CDesignEditBarcodeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("548"));
    setWindowTitle(QStringLiteral("Barcode"));
    auto* form = new QFormLayout(this);
    m_typeList = new QComboBox(this);
    m_typeList->setObjectName(QStringLiteral("3041"));
    form->addRow(QStringLiteral("&Barcode type:"), m_typeList);
    m_textEdit = new QLineEdit(this);
    m_textEdit->setObjectName(QStringLiteral("3042"));
    form->addRow(QStringLiteral("&Text to encode:"), m_textEdit);
    m_cpiEdit = new QLineEdit(this);
    m_cpiEdit->setObjectName(QStringLiteral("3043"));
    // The density is held in 16 bits: digits only, and no more than 16 bits hold.
    m_cpiEdit->setValidator(new QIntValidator(0, 32767, m_cpiEdit));
    form->addRow(QStringLiteral("&Characters/inch:"), m_cpiEdit);
    // A COLORREF holds red in its lowest byte, then green, then blue: 0x3264C8 gives red 200,
    // green 100 and blue 50. The automatic choice becomes an invalid QColor, which accept tests
    // for.
    m_colourPicker = MakeColourChoice(this, 3277, 80,
                                      [this](COLORREF chosen)
                                      {
                                          m_colour =
                                              chosen == CLR_DEFAULT
                                                  ? QColor()
                                                  : QColor(int(chosen & 0xFF), int((chosen >> 8) & 0xFF),
                                                           int((chosen >> 16) & 0xFF));
                                      });
    form->addRow(QStringLiteral("Bar c&olor:"), m_colourPicker);
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const char* names[] = {"&left", "c&enter", "&right"};
    // The index of a button is also the align value stored in the element: 0 left, 1 centre, 2
    // right.
    for (int i = 0; i < 3; ++i)
    {
        m_align[i] = new QRadioButton(QString::fromLatin1(names[i]), this);
        m_align[i]->setObjectName(QString::number(3415 + i));
        group->addButton(m_align[i], i);
        row->addWidget(m_align[i]);
    }
    form->addRow(QStringLiteral("Alignment:"), row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDesignEditBarcodeDlg::SetBarcode(jvxImage::IDesignElement* element)
{
    m_element = element;
    // The kind has to be set before Load, which chooses the type names and the enabled fields by
    // it.
    m_twoD = false;
    Load();
}

void CDesignEditBarcodeDlg::SetBarcode2D(jvxImage::IDesignElement* element)
{
    m_element = element;
    m_twoD = true;
    Load();
}

void CDesignEditBarcodeDlg::SetColour(const QColor& colour)
{
    // The member is set here directly, so accept stores this colour even if the user does not
    // touch the picker.
    m_colour = colour;
    m_colourPicker->SetColour(
        colour.isValid() ? COLORREF(colour.red() | colour.green() << 8 | colour.blue() << 16) : CLR_DEFAULT);
}

void CDesignEditBarcodeDlg::Load()
{
    jvxImage::IDesignElement* e = m_element.Get();
    m_typeList->clear();
    const BarcodeKind kind = m_twoD ? BarcodeKind::TwoD : BarcodeKind::Linear;
    // The first empty name ends the list, so the types of a kind must be numbered from 0 without
    // gaps. The number goes along as item data, which accept stores.
    for (int type = 0; !BarcodeTypeName(kind, type).isEmpty(); ++type)
        m_typeList->addItem(BarcodeTypeName(kind, type), type);
    // A type that is not in the list gives index -1 and no selection; accept then leaves the
    // stored type alone.
    m_typeList->setCurrentIndex(m_typeList->findData(ElementProperty(e, "type").toInt()));
    m_textEdit->setText(ElementProperty(e, "text"));
    // The cast keeps the low 16 bits, so a stored 65537 shows as 1; a missing density shows as 0.
    m_cpiEdit->setText(QString::number(int(int16_t(ElementProperty(e, "cpi").toInt()))));
    m_cpiEdit->setEnabled(!m_twoD);
    const QString colour = ElementProperty(e, "colour");
    SetColour(colour.isEmpty() ? QColor(Qt::black) : QColor(colour));
    // Only a linear barcode has an alignment.
    const int align = ElementProperty(e, "align").isEmpty() ? 1 : ElementProperty(e, "align").toInt();
    for (int i = 0; i < 3; ++i)
    {
        m_align[i]->setEnabled(!m_twoD);
        m_align[i]->setChecked(!m_twoD && i == align);
    }
    m_textEdit->setFocus();
}

int CDesignEditBarcodeDlg::exec()
{
    if (!m_element)
        return QDialog::Rejected;
    return QDialog::exec();
}

void CDesignEditBarcodeDlg::accept()
{
    jvxImage::IDesignElement* e = m_element.Get();
    if (e)
    {
        if (m_typeList->currentIndex() >= 0)
            SetElementProperty(e, "type", QString::number(m_typeList->currentData().toInt()));
        SetElementProperty(e, "text", m_textEdit->text());
        // A two-dimensional barcode keeps whatever density and alignment it has stored, as its
        // fields for them are disabled.
        if (!m_twoD)
        {
            bool ok = false;
            const int cpi = m_cpiEdit->text().toInt(&ok);
            // An emptied density field does not parse as a number, so the stored value stays.
            if (ok)
                SetElementProperty(e, "cpi", QString::number(int(int16_t(std::clamp(cpi, 0, 32767)))));
            for (int i = 0; i < 3; ++i)
                if (m_align[i]->isChecked())
                    SetElementProperty(e, "align", QString::number(i));
        }
        // The automatic colour is stored as black.
        SetElementProperty(e, "colour", (m_colour.isValid() ? m_colour : QColor(Qt::black)).name());
    }
    QDialog::accept();
}
