/*
 * Builds the bar's controls and keeps them in step with the shared CPoses settings. Create makes
 * the widgets, loads the current settings into them and only then connects the handlers, so
 * loading writes nothing back. After that a changed setting goes from its control to a CPoses
 * setter, while outside events arrive through OnEvent. TakeValues copies the controls into
 * members, and EnableControls reads those members, so a changed radio button needs TakeValues
 * first.
 */
#include "plenwick/match/poses/PosesToolsDlg.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/match/poses/Poses.h"
#include "plenwick/match/poses/PosesOwners.h"
#include "shared/foundation/ErrorReporting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CPosesToolsDlg::CPosesToolsDlg(CTheDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("dialog723"));
}

CPosesToolsDlg::~CPosesToolsDlg() = default;

// Looks a check box up by the number in its object name, as in "check3493". An unknown id gives
// null.
QCheckBox* CPosesToolsDlg::Check(int id) const
{
    switch (id)
    {
    case 3493:
        return m_primary;
    case 3494:
        return m_pose;
    case 3495:
        return m_retouch;
    case 3500:
        return m_autoNext;
    default:
        return nullptr;
    }
}

bool CPosesToolsDlg::Create(EventSource* application)
{
    // Each control ends up with a Qt parent at or below this widget, which deletes it; the member
    // pointers own nothing.
    auto* layout = new QVBoxLayout(this);
    auto* assign = new QGroupBox(QStringLiteral("Assign poses"), this);
    auto* assignLayout = new QVBoxLayout(assign);
    auto* group = new QButtonGroup(this);
    const char* texts[] = {"Off", "From set", "Numbered 1 to "};
    // The index is the position in m_radios, the button-group id and the Assign value at once: i =
    // 2 gives the button named radio3498, which stands for Assign 2.
    for (int i = 0; i < 3; ++i)
    {
        m_radios[i] = new QRadioButton(QString::fromLatin1(texts[i]), assign);
        m_radios[i]->setObjectName(QStringLiteral("radio%1").arg(3496 + i));
        group->addButton(m_radios[i], i);
    }
    m_sets = new QComboBox(assign);
    m_sets->setObjectName(QStringLiteral("combo3491"));
    m_number = new QLineEdit(assign);
    m_number->setObjectName(QStringLiteral("edit3492"));
    m_number->setMaximumWidth(40);
    assignLayout->addWidget(m_radios[0]);
    assignLayout->addWidget(m_radios[1]);
    assignLayout->addWidget(m_sets);
    auto* numbered = new QHBoxLayout();
    numbered->addWidget(m_radios[2]);
    numbered->addWidget(m_number);
    assignLayout->addLayout(numbered);
    layout->addWidget(assign);
    auto* look = new QGroupBox(QStringLiteral("Look for subjects that"), this);
    auto* lookLayout = new QVBoxLayout(look);
    m_primary = new QCheckBox(QStringLiteral("have no primary image"), look);
    m_primary->setObjectName(QStringLiteral("check3493"));
    m_pose = new QCheckBox(QStringLiteral("are missing poses"), look);
    m_pose->setObjectName(QStringLiteral("check3494"));
    m_retouch = new QCheckBox(QStringLiteral("require retouching"), look);
    m_retouch->setObjectName(QStringLiteral("check3495"));
    m_getNext = new QPushButton(QStringLiteral("Get next"), look);
    m_getNext->setObjectName(QStringLiteral("button35250"));
    m_autoNext = new QCheckBox(QStringLiteral("Auto get next"), look);
    m_autoNext->setObjectName(QStringLiteral("check3500"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_primary, m_pose, m_retouch, m_getNext, m_autoNext})
        lookLayout->addWidget(w);
    layout->addWidget(look);
    layout->addStretch();

    if (application)
        application->Connect(this);
    m_document.Connect(this);
    CPoses& poses = CPoses::Instance();
    poses.Connect(this);
    FillSets();
    // An Assign value other than 1 or 2 loads as 0, so m_radio can index m_radios.
    m_radio = poses.Assign == 1 ? 1 : (poses.Assign == 2 ? 2 : 0);
    m_numberValue = poses.AssignToNumber;
    m_radios[m_radio]->setChecked(true);
    m_number->setText(QString::number(m_numberValue));
    m_primary->setChecked(poses.FindRequiresPrimary);
    m_pose->setChecked(poses.FindRequiresPose);
    m_retouch->setChecked(poses.FindRequiresRetouching);
    m_autoNext->setChecked(poses.AutoFindNext);
    EnableControls();

    // Qt does not support exceptions leaving a slot, so the handlers below run their work through
    // this wrapper, which catches and reports them.
    auto guarded = [](const std::function<void()>& work)
    {
        try
        {
            work();
        }
        catch (...)
        {
            ReportCurrentException();
        }
    };
    // idClicked comes from a click, not from setChecked. TakeValues must run first because both
    // the argument of SetAssign and EnableControls depend on m_radio.
    connect(group, &QButtonGroup::idClicked, this,
            [this, guarded](int)
            {
                guarded(
                    [this]
                    {
                        TakeValues();
                        CPoses::Instance().SetAssign(m_radio == 1 ? 1 : (m_radio == 2 ? 2 : 0));
                        EnableControls();
                    });
            });
    connect(m_sets, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, guarded](int index)
            {
                // FillSets clears and refills the list, which moves the current index; without
                // this test a refill could overwrite CurrentSet with a set nobody chose.
                if (m_filling)
                    return;
                guarded(
                    [this, index]
                    {
                        TakeValues();
                        CPoses& settings = CPoses::Instance();
                        // The index is -1 when nothing is selected. Otherwise it is also the
                        // position in Sets, because FillSets adds the entries in that order.
                        if (index >= 0 && index < int(settings.Sets.size()))
                            settings.SetCurrentSet(settings.Sets[size_t(index)].key);
                    });
            });
    connect(m_number, &QLineEdit::textChanged, this,
            [this, guarded](const QString&)
            {
                guarded(
                    [this]
                    {
                        bool ok = false;
                        const int n = m_number->text().trimmed().toInt(&ok);
                        // textChanged fires while the user is still typing, so unfinished text
                        // must change nothing: "4" stores 4, while "", "x" and "0" leave the
                        // number in CPoses as it was.
                        if (ok && n > 0)
                        {
                            m_numberValue = n;
                            CPoses::Instance().SetAssignToNumber(n);
                        }
                    });
            });
    for (QCheckBox* check : {m_primary, m_pose, m_retouch})
        connect(check, &QCheckBox::clicked, this,
                [this, guarded]
                {
                    guarded(
                        [this]
                        {
                            CPoses::Instance().SetFindRequirements(
                                m_primary->isChecked(), m_pose->isChecked(), m_retouch->isChecked());
                        });
                });
    connect(m_autoNext, &QCheckBox::clicked, this,
            [this, guarded]
            { guarded([this] { CPoses::Instance().SetAutoFindNext(m_autoNext->isChecked()); }); });
    connect(m_getNext, &QPushButton::clicked, this,
            [this, guarded]
            {
                guarded(
                    [this]
                    {
                        // Calling an empty std::function would throw, so without a sink the button
                        // does nothing.
                        if (m_command)
                            m_command(PosesCommandId::GetNext);
                    });
            });
    return true;
}

void CPosesToolsDlg::TakeValues()
{
    m_radio =
        m_radios[1]->isChecked() ? 1 : (m_radios[2]->isChecked() ? 2 : (m_radios[0]->isChecked() ? 0 : -1));
    m_setIndex = m_sets->currentIndex();
    bool ok = false;
    const int n = m_number->text().trimmed().toInt(&ok);
    if (ok)
        m_numberValue = n;
}

void CPosesToolsDlg::EnableControls()
{
    m_sets->setEnabled(m_radio == 1);
    m_number->setEnabled(m_radio == 2);
}

void CPosesToolsDlg::FillSets()
{
    m_filling = true;
    m_sets->setUpdatesEnabled(false);
    m_sets->clear();
    m_setIndex = -1;
    const CPoses& poses = CPoses::Instance();
    // With the keys "a" and "b" and CurrentSet "b", m_setIndex ends as 1; with no match it stays
    // -1.
    for (int i = 0; i < int(poses.Sets.size()); ++i)
    {
        m_sets->addItem(poses.Sets[size_t(i)].description);
        if (poses.Sets[size_t(i)].key == poses.CurrentSet)
            m_setIndex = i;
    }
    m_sets->setUpdatesEnabled(true);
    // Qt may select the first entry by itself when an empty list is filled, so the index is set
    // explicitly, even to -1, which leaves nothing selected.
    m_sets->setCurrentIndex(m_setIndex);
    m_filling = false;
}

// The event's type alone decides. A new or opened job only copies the controls into the members
// again; a change of the sets rebuilds the list.
int CPosesToolsDlg::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        TakeValues();
    else if (dynamic_cast<const PosesSetsChange*>(event))
        FillSets();
    return 0;
}
