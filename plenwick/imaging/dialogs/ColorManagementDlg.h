// CColorManagementDlg: the "Color Management" sheet of the File command "Color management ...":
// the Basics page edits the process-wide settings, the Bitmaps page the colour space of the open
// job's individual images and the default space of new jobs.
#pragma once

#include "shared/window/PropertySheet.h"

#include <QString>

#include <vector>

class CTheDocument;
class CColorManagementDlg;
class QCheckBox;
class QLineEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

/// One row of the working-space list: id 0 with an empty name is a separator, id 0 with a name
/// the "Load..." row.
struct ColorSpaceEntry
{
    int id = 0;
    QString path; // empty for standard spaces, "None" and the job's own profile
    QString name;
    QString manufacturer;
    QString model;
    QString copyright;
    bool IsSeparator() const { return id == 0 && name.isEmpty(); }
};

class CColorManagementBasicsPpg : public CPropertyPage
{
public:
    explicit CColorManagementBasicsPpg(CColorManagementDlg& sheet);
    BOOL OnSetActive() override;
    /// Refuses a monitor profile that the screen cannot be drawn in, with a message.
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void OnOK() override;
    /// Shows the values below (again, when the page was made before they were set).
    void OnInitPage();

    bool created = false;
    // What the page shows and, after OK, what it chose.
    bool enabled = false;
    bool softProof = false;
    int intent = 0;
    /// The screen's profile file; empty: the display's own profile, else sRGB.
    QString monitorProfile;

private:
    void UpdateEnabling();
    void OnBrowseMonitorProfile();

    CColorManagementDlg& m_sheet;
    QCheckBox* m_enable;
    QRadioButton* m_faithful;
    QRadioButton* m_proof;
    QComboBox* m_intent;
    QLineEdit* m_monitor;
    QPushButton* m_browse;
};

class CColorManagementBitmapsPpg : public CPropertyPage
{
public:
    /// The negative results of the list operations.
    enum Err : int
    {
        ErrList = -1,
        ErrSpace = -2,
        ErrMemory = -3,
        ErrTooLong = -4,
        ErrFile = -5,
        ErrNotProfile = -6,
        ErrNotRgbSource = -7,
    };
    /// The message of an error, empty for those that show none.
    static QString ErrorText(int err);

    explicit CColorManagementBitmapsPpg(CColorManagementDlg& sheet);
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void OnOK() override;

    /// Reads the job's space of the individual images (before the sheet opens).
    void LoadFromDocument(CTheDocument* document);
    /// Fills the list; false when filling failed.
    bool FillList();
    /// A profile file as a row before `index` (appended for a negative index or past the end);
    /// the row's index, or an Err.
    int AddProfile(int index, const QString& path, bool noClassCheck, bool force);
    /// Selects the first row of `id` (for -2 also of `path`), adding a profile file that is not
    /// listed; the row's index or an Err.
    int SelectSpace(int id, const QString& path, bool noClassCheck, bool force);
    int SelectJobSpace();
    /// The user picked row `index` in the list.
    void OnSelChange(int index);
    void OnSetDefault();

    const std::vector<ColorSpaceEntry>& Rows() const { return m_rows; }
    int Selection() const { return m_sel; }
    const ColorSpaceEntry& JobEntry() const { return m_job; }
    bool LoadError() const { return m_loadError; }
    QString Description() const;
    QString Status() const;
    bool created = false;

    // Handed to the sheet on OK.
    int chosenId = 0;
    QString chosenPath;
    bool changed = false;

private:
    void Select(int index);
    void UpdateStatus();

    CColorManagementDlg& m_sheet;
    std::vector<ColorSpaceEntry> m_rows;
    int m_sel = -1;
    int m_imageType = -2;
    ColorSpaceEntry m_job;
    bool m_loadError = false;
    bool m_filling = false;
    QComboBox* m_list;
    QLabel* m_description;
    QLabel* m_path;
    QLabel* m_icon;
    QLabel* m_status;
    QPushButton* m_setDefault;
};

class CColorManagementDlg : public CPropertySheet
{
public:
    CColorManagementDlg(QWidget* parent, CTheDocument* document);

    /// Copies the settings into the Basics page, lets the Bitmaps page read the job, then runs
    /// the sheet; its result (1 OK, 0 Cancel, 3 when the list could not be filled).
    int DoModal();
    /// The same preparation without running (tests show the sheet themselves).
    void Prepare();
    /// Called by each page's OK with its index (Basics 0, Bitmaps 1).
    BOOL Apply(int pageIndex);

    CColorManagementBasicsPpg& Basics() { return m_basics; }
    CColorManagementBitmapsPpg& Bitmaps() { return m_bitmaps; }
    CTheDocument* Document() const { return m_document; }

private:
    CTheDocument* m_document;
    CColorManagementBasicsPpg m_basics;
    CColorManagementBitmapsPpg m_bitmaps;
};

/// The command 32826: runs the sheet with `parent` and the job document; true after OK.
bool RunColorManagementDialog(QWidget* parent, CTheDocument* document);
