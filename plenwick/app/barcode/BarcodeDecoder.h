// CBarcodeDecoder: reads the program's barcodes out of the keystroke stream. A scanner types
// "/%", a type letter, the data and Enter (or the next "/%"); each code becomes the event of its
// type. Characters that turn out not to belong to a code are given back, at most "/" and "%";
// a pause of 150 ms drops a partial code.
//
// Entry points for the application object: construct one decoder for the program, call
// OnBarcodeKeyDown for every key-down and OnBarcodeChar for every character message before the
// focus window sees it, and drop the message when they answer true. BarcodeKeyFilter
// (BarcodeKeyFilter.h) does this for the Qt key events of the whole application.
#pragma once

#include "shared/window/WinDefs.h"

#include <QString>

#include <functional>

class Event;

class CBarcodeDecoder
{
public:
    /// Fires an event through the application's event source (synchronously).
    using FireFunction = std::function<void(const Event&)>;
    /// Gives a character back to the window that has the keyboard focus, as a character
    /// message with its saved lParam.
    using ResendFunction = std::function<void(UINT ch, LPARAM lParam)>;

    /// A pause this long between two characters ends a partial code.
    static constexpr UINT PauseMs = 150;

    /// State 0 idle, 1 after "/", 2 after "/%", 3-13 the data of one type (S, I, O, R, D, P,
    /// C, T, K, H, ".").
    enum State
    {
        Idle = 0,
        AfterSlash = 1,
        AfterPrefix = 2,
        FirstType = 3,
        LastType = 13,
    };

    CBarcodeDecoder(FireFunction fire, ResendFunction resend);
    ~CBarcodeDecoder();
    CBarcodeDecoder(const CBarcodeDecoder&) = delete;
    CBarcodeDecoder& operator=(const CBarcodeDecoder&) = delete;

    /// One character message; true when the decoder took it (the message is then dropped).
    bool OnBarcodeChar(UINT ch, LPARAM lParam);
    /// One key-down; true for the Enter that ends a code (no Enter character follows then).
    bool OnBarcodeKeyDown(UINT vk);
    /// The 150 ms pause (the thread timer's callback).
    void OnBarcodeTimer();

    int GetState() const { return m_state; }
    const QString& GetBuffer() const { return m_buffer; }

private:
    void ArmTimer();
    void KillTimer();
    void FinishCode();
    void Resend(UINT ch, LPARAM lParam);

    FireFunction m_fire;
    ResendFunction m_resend;
    int m_state = Idle;
    QString m_buffer;
    LPARAM m_slashLParam = 0;
    LPARAM m_percentLParam = 0;
    UINT_PTR m_timer = 0;
};
