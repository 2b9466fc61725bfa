// CDesignPropertiesDlg: the "Design Properties" dialog (590): the template's six header texts
// (description, key, price code, size code, item tags, default item) and its component flag,
// written into the template on OK only.
#pragma once

#include <QDialog>

#include <array>

class CDesignTemplate;
class QCheckBox;
class QLineEdit;

class CDesignPropertiesDlg : public QDialog
{
public:
    CDesignPropertiesDlg(CDesignTemplate& design, QWidget* parent = nullptr);
    void accept() override;

    /// The edit of header text 1-6.
    QLineEdit* Text(int n) const { return m_texts[size_t(n - 1)]; }
    QCheckBox* Component() const { return m_component; }

private:
    CDesignTemplate& m_design;
    std::array<QLineEdit*, 6> m_texts{};
    QCheckBox* m_component = nullptr;
};
