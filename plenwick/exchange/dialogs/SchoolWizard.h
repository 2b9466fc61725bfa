// CSchoolWizard: the export wizard that fills the school export engine and the export
// settings: name and ID fields (704), exported fields (705), folders (739) and paths (707).
#pragma once

#include "plenwick/document/DetailsFields.h"

#include <QWizard>
#include <QWizardPage>

#include <map>
#include <set>

class CExport;
class CExportToSchool;
class CSchool;
class CTheDocument;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CExportNameIDPpg : public QWizardPage
{
public:
    CExportNameIDPpg(CTheDocument& document, CExport& engine);
    bool isComplete() const override;
    bool validatePage() override;

    /// 0 two fields, 1 one field.
    int NameMode() const;
    QListWidget* NameGrid() const { return m_name; }
    QListWidget* FirstGrid() const { return m_first; }
    QListWidget* IdGrid() const { return m_id; }
    QCheckBox* HasId() const { return m_hasId; }
    QButtonGroup* Mode() const { return m_mode; }

private:
    void UpdateStates();
    QString SelectedKey(QListWidget* grid) const;

    CTheDocument& m_document;
    CExport& m_engine;
    DetailsFields m_fields;
    QButtonGroup* m_mode;
    QLabel* m_nameLabel;
    QLabel* m_firstLabel;
    QLabel* m_idLabel;
    QListWidget* m_name;
    QListWidget* m_first;
    QListWidget* m_id;
    QCheckBox* m_hasId;
};

class CExportFieldsPpg : public QWizardPage
{
public:
    CExportFieldsPpg(CTheDocument& document, CExport& engine);
    void initializePage() override;
    bool validatePage() override;
    void cleanupPage() override;

    QListWidget* SubjectGrid() const { return m_subjects; }

private:
    void Collect();

    CExport& m_engine;
    DetailsFields m_subjectFields, m_folderFields, m_fileFields;
    QListWidget* m_subjects;
    QListWidget* m_folders;
    QListWidget* m_files;
};

class CSchoolFilterPpg : public QWizardPage
{
public:
    CSchoolFilterPpg(CTheDocument& document, CSchool& engine);
    bool validatePage() override;
    void cleanupPage() override;

    QTreeWidget* Tree() const { return m_tree; }
    /// Checks or unchecks an item and every folder below it; unchecking shows the root
    /// unchecked, checking never re-checks it.
    void ToggleItem(QTreeWidgetItem* item);
    const std::set<QString>& Checked() const { return m_checked; }

private:
    void AddChildFolders(QTreeWidgetItem* item, const QString& folder);
    void SetState(QTreeWidgetItem* item, bool checked);

    CTheDocument& m_document;
    CSchool& m_engine;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_root = nullptr;
    std::set<QString> m_checked;
    std::map<QTreeWidgetItem*, QString> m_ids;
    bool m_updating = false;
};

class CSchoolPathsPpg : public QWizardPage
{
public:
    CSchoolPathsPpg(CTheDocument& document, CSchool& engine);
    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;

    QLineEdit* OutputPath() const { return m_path; }
    QLineEdit* FolderName() const { return m_folder; }
    QLineEdit* Title() const { return m_title; }
    QCheckBox* TrimOn() const { return m_trim; }
    QLineEdit* TrimWidth() const { return m_cx; }
    QLineEdit* TrimHeight() const { return m_cy; }
    QCheckBox* Internal() const { return m_internal; }

private:
    void OnTrimToggle();

    CTheDocument& m_document;
    CSchool& m_engine;
    QLineEdit* m_path;
    QLineEdit* m_folder;
    QLineEdit* m_title;
    QCheckBox* m_trim;
    QLineEdit* m_cx;
    QLineEdit* m_cy;
    QCheckBox* m_internal;
    bool m_loaded = false;
};

class CSchoolWizard : public QWizard
{
public:
    CSchoolWizard(CTheDocument& document, CSchool& engine, QWidget* parent);

    CExportNameIDPpg* NamePage() const { return m_namePage; }
    CExportFieldsPpg* FieldsPage() const { return m_fieldsPage; }
    CSchoolFilterPpg* FilterPage() const { return m_filterPage; }
    CSchoolPathsPpg* PathsPage() const { return m_pathsPage; }

private:
    CExportNameIDPpg* m_namePage;
    CExportFieldsPpg* m_fieldsPage;
    CSchoolFilterPpg* m_filterPage;
    CSchoolPathsPpg* m_pathsPage;
};

/// Gives the school target the program's colours: pictures over a background drawn by the
/// render devices, pictures without one converted from the job's colour space to sRGB.
void SetJobColours(CExportToSchool& target, CTheDocument& document);

/// The main frame's "&Export ..." command: the wizard, then the export dialog with the school
/// target; Cancel in the wizard ends the command.
void RunSchoolExport(CTheDocument& document, CSchool& engine, QWidget* parent);
