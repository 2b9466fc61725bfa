// CDesignEditTextDlg: the "Text" dialog (130) in which the designer types and formats a text
// element: typeface, size, bold, italic, underline, colour, opacity, alignment, and for the whole
// element fit to frame, word wrap and vertical alignment. Every command is applied to the element
// at once; the caller edits a copy and keeps or drops it by the dialog's result.
#pragma once

#include "shared/design/elements/TextFormat.h"
#include "shared/design/elements/TextParagraphs.h"
#include "shared/design/elements/TextRuns.h"

#include "platform/com/Unknown.h"
#include "platform/engine/IDesignElement.h"

#include <QDialog>
#include <QSize>

#include <map>
#include <optional>
#include <utility>

class CColourPicker;
class QAbstractSpinBox;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolBar;
class QToolButton;

class CDesignEditTextDlg : public QDialog
{
public:
    explicit CDesignEditTextDlg(QWidget* parent = nullptr);

    /// The element to edit; its scale is kept and set to 1.0 while the dialog is open.
    void SetTextImage(jvxImage::IDesignElement* element, int flags);
    /// A curved text: fit, wrap and vertical alignment are the curve's own (hidden), and the
    /// kerning (1.0 shown as "100%") is written on OK only, never below 0.
    void SetCurvedText(jvxImage::IDesignElement* element, int flags);

    /// The format of the selected characters (the fields of `TextFormatMask::All` that are the
    /// same throughout), or the typing format when nothing is selected.
    CharFormat GetFormat() const;
    /// Applies the fields of the record's mask to the selected characters, or to the typing
    /// format when nothing is selected.
    void ApplyFormat(const CharFormat& format);
    /// The paragraph format of the selection (at least one character): the alignment in the
    /// mask only when the selected paragraphs are aligned alike.
    ParaFormat GetParaFormat() const;
    /// Sets the record's alignment on the paragraphs of the selection.
    void SetParaFormat(const ParaFormat& format);
    /// Steps the size of each selected character (or of the typing format) by `step`, never
    /// below 0.1, and shows it.
    void StepSize(double step);
    /// Shows the format of the selection in the controls.
    void Refresh();
    /// The selection [start, end) of the text control, in ascending order.
    std::pair<int, int> Selection() const;
    void Select(int start, int end);
    const CharacterFormats& Formats() const { return m_formats; }
    const CharFormat& TypingFormat() const { return m_typing; }
    const ParagraphFormats& Paragraphs() const { return m_paras; }

    /// The typefaces offered: the font database's scalable faces that are not symbol faces (the
    /// system's fonts, through fontconfig), each family once, without its foundry.
    static QStringList ScalableFaces();
    /// The family a text in `face` is drawn in: the face itself when the system has it, else the
    /// one the system substitutes for it, without its foundry.
    static QString DrawnFace(const QString& face);

    QComboBox* FontList() const { return m_fontList; }
    QLineEdit* SizeEdit() const { return m_sizeEdit; }
    QLineEdit* OpacityEdit() const { return m_opacityEdit; }
    QLineEdit* KerningEdit() const { return m_kerningEdit; }
    /// Whether the kerning label and edit stand in the tool bar.
    bool KerningShown() const;
    bool ButtonShown(int id) const;
    QTextEdit* TextControl() const { return m_textControl; }
    /// The spin buttons beside the size, kerning and opacity edits (the up arrow increases).
    QAbstractSpinBox* SizeSpin() const { return m_sizeSpin; }
    QAbstractSpinBox* KerningSpin() const { return m_kerningSpin; }
    QAbstractSpinBox* OpacitySpin() const { return m_opacitySpin; }
    /// Whether the button shows a state that differs over the selection.
    bool Indeterminate(int id) const;
    QToolButton* Button(int id) const;
    QToolBar* ToolBar() const { return m_toolBar; }

    void accept() override;
    /// The size the dialog had when last resized since the program started (empty before).
    static QSize& RememberedSize();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<SizeUnits> Units() const;
    void OnFace(int index);
    void OnSize();
    void OnOpacity();
    void OnEffect(int id, uint32_t bit, uint32_t mask);
    void OnAlign(uint32_t alignment);
    /// A colour ended on the colour picker's popup: applied to the selection.
    void OnColour(uint32_t chosen);
    void OnSelChanged();
    void OnContentsChange(int position, int removed, int added);
    void OnSizeSpin(int delta);
    void OnOpacitySpin(int delta);
    void OnKerningSpin(int delta);
    /// Writes the character formats to the element and shows them in the text control.
    void StoreFormats();
    /// Shows the characters in their faces, effects, colours and relative sizes.
    void ShowFormats();
    /// Writes the paragraph alignments to the element and shows them in the text control.
    void StoreParagraphs();
    void ShowParagraphs();

    ComPtr<jvxImage::IDesignElement> m_element;
    int m_flags = 0;
    QString m_savedScale;
    bool m_refreshing = false;
    QComboBox* m_fontList = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    QLineEdit* m_opacityEdit = nullptr;
    QLineEdit* m_kerningEdit = nullptr;
    QAction* m_kerningAction = nullptr;
    QAction* m_kerningLabel = nullptr;
    bool m_curved = false;
    bool m_laidOut = false;
    CColourPicker* m_colourPicker = nullptr;
    QTextEdit* m_textControl = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::map<int, QToolButton*> m_buttons;
    std::map<int, QAction*> m_buttonActions;
    QAbstractSpinBox* m_sizeSpin = nullptr;
    QAbstractSpinBox* m_kerningSpin = nullptr;
    QAbstractSpinBox* m_opacitySpin = nullptr;
    CharacterFormats m_formats;
    CharFormat m_typing;
    ParagraphFormats m_paras;
    QString m_shownText; // the text as the last change left it
};
