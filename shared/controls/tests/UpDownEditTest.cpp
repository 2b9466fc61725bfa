#include "shared/controls/UpDownEdit.h"

#include "shared/controls/SliderEdit.h"
#include "shared/window/DataExchange.h"
#include "shared/window/testing/WindowTest.h"

namespace
{
class UpDownEditTest : public WindowTest
{
protected:
    CUpDownEdit& Make()
    {
        edit = std::make_unique<CUpDownEdit>(Host());
        edit->setGeometry(10, 10, 80, 20);
        edit->show();
        return *edit;
    }
    std::unique_ptr<CUpDownEdit> edit;
};

struct Limits
{
    int minimum, maximum;
    bool wrap;
};
} // namespace

TEST_F(UpDownEditTest, KeysCharactersAndWheel)
{
    enum Input
    {
        Up,
        Down,
        Star,
        Slash,
        Plus,
        Minus,
        Dot,
        Letter,
        Enter,
        WheelUp,
        HalfNotch,
        Leave,
    };
    struct Case
    {
        Limits limits;
        const char* start;
        Input input;
        const char* expected;
    };
    const Case cases[] = {
        {{1, 100, false}, "100", Up, "100"},       // a step past the end is refused
        {{1, 100, false}, "100", Down, "99"},      //
        {{1, 100, false}, "500", Up, "500"},       // outside the range: steps refused
        {{1, 100, false}, "500", Down, "500"},     //
        {{1, 100, false}, "500", Leave, "100"},    // leaving commits, clamped
        {{1, 100, false}, "500", Enter, "100"},    //
        {{-180, 179, true}, "+179", Up, "-180"},   // wrap
        {{-180, 179, true}, "-180", Down, "+179"}, //
        {{-180, 179, true}, "+179", Star, "-180"}, //
        {{1, 100, false}, "50", Slash, "49"},      //
        {{0, 100, false}, "50", Minus, "50"},      // no minus without a negative minimum
        {{-10, 0, false}, "-5", Plus, "-5"},       // no plus without a positive maximum
        {{-10, 10, false}, "5", Minus, "-"},       //
        {{-10, 10, false}, "5", Plus, "+"},        //
        {{1, 100, false}, "50", Letter, "50"},     // letters never reach the field
        {{1, 100, false}, "50", Dot, ""},          // the field is emptied
        {{1, 100, false}, "50", WheelUp, "51"},    //
        {{1, 100, false}, "050", HalfNotch, "50"}, // a step of 0 rewrites the text
    };
    for (const Case& c : cases)
    {
        CUpDownEdit& e = Make();
        e.SetLimits(c.limits.minimum, c.limits.maximum, 1);
        e.SetWrap(c.limits.wrap);
        e.setText(QString::fromUtf8(c.start));
        e.setFocus();
        ProcessEvents();
        switch (c.input)
        {
        case Up:
            SendKey(&e, Qt::Key_Up);
            break;
        case Down:
            SendKey(&e, Qt::Key_Down);
            break;
        case Star:
            TypeText(&e, QStringLiteral("*"));
            break;
        case Slash:
            TypeText(&e, QStringLiteral("/"));
            break;
        case Plus:
            TypeText(&e, QStringLiteral("+"));
            break;
        case Minus:
            TypeText(&e, QStringLiteral("-"));
            break;
        case Dot:
            TypeText(&e, QStringLiteral("."));
            break;
        case Letter:
            e.end(false);
            TypeText(&e, QStringLiteral("x"));
            break;
        case Enter:
            SendKey(&e, Qt::Key_Return);
            break;
        case WheelUp:
            Wheel(&e, POINT{5, 5}, 120);
            break;
        case HalfNotch:
            Wheel(&e, POINT{5, 5}, 60);
            break;
        case Leave:
            e.clearFocus();
            ProcessEvents();
            break;
        }
        EXPECT_EQ(e.text().toStdString(), c.expected) << c.start << " input " << c.input;
    }
}

TEST_F(UpDownEditTest, EmptiedFieldCommitsZeroClampedAndTextFromOutsideIsRewritten)
{
    CUpDownEdit& e = Make();
    e.setText(QStringLiteral("50"));
    e.setFocus();
    ProcessEvents();
    TypeText(&e, QStringLiteral("."));
    EXPECT_EQ(e.text(), "");
    SendKey(&e, Qt::Key_Return);
    EXPECT_EQ(e.text(), "1"); // 0 clamped into 1 ... 100

    e.SetWindowText(QStringLiteral("007"));
    EXPECT_EQ(e.text(), "7");
    e.SetWindowText(QStringLiteral("700")); // outside: kept as given
    EXPECT_EQ(e.text(), "700");
    e.SetLimits(0, 10, 1);
    e.SetWindowText(QString());
    EXPECT_EQ(e.text(), "0");
}

TEST_F(UpDownEditTest, MessagesSkipTheRange)
{
    CUpDownEdit& e = Make();
    EXPECT_EQ(::SendMessage(&e, WM_USER, 0, 1000), 0);
    EXPECT_EQ(e.text(), "1000");
    EXPECT_EQ(::SendMessage(&e, WM_USER + 1), 1000);
    e.ClearLimits(5);
    e.setText(QStringLiteral("1000"));
    EXPECT_TRUE(e.StepBy(1));
    EXPECT_EQ(e.text(), "1005");
}

namespace
{
// The per-dialog form of a percentage: a unit after the number.
template <class Base> class PercentEdit : public Base
{
public:
    using Base::Base;
    QString FormatValue(int value) override { return QString::number(value) + QLatin1Char('%'); }
};
} // namespace

// Dialog data exchange sets a number through the control's own set-text rule, so the field
// shows it in the control's form: a sign where the minimum is negative, a unit in the slider
// edits; a value outside the range stands as given.
TEST_F(UpDownEditTest, DataExchangeShowsTheValueInTheControlsForm)
{
    QWidget* dialog = Host();
    CUpDownEdit angle(dialog);
    angle.setObjectName(QStringLiteral("edit1001"));
    angle.SetLimits(-180, 179, 1);
    PercentEdit<CUpDownEdit> percent(dialog);
    percent.setObjectName(QStringLiteral("edit1002"));
    percent.SetLimits(0, 100, 1);
    PercentEdit<wcSliderButton> slider(dialog);
    slider.Create(0, 0, QString(), WS_CHILD | WS_VISIBLE, RECT{0, 40, 80, 60}, dialog, 1003);
    slider.SetRange(0, 200, TRUE);
    struct Case
    {
        int id;
        int value;
        const char* shown;
    };
    for (const Case& c : {Case{1001, 5, "+5"}, Case{1001, -5, "-5"}, Case{1001, 500, "500"},
                          Case{1002, 50, "50%"}, Case{1003, 150, "150%"}})
    {
        int value = c.value;
        ASSERT_TRUE(UpdateData(dialog, false, [&](CDataExchange* dx) { DDX_Text(dx, c.id, value); }));
        EXPECT_EQ(GetDlgItem(dialog, c.id)->property("text").toString().toStdString(), c.shown)
            << c.id << " " << c.value;
    }
    // The sign does not stop the value from coming back.
    int back = 0;
    angle.setText(QStringLiteral("+7"));
    ASSERT_TRUE(UpdateData(dialog, true, [&](CDataExchange* dx) { DDX_Text(dx, 1001, back); }));
    EXPECT_EQ(back, 7);
}
