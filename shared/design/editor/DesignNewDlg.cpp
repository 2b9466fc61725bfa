/*
 * Offers the kinds of design as a grid of buttons, where a click stores the kind and accepts the
 * dialog, while Cancel rejects it and leaves Kind() at -1.
 */
#include "shared/design/editor/DesignNewDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>

CDesignNewDlg::CDesignNewDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("580"));
    setWindowTitle(QStringLiteral("New Design"));
    // The id only names the button object; the kind is what the caller gets. Kinds are not
    // consecutive: 3 and 4 have no button.
    struct Choice
    {
        int id;
        int kind;
        const char* caption;
    } const choices[] = {
        {3078, 0, "Pack &layout"},       {3079, 1, "Pack &plate"},      {3080, 2, "&Sized pack plate"},
        {3105, 5, "Composite pa&ge"},    {3106, 6, "Composite &block"}, {3107, 7, "Composite boa&rd"},
        {3415, 8, "S&ubject strip"},     {3416, 9, "&Folder header"},   {3081, 10, "S&heet layout"},
        {4035, 11, "Order &item strip"}, {4036, 12, "&Order header"},   {4226, 13, "Pac&kage"},
    };
    auto* grid = new QGridLayout(this);
    int i = 0;
    for (const Choice& c : choices)
    {
        auto* button = new QPushButton(QString::fromLatin1(c.caption), this);
        button->setObjectName(QString::number(c.id));
        // A push button in a QDialog is auto-default otherwise, and Enter could then pick a kind.
        button->setAutoDefault(false);
        // Three buttons a row: the button with i = 7 lands in row 2, column 1. The twelve choices
        // fill rows 0 to 3, so Cancel sits in row 4 and has to move if a thirteenth is added.
        grid->addWidget(button, i / 3, i % 3);
        connect(button, &QPushButton::clicked, this,
                [this, kind = c.kind]
                {
                    m_kind = kind;
                    accept();
                });
        ++i;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 4, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
