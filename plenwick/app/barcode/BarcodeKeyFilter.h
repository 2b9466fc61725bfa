// BarcodeKeyFilter: the barcode decoder over the Qt key events of the whole application. Every
// key press that reaches the focus widget is given to the decoder first, as its key-down and
// then as its character; a press the decoder takes is dropped, so it types nothing. Characters
// the decoder gives back are typed into the focus widget (a character message for the program's
// own windows, a key press and release for Qt widgets).
//
// Entry points: construct it with the application's FireEvent and either call Install() (an
// event filter on the application) or call FilterKeyPress from the application's own message
// filter, in the order the filter wants.
#pragma once

#include "plenwick/app/barcode/BarcodeDecoder.h"

#include <QObject>

class QKeyEvent;

class BarcodeKeyFilter : public QObject
{
public:
    explicit BarcodeKeyFilter(CBarcodeDecoder::FireFunction fire, QObject* parent = nullptr);
    ~BarcodeKeyFilter() override;

    /// Installs the filter on the application (removed again by the destructor).
    void Install();
    /// The decoder's answer for one key press delivered to `receiver`: true when it must be
    /// dropped. Presses the filter itself types, presses with Alt and presses that only pass
    /// through a parent of the focus widget are left alone.
    bool FilterKeyPress(QObject* receiver, QKeyEvent* event);

    CBarcodeDecoder& Decoder() { return m_decoder; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Resend(UINT ch, LPARAM lParam);

    CBarcodeDecoder m_decoder;
    bool m_installed = false;
    bool m_resending = false;
};
