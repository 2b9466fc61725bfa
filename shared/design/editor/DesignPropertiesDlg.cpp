/*
 * Edits the header texts and the component flag of a design through a reference, so the design
 * must outlive the dialog. HeaderTexts gives pointers to the text fields in a fixed order, which
 * the constructor uses to load the edits and accept uses to write them back.
 */
#include "shared/design/editor/DesignPropertiesDlg.h"

#include "shared/design/Design.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace
{
// The order ties three places together: it must match the captions in the constructor and the
// numbering of Text(), where 1 is the description.
std::array<QString*, 6> HeaderTexts(CDesignTemplate& d)
{
    return {&d.description, &d.key, &d.priceCode, &d.sizeCode, &d.itemTags, &d.defaultItem};
}
} // namespace

CDesignPropertiesDlg::CDesignPropertiesDlg(CDesignTemplate& design, QWidget* parent)
    : QDialog(parent), m_design(design)
{
    setObjectName(QStringLiteral("590"));
    setWindowTitle(QStringLiteral("Design Properties"));
    auto* form = new QFormLayout(this);
    const std::pair<int, const char*> rows[] = {{3091, "&Description:"}, {3092, "&Key: (optional)"},
                                                {3093, "&Price code"},   {3376, "&Size code"},
                                                {3413, "Item &tag(s)"},  {4123, "Default &item"}};
    const std::array<QString*, 6> texts = HeaderTexts(design);
    for (size_t i = 0; i < 6; ++i)
    {
        m_texts[i] = new QLineEdit(*texts[i], this);
        m_texts[i]->setObjectName(QString::number(rows[i].first));
        form->addRow(QString::fromLatin1(rows[i].second), m_texts[i]);
        // Index 4 is the item tags, the one field that takes several values.
        if (i == 4)
            m_texts[i]->setPlaceholderText(QStringLiteral("(separate multiple with a semicolon ;)"));
    }
    m_component = new QCheckBox(QStringLiteral("Is a &component (not normally displayed)"), this);
    m_component->setObjectName(QStringLiteral("3402"));
    m_component->setChecked(design.component);
    form->addRow(m_component);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Writes all texts back as typed, without trimming or checks, before the dialog closes.
void CDesignPropertiesDlg::accept()
{
    const std::array<QString*, 6> texts = HeaderTexts(m_design);
    for (size_t i = 0; i < 6; ++i)
        *texts[i] = m_texts[i]->text();
    m_design.component = m_component->isChecked();
    QDialog::accept();
}
