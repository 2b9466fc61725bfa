// The text file choosers of the subjects import and export: file dialogs with a Setup button
// that opens the matching setup dialog while the chooser stays open.
#pragma once

#include <QString>

#include <functional>

class QWidget;

/// Runs a chooser: `save` for the export's, the title, the folder it starts in and what the
/// Setup button does (given the chooser as parent). True with `path` set on OK.
using TextFileChooser = std::function<bool(bool save, const QString& title, const QString& folder,
                                           const std::function<void(QWidget*)>& onSetup, QString& path)>;

/// Puts a chooser in place of the Qt choosers below (tests); an empty function goes back.
void SetTextFileChooser(TextFileChooser chooser);

/// The open chooser of the import: "Text Files (*.txt;*.csv)" and "All Files (*.*)", the note
/// "Press Setup to edit text import parameters" and button 1507 "&Setup".
class CFileImportOpenDlg
{
public:
    CFileImportOpenDlg(const QString& title, const QString& folder, QWidget* parent);
    virtual ~CFileImportOpenDlg() = default;
    /// True on OK, with the chosen file in GetPathName.
    bool DoModal();
    QString GetPathName() const { return m_path; }

protected:
    /// What the Setup button does; the chooser is the parent.
    virtual void OnSetup(QWidget* chooser) { (void)chooser; }

private:
    QString m_title, m_folder, m_path;
    QWidget* m_parent;
};

/// The save chooser of the export: "Text Files (*.txt)" and "All Files (*.*)", default
/// extension "txt", a prompt before overwriting, the note "Press Setup to edit text export
/// parameters" and button 3333 "&Setup".
class CFileExportOpenDlg
{
public:
    CFileExportOpenDlg(const QString& title, const QString& folder, QWidget* parent);
    virtual ~CFileExportOpenDlg() = default;
    bool DoModal();
    QString GetPathName() const { return m_path; }

protected:
    virtual void OnSetup(QWidget* chooser) { (void)chooser; }

private:
    QString m_title, m_folder, m_path;
    QWidget* m_parent;
};
