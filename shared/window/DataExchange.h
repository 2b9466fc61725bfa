// Dialog data exchange: copies between a dialog's members and its controls in both directions.
// Controls are found by id (a layer window's id, or the digits ending a Qt widget's object
// name). A value that does not validate shows its message, gives the control the focus and
// ends the exchange with DataExchangeFailure.
#pragma once

#include "shared/window/WinDefs.h"

#include <QString>

#include <exception>

class QWidget;

/// Thrown by CDataExchange::Fail: the exchange stops; the dialog stays open.
class DataExchangeFailure : public std::exception
{
public:
    const char* what() const noexcept override { return "dialog data exchange failed"; }
};

class CDataExchange
{
public:
    CDataExchange(QWidget* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate)
    {
    }
    /// The control of the id (remembered for Fail); throws DataExchangeFailure when there is none.
    QWidget* PrepareCtrl(int id);
    /// Gives the last control prepared the focus (selecting an edit's text) and throws.
    [[noreturn]] void Fail();

    QWidget* m_pDlgWnd;
    bool m_bSaveAndValidate;
    QWidget* m_lastControl = nullptr;
};

/// Runs DoDataExchange-style code: false (the failure shown already) when it failed.
template <class Exchange> bool UpdateData(QWidget* dialog, bool saveAndValidate, Exchange&& exchange)
{
    CDataExchange dx(dialog, saveAndValidate);
    try
    {
        exchange(&dx);
        return true;
    }
    catch (const DataExchangeFailure&)
    {
        return false;
    }
}

/// The text of an edit, label, button or combo box.
void DDX_Text(CDataExchange* dx, int id, QString& value);
/// An integer: saving a text that is not one shows "Please enter an integer." and fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
/// A number: saving a text that is not one shows "Please enter a number." and fails.
void DDX_Text(CDataExchange* dx, int id, double& value);
/// A check box: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value);
/// The first radio button of a group (the id given) and those after it in the same parent:
/// the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
/// The current index of a combo box or list (-1 for none).
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
/// Fails with "Please enter an integer between %1 and %2." when saving a value outside.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
/// Fails with "Please enter no more than %1 characters." when saving a longer text.
void DDV_MaxChars(CDataExchange* dx, const QString& value, int count);
