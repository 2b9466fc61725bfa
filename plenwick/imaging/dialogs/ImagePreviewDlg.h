// CImagePreviewDlg: "Image Preview", the choice of the preview size of an image type in a
// database job: "[thumbnail]" or one of the sizes the job stores.
#pragma once

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

class CImagePreviewDlg : public QDialog
{
public:
    static constexpr int IDD = 804;

    /// `current` is the type's preview size in KiB (0 the thumbnail), `sizes` the sizes the job
    /// stores for the type, in the back end's order.
    CImagePreviewDlg(int current, const std::vector<int>& sizes, QWidget* parent);

    /// After OK: the chosen size (0 the thumbnail).
    int Result() const { return m_result; }
    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    void OnOK();

private:
    void UpdateOk();

    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    int m_result = 0;
};
