/*
 * Shows four tag texts in four like-built groups and writes them back on OK. The constructor, the
 * field menu and accept() all rely on one index rule: group i edits tag part i + 1, since part 0
 * has no group of its own. The tags stay unchanged while the user types, because only accept()
 * writes to them. The field menu works on whichever edit has the focus.
 */
#include "plenwick/details/pages/DetailsTagsDlg.h"

#include "shared/foundation/MenuItem.h"
#include "shared/foundation/UiServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace
{
// The fixed texts and control numbers of one group. The "Specific" button has no entry: its number
// is `first` + 1.
struct GroupText
{
    const char* caption;
    int edit;
    int first;
    const char* firstText;
};
// The order is that of the tag parts: row 0 is part 1 and row 3 is part 4. Moving a row would load
// and store its text under another part.
constexpr GroupText Groups[4] = {
    {"Uniquely identifying text for item", 3102, 3103, "Use default"},
    {"Identifying text when displayed in match table", 3022, 3023, "Use default"},
    {"Text to use for sorting [sort-tag]", 3025, 3026, "None, use unique text"},
    {"Friendly (customer) text for item", 3561, 3562, "Use default"},
};
} // namespace

// The tags are held by reference and must outlive the dialog. The fields are copied, and a null
// pointer becomes an empty list plus a flag.
CDetailsTagsDlg::CDetailsTagsDlg(DetailsTags& tags, const DetailsFields* fields, QWidget* parent)
    : QDialog(parent), m_tags(tags), m_fields(fields ? *fields : DetailsFields()),
      m_hasFields(fields != nullptr)
{
    setObjectName(QStringLiteral("dialog543"));
    setWindowTitle(QStringLiteral("Details Tag Text"));
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 4; ++i)
    {
        const GroupText& g = Groups[i];
        auto* box = new QGroupBox(QString::fromLatin1(g.caption), this);
        auto* boxLayout = new QVBoxLayout(box);
        auto* radios = new QHBoxLayout;
        auto* group = new QButtonGroup(box);
        m_radios[i][0] = new QRadioButton(QString::fromLatin1(g.firstText), box);
        m_radios[i][0]->setObjectName(QStringLiteral("button%1").arg(g.first));
        m_radios[i][1] = new QRadioButton(QStringLiteral("Specific"), box);
        m_radios[i][1]->setObjectName(QStringLiteral("button%1").arg(g.first + 1));
        group->addButton(m_radios[i][0]);
        group->addButton(m_radios[i][1]);
        radios->addWidget(m_radios[i][0]);
        radios->addWidget(m_radios[i][1]);
        radios->addStretch();
        boxLayout->addLayout(radios);
        m_edits[i] = new QPlainTextEdit(box);
        m_edits[i]->setObjectName(QStringLiteral("edit%1").arg(g.edit));
        // Tab moves to the next control, so a tab character cannot be typed into a tag text.
        m_edits[i]->setTabChangesFocus(true);
        boxLayout->addWidget(m_edits[i]);
        layout->addWidget(box);

        // Only specific texts can be written.
        m_radios[i][1]->setChecked(true);
        m_radios[i][0]->setEnabled(false);
        // A stored line feed is a line break of the edit, and comes back as one line feed.
        m_edits[i]->setPlainText(m_tags[i + 1].text);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Insert field:"), this));
    m_insert = new QPushButton(this);
    m_insert->setObjectName(QStringLiteral("static3031"));
    m_insert->setText(QStringLiteral("@<>"));
    m_insert->setFocusPolicy(Qt::NoFocus); // the edit keeps the focus while the menu is open
    bottom->addWidget(m_insert);
    bottom->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("button1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    connect(m_insert, &QPushButton::clicked, this, [this] { OnInsertField(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_edits[0]->setFocus();
}

void CDetailsTagsDlg::OnInsertField()
{
    if (!m_hasFields || m_fields.GetCount() == 0)
        return;
    // The target is found before the menu opens, and without a focused edit no menu appears, as
    // there would be no place for the token.
    QPlainTextEdit* target = nullptr;
    for (QPlainTextEdit* edit : m_edits)
        if (QApplication::focusWidget() == edit)
            target = edit;
    if (!target)
        return;
    std::vector<MenuItem> items;
    // Command numbers start at 1 because the menu returns 0 when it is closed without a choice.
    // Field 0 is command 1, so the chosen number is reduced by one below.
    for (int i = 0; i < m_fields.GetCount(); ++i)
        items.push_back(MenuItem::Command(UINT(i + 1), m_fields.GetAt(i).name));
    const QPoint at = QCursor::pos();
    const UINT chosen = GetUiServices().TrackPopupMenu(items, at.x(), at.y(), TPM_RETURNCMD | TPM_NONOTIFY);
    if (chosen == 0 || int(chosen) > m_fields.GetCount())
        return;
    // insertText is one step of the edit's undo.
    target->textCursor().insertText(QStringLiteral("@<%1>").arg(m_fields.GetAt(int(chosen) - 1).name));
}

void CDetailsTagsDlg::accept()
{
    for (int i = 0; i < 4; ++i)
        m_tags[i + 1].text = m_edits[i]->toPlainText();
    // Copied after the loop, so that part 0 gets the new text of part 1 and not the one from
    // before the edit.
    m_tags[0].text = m_tags[1].text;
    QDialog::accept();
}
