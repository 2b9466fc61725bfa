/*
 * Edits two process-wide import records, the on/off switch behind ImportingOn() and the placement
 * record from GetImageImportPosition(). The constructor loads the widgets from them before it
 * connects any signal; after that, user actions write straight back with no OK step. Pausing or
 * resuming also fires an event through the document, and OnEvent sets the pause box from the
 * switch again. The panel is a sink of the document, which must outlive it.
 */
#include "plenwick/images/import/dialogs/ImagesImportPanelDlg.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/import/ImportSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CImagesImportPanelDlg::CImagesImportPanelDlg(CTheDocument& document, QWidget* parent)
    : QWidget(parent), m_doc(document)
{
    setObjectName(QStringLiteral("ImagesImportPanel"));
    m_pause = new QCheckBox(QStringLiteral("&Pause importing"), this);
    m_pause->setObjectName(QStringLiteral("check3006"));
    m_follow = new QCheckBox(QStringLiteral("&Follow imported images"), this);
    m_follow->setObjectName(QStringLiteral("check3007"));
    m_group =
        new QGroupBox(QStringLiteral("Incoming images (for files with sequentially numbered images)"), this);
    m_group->setObjectName(QStringLiteral("group3010"));
    m_reverse = new QCheckBox(QStringLiteral("Re&verse order"), m_group);
    m_reverse->setObjectName(QStringLiteral("check1811"));
    const char* texts[3] = {"To &end", "&Insert", "&Replace"};
    const char* names[3] = {"radio1808", "radio1809", "radio1810"};
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->addWidget(m_reverse);
    for (int i = 0; i < 3; ++i)
    {
        m_placement[i] = new QRadioButton(QString::fromLatin1(texts[i]), m_group);
        m_placement[i]->setObjectName(QString::fromLatin1(names[i]));
        groupLayout->addWidget(m_placement[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pause);
    layout->addWidget(m_follow);
    layout->addWidget(m_group);

    const ImageImportPosition& position = GetImageImportPosition();
    m_pause->setChecked(!ImportingOn());
    m_follow->setChecked(position.followImages);
    m_reverse->setChecked(position.fromStart);
    // The array index is the stored mode: 0 end, 1 insert, 2 replace. Another value, such as 5,
    // selects 0.
    m_placement[position.mode == 1 || position.mode == 2 ? position.mode : 0]->setChecked(true);

    // OnPause flips the switch, so it hangs on clicked, which a programmatic setChecked does not
    // emit.
    connect(m_pause, &QCheckBox::clicked, this, [this] { OnPause(); });
    connect(m_follow, &QCheckBox::toggled, this,
            [this](bool on)
            {
                GetImageImportPosition().followImages = on;
                UpdateControls();
            });
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{m_reverse, m_placement[0], m_placement[1], m_placement[2]})
        connect(b, &QAbstractButton::toggled, this,
                [this]
                {
                    ReadPlacement();
                    UpdateControls();
                });
    UpdateControls();
    m_doc.Connect(this);
}

CImagesImportPanelDlg::~CImagesImportPanelDlg()
{
    m_doc.Disconnect(this);
}

void CImagesImportPanelDlg::ReadPlacement()
{
    ImageImportPosition& position = GetImageImportPosition();
    position.fromStart = m_reverse->isChecked();
    position.mode = 0;
    for (int i = 0; i < 3; ++i)
        if (m_placement[i]->isChecked())
            position.mode = i;
}

// Fires a request whose fields the listeners fill in before FireEvent returns. An id the document
// no longer has also gives 0.
int CImagesImportPanelDlg::SelectedImageNumber()
{
    ImageSelectionRequestEvent request;
    m_doc.FireEvent(request);
    if (request.count != 1 || request.id.IsEmpty() || !m_doc.ImageExists(request.id))
        return 0;
    return m_doc.GetImageNumber(request.id);
}

void CImagesImportPanelDlg::OnPause()
{
    ImportingOn() = !ImportingOn();
    ReadPlacement();
    ImageImportPosition& position = GetImageImportPosition();
    // Insert and replace take their place from the selection at this moment, stored zero-based:
    // image 7 gives position 6. Without a single selected image the earlier position stays.
    if (position.mode == 1 || position.mode == 2)
    {
        const int number = SelectedImageNumber();
        if (number > 0)
            position.position = number - 1;
    }
    UpdateControls();
    // Fired last, because listeners such as OnEvent read the switch when the event arrives.
    m_doc.FireEvent(ImageImportGoEvent(m_pause->isChecked()));
}

void CImagesImportPanelDlg::UpdateControls()
{
    const bool paused = !ImportingOn();
    const bool sequential =
        m_doc.IsOpen() && !m_doc.IsReadOnly() && !m_doc.HasIndexedImages(CTheDocument::IndividualImageType());
    // SelectedImageNumber comes last so that no request is fired unless the import is paused and
    // the job is open, writable and sequential. With two images selected, "To end" stays usable
    // while insert and replace are greyed.
    const bool one = paused && sequential && SelectedImageNumber() > 0;
    m_group->setEnabled(paused && sequential);
    m_reverse->setEnabled(paused && sequential);
    m_placement[0]->setEnabled(paused && sequential);
    m_placement[1]->setEnabled(one);
    m_placement[2]->setEnabled(one);
}

int CImagesImportPanelDlg::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event) ||
        dynamic_cast<const FileCloseEvent*>(event) || dynamic_cast<const PropertiesChangeEvent*>(event))
        UpdateControls();
    else if (dynamic_cast<const ImageSelectionChangeEvent*>(event) && !ImportingOn())
        UpdateControls();
    else if (dynamic_cast<const ImageImportGoEvent*>(event))
    {
        // The switch may have been changed elsewhere, so the box follows it, silently.
        const QSignalBlocker block(m_pause);
        m_pause->setChecked(!ImportingOn());
        UpdateControls();
    }
    return 0;
}
