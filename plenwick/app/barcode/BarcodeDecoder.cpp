/*
 * Runs a state machine over single characters: m_state tells how much of the prefix has matched
 * and then which type is being read, while m_buffer collects the data. A completed code leaves
 * through FinishCode, on Enter or on the next prefix. A prefix that fails leaves through Resend,
 * with the lParams saved when its characters were taken.
 */
#include "plenwick/app/barcode/BarcodeDecoder.h"

#include "plenwick/document/BarcodeEvents.h"
#include "shared/window/TimerService.h"

#include <memory>

namespace
{
// The type letters in the order of the states 3-13.
constexpr char16_t kTypeLetters[] = u"SIORDPCTKH.";

// The cases must follow the order of kTypeLetters: "P" has index 5, so its state is 3 + 5 = 8, the
// pose event. State 13, the ".", takes the default.
std::unique_ptr<BCEvent> MakeEvent(int state, const QString& text)
{
    switch (state)
    {
    case 3:
        return std::make_unique<BCSubjectEvent>(text);
    case 4:
        return std::make_unique<BCImageEvent>(text);
    case 5:
        return std::make_unique<BCOrderEvent>(text);
    case 6:
        return std::make_unique<BCRetouchEvent>(text);
    case 7:
        return std::make_unique<BCDetailsEvent>(text);
    case 8:
        return std::make_unique<BCPoseEvent>(text);
    case 9:
        return std::make_unique<BCCommandEvent>(text);
    case 10:
        return std::make_unique<BCTicketEvent>(text);
    case 11:
        return std::make_unique<BCKeyEvent>(text);
    case 12:
        return std::make_unique<BCHeightEvent>(text);
    default:
        return std::make_unique<BCCustomerEvent>(text);
    }
}
} // namespace

CBarcodeDecoder::CBarcodeDecoder(FireFunction fire, ResendFunction resend)
    : m_fire(std::move(fire)), m_resend(std::move(resend))
{
}

CBarcodeDecoder::~CBarcodeDecoder()
{
    // The timer's callback captures this object, so it must not outlive it.
    KillTimer();
}

void CBarcodeDecoder::ArmTimer()
{
    // The pause counts from the latest character taken, not from the slash, because each one that
    // leaves a code open arms the timer again.
    m_timer = ::SetTimer(nullptr, m_timer, PauseMs, [this](UINT_PTR) { OnBarcodeTimer(); });
}

void CBarcodeDecoder::KillTimer()
{
    if (m_timer != 0)
        ::KillTimer(nullptr, m_timer);
    m_timer = 0;
}

void CBarcodeDecoder::Resend(UINT ch, LPARAM lParam)
{
    if (m_resend)
        m_resend(ch, lParam);
}

bool CBarcodeDecoder::OnBarcodeChar(UINT ch, LPARAM lParam)
{
    if (m_state != Idle)
        KillTimer();
    switch (m_state)
    {
    case Idle:
        if (ch != '/')
            return false;
        m_slashLParam = lParam;
        m_state = AfterSlash;
        ArmTimer();
        return true;
    case AfterSlash:
        if (ch == '%')
        {
            m_percentLParam = lParam;
            m_state = AfterPrefix;
            ArmTimer();
            return true;
        }
        // Idle is set before the slash goes out, because the receiver may act on it at once.
        // Returning false lets the current character follow: "/x" arrives as "/" and then "x".
        m_state = Idle;
        Resend('/', m_slashLParam);
        return false;
    case AfterPrefix:
    {
        const char16_t upper = QChar(char16_t(ch)).toUpper().unicode();
        for (int i = 0; kTypeLetters[i] != 0; ++i)
        {
            if (kTypeLetters[i] == upper)
            {
                m_state = FirstType + i;
                ArmTimer();
                return true;
            }
        }
        m_state = Idle;
        Resend('/', m_slashLParam);
        Resend('%', m_percentLParam);
        return false;
    }
    default:
        m_buffer.append(QChar(char16_t(ch)));
        // Three characters mean at least one of data before the prefix: "1/%" fires "1", while a
        // bare "/%" stays in the buffer as data.
        if (m_buffer.size() >= 3 && m_buffer.endsWith(QLatin1String("/%")))
        {
            // The prefix of the next code ends this one.
            m_buffer.chop(2);
            FinishCode();
            // Replaying the prefix into the now idle decoder leaves it in AfterPrefix with the
            // timer running, ready for the next type letter.
            OnBarcodeChar('/', m_slashLParam);
            OnBarcodeChar('%', m_percentLParam);
            return true;
        }
        ArmTimer();
        return true;
    }
}

bool CBarcodeDecoder::OnBarcodeKeyDown(UINT vk)
{
    // Enter after only "/" or "/%" is not taken here; its character then makes OnBarcodeChar give
    // the prefix back.
    if (m_state < FirstType || m_state > LastType || vk != VK_RETURN)
        return false;
    KillTimer();
    FinishCode();
    return true;
}

void CBarcodeDecoder::FinishCode()
{
    // The event is made before state and buffer are cleared, and fired after, so a listener that
    // causes more key input meets an idle decoder. An empty buffer still fires, with empty text.
    const std::unique_ptr<BCEvent> event = MakeEvent(m_state, m_buffer);
    m_buffer.clear();
    m_state = Idle;
    if (m_fire)
        m_fire(*event);
}

void CBarcodeDecoder::OnBarcodeTimer()
{
    KillTimer();
    // The state is kept in a local because the decoder must be idle before anything is given back.
    // Data of a partial code is dropped, not typed.
    const int state = m_state;
    m_buffer.clear();
    m_state = Idle;
    if (state == AfterSlash)
        Resend('/', m_slashLParam);
    else if (state == AfterPrefix)
    {
        Resend('/', m_slashLParam);
        Resend('%', m_percentLParam);
    }
}
