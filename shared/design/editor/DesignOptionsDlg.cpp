/*
 * Shows the grid settings in two like groups of widgets and writes them back when the dialog is
 * accepted. The constructor builds both groups with one lambda, loads the settings and calls
 * Enable, which greys out the fields of a group whose spacing is automatic. The dialog works on a
 * reference to the caller's settings, so these must outlive it; Cancel leaves them untouched.
 */
#include "shared/design/editor/DesignOptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// The stored unit codes are the list index plus one.
int AbsoluteIndex(int stored)
{
    // Codes 1, 2 and 3 give the indices 0, 1 and 2; an unknown code falls back to the first unit.
    return stored == 2 ? 1 : stored == 3 ? 2 : 0;
}
int AbstractIndex(int stored)
{
    // Here an unknown code falls back to the second entry, Percent, not to the first as above.
    return stored == 1 ? 0 : 1;
}
} // namespace

CDesignOptionsDlg::CDesignOptionsDlg(DesignerSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Options"));
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* column = new QVBoxLayout(page);
    // The widget pointers come in by reference, so the lambda fills the members themselves. The
    // order of unitNames matters, because accept stores the list index plus one.
    auto group = [&](const QString& title, QCheckBox*& autoBox, QLineEdit*& spacing, QComboBox*& units,
                     QLineEdit*& subdivisions, const QStringList& unitNames)
    {
        auto* box = new QGroupBox(title, page);
        auto* form = new QFormLayout(box);
        autoBox = new QCheckBox(QStringLiteral("Automatic spacing"), box);
        autoBox->setLayoutDirection(Qt::RightToLeft);
        form->addRow(autoBox);
        spacing = new QLineEdit(box);
        units = new QComboBox(box);
        units->addItems(unitNames);
        auto* row = new QWidget(box);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(spacing);
        rowLayout->addWidget(units);
        form->addRow(QStringLiteral("Gridline every:"), row);
        subdivisions = new QLineEdit(box);
        form->addRow(QStringLiteral("Subdivisions:"), subdivisions);
        // The clicked signal comes from the user and not from setChecked, which is why the
        // constructor calls Enable itself once the boxes are loaded.
        connect(autoBox, &QCheckBox::clicked, this, [this] { Enable(); });
        column->addWidget(box);
    };
    group(QStringLiteral("Layouts"), m_layoutsAuto, m_layoutsSpacing, m_layoutsUnits, m_layoutsSubdivisions,
          {QStringLiteral("Inche(s)"), QStringLiteral("Cm"), QStringLiteral("Percent")});
    group(QStringLiteral("Designs/Items"), m_itemsAuto, m_itemsSpacing, m_itemsUnits, m_itemsSubdivisions,
          {QStringLiteral("Units"), QStringLiteral("Percent")});
    tabs->addTab(page, QStringLiteral("Grid"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs);
    main->addWidget(buttons);

    m_layoutsAuto->setChecked(settings.gridAbsoluteAuto);
    m_layoutsSpacing->setText(QString::number(settings.gridAbsoluteSpacing, 'g', 7));
    m_layoutsUnits->setCurrentIndex(AbsoluteIndex(settings.gridAbsoluteUnits));
    m_layoutsSubdivisions->setText(QString::number(settings.gridAbsoluteSubdivisions));
    m_itemsAuto->setChecked(settings.gridAbstractAuto);
    m_itemsSpacing->setText(QString::number(settings.gridAbstractSpacing, 'g', 7));
    m_itemsUnits->setCurrentIndex(AbstractIndex(settings.gridAbstractUnits));
    m_itemsSubdivisions->setText(QString::number(settings.gridAbstractSubdivisions));
    Enable();
}

// Disabled fields keep their text, and accept still reads them, so a spacing survives while the
// automatic mode is on.
void CDesignOptionsDlg::Enable()
{
    for (QWidget* w : {static_cast<QWidget*>(m_layoutsSpacing), static_cast<QWidget*>(m_layoutsUnits),
                       static_cast<QWidget*>(m_layoutsSubdivisions)})
        w->setEnabled(!m_layoutsAuto->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(m_itemsSpacing), static_cast<QWidget*>(m_itemsUnits),
                       static_cast<QWidget*>(m_itemsSubdivisions)})
        w->setEnabled(!m_itemsAuto->isChecked());
}

// Copies the fields into the settings before the base class closes the dialog, so the caller finds
// the new values as soon as exec returns.
void CDesignOptionsDlg::accept()
{
    // A text that is no number keeps the value it replaces.
    auto number = [](const QLineEdit* edit, double kept)
    {
        bool ok = false;
        const double value = edit->text().trimmed().toDouble(&ok);
        return ok ? value : kept;
    };
    // Whole numbers only: "4" is taken, "4.5" fails and leaves the old count.
    auto whole = [](const QLineEdit* edit, int kept)
    {
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok);
        return ok ? value : kept;
    };
    DesignerSettings& s = m_settings;
    s.gridAbsoluteAuto = m_layoutsAuto->isChecked();
    s.gridAbsoluteSpacing = float(number(m_layoutsSpacing, s.gridAbsoluteSpacing));
    // Reverses AbsoluteIndex: Cm at index 1 is stored as 2. A code that was unknown on opening is
    // thereby replaced by the code of the unit shown.
    s.gridAbsoluteUnits = m_layoutsUnits->currentIndex() + 1;
    s.gridAbsoluteSubdivisions = whole(m_layoutsSubdivisions, s.gridAbsoluteSubdivisions);
    s.gridAbstractAuto = m_itemsAuto->isChecked();
    s.gridAbstractSpacing = float(number(m_itemsSpacing, s.gridAbstractSpacing));
    s.gridAbstractUnits = m_itemsUnits->currentIndex() + 1;
    s.gridAbstractSubdivisions = whole(m_itemsSubdivisions, s.gridAbstractSubdivisions);
    QDialog::accept();
}

// Edits the shared settings object in place, so nothing has to be handed back but the result.
bool RunDesignOptionsDialog(QWidget* parent)
{
    CDesignOptionsDlg dialog(TheDesignerSettings(), parent);
    return dialog.exec() == QDialog::Accepted;
}
