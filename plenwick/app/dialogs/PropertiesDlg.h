// CPropertiesDlg: the "File Properties" sheet of a job file: how its images are numbered
// (page "General") and the stored and preview bitmap budgets of imported images (page "Bitmap
// sizes", whose "Set as default" sets the preview budget of new job files for the rest of the
// run).
//
// Entry point for the program: InstallFilePropertiesDialog() once at start-up makes the job
// file's File > Properties command show this sheet.
#pragma once

#include "shared/window/PropertySheet.h"

class QLineEdit;
class QRadioButton;
class CPropertiesDlg;

class CPropertiesGeneralPpg : public CPropertyPage
{
public:
    explicit CPropertiesGeneralPpg(CPropertiesDlg& sheet);
    void OnInitPage();
    void OnOK() override;

private:
    CPropertiesDlg& m_sheet;
    QRadioButton* m_sequential;
    QRadioButton* m_indexed;
};

class CPropertiesSizesPpg : public CPropertyPage
{
public:
    explicit CPropertiesSizesPpg(CPropertiesDlg& sheet);
    void OnInitPage();
    /// Refuses to be left while an edit holds no number.
    BOOL OnKillActive() override;
    void OnOK() override;
    /// "Set as &default": the preview edit, in bytes, becomes the default of new job files.
    void OnSetAsDefault();

private:
    bool Exchange(int& stored, int& preview);
    void EnableStoredEdit();

    CPropertiesDlg& m_sheet;
    QRadioButton* m_keepOriginal;
    QRadioButton* m_adjust;
    QLineEdit* m_storedEdit;
    QLineEdit* m_previewEdit;
};

class CPropertiesDlg : public CPropertySheet
{
public:
    explicit CPropertiesDlg(QWidget* parent);

    bool m_indexed = false;      // false: numbered in sequence
    bool m_primaryFirst = false; // carried unchanged
    int m_storedSize = 0;        // KiB, 0 keeps the original size
    int m_previewSize = 0;       // KiB
    QString m_text;              // carried unchanged

    CPropertiesGeneralPpg& GeneralPage() { return m_general; }
    CPropertiesSizesPpg& SizesPage() { return m_sizes; }

protected:
    void OnInitDialog() override;

private:
    CPropertiesGeneralPpg m_general;
    CPropertiesSizesPpg m_sizes;
};

/// Makes the job file's properties operation run CPropertiesDlg modally.
void InstallFilePropertiesDialog();
