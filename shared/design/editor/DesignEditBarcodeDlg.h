// CDesignEditBarcodeDlg: the "Barcode" dialog (548): the symbology, the text to encode, the
// density, the bar colour and the alignment of a linear or two-dimensional barcode element. The
// element is read when the dialog opens and written on OK.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IDesignElement.h"

#include <QColor>
#include <QDialog>

class CColourPicker;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDesignEditBarcodeDlg : public QDialog
{
public:
    explicit CDesignEditBarcodeDlg(QWidget* parent = nullptr);
    void SetBarcode(jvxImage::IDesignElement* element);
    void SetBarcode2D(jvxImage::IDesignElement* element);
    /// Without an element the dialog ends with Cancel at once.
    int exec() override;
    void accept() override;

    QComboBox* TypeList() const { return m_typeList; }
    QLineEdit* TextEdit() const { return m_textEdit; }
    QLineEdit* CharsPerInchEdit() const { return m_cpiEdit; }
    QRadioButton* Alignment(int index) const { return m_align[index]; }
    /// The bar colour chosen; invalid for the automatic colour.
    void SetColour(const QColor& colour);

private:
    void Load();

    ComPtr<jvxImage::IDesignElement> m_element;
    bool m_twoD = false;
    QColor m_colour;
    QComboBox* m_typeList = nullptr;
    QLineEdit* m_textEdit = nullptr;
    QLineEdit* m_cpiEdit = nullptr;
    CColourPicker* m_colourPicker = nullptr;
    QRadioButton* m_align[3] = {};
};
