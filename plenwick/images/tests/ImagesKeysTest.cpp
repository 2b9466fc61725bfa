// The keyboard routing of the images view: the numeric keypad's colour corrections (told apart
// from the main keys by the keypad modifier), the keys of the digital input module option, the
// keys the corrections bar offers the view, and Esc during a marquee; and the commands that
// delete images with their subjects and edit the height settings.
#include "ImagesViewTestSupport.h"

#include "plenwick/document/ImageCorrectEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/window/Keys.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace imagesviewtest;

namespace
{
// Records the colour-correction events as (kind, value).
class CorrectionLog : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* e = dynamic_cast<const ImageDoColorCorrectEvent*>(event))
            events.emplace_back(e->kind, e->value);
        return 0;
    }
    std::vector<std::pair<int, int>> events;
};

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
} // namespace

class ImagesKeysTest : public ImagesViewTest
{
protected:
    ImagesKeysTest() : m_saved(GetOptions()) { document->Connect(&log); }
    ~ImagesKeysTest() override { GetOptions() = m_saved; }

    CropScale Crop(const ObjectID& id) { return document->GetImageViewCropScale(id, ObjectID()); }
    int FirstSelected() { return view->ListCtl().GetFirstSelectedCell().index; }
    int Orientation(const ObjectID& id)
    {
        ImageAdjustments adjustments;
        document->GetImageCorrections(id, adjustments);
        return adjustments.rotation;
    }

    CorrectionLog log;

private:
    Options m_saved;
};

TEST_F(ImagesKeysTest, NumericKeypadKeysGiveTheirAssignedCorrectionsOnlyWithTheKeypadModifier)
{
    Add();
    CountingView& v = MakeView();
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    Options& options = GetOptions();
    options.numericKeyboardCorrects = true;
    options.keypadActions.fill(0);
    options.keypadActions[1] = 1;   // 1: +R
    options.keypadActions[2] = 2;   // 2: -R
    options.keypadActions[7] = 7;   // 7: +Int.
    options.keypadActions[10] = 10; // divide: -Con.
    options.keypadActions[11] = 12; // multiply: -Sat.
    options.keypadActions[13] = 11; // add: +Sat.
    options.keypadActions[14] = 4;  // decimal point: -G
    options.keypadActions[12] = 5;  // subtract: +B
    options.keypadActions[9] = 0;   // 9: none

    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {Qt::Key_1, Qt::KeypadModifier, {{1, 1}}},
        {Qt::Key_2, Qt::KeypadModifier, {{1, -1}}},
        {Qt::Key_7, Qt::KeypadModifier, {{4, 1}}},
        {Qt::Key_Slash, Qt::KeypadModifier, {{5, -1}}},
        {Qt::Key_Asterisk, Qt::KeypadModifier, {{6, -1}}},
        {Qt::Key_Plus, Qt::KeypadModifier, {{6, 1}}},
        {Qt::Key_Period, Qt::KeypadModifier, {{2, -1}}},
        {Qt::Key_Minus, Qt::KeypadModifier, {{3, 1}}},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, {{6, 1}}}, // any modifier
        {Qt::Key_9, Qt::KeypadModifier, {}},                              // no action: the key goes on
        {Qt::Key_1, Qt::NoModifier, {}}, // the main row's digits are other keys
        {Qt::Key_Slash, Qt::NoModifier, {}},
        {Qt::Key_Period, Qt::NoModifier, {}},
    };
    for (const Case& c : cases)
    {
        log.events.clear();
        SendKey(list, c.key, c.modifiers);
        EXPECT_EQ(log.events, c.expected) << "key " << c.key << " modifiers " << int(c.modifiers);
    }

    // With the option off the keypad keys reach the view's own handling unchanged.
    options.numericKeyboardCorrects = false;
    log.events.clear();
    SendKey(list, Qt::Key_1, Qt::KeypadModifier);
    SendKey(list, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ImagesKeysTest, TheDigitalInputModuleKeysCorrectCropTurnAndStep)
{
    const ObjectID a = Add(), b = Add(), c = Add();
    CountingView& v = MakeView(3, 1, 600, 200);
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(1)));
    ASSERT_EQ(FirstSelected(), 1);

    // Without the option none of the keys does anything.
    SendKey(list, Qt::Key_R);
    SendKey(list, Qt::Key_Semicolon);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(document->IsImageOff(b));

    GetOptions().useDigitalInputModule = true;
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::pair<int, int>> expected;
    };
    const Case corrections[] = {
        {Qt::Key_R, Qt::NoModifier, {{1, 1}}},
        {Qt::Key_I, Qt::NoModifier, {{1, -1}}},
        {Qt::Key_G, Qt::NoModifier, {{2, 1}}},
        {Qt::Key_J, Qt::NoModifier, {{2, -1}}},
        {Qt::Key_B, Qt::NoModifier, {{3, 1}}},
        {Qt::Key_K, Qt::NoModifier, {{3, -1}}},
        {Qt::Key_Period, Qt::NoModifier, {{4, 1}}},
        {Qt::Key_Comma, Qt::NoModifier, {{4, -1}}},
        {Qt::Key_Greater, Qt::ShiftModifier, {{5, 1}}},
        {Qt::Key_Less, Qt::ShiftModifier, {{5, -1}}},
        {Qt::Key_C, Qt::NoModifier, {}}, // a key of the module without an effect here
    };
    for (const Case& k : corrections)
    {
        log.events.clear();
        SendKey(list, k.key, k.modifiers);
        EXPECT_EQ(log.events, k.expected) << "key " << k.key;
    }

    // With Shift the letters crop and scale the selected image by hundredths.
    SendKey(list, Qt::Key_R, Qt::ShiftModifier);
    SendKey(list, Qt::Key_G, Qt::ShiftModifier);
    SendKey(list, Qt::Key_K, Qt::ShiftModifier);
    SendKey(list, Qt::Key_K, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(Crop(b).scale, 1.01);
    EXPECT_DOUBLE_EQ(Crop(b).x, 0.01);
    EXPECT_DOUBLE_EQ(Crop(b).y, 0.02);
    EXPECT_DOUBLE_EQ(Crop(a).scale, 1.0);

    // ";" turns off, Shift+";" untags, "`" turns on, Shift+"`" tags; U, V and W rotate.
    SendKey(list, Qt::Key_Semicolon);
    EXPECT_TRUE(document->IsImageOff(b));
    SendKey(list, Qt::Key_QuoteLeft);
    EXPECT_FALSE(document->IsImageOff(b));
    SendKey(list, Qt::Key_AsciiTilde, Qt::ShiftModifier);
    EXPECT_TRUE(document->IsImageTagged(b));
    SendKey(list, Qt::Key_Colon, Qt::ShiftModifier);
    EXPECT_FALSE(document->IsImageTagged(b));
    SendKey(list, Qt::Key_U);
    SendKey(list, Qt::Key_V);
    EXPECT_EQ(Orientation(b), 3);
    SendKey(list, Qt::Key_W);
    EXPECT_EQ(Orientation(b), 2);
    EXPECT_EQ(Orientation(a), 0);

    // "/" and "\" step to the previous and the next cell; "]" switches the crop tool.
    SendKey(list, Qt::Key_Slash);
    EXPECT_EQ(FirstSelected(), 0);
    SendKey(list, Qt::Key_Slash); // no cell before the first
    EXPECT_EQ(FirstSelected(), 0);
    SendKey(list, Qt::Key_Backslash);
    SendKey(list, Qt::Key_Backslash);
    EXPECT_EQ(FirstSelected(), 2);
    SendKey(list, Qt::Key_Backslash); // no cell after the last
    EXPECT_EQ(FirstSelected(), 2);
    EXPECT_EQ(v.ListCtl().GetSelCount(), 1);
    SendKey(list, Qt::Key_BracketRight);
    EXPECT_EQ(v.m_CurrentTool, 1);
    SendKey(list, Qt::Key_BracketRight);
    EXPECT_EQ(v.m_CurrentTool, 0);

    // With Ctrl the keys are not the module's: Ctrl+R gives no correction.
    log.events.clear();
    SendKey(list, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(log.events.empty());
    (void)c;

    // A read-only job keeps its images as they are.
    Backend().readOnly = true;
    SendKey(list, Qt::Key_Semicolon);
    SendKey(list, Qt::Key_W);
    EXPECT_FALSE(document->IsImageOff(c));
    EXPECT_EQ(Orientation(c), 0);
}

TEST_F(ImagesKeysTest, KeysOfferedByTheCorrectionsBarSelectImagesWhenTheArrowKeysAlwaysDo)
{
    Add(), Add(), Add();
    CountingView& v = MakeView(3, 1, 600, 200);
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    auto* other = new QWidget(Host(100, 40));
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    ProcessEvents();

    const auto offer = [&](UINT vk)
    {
        MSG msg{other, WM_KEYDOWN, WPARAM(vk), 1};
        MessageEvent event(&msg);
        document->FireEvent(event);
        return event.handled;
    };

    // Off: the arrow is not the view's, and a letter is not used without the module option.
    EXPECT_FALSE(offer(VK_RIGHT));
    EXPECT_FALSE(offer('R'));
    EXPECT_EQ(FirstSelected(), 0);

    GetOptions().arrowKeysSelectImages = true;
    EXPECT_TRUE(offer(VK_RIGHT));
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(FirstSelected(), 1);
    EXPECT_TRUE(offer(VK_END));
    EXPECT_EQ(FirstSelected(), 2);
    EXPECT_FALSE(offer(VK_DELETE)); // only Page Up to Down count

    // The module's keys are used when offered too.
    GetOptions().useDigitalInputModule = true;
    EXPECT_TRUE(offer('B'));
    EXPECT_EQ(log.events, (std::vector<std::pair<int, int>>{{3, 1}}));
}

TEST_F(ImagesKeysTest, EscapeEndsAMarqueeAndGoesOn)
{
    Add();
    CountingView& v = MakeView();
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    const RECT cell = CellRect(0);
    v.BeginMarquee(cell, Centre(cell), false);
    v.MoveMarquee(POINT{cell.right - 10, cell.bottom - 20});
    ASSERT_TRUE(v.IsMarqueeShown());
    SendKey(list, Qt::Key_Escape);
    EXPECT_FALSE(v.IsMarqueeShown());
}

TEST_F(ImagesKeysTest, DeleteAlongWithSubjectDeletesTheMatchedSubjectsAndFamiliesAfterOneQuestion)
{
    const ObjectID a = Add(), b = Add(), c = Add(), d = Add();
    const ObjectID anna = document->AddSubject(ObjectID(), QStringLiteral("Anna"), DetailsValues());
    const ObjectID ben = document->AddSubject(ObjectID(), QStringLiteral("Ben"), DetailsValues());
    const ObjectID set = document->AddFamilySet(QStringLiteral("Set"));
    const ObjectID berg = document->AddFamily(set, ObjectID(), QStringLiteral("Berg"), DetailsValues());
    document->MatchImageNumberToSubject(1, anna);
    document->MatchImageNumberToFamily(2, berg);
    document->MatchImageNumberToSubject(4, ben);
    CountingView& v = MakeView(2, 2);
    for (int i : {0, 1, 2})
        v.ListCtl().SetCellSelected(COwnerCellCtl::CELLREF::Index(i), true);
    Counter<ImageSelectionChangeEvent> changes;
    document->Connect(&changes);

    // No: nothing goes.
    ui.ExpectMessageBox(IDNO, QStringLiteral("Are you sure you want to delete these images?"));
    v.OnCmdMsg(33026, nullptr);
    EXPECT_EQ(document->GetImages(CTheDocument::IndividualImageType()).size(), 4);
    EXPECT_TRUE(document->SubjectExists(anna));

    // Yes: the three images go with Anna and the Berg family; Ben, matched to an image that
    // was not selected, stays.
    ui.ExpectMessageBox(IDYES);
    v.OnCmdMsg(33026, nullptr);
    EXPECT_EQ(document->GetImages(CTheDocument::IndividualImageType()), (ObjectIDList{d}));
    EXPECT_FALSE(document->SubjectExists(anna));
    EXPECT_FALSE(document->FamilyExists(berg));
    EXPECT_TRUE(document->SubjectExists(ben));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(ui.CallsOf(QStringLiteral("MessageBox")).size(), 2u);
    (void)a, (void)b, (void)c;

    // On a read-only job the command is disabled and does nothing.
    v.SelectAll(true);
    Backend().readOnly = true;
    CCmdUI state(33026);
    v.OnCmdMsg(33026, &state);
    EXPECT_FALSE(state.IsEnabled());
    v.OnCmdMsg(33026, nullptr);
    EXPECT_TRUE(document->SubjectExists(ben));
    document->Disconnect(&changes);
}

TEST_F(ImagesKeysTest, HeightSettingsAreEditedAndStoredOnOk)
{
    CountingView& v = MakeView();
    HeightSettings shown;
    bool answer = false;
    v.m_editHeightSettings = [&](HeightSettings& settings)
    {
        shown = settings;
        settings.code1 = QStringLiteral("A");
        settings.height1 = QStringLiteral("100");
        settings.code2 = QStringLiteral("Z");
        settings.height2 = QStringLiteral("200");
        return answer;
    };
    v.OnCmdMsg(35430, nullptr); // cancelled: nothing is stored
    EXPECT_TRUE(document->GetHeightSettings().code1.isEmpty());
    answer = true;
    v.OnCmdMsg(35430, nullptr);
    const HeightSettings stored = document->GetHeightSettings();
    EXPECT_EQ(stored.code1, QStringLiteral("A"));
    EXPECT_EQ(stored.height2, QStringLiteral("200"));

    // The dialog starts from the stored settings; a read-only job disables the command.
    v.OnCmdMsg(35430, nullptr);
    EXPECT_EQ(shown.code2, QStringLiteral("Z"));
    Backend().readOnly = true;
    CCmdUI state(35430);
    v.OnCmdMsg(35430, &state);
    EXPECT_FALSE(state.IsEnabled());
}
