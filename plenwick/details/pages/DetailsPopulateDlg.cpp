/*
 * Builds the dialog from the stored settings, keeps its controls consistent with each other and
 * writes the choices back on OK. Each change of the field or of a choice ends in UpdateControls(),
 * which reads the field type, the mode and the characters from the widgets and enables what fits
 * them. No second copy of the choices is kept: the widgets hold them until accept() has checked
 * the length and the start number. The settings are then written in one go, so a rejected entry
 * leaves them untouched.
 */
#include "plenwick/details/pages/DetailsPopulateDlg.h"

#include "shared/foundation/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

// The settings are held by reference and must outlive the dialog, while the fields are copied. The
// steps run in order: create the controls, lay them out, load the settings, connect the signals,
// then refresh once.
CDetailsPopulateDlg::CDetailsPopulateDlg(PopulateSettings& settings, const DetailsFields& fields,
                                         int subjectCount, const QString& folderName, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_fields(fields), m_subjects(subjectCount)
{
    setObjectName(QStringLiteral("dialog757"));
    setWindowTitle(QStringLiteral("Populate field"));
    auto* layout = new QGridLayout(this);
    // Gives a widget its object name and enters it in the map that Control() searches, so both
    // lookups use the same number.
    auto named = [this](QWidget* w, int id)
    {
        w->setObjectName(QStringLiteral("control%1").arg(id));
        m_controls[id] = w;
        return w;
    };
    m_fieldList = new QComboBox(this);
    named(m_fieldList, 3711);
    // The item data is 0 for no field and the field's index plus one otherwise: field 0 carries 1.
    // FieldType() and accept() subtract the one again.
    m_fieldList->addItem(QStringLiteral("[undefined]"), 0);
    for (int i = 0; i < m_fields.GetCount(); ++i)
    {
        m_fieldList->addItem(m_fields.GetAt(i).name, i + 1);
        // The comparison ignores case because accept() stores the field name in lower case. If no
        // name matches, the list stays on "[undefined]".
        if (m_fields.GetAt(i).name.compare(m_settings.field, Qt::CaseInsensitive) == 0)
            m_fieldList->setCurrentIndex(i + 1);
    }
    m_typeText = new QLabel(this);
    named(m_typeText, 3720);
    // All six radio buttons have the dialog as parent. Without two separate groups, choosing a
    // character set would uncheck the mode.
    auto* modes = new QButtonGroup(this);
    const char* modeTexts[3] = {"&Sequential number", "&Random number/text", "&Fixed text"};
    const int modeIds[3] = {3712, 3713, 3727};
    auto* characters = new QButtonGroup(this);
    const char* characterTexts[3] = {"&mixture of letters and numbers", "&letters only", "&numbers only"};
    for (int i = 0; i < 3; ++i)
    {
        m_modes[i] = new QRadioButton(QString::fromLatin1(modeTexts[i]), this);
        named(m_modes[i], modeIds[i]);
        modes->addButton(m_modes[i], i);
        m_characters[i] = new QRadioButton(QString::fromLatin1(characterTexts[i]), this);
        // The character buttons get the numbers 3714 to 3716 in the order mixture, letters,
        // numbers; Characters() returns the same order as 0 to 2.
        named(m_characters[i], 3714 + i);
        characters->addButton(m_characters[i], i);
    }
    m_start = new QLineEdit(this);
    named(m_start, 3717);
    m_leadingZeros = new QCheckBox(QStringLiteral("with leading &zeros"), this);
    named(m_leadingZeros, 3718);
    m_mixedCase = new QCheckBox(QStringLiteral("use &both uppercase and lowercase letters"), this);
    named(m_mixedCase, 3719);
    m_length = new QLineEdit(this);
    named(m_length, 3721);
    m_prefix = new QLineEdit(this);
    named(m_prefix, 3725);
    m_fixed = new QLineEdit(this);
    named(m_fixed, 4106);
    m_overwrite =
        new QCheckBox(QStringLiteral("&Overwrite all existing values (use this option with care)"), this);
    named(m_overwrite, 3728);
    m_folderOnly = new QCheckBox(QStringLiteral("For this folder onl&y"), this);
    named(m_folderOnly, 3908);
    m_folderName = new QLabel(folderName.isEmpty() ? QStringLiteral("[none]") : folderName, this);
    named(m_folderName, 3909);
    auto* select = new QPushButton(QStringLiteral("Select"), this);
    named(select, 3910);
    m_selectedOnly = new QCheckBox(QStringLiteral("Selected only"), this);
    named(m_selectedOnly, 3911);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    named(m_ok, 1);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    int row = 0;
    layout->addWidget(new QLabel(QStringLiteral("Field"), this), row, 0);
    layout->addWidget(m_fieldList, row, 1);
    layout->addWidget(m_typeText, row++, 2);
    layout->addWidget(m_modes[0], row, 0);
    layout->addWidget(new QLabel(QStringLiteral("starting at"), this), row, 1);
    layout->addWidget(m_start, row, 2);
    layout->addWidget(m_leadingZeros, row++, 3);
    layout->addWidget(m_modes[1], row, 0);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(m_characters[i], row, 1 + i);
    layout->addWidget(m_mixedCase, ++row, 1, 1, 3);
    auto* lengthLabel = new QLabel(QStringLiteral("L&ength of"), this);
    lengthLabel->setBuddy(m_length);
    layout->addWidget(lengthLabel, ++row, 0);
    layout->addWidget(m_length, row, 1);
    layout->addWidget(new QLabel(QStringLiteral("characters"), this), row, 2);
    auto* prefixLabel = new QLabel(QStringLiteral("&Prefix with"), this);
    prefixLabel->setBuddy(m_prefix);
    layout->addWidget(prefixLabel, ++row, 0);
    layout->addWidget(m_prefix, row, 1, 1, 3);
    layout->addWidget(m_modes[2], ++row, 0);
    layout->addWidget(m_fixed, row, 1, 1, 3);
    layout->addWidget(m_overwrite, ++row, 0, 1, 4);
    layout->addWidget(m_folderOnly, ++row, 0);
    layout->addWidget(m_folderName, row, 1);
    layout->addWidget(select, row, 2);
    layout->addWidget(m_selectedOnly, ++row, 0);
    layout->addWidget(m_ok, ++row, 2);
    layout->addWidget(cancel, row, 3);

    // The settings.
    m_modes[std::clamp(m_settings.type, 0, 2)]->setChecked(true);
    // Both stored choices are clamped because they index arrays of three buttons: a stored 7
    // checks button 2, and -1 checks button 0.
    m_characters[std::clamp(m_settings.random, 0, 2)]->setChecked(true);
    m_start->setText(QString::number(m_settings.startNumber));
    m_leadingZeros->setChecked(m_settings.leadingZeros);
    m_mixedCase->setChecked(m_settings.mixedCase);
    m_length->setText(QString::number(m_settings.length));
    m_prefix->setText(m_settings.prefix);
    m_fixed->setText(m_settings.fixed);
    m_overwrite->setChecked(m_settings.overwrite);
    m_folderOnly->setChecked(m_settings.folderOnly);
    // The two restrictions exclude each other, so if both are stored the folder wins.
    m_selectedOnly->setChecked(m_settings.selectedOnly && !m_settings.folderOnly);

    for (QRadioButton* b : m_modes)
        connect(b, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    for (QRadioButton* b : m_characters)
        connect(b, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    connect(m_leadingZeros, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_mixedCase, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // The clicked signal comes from a click and not from setChecked(), so these two handlers can
    // clear each other's box without calling one another. Both boxes may be off.
    connect(m_folderOnly, &QCheckBox::clicked, this,
            [this](bool on)
            {
                if (on)
                    m_selectedOnly->setChecked(false);
            });
    connect(m_selectedOnly, &QCheckBox::clicked, this,
            [this](bool on)
            {
                if (on)
                    m_folderOnly->setChecked(false);
            });
    // Connected only now, because filling the list above already changes its current index, and
    // OnFieldChanged() needs all the controls to exist.
    connect(m_fieldList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnFieldChanged(); });
    connect(select, &QPushButton::clicked, this, [this] { OnSelectFolder(); });
    // The slot is virtual, so this reaches the accept() of this class with its checks.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing above has shown the field type or set the enabled states yet; this first call does
    // both.
    OnFieldChanged();
}

QWidget* CDetailsPopulateDlg::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Turns the item data back into a field index. Data 0 and a list without a current item both give
// -1, which matches no usable type.
int CDetailsPopulateDlg::FieldType() const
{
    const int index = m_fieldList->currentData().toInt();
    return index > 0 && index <= m_fields.GetCount() ? m_fields.GetAt(index - 1).type : -1;
}

// The index of the checked mode button: 0 sequential, 1 random, 2 fixed. The same number is stored
// as the type in the settings.
int CDetailsPopulateDlg::Mode() const
{
    for (int i = 0; i < 3; ++i)
        if (m_modes[i]->isChecked())
            return i;
    return 0;
}

int CDetailsPopulateDlg::Characters() const
{
    for (int i = 0; i < 3; ++i)
        if (m_characters[i]->isChecked())
            return i;
    return 0;
}

void CDetailsPopulateDlg::OnSelectFolder()
{
    QString name;
    // Without a chooser, or when it returns false, the folder and both boxes stay as they are. An
    // empty name with true is a valid choice and shows "[none]".
    if (!m_choose || !m_choose(name))
        return;
    m_folderName->setText(name.isEmpty() ? QStringLiteral("[none]") : name);
    m_folderOnly->setChecked(true);
    m_selectedOnly->setChecked(false);
    UpdateControls();
}

void CDetailsPopulateDlg::OnFieldChanged()
{
    m_typeText->setText(DetailFieldTypeText(FieldType()));
    UpdateControls();
}

// Works out every enabled state afresh from the current choices, so it can be called at any time
// and in any order. Disabled controls keep their contents, which come back when the user returns
// to the earlier choice.
void CDetailsPopulateDlg::UpdateControls()
{
    const int t = FieldType();
    const bool usable = t == DetailFieldText || t == DetailFieldInteger;
    const bool text = t == DetailFieldText;
    const int mode = Mode();
    // An integer field can only take digits, so the button is switched before Characters() is read
    // below. Otherwise the states would be worked out from the old character choice.
    if (t == DetailFieldInteger && mode == 1)
        m_characters[2]->setChecked(true);
    const int characters = Characters();
    m_modes[0]->setEnabled(usable);
    m_modes[1]->setEnabled(usable);
    m_modes[2]->setEnabled(true);
    m_start->setEnabled(usable && mode == 0);
    // Leading zeros exist only in a text; an integer value cannot hold them.
    m_leadingZeros->setEnabled(text && mode == 0);
    m_characters[0]->setEnabled(text && mode == 1);
    m_characters[1]->setEnabled(text && mode == 1);
    m_characters[2]->setEnabled(usable && mode == 1);
    m_mixedCase->setEnabled(text && mode == 1 && (characters == 0 || characters == 1));
    // A sequential number needs a length only when it is filled up with zeros, but a random value
    // needs one for both field types.
    m_length->setEnabled((text && mode == 0 && m_leadingZeros->isChecked()) || (usable && mode == 1));
    m_prefix->setEnabled(usable && (mode == 0 || mode == 1));
    m_fixed->setEnabled(usable && mode == 2);
    m_overwrite->setEnabled(usable);
    // A text field allows every mode. An integer field allows a sequence or random digits, so
    // fixed text keeps OK disabled for it.
    m_ok->setEnabled(text || (t == DetailFieldInteger && (mode == 0 || (mode == 1 && characters == 2))));
}

// Nine digits give at most 999999999, which fits a 32-bit integer, while ten digits may not.
int CDetailsPopulateDlg::MaxLength() const
{
    return FieldType() == DetailFieldInteger ? 9 : 32;
}

// Only random values need a minimum above 1, since short ones would soon repeat. Depends on the
// characters and the case option as they stand now, so accept() asks again at each OK.
int CDetailsPopulateDlg::MinLength() const
{
    if (Mode() != 1 || m_subjects < 1)
        return 1;
    // The shortest length at which there are a thousand times as many values as subjects,
    // counted with the characters the draw really uses (no vowels or look-alikes; a number
    // never starts with 0).
    const int characters = Characters();
    // The case box may still be checked while it is disabled for numbers, so it is ignored there.
    const bool mixed = m_mixedCase->isChecked() && characters != 2;
    const double first = PopulateAlphabetSize(characters, mixed, true);
    const double other = PopulateAlphabetSize(characters, mixed, false);
    const double needed = std::log(double(m_subjects) * 1000.0);
    // With fewer than two later characters the logarithm below would be zero or not finite, and it
    // is a divisor.
    if (other < 2)
        return 1;
    // Solves first * other^(length - 1) >= subjects * 1000. With 50 subjects, 9 possible first
    // characters and 10 later ones this gives about 4.74, so 5: 90000 values cover the 50000
    // needed, where length 4 has only 9000.
    const double length = 1.0 + (needed - std::log(first)) / std::log(other);
    // The small deduction absorbs rounding errors. With 9 subjects and the same 9 and 10
    // characters the result is exactly 4, and a tiny excess would otherwise make it 5.
    return std::max(1, int(std::ceil(length - 1e-9)));
}

void CDetailsPopulateDlg::accept()
{
    bool ok = false;
    const int length = m_length->text().trimmed().toInt(&ok);
    // Only an enabled box can stop OK, because the user could not correct a disabled one. On
    // failure the dialog stays open with the text selected for retyping.
    if (m_length->isEnabled() && (!ok || length < MinLength() || length > MaxLength()))
    {
        GetUiServices().MessageBox(
            QStringLiteral("Please enter an integer between %1 and %2.").arg(MinLength()).arg(MaxLength()),
            ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
        m_length->setFocus();
        m_length->selectAll();
        return;
    }
    bool startOk = false;
    const int start = m_start->text().trimmed().toInt(&startOk);
    if (m_start->isEnabled() && !startOk)
    {
        // "12a" is no start number: it would start at 0.
        GetUiServices().MessageBox(QStringLiteral("Please enter an integer."), ApplicationName(),
                                   MB_OK | MB_ICONEXCLAMATION);
        m_start->setFocus();
        m_start->selectAll();
        return;
    }
    const int index = m_fieldList->currentData().toInt();
    m_settings.field = index > 0 ? m_fields.GetAt(index - 1).name.toLower() : QString();
    m_settings.type = Mode();
    m_settings.random = Characters();
    // A disabled box may hold text that is no number. The earlier start number is then kept
    // instead of the 0 that toInt() returns; the length below is treated alike.
    if (startOk)
        m_settings.startNumber = start;
    m_settings.leadingZeros = m_leadingZeros->isChecked();
    m_settings.mixedCase = m_mixedCase->isChecked();
    if (ok)
        m_settings.length = length;
    m_settings.prefix = m_prefix->text();
    m_settings.fixed = m_fixed->text();
    m_settings.overwrite = m_overwrite->isChecked();
    m_settings.folderOnly = m_folderOnly->isChecked();
    m_settings.selectedOnly = m_selectedOnly->isChecked();
    QDialog::accept();
}
