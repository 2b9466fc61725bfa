/*
 * Adds a panel to Qt's file chooser that asks whether a file is kept as a reference and whether
 * its path is remembered. The answers live in one settings object shared by the whole process: the
 * constructor reads it and the end of the dialog writes it. LoadGraphicDialogSettings and
 * SaveGraphicDialogSettings move that object from and to the profile, so a choice lasts beyond the
 * process only if the save function runs afterwards.
 */
#include "shared/design/dialogs/FileGraphicOpenDlg.h"

#include "platform/win/RegistryStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
constexpr char16_t kSection[] = u"Graphics";
} // namespace

GraphicsSettings& GetGraphicDialogSettings()
{
    // Made on the first call and handed out by reference, so a change by one caller is seen by the
    // others at once.
    static GraphicsSettings settings;
    return settings;
}

void LoadGraphicDialogSettings(const RegistryStore& profile)
{
    GraphicsSettings& s = GetGraphicDialogSettings();
    // The present values are passed as the defaults, so the ones set in GraphicsSettings serve
    // where the profile has none.
    s.path = QString::fromStdU16String(profile.GetProfileString(kSection, u"Path", s.path.toStdU16String()));
    s.reference = profile.GetProfileInt(kSection, u"Reference", s.reference ? 1 : 0) != 0;
    s.keepPath = profile.GetProfileInt(kSection, u"KeepPath", s.keepPath ? 1 : 0) != 0;
}

void SaveGraphicDialogSettings(RegistryStore& profile)
{
    const GraphicsSettings& s = GetGraphicDialogSettings();
    profile.WriteProfileString(kSection, u"Path", s.path.toStdU16String());
    profile.WriteProfileInt(kSection, u"Reference", s.reference ? 1 : 0);
    profile.WriteProfileInt(kSection, u"KeepPath", s.keepPath ? 1 : 0);
}

QStringList CFileGraphicOpenDlg::Filters()
{
    // The vector files are those the engine reads: SVG documents (it reads no metafiles).
    return {QStringLiteral("Graphic Files (*.bmp *.png *.jpg *.tif *.svg)"),
            QStringLiteral("Bitmap Files (*.bmp *.png *.jpg *.tif)"), QStringLiteral("Vector Files (*.svg)"),
            QStringLiteral("All Files (*)")};
}

CFileGraphicOpenDlg::CFileGraphicOpenDlg(const QString& title, const QString& folder, QWidget* parent)
    : QFileDialog(parent, title, folder)
{
    // Has to come before layout() is used below: Qt's own dialog has a grid that can take the
    // panel, a native one does not.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters(Filters());

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("623"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reference = new QCheckBox(
        QStringLiteral("For graphic files open as a &reference only, when printing access &original file"),
        panel);
    m_keepPath = new QRadioButton(QStringLiteral("&Remember the actual path of the file"), panel);
    m_discardPath =
        new QRadioButton(QStringLiteral("&Discard the path and search for the file when required"), panel);
    m_hint = new QLabel(
        QStringLiteral("(set the search path(s) for files in File, Options, Paths, Graphics or Images)"),
        panel);
    auto* group = new QButtonGroup(panel);
    group->addButton(m_keepPath, 0);
    group->addButton(m_discardPath, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_reference, m_keepPath, m_discardPath, m_hint})
        layout->addWidget(w);
    // Rows count from 0, so rowCount() names the first free row below the chooser's own controls,
    // and the panel spans all its columns.
    if (auto* grid = qobject_cast<QGridLayout*>(this->layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());

    // Initialisation from the settings.
    const GraphicsSettings& s = GetGraphicDialogSettings();
    m_reference->setChecked(s.reference);
    (s.keepPath ? m_keepPath : m_discardPath)->setChecked(true);
    // setChecked does not emit clicked, so the dependent controls are brought into line by hand
    // once.
    OnReferenceClicked();
    connect(m_reference, &QCheckBox::clicked, this, [this] { OnReferenceClicked(); });
    // The panel's choices are kept whatever the user chose, also on Cancel.
    connect(this, &QDialog::finished, this, [this] { SavePanel(); });
}

CFileGraphicOpenDlg::~CFileGraphicOpenDlg() = default;

void CFileGraphicOpenDlg::OnReferenceClicked()
{
    // Only the enabled state changes; the choice between the two radio buttons survives switching
    // the reference off and on.
    const bool on = m_reference->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_keepPath, m_discardPath, m_hint})
        w->setEnabled(on);
}

void CFileGraphicOpenDlg::SavePanel()
{
    // The folder in the settings is left alone, because the code that opens the chooser stores it.
    GraphicsSettings& s = GetGraphicDialogSettings();
    s.reference = m_reference->isChecked();
    s.keepPath = m_keepPath->isChecked();
}
