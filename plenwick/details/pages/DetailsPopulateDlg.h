// CDetailsPopulateDlg: "Populate field": the subject field to fill and how (sequential numbers,
// random numbers or texts, a fixed text), with the controls each choice allows, the length
// bounds of a random value and the restriction to a folder or to the selected subjects. OK
// stores the choices in the populate settings; Cancel changes none.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/PopulateSettings.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class CDetailsPopulateDlg : public QDialog
{
public:
    /// `subjectCount` sets the shortest random value; `folderName` is shown for "For this
    /// folder only" (empty: "[none]").
    CDetailsPopulateDlg(PopulateSettings& settings, const DetailsFields& fields, int subjectCount,
                        const QString& folderName, QWidget* parent);

    /// A control by its number (3711 the field list, 3712 ... 3728, 3908, 3911, 4106, 1 OK).
    QWidget* Control(int id) const;
    QComboBox* FieldList() const { return m_fieldList; }

    /// Enables the controls that the chosen field's type and the choices allow.
    void UpdateControls();
    void OnFieldChanged();
    /// The shortest and the longest length a value may have with the current choices.
    int MinLength() const;
    int MaxLength() const;
    void accept() override;
    /// "Select" (3910): `choose` asks for a folder and gives its name (empty for none); after
    /// a choice "For this folder only" is on and "Selected only" off.
    void SetFolderChooser(std::function<bool(QString& name)> choose) { m_choose = std::move(choose); }
    void OnSelectFolder();

private:
    /// The type of the chosen field, -1 for "[undefined]".
    int FieldType() const;
    int Mode() const;
    int Characters() const;

    PopulateSettings& m_settings;
    DetailsFields m_fields;
    int m_subjects;
    std::map<int, QWidget*> m_controls;
    QComboBox* m_fieldList;
    QLabel* m_typeText;
    QRadioButton* m_modes[3];
    QRadioButton* m_characters[3];
    QLineEdit* m_start;
    QCheckBox* m_leadingZeros;
    QCheckBox* m_mixedCase;
    QLineEdit* m_length;
    QLineEdit* m_prefix;
    QLineEdit* m_fixed;
    QCheckBox* m_overwrite;
    QCheckBox* m_folderOnly;
    QCheckBox* m_selectedOnly;
    QPushButton* m_ok;
    QLabel* m_folderName;
    std::function<bool(QString& name)> m_choose;
};
