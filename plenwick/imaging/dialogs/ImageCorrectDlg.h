// CImageCorrectDlg: the image-correction bar of the Images mode: crop and scale (W, X, Y),
// rotation (Q) and colour (I, C, U, R, G, B) of the selected images, with a reset button and an
// apply menu per group and the list of the job's image views. With one image selected it edits
// that image's values; with several it starts from neutral values and applies them as offsets to
// each image's values captured when the selection was made. Every change goes to the job at once.
#pragma once

#include "plenwick/document/ObjectID.h"
#include "plenwick/document/TheDocument.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/CropScale.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <functional>
#include <map>

class CCmdUI;
class QComboBox;
class QPushButton;
class wcSliderButton;

class CImageCorrectDlg : public QWidget, public CTheDocumentUser
{
public:
    static constexpr UINT IDD = 162;

    /// The values of the bar, in the order of the edits.
    enum Value
    {
        W = 0,
        X,
        Y,
        Q,
        I,
        C,
        U,
        R,
        G,
        B,
        ValueCount
    };

    struct ORIGINAL
    {
        CropScale cropScale;
        ColorCorrect colorCorrect;
        int rotation = 0;
    };

    explicit CImageCorrectDlg(CTheDocument* document);
    ~CImageCorrectDlg() override;

    /// Creates the bar's controls as a child of `parent`.
    bool Create(QWidget* parent);

    int OnEvent(EventSource* source, const Event* event) override;
    /// The bar's commands: the apply menus, the views menu and the Adjust menu's focus
    /// commands; false for a command it does not know.
    bool OnCommand(UINT id);
    /// The frame's command routing: true for the bar's own commands, which are enabled while
    /// the bar edits a selection (the Adjust menu's always); with `update` only the state is set.
    bool OnCmdMsg(UINT id, CCmdUI* update);
    void OnResetColor();
    void OnResetCropScale();
    void OnResetRotation();

    /// The edit of a value (control ids 1603, 1605, ...).
    wcSliderButton* Edit(Value value) const { return m_edits[size_t(value)]; }
    int GetValue(Value value) const { return m_values[size_t(value)]; }
    int SelectionMode() const { return m_mode; }
    const ObjectID& ViewId() const { return m_viewId; }
    QComboBox* ViewList() const { return m_viewList; }
    QPushButton* Button(UINT id) const;
    /// Selects the view list's entry as the user would.
    void SelectViewEntry(int index);

    /// The texts the views menu asks for (Qt's input dialog; tests replace it).
    static std::function<bool(const QString& title, const QString& label, QString& text)>& AskText();
    /// The yes/no question of the views menu (Qt's question box; tests replace it).
    static std::function<bool(const QString& title, const QString& text)>& AskYesNo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetMode0();
    void SelectOne(const ObjectID& id);
    void SelectMany(const QList<ObjectID>& ids);
    void ReselectCurrent();
    void ShowValues();
    void ShowCropScale(const CropScale& cs);
    void ShowRotation(int rotation);
    void ShowColor(const ColorCorrect& cc);
    void SetNeutral();
    void ReadEdits();
    void EnableControls(bool enable);
    void OnEditChange(Value value);
    void ApplyColor();
    void ApplyCropScale();
    void ApplyRotation();
    bool ConvertCrop(CropScale& cs) const;
    void ApplyToSet(int kind, int group);
    void ApplyToNew(int group);
    void RebuildViewList(const ObjectID& select);
    void OnViewSelected();
    void OnViewsMenu(UINT id);
    void FocusEdit(Value value);
    bool Ask(const QString& text);
    /// A group's reset once its values are reset: shown, asked about (`question`) when several
    /// images are selected, then `reset` on the image or each selected image that is not empty,
    /// whose captured values `forget` resets too.
    void ResetGroup(const QString& question, const std::function<void(CTheDocument&, const ObjectID&)>& reset,
                    const std::function<void(ORIGINAL&)>& forget);

    std::array<wcSliderButton*, ValueCount> m_edits{};
    std::array<int, ValueCount> m_values{100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::map<UINT, QPushButton*> m_buttons;
    QComboBox* m_viewList = nullptr;
    ObjectID m_viewId;
    QString m_viewCode;
    bool m_jobOpen = false;
    bool m_enabled = false;
    int m_mode = 0;
    ObjectID m_current;
    QList<ObjectID> m_selected;
    bool m_applying = false;
    bool m_showing = false;
    int m_viewIndex = -1;
    QHash<QString, ORIGINAL> m_captured;
};
