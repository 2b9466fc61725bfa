// The drop-target mixin: Qt's drag events reach the five operations unchanged; a mixin that
// overrides nothing refuses every drop; one mixin serves one window. The clipboard formats.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/Clipboard.h"
#include "shared/window/DragDropTarget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

namespace
{
// Records the operations in the order they arrive and accepts only data that carries its own
// registered format. Enter and over decide through the same Choose, so both give the same answer
// for the same keys.
struct Folders : CDragDropTarget
{
    UINT format = RegisterClipboardFormat("vj_hqe_ItemIDs");
    std::vector<std::string> log;
    DROPEFFECT OnDragEnter(QWidget*, COleDataObject* data, DWORD keys, POINT p) override
    {
        log.push_back("enter " + std::to_string(p.x));
        return Choose(data, keys);
    }
    DROPEFFECT OnDragOver(QWidget*, COleDataObject* data, DWORD keys, POINT p) override
    {
        log.push_back("over " + std::to_string(p.x));
        return Choose(data, keys);
    }
    DROPEFFECT OnDragScroll(QWidget*, DWORD, POINT) override
    {
        log.push_back("scroll");
        // No effect here means that the target did not scroll, so the move goes on to OnDragOver.
        // That is why the log shows "scroll" ahead of each "over".
        return DROPEFFECT_NONE;
    }
    void OnDragLeave(QWidget*) override { log.push_back("leave"); }
    BOOL OnDrop(QWidget*, COleDataObject* data, DROPEFFECT effect, POINT p) override
    {
        // Writes down the effect it was handed together with the data, so a test can see which
        // choice was in force at the drop.
        log.push_back("drop " + std::to_string(effect) + " " + std::to_string(p.x) + " " +
                      data->GetData(format).toStdString());
        return TRUE;
    }
    DROPEFFECT Choose(COleDataObject* data, DWORD keys) const
    {
        if (!data->IsDataAvailable(format))
            return DROPEFFECT_NONE;
        return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
};

// Plays the part of a drag source. sendEvent delivers each event before it returns, so the log is
// complete after every call. All three events point to the same `data`, which therefore has to
// outlive them.
struct Drag
{
    QWidget* target;
    QMimeData data;
    bool Enter(int x, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QDragEnterEvent e(QPoint(x, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(target, &e);
        // An enter counts as taken only if the event is accepted and also carries a real action,
        // as acceptance alone would not show that a drop is possible.
        return e.isAccepted() && e.dropAction() != Qt::IgnoreAction;
    }
    bool Move(int x, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QDragMoveEvent e(QPoint(x, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    }
    bool Drop(int x)
    {
        QDropEvent e(QPointF(x, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    }
};

class DragDropTest : public WindowTest
{
};

TEST_F(DragDropTest, TheDragEventsReachTheOperationsInOrder)
{
    Folders folders;
    QWidget tree(Host());
    folders.Register(&tree);
    EXPECT_TRUE(folders.IsRegistered());
    EXPECT_TRUE(tree.acceptDrops());
    Drag drag{&tree, {}};
    SetMimeDataBytes(drag.data, folders.format, "12,14");
    EXPECT_TRUE(drag.Enter(3));
    EXPECT_TRUE(drag.Move(7, Qt::ControlModifier));
    EXPECT_TRUE(drag.Drop(7));
    // The drop event is sent without Control, yet its effect is 1, copy. That is the choice made
    // by the move before it, so the last answer to a move decides the drop. The 7 is the x
    // position, and "12,14" is the data.
    EXPECT_EQ(folders.log, (std::vector<std::string>{"enter 3", "scroll", "over 7", "drop 1 7 12,14"}));
}

TEST_F(DragDropTest, DataWithoutTheFormatIsRefusedAndADropThenOnlyLeaves)
{
    Folders folders;
    QWidget tree(Host());
    folders.Register(&tree);
    Drag drag{&tree, {}};
    drag.data.setText("plain text");
    EXPECT_FALSE(drag.Enter(3));
    EXPECT_FALSE(drag.Move(4));
    EXPECT_FALSE(drag.Drop(4));
    // A refused drop is reported to the mixin as a leave, so it can still clean up anything it set
    // when the drag came in.
    EXPECT_EQ(folders.log.back(), "leave");
}

TEST_F(DragDropTest, AMixinThatOverridesNothingTakesNoDrop)
{
    // Uses the base class directly, so its default answers are what is tested.
    CDragDropTarget nothing;
    QWidget window(Host());
    nothing.Register(&window);
    Drag drag{&window, {}};
    drag.data.setText("x");
    EXPECT_FALSE(drag.Enter(1));
    EXPECT_FALSE(drag.Move(2)) << "the no-drop cursor everywhere";
    EXPECT_FALSE(drag.Drop(2));
}

TEST_F(DragDropTest, OneMixinServesTheFirstWindowItRegistered)
{
    Folders folders;
    QWidget first(Host()), second(Host());
    folders.Register(nullptr); // fails: the next call tries again
    EXPECT_FALSE(folders.IsRegistered());
    folders.Register(&first);
    folders.Register(&second);
    EXPECT_TRUE(first.acceptDrops());
    EXPECT_FALSE(second.acceptDrops());
    Drag drag{&second, {}};
    SetMimeDataBytes(drag.data, folders.format, "1");
    drag.Enter(1);
    // The second window was never connected, so an enter sent to it must not reach the mixin even
    // though the data has the right format.
    EXPECT_TRUE(folders.log.empty());
}

TEST(ClipboardTest, RegisteredFormatsAreMimeTypesAndTheirBytesComeBackWhole)
{
    UINT ids = RegisterClipboardFormat("vj_hqe_ImageIDs");
    // Registered formats are numbered from 0xC000 up, clear of the predefined ones such as
    // CF_UNICODETEXT. Registering a name again must return the same number, since that is how
    // separate users of a format agree on it.
    EXPECT_GE(ids, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("vj_hqe_ImageIDs"), ids);
    EXPECT_NE(RegisterClipboardFormat("vj_hqe_TextImage"), ids);
    EXPECT_EQ(GetClipboardFormatName(ids), "vj_hqe_ImageIDs");
    EXPECT_EQ(MimeTypeOfClipboardFormat(CF_UNICODETEXT), "text/plain");
    EXPECT_TRUE(MimeTypeOfClipboardFormat(0xBEEF).isEmpty());

    // The length is given because the block starts with a zero byte: taken as a C string it would
    // be empty instead of 8 bytes long.
    const QByteArray block("\x00\x01\x02\x00tail", 8);
    // Unicode text is passed as 16-bit units with the low byte first, so "hi" takes 4 bytes. It
    // has no closing zero here and must still be read back as two characters.
    ASSERT_TRUE(SetClipboardData({{ids, block}, {CF_UNICODETEXT, QByteArray("h\0i\0", 4)}}));
    EXPECT_TRUE(IsClipboardFormatAvailable(ids));
    EXPECT_EQ(GetClipboardData(ids), block) << "the block's size survives, zero bytes included";
    EXPECT_EQ(GetClipboardText(), "hi");
    EXPECT_FALSE(SetClipboardData({{0xBEEF, block}}));
    // Setting new text replaces the whole clipboard, so the block stored earlier is gone and only
    // the text format is left.
    SetClipboardText("only text");
    EXPECT_FALSE(IsClipboardFormatAvailable(ids));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}
} // namespace
