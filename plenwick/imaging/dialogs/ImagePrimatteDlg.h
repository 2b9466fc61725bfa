// CImagePrimatteDlg: the chroma-key tool palette of the Images mode. It mirrors the images view's
// chroma-key view mode and tool in its buttons, shows the option page of the tools that take
// numbers (auto compute, fine tune, spill colour), reports their numbers through the
// application's events, computes the fine-tune preview with a keyer of its own, and copies or
// resets the chroma key of sets of images.
#pragma once

#include "platform/com/Variant.h"
#include "platform/win/Color.h"
#include "plenwick/document/ObjectID.h"
#include "plenwick/document/TheDocument.h"

#include <QByteArray>
#include <QWidget>

#include <map>

class EventSource;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class wcSliderButton;

class CImagePrimatteDlg : public QWidget, public CTheDocumentUser
{
public:
    static constexpr UINT IDD = 777;

    /// The auto-compute page (778).
    class AutoCompute : public QWidget
    {
    public:
        explicit AutoCompute(CImagePrimatteDlg* palette);
        wcSliderButton* fg = nullptr; // 3822
        wcSliderButton* bg = nullptr; // 3821
        /// Reads both edits (empty is 0) and fires the factors.
        void Report(bool apply);

    private:
        CImagePrimatteDlg* m_palette;
    };

    /// The fine-tune page (779).
    class FineTune : public QWidget
    {
    public:
        explicit FineTune(CImagePrimatteDlg* palette);
        struct Evaluation
        {
            bool succeeded = false;
            COLORREF colour = 0;
            float opacity = 0;
        };
        /// Runs a keyer on the current text with the sample; `output` receives the settings after.
        Evaluation Evaluate(float l, float m, float s, QByteArray* output = nullptr);
        void SetSettingsText(const QByteArray& text);
        void SetSample(LONG colour);
        /// Thumb tracking of the three trackbars at these positions (-10000 to 10000).
        void Track(int l, int m, int s);
        /// A drag ended at these positions.
        void EndTrack(int l, int m, int s);
        void OnApply();
        void OnReset();
        void SetSingleImage(bool single);
        void UpdateEnabling();

        QSlider* trackbars[3] = {};   // 3823, 3824, 3825
        QLabel* labels[3] = {};       // 3827, 3828, 3829
        QWidget* swatch = nullptr;    // 3826
        QPushButton* apply = nullptr; // 3819
        QPushButton* reset = nullptr; // 3820
        QByteArray base, current;
        LONG sample = -1;
        Evaluation last;
        bool single = false;
        bool modified = false;

    private:
        CImagePrimatteDlg* m_palette;
    };

    /// The spill-colour page (781).
    class SpillSuppressColor : public QWidget
    {
    public:
        explicit SpillSuppressColor(CImagePrimatteDlg* palette);
        /// The slider values as the page takes them (hue -20 to 380, the others 0 to 1).
        void SetSliders(int hueSlider, float intensitySlider, float saturationSlider);
        void SetColour(COLORREF colour);
        COLORREF Colour() const;
        void OnApply();
        int hue = 0;
        float intensity = 1.0f;
        float saturation = 1.0f;
        QSlider* hueSlider = nullptr;        // 3830
        QSlider* intensitySlider = nullptr;  // 3831, thousandths
        QSlider* saturationSlider = nullptr; // 3832, thousandths

    private:
        void Changed();
        CImagePrimatteDlg* m_palette;
        bool m_setting = false;
    };

    /// `app` is the application's event source (its events go there and come from there).
    CImagePrimatteDlg(CTheDocument* document, EventSource* app);
    ~CImagePrimatteDlg() override;

    /// Creates the palette (hidden) as a child of the images view.
    bool Create(QWidget* parent);
    int OnEvent(EventSource* source, const Event* event) override;
    /// 35280 "Apply to &rest", 35281 "Apply to &all", 35282 "Apply to ne&w", 35443 "Apply to
    /// &next", 3619 reset; false for another command.
    bool OnCommand(UINT id);
    /// Takes the images view's current view mode and tool, as their change events would (the
    /// view calls it once it has made the palette).
    void MirrorKeyerState(int viewMode, int tool);

    int SelectionMode() const { return m_mode; }
    int PageShown() const { return m_page; }
    int SpillMode() const { return m_spillMode; }
    int ViewMode() const { return m_viewMode; }
    int Tool() const { return m_tool; }
    QToolButton* ToolButton(UINT id) const;
    AutoCompute* AutoPage() const { return m_auto; }
    FineTune* FinePage() const { return m_fine; }
    SpillSuppressColor* SpillPage() const { return m_spill; }

    /// The colour of hue (degrees), saturation and value (0 to 1) as 0x00BBGGRR.
    static COLORREF HsvToColor(int hue, float saturation, float value);
    static void ColorToHsv(COLORREF colour, int& hue, float& saturation, float& value);
    /// The average of the first three bytes of a two-dimensional VT_I4 / VT_UI4 array; -1 for
    /// anything else.
    static LONG AverageSample(const VARIANT& sample);
    /// The last applied spill-replacement colour: the option the images view's "Last solid
    /// color" uses, kept across program runs.
    static COLORREF LastSpillColour();
    static void SetLastSpillColour(COLORREF colour);

    void FireApp(const Event& event);

private:
    void SelectNothing();
    void SelectOne(const ObjectID& id);
    void SelectMany(const QList<ObjectID>& ids);
    void ToolChanged(int tool);
    /// Menu 780 under "Spill Replace"; the chosen command, 0 for none.
    UINT TrackSpillMenu();
    void LoadFineTune();
    void RefreshSpillMode();
    void UpdateControls();
    void CopyToList(const QList<ObjectID>& ids);
    void OnReset();

    EventSource* m_app;
    int m_mode = 0;
    ObjectID m_current;
    QList<ObjectID> m_selected;
    bool m_busy = false;
    int m_spillMode = -1;
    int m_page = 0;
    int m_viewMode = 3;
    int m_tool = 0;
    std::map<UINT, QToolButton*> m_buttons;
    QWidget* m_placeholder = nullptr;
    QLabel* m_pageLabel = nullptr;
    AutoCompute* m_auto = nullptr;
    FineTune* m_fine = nullptr;
    SpillSuppressColor* m_spill = nullptr;
};
