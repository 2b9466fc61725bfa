// The barcode decoder over real key presses: codes become events, other characters reach the
// focused edit in their order, a pause of 150 ms on the manual clock drops a partial code.
#include "plenwick/app/barcode/BarcodeKeyFilter.h"

#include "plenwick/document/BarcodeEvents.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/EventSource.h"
#include "shared/window/testing/WindowTest.h"

#include <QLineEdit>

#include <typeindex>
#include <vector>

namespace
{
// A copy of what one event carried, since FinishCode destroys the event as soon as the callback
// returns.
struct Fired
{
    std::type_index type;
    QString text;
    bool handled = false;
    friend bool operator==(const Fired& a, const Fired& b)
    {
        return a.type == b.type && a.text == b.text && a.handled == b.handled;
    }
};

// Lets a failed comparison print the event types and texts in readable form.
std::ostream& operator<<(std::ostream& out, const Fired& f)
{
    return out << f.type.name() << "(" << f.text.toStdString() << (f.handled ? ", handled" : "") << ")";
}

// The expected record for a code of class T. The type is compared exactly, so an event of a base
// or sibling class does not match.
template <class T> Fired Code(const char* text, bool handled = false)
{
    return Fired{std::type_index(typeid(T)), QString::fromUtf8(text), handled};
}

// Listens like the program's listeners do; the key listener may take key codes.
class Listener : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        // The flag can be set through the const event, which is how a listener's answer gets back
        // to whoever fired it.
        if (const auto* key = dynamic_cast<const BCKeyEvent*>(event); key && takeKeys)
            key->handled = true;
        return 0;
    }
    bool takeKeys = false;
};

// Puts the filter on the application and a focused line edit in the host window, so each test sees
// both results of a key: the events in fired and the text that got through.
class BarcodeTest : public WindowTest
{
protected:
    BarcodeTest()
        : filter(
              [this](const Event& event)
              {
                  // The listeners run first, within this call, so the handled flag recorded below
                  // already holds their answer.
                  source.Notify(&event);
                  const auto& code = dynamic_cast<const BCEvent&>(event);
                  const auto* key = dynamic_cast<const BCKeyEvent*>(&event);
                  fired.push_back(Fired{std::type_index(typeid(event)), code.text, key && key->handled});
              })
    {
        source.Connect(&listener);
        filter.Install();
        edit = new QLineEdit(Host());
        edit->show();
        edit->setFocus();
        // Lets the showing and the focus change take effect first, because the filter decodes only
        // presses that reach the focus widget.
        ProcessEvents();
    }

    // Types `keys` into the focus widget, 10 ms apart: "\r" is Enter, "|" a pause of 150 ms.
    void Type(const QString& keys)
    {
        // The 10 ms after each key stay far below the pause of 150 ms, so a code typed without "|"
        // is never cut. At a "|" the running timer is already 10 ms old and expires within the 150
        // ms that follow.
        for (QChar c : keys)
        {
            if (c == QLatin1Char('|'))
                AdvanceTime(int(CBarcodeDecoder::PauseMs));
            else if (c == QLatin1Char('\r'))
                SendKey(nullptr, Qt::Key_Return);
            else
                TypeText(nullptr, QString(c));
            AdvanceTime(10);
        }
    }

    // The filter's callback uses source and fired, so both are declared before filter: they are
    // built earlier and destroyed later.
    EventSource source;
    Listener listener;
    std::vector<Fired> fired;
    BarcodeKeyFilter filter;
    QLineEdit* edit = nullptr;
};

// One row: the keys typed, the events expected in order, and the text that must end up in the
// edit.
struct KeysCase
{
    const char* keys;
    std::vector<Fired> events;
    const char* typed;
};

TEST_F(BarcodeTest, KeystrokesBecomeCodesOrReachTheFocusedEdit)
{
    // In "/%I1/%S2" the second prefix ends the image code "1" and opens the subject code "2". In
    // "/%|S1" the pause gives "/%" back, so "S1" is plain typing. In "/%o9|/%p3" the pause drops
    // the order code without an event, and the pose code after it is read normally.
    const KeysCase cases[] = {
        {"/%s12345\r", {Code<BCSubjectEvent>("12345")}, ""},
        {"/%I1/%S2\r", {Code<BCImageEvent>("1"), Code<BCSubjectEvent>("2")}, ""},
        // A prefix with no data before it is data itself.
        {"/%S/%I7\r", {Code<BCSubjectEvent>("/%I7")}, ""},
        {"/x", {}, "/x"},
        {"/%x", {}, "/%x"},
        {"/%S12|", {}, ""},
        {"/%K42\r", {Code<BCKeyEvent>("42")}, ""},
        {"/|", {}, "/"},
        {"/%|", {}, "/%"},
        {"/%|S1", {}, "/%S1"},
        {"a/b", {}, "a/b"},
        // The second slash is not a "%": both slashes go on, and so does the rest.
        {"//%h170", {}, "//%h170"},
        {"/%D\r", {Code<BCDetailsEvent>("")}, ""},
        {"/%o9|/%p3\r", {Code<BCPoseEvent>("3")}, ""},
    };
    for (const KeysCase& c : cases)
    {
        SCOPED_TRACE(c.keys);
        fired.clear();
        edit->clear();
        Type(QString::fromUtf8(c.keys));
        EXPECT_EQ(fired, c.events);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        // Longer than the 150 ms pause, so a leftover timer would have expired and no row can
        // leave a partial code to the next.
        AdvanceTime(200);
        EXPECT_EQ(filter.Decoder().GetState(), CBarcodeDecoder::Idle);
    }
}

TEST_F(BarcodeTest, EveryTypeLetterInEitherCaseFiresItsEvent)
{
    const std::pair<const char*, Fired> cases[] = {
        {"S", Code<BCSubjectEvent>("x1")},  {"I", Code<BCImageEvent>("x1")},
        {"O", Code<BCOrderEvent>("x1")},    {"R", Code<BCRetouchEvent>("x1")},
        {"D", Code<BCDetailsEvent>("x1")},  {"P", Code<BCPoseEvent>("x1")},
        {"C", Code<BCCommandEvent>("x1")},  {"T", Code<BCTicketEvent>("x1")},
        {"K", Code<BCKeyEvent>("x1")},      {"H", Code<BCHeightEvent>("x1")},
        {".", Code<BCCustomerEvent>("x1")},
    };
    for (const auto& [letter, event] : cases)
    {
        // Both cases of each letter must give the same event. "." has no lower case, so it simply
        // runs twice.
        for (const QString& typed : {QString::fromUtf8(letter), QString::fromUtf8(letter).toLower()})
        {
            SCOPED_TRACE(typed.toStdString());
            fired.clear();
            Type(QStringLiteral("/%") + typed + QStringLiteral("x1\r"));
            EXPECT_EQ(fired, std::vector<Fired>{event});
        }
    }
    // The edit is not cleared between the codes, so empty text here shows that none of them leaked
    // a character.
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(BarcodeTest, ALoneSlashAppearsWhenThePauseHasPassed)
{
    // Typed directly and not through Type(), whose extra 10 ms would blur the limit: at 149 ms the
    // slash is still held, at 150 ms it appears.
    TypeText(nullptr, QStringLiteral("/"));
    AdvanceTime(int(CBarcodeDecoder::PauseMs) - 1);
    EXPECT_EQ(edit->text(), QString());
    AdvanceTime(1);
    EXPECT_EQ(edit->text(), QStringLiteral("/"));
}

TEST_F(BarcodeTest, AKeyCodeKeepsTheHandledFlagOfItsListeners)
{
    Type(QStringLiteral("/%K42\r"));
    // Switched between the two codes, so only the second one, 43, comes back as handled.
    listener.takeKeys = true;
    Type(QStringLiteral("/%k43\r"));
    EXPECT_EQ(fired, (std::vector<Fired>{Code<BCKeyEvent>("42", false), Code<BCKeyEvent>("43", true)}));
}

TEST_F(BarcodeTest, TheEnterThatEndsACodeIsNotTypedButOtherEntersAre)
{
    int returns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
    // Enter closes the code at its key-down and the whole press is dropped, so the edit emits no
    // returnPressed. The later Enter finds the decoder idle and goes through.
    Type(QStringLiteral("/%S1\r"));
    EXPECT_EQ(returns, 0);
    Type(QStringLiteral("ab\r"));
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
}

TEST_F(BarcodeTest, AProgramWindowGetsTheGivenBackSlashAsACharacterBeforeTheNextKey)
{
    auto* window = new MessageRecorder(Host());
    window->setFocusPolicy(Qt::StrongFocus);
    window->show();
    // Takes the focus from the line edit, so the slash is given back as a message to a program
    // window instead of a Qt key press.
    window->setFocus();
    ProcessEvents();
    Type(QStringLiteral("/x"));
    // The slash's own key-down is missing because that press was dropped whole. It returns as a
    // character while the filter is still deciding about "x", so it comes before the key-down of
    // "X".
    EXPECT_EQ(
        window->Of({WM_KEYDOWN, WM_CHAR}),
        (std::vector<MessageRecorder::Message>{{WM_CHAR, '/', 0}, {WM_KEYDOWN, 'X', 0}, {WM_CHAR, 'x', 0}}));
}
} // namespace
