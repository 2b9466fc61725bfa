// The five pages of the options sheet.
#pragma once

#include "shared/window/PropertySheet.h"

#include <QStringList>

#include <array>

class COptionsDlg;
class COptionsPathsPpgDlg;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

/// "General": units, page view size, image-editing program, thumbnail scaling.
class COptionsGeneralPpg : public CPropertyPage
{
public:
    explicit COptionsGeneralPpg(COptionsDlg& sheet);
    void OnInitPage();
    void OnOK() override;

private:
    void OnUnits(bool millimetres);
    void OnBrowse();

    COptionsDlg& m_sheet;
    QRadioButton* m_inches;
    QRadioButton* m_millimetres;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QLineEdit* m_editor;
    QRadioButton* m_resize;
    QRadioButton* m_resample;
    bool m_shownInMillimetres = false;
};

/// "ZQB Default": the aspect ratios and detail fields of new job files.
class COptionsDefaultPpg : public CPropertyPage
{
public:
    explicit COptionsDefaultPpg(COptionsDlg& sheet);
    void OnEditAspectRatios();
    void OnImportAspectRatios();
    void OnEditDetailFields();
    void OnImportDetailFields();

private:
    COptionsDlg& m_sheet;
};

/// "ZQB Paths": the user's folder lists of images, graphics and templates, one tab each.
class COptionsPathsPpg : public CPropertyPage
{
public:
    explicit COptionsPathsPpg(COptionsDlg& sheet);
    void OnInitPage();
    void OnOK() override;
    COptionsPathsPpgDlg* Editor(int tab) const { return m_editors[size_t(tab)]; }
    QTabWidget* Tabs() const { return m_tabs; }

private:
    COptionsDlg& m_sheet;
    QTabWidget* m_tabs;
    std::array<COptionsPathsPpgDlg*, 3> m_editors{};
};

/// "Image Correct": keyboard colour correction and image-view options.
class COptionsImageCorrectPpg : public CPropertyPage
{
public:
    explicit COptionsImageCorrectPpg(COptionsDlg& sheet);
    void OnInitPage();
    void OnOK() override;

    /// The list of keypad key `index` (in the order of the options' keypad actions).
    QComboBox* KeyList(int index) const { return m_keys[size_t(index)]; }
    static int KeyListId(int index);

private:
    void EnableKeyLists();

    COptionsDlg& m_sheet;
    QCheckBox* m_arrowKeys;
    QCheckBox* m_plusMinus;
    QCheckBox* m_numericKeyboard;
    QCheckBox* m_digitalInput;
    QCheckBox* m_faceDetection;
    QCheckBox* m_fileExtensions;
    QCheckBox* m_solidFrames;
    std::array<QComboBox*, 15> m_keys{};
};

/// "Job/file types": "JobTypes" and "JobSentToSQL".
class COptionsDocumentTypesPpg : public CPropertyPage
{
public:
    explicit COptionsDocumentTypesPpg(COptionsDlg& sheet);
    void OnInitPage();
    void OnOK() override;

private:
    COptionsDlg& m_sheet;
    std::array<QRadioButton*, 4> m_types{};
    QCheckBox* m_sentToSql;
};
