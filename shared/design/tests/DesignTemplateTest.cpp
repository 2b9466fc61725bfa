// Template files end to end: New, Save, Open, Save As and Close with their flags and events; a
// saved template reopened element by element; the versions and their names in the store; cut
// marks; refused and damaged files; read-only files; saves that fail leave the file as it was.
#include "shared/design/Design.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/design/tests/DesignTestSupport.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/EventSink.h"
#include "shared/testsupport/EventRecorder.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>

using namespace designtest;

namespace
{
// Runs each test with a fresh temporary directory and known default sizes. Tests can install a
// file dialog of their own, which is removed again afterwards.
class DesignTemplateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { jvxImage::RegisterEngineClasses(); }
    void SetUp() override
    {
        // Entries left by other tests in the same process are dropped first. Kind 2 then starts
        // wide (6 by 4) and kind 0 tall (4 by 6).
        DesignSizeTable().clear();
        SetDesignSize(2, LayoutSize{kUnitInch, 6, 4, 0});
        SetDesignSize(0, LayoutSize{kUnitInch, 4, 6, 0});
    }
    // The dialog functions capture locals of a test by reference, so they must not outlive it.
    void TearDown() override { SetDesignFileDialog({}); }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A saved kind-2 template with texts, cut marks and a populated Default layout.
    std::unique_ptr<CDesignTemplate> SavedTemplate(const QString& path, int kind = 2)
    {
        // The design returned is still open on the path, at revision 1 and unmodified. It also
        // still counts as new, unlike one that was opened from the file.
        auto design = CreateDesignTemplate(kind);
        design->New();
        design->description = QStringLiteral("Class photo \u00e9t\u00e9");
        design->key = QStringLiteral("CP1");
        design->itemTags = QStringLiteral("8x10;5x7");
        design->component = true;
        Populate(design->GetVersionImage(false).Get(), 3, 2, 1);
        // The marks are changed on a copy and handed back, because SetCutMarks compares them with
        // the present ones to decide whether there is anything to write.
        CutMarks marks = *design->GetCutMarks();
        marks.SetMarks({{2, true, false}, {4, false, true}});
        design->SetCutMarks(marks);
        EXPECT_TRUE(design->SaveAsPath(path));
        return design;
    }

    QTemporaryDir dir;
};

// Lists the elements of @Images in sorted order, as a storage enumerates them in an order of its
// own. Without that storage the list is empty, so a comparison fails with a readable message.
std::vector<std::u16string> ImageNames(IStorage* root)
{
    std::vector<std::u16string> names;
    ComPtr<IStorage> images;
    if (FAILED(root->OpenStorage(u"@Images", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                 images.ReleaseAndGetAddressOf())))
        return names;
    ComPtr<IEnumSTATSTG> e;
    images->EnumElements(0, nullptr, 0, e.ReleaseAndGetAddressOf());
    STATSTG stat;
    ULONG got = 0;
    // Next returns S_FALSE once no element is left, which ends the loop.
    while (e->Next(1, &stat, &got) == S_OK && got == 1)
    {
        names.push_back(stat.pwcsName);
        // The enumerator allocates each name and the caller has to free it. The vector already
        // holds its own copy.
        CoTaskMemFree(stat.pwcsName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::u16string> NamesIn(const QString& path)
{
    // The storage is released on return, so the file is free again for the next save or open.
    ComPtr<IStorage> root = OpenDesignStorage(DesignLocation(path), false, true);
    return ImageNames(root.Get());
}

TEST_F(DesignTemplateTest, NewDesignHasItsKindsSizeAndFiresCloseThenNew)
{
    auto design = CreateDesignTemplate(2);
    testsupport::EventRecorder events;
    design->Connect(&events);
    design->New();
    // New closes first, so the close event comes even for a design that was never open.
    EXPECT_EQ(events.names,
              QStringList({QStringLiteral("DesignFileCloseEvent"), QStringLiteral("DesignFileNewEvent")}));
    EXPECT_TRUE(design->IsOpen() && design->IsNew() && design->IsEditMode());
    EXPECT_FALSE(design->IsReadOnly() || design->IsModified());
    EXPECT_EQ(design->Revision(), 0);
    // Two fields joined by OR are enough to show that an identifier was made: the result is 0 only
    // if both are 0.
    EXPECT_NE(design->Guid().Data1 | design->Guid().Data2, 0u);
    LayoutSize size;
    design->GetVersionImage(false)->GetSize(&size);
    EXPECT_EQ(size, (LayoutSize{kUnitInch, 6, 4, 0}));
    EXPECT_TRUE(design->HasVersion(0));
    EXPECT_FALSE(design->HasVersion(1));
    EXPECT_EQ(design->GetPath(), QString());
    // The recorder is declared after the design and is destroyed before it, so it has to be
    // disconnected while it still exists.
    design->Disconnect(&events);
}

TEST_F(DesignTemplateTest, SavedTemplateReopensElementByElement)
{
    const QString path = Path("class.pit");
    auto saved = SavedTemplate(path);
    EXPECT_FALSE(saved->IsModified());
    EXPECT_EQ(saved->Revision(), 1);
    // The layout reduced to bytes, so that one comparison covers its whole content.
    const std::vector<uint8_t> layout = FormOf(saved->GetVersionImage(false).Get());

    // The last argument chooses how a refusal is reported: true throws, false gives an empty
    // pointer.
    std::unique_ptr<CDesignTemplate> opened = OpenDesignTemplate(DesignLocation(path), true, true);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetKind(), 2);
    EXPECT_EQ(opened->description, saved->description);
    EXPECT_EQ(opened->key, QStringLiteral("CP1"));
    EXPECT_EQ(opened->itemTags, QStringLiteral("8x10;5x7"));
    // A text that was never set comes back empty.
    EXPECT_TRUE(opened->priceCode.isEmpty());
    EXPECT_TRUE(opened->component);
    EXPECT_EQ(std::memcmp(&opened->Guid(), &saved->Guid(), sizeof(GUID)), 0);
    EXPECT_EQ(opened->Revision(), 1);
    EXPECT_TRUE(*opened->GetCutMarks() == *saved->GetCutMarks());
    EXPECT_FALSE(opened->IsNew() || opened->IsReadOnly());
    EXPECT_EQ(opened->GetPath(), path);
    EXPECT_TRUE(opened->HasVersion(0));
    EXPECT_FALSE(opened->HasVersion(1));
    ComPtr<jvxImage::IComposite> reread = opened->GetVersionImage(false);
    ASSERT_TRUE(reread);
    LONG count = 0;
    reread->GetCount(&count);
    // The 3 and 2 passed to Populate in SavedTemplate.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(FormOf(reread.Get()), layout) << "every element, frame and picture as saved";
    EXPECT_EQ(NamesIn(path), (std::vector<std::u16string>{u"Default"}));
}

TEST_F(DesignTemplateTest, SaveFlagsAndEvents)
{
    const QString path = Path("flags.pit");
    auto design = SavedTemplate(path);
    // A copy, so that the check after Save As compares with the value from before and not with the
    // design's own field.
    const GUID guid = design->Guid();
    testsupport::EventRecorder events;
    // Connected after the first save, so only the second one is recorded.
    design->Connect(&events);
    design->SetModified();
    ASSERT_TRUE(design->Save(nullptr));
    EXPECT_FALSE(design->IsModified());
    EXPECT_EQ(design->Revision(), 2) << "two saves raise the revision by two";
    // Read from the file, to show that the new number was written and not just counted in memory.
    EXPECT_EQ(ReadDesignFileHeader(path).revision, 2);
    EXPECT_EQ(events.names, QStringList{QStringLiteral("DesignFileSaveEvent")});
    EXPECT_TRUE(design->IsNew()) << "saving keeps the new flag";

    ASSERT_TRUE(design->SaveAsPath(Path("copy.pit")));
    const DesignHeader copy = ReadDesignFileHeader(Path("copy.pit"));
    EXPECT_EQ(std::memcmp(&copy.guid, &guid, sizeof guid), 0) << "Save As keeps the GUID";
    // Save As counts as a save like any other: 1 from SavedTemplate, 2 from Save, 3 here.
    EXPECT_EQ(copy.revision, 3);
    EXPECT_EQ(design->GetPath(), Path("copy.pit"));

    design->Close();
    EXPECT_FALSE(design->IsOpen());
    EXPECT_EQ(design->GetPath(), QString());
    // Refused by the return value, without an exception. The close event stays the last one, so no
    // save event was fired.
    EXPECT_FALSE(design->Save(nullptr)) << "a closed design saves nothing";
    EXPECT_EQ(events.names.last(), QStringLiteral("DesignFileCloseEvent"));
    design->Disconnect(&events);
}

TEST_F(DesignTemplateTest, SaveOfANewDesignAsksForAFile)
{
    auto design = CreateDesignTemplate(2);
    design->New();
    QStringList asked;
    // Stands in for the file dialog. Returning true means that a file was chosen, and its name is
    // handed back through the path parameter.
    SetDesignFileDialog(
        [&](void*, const QString& title, const QString& filter, const QString& extension, bool save, int&,
            QString& path)
        {
            asked << title << filter << extension << (save ? QStringLiteral("save") : QStringLiteral("open"));
            path = Path("asked.pit");
            return true;
        });
    ASSERT_TRUE(design->Save(nullptr));
    // Every call adds four strings, so this also proves that the dialog was asked exactly once.
    EXPECT_EQ(asked, QStringList({QStringLiteral("Save job"),
                                  QStringLiteral("Item templates (*.pit)|*.pit|All Files (*.*)|*.*||"),
                                  QStringLiteral("pit"), QStringLiteral("save")}));
    EXPECT_EQ(design->GetPath(), Path("asked.pit"));
    ComPtr<IStorage> root = OpenDesignStorage(DesignLocation(Path("asked.pit")), false, true);
    EXPECT_TRUE(StreamBytes(root.Get(), u"@CutMarks").isEmpty()) << "unchanged cut marks are not written";
    EXPECT_EQ(StreamBytes(root.Get(), u"@Attributes"), QByteArray::fromHex("0001"));
    // Lets go of the file before it is opened again below.
    root.Reset();
    auto reopened = OpenDesignTemplate(DesignLocation(Path("asked.pit")), true, true);
    EXPECT_TRUE(reopened->GetCutMarks()->Marks().empty());
    // Without a stored stream the marks start empty and in the unit now in use.
    EXPECT_EQ(reopened->GetCutMarks()->unit, CurrentLengthUnit());

    // With no dialog installed, the question counts as cancelled.
    SetDesignFileDialog({});
    EXPECT_FALSE(design->SaveAs(nullptr)) << "a cancelled dialog saves nothing";
}

TEST_F(DesignTemplateTest, FileDialogFiltersByKindAndProgram)
{
    QString extension;
    // A filter is a pair of label and pattern joined by "|", and the list ends with "||". Kind -1
    // stands for any kind.
    EXPECT_EQ(
        DesignFileFilter(-1, false, &extension),
        QStringLiteral("All templates (*.pit)|*.pit|Item templates (*.pit)|*.pit|All Files (*.*)|*.*||"));
    // With the second argument true just the "All Files" filter is left, and the extension is
    // emptied.
    EXPECT_EQ(DesignFileFilter(-1, true, &extension), QStringLiteral("All Files (*.*)|*.*||"));
    EXPECT_TRUE(extension.isEmpty());
    EXPECT_EQ(DesignFileFilter(0, false, &extension), QStringLiteral("All Files (*.*)|*.*||"));
    int seen = -1;
    SetDesignFileDialog(
        [&](void*, const QString&, const QString&, const QString&, bool, int& index, QString&)
        {
            // Notes the index offered, puts another in its place and cancels. The second call is
            // then offered 2, so the choice is remembered even when no file was picked.
            seen = index;
            index = 2;
            return false;
        });
    EXPECT_FALSE(ChooseAndOpenDesignTemplate(nullptr, true));
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(ChooseAndOpenDesignTemplate(nullptr, true));
    EXPECT_EQ(seen, 2) << "dialogs for any kind come back on the filter chosen last";
    EXPECT_FALSE(ChooseAndOpenDesignOfKind(2, nullptr, true));
    // A dialog for one kind neither uses nor shows the remembered index.
    EXPECT_EQ(seen, 0);
}

TEST_F(DesignTemplateTest, SaveAsCopiesLayoutsNeverLoaded)
{
    const QString path = Path("versions.pit");
    {
        // Kind 0, because kind 2 allows no preview or customer version. The block ends the design
        // before the file is opened again.
        auto design = SavedTemplate(path, 0);
        design->MakePreviewVersion();
        design->MakeCustomerVersion();
        // Filled differently from the Default layout, so that a copy taken from the wrong version
        // would be noticed.
        Populate(design->GetVersionImage(kVersionCustomer, false).Get(), 1, 0, 9);
        ASSERT_TRUE(design->Save(nullptr));
    }
    auto opened = OpenDesignTemplate(DesignLocation(path), true, true);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->HasVersion(1) && opened->HasVersion(2));
    // The reference comes from a second design on the same file. Loading the layout through
    // "opened" would defeat the test, which needs Save As to carry over a layout that was never in
    // memory.
    const std::vector<uint8_t> customer = FormOf(
        OpenDesignTemplate(DesignLocation(path), true, true)->GetVersionImage(kVersionCustomer, false).Get());
    ASSERT_TRUE(opened->SaveAsPath(Path("other.pit")));
    EXPECT_EQ(NamesIn(Path("other.pit")), (std::vector<std::u16string>{u"Customer", u"Default", u"Preview"}));
    auto copy = OpenDesignTemplate(DesignLocation(Path("other.pit")), true, true);
    EXPECT_EQ(FormOf(copy->GetVersionImage(kVersionCustomer, false).Get()), customer);
    ComPtr<IStorage> root = OpenDesignStorage(DesignLocation(Path("other.pit")), false, true);
    // 11 bytes ahead of the marks and 9 for each of the two set in SavedTemplate, 29 in all. The
    // marks are unchanged since the open, but a new file does not have them yet.
    EXPECT_EQ(StreamBytes(root.Get(), u"@CutMarks").size(), 11 + 2 * 9)
        << "Save As into a new file forces the marks";
}

TEST_F(DesignTemplateTest, OrientationVersionsAndTheirNamesInTheStore)
{
    // The shape decides which variant receives the content. 6 by 4 is wider than tall, so the
    // horizontal one does. 4 by 6 goes to the vertical one, and so does the square, since equal
    // sides do not count as horizontal.
    struct Case
    {
        LayoutSize size;
        bool copyIsHorizontal;
    } cases[] = {{{kUnitInch, 6, 4, 0}, true}, {{kUnitInch, 4, 6, 0}, false}, {{kUnitInch, 5, 5, 0}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.width);
        auto design = CreateDesignTemplate(2);
        design->New();
        ComPtr<jvxImage::IComposite> main = design->GetVersionImage(false);
        main->SetSize(&c.size);
        Populate(main.Get(), 1, 0, 3);
        // Taken before the split, as the Default layout is replaced by its two variants.
        const std::vector<uint8_t> mainForm = FormOf(main.Get());
        // Cleared so that the check below proves that making the variants sets the flag.
        design->SetModified(false);
        design->MakeOrientationVersions(0);
        EXPECT_TRUE(design->IsModified());
        EXPECT_TRUE(design->HasOrientationVersions(0));
        ComPtr<jvxImage::IComposite> copy =
            c.copyIsHorizontal ? design->GetHorizontalImage(false) : design->GetVerticalImage(false);
        ComPtr<jvxImage::IComposite> empty =
            c.copyIsHorizontal ? design->GetVerticalImage(false) : design->GetHorizontalImage(false);
        EXPECT_EQ(FormOf(copy.Get()), mainForm);
        LayoutSize turned;
        empty->GetSize(&turned);
        // The other variant starts empty with the sides exchanged: 6 by 4 gives 4 by 6.
        EXPECT_EQ(turned.width, c.size.height);
        EXPECT_EQ(turned.height, c.size.width);
        // Starts at 1 so that a call which left it untouched would not pass for an empty layout.
        LONG count = 1;
        empty->GetCount(&count);
        EXPECT_EQ(count, 0);
    }

    const QString path = Path("turns.pit");
    auto design = SavedTemplate(path);
    design->MakeOrientationVersions(0);
    ASSERT_TRUE(design->Save(nullptr));
    // The two variants take the place of the Default element, and the header flag has to agree
    // with the names, or the next open refuses the file.
    EXPECT_EQ(NamesIn(path), (std::vector<std::u16string>{u"Horizontal", u"Vertical"}));
    EXPECT_EQ(ReadDesignFileHeader(path).flags & kDesignFlagOrientation, kDesignFlagOrientation);
    auto reopened = OpenDesignTemplate(DesignLocation(path), true, true);
    EXPECT_TRUE(reopened->HasOrientationVersions(0));
    reopened->GetVerticalImage(false);
    // Keeping one variant makes it the plain version again: on saving, both variant names give way
    // to Default and the header flag is cleared.
    reopened->KeepVerticalVersion(0);
    ASSERT_TRUE(reopened->Save(nullptr));
    EXPECT_EQ(NamesIn(path), (std::vector<std::u16string>{u"Default"}));
    EXPECT_EQ(ReadDesignFileHeader(path).flags & kDesignFlagOrientation, 0u);
}

TEST_F(DesignTemplateTest, PreviewVersionCarriesLayoutsThatWereNeverLoaded)
{
    const QString path = Path("preview.pit");
    // The temporary design lives until the end of this statement, so its layout is valid while the
    // bytes are taken, and the file is no longer in use afterwards.
    const std::vector<uint8_t> original = FormOf(SavedTemplate(path, 0)->GetVersionImage(false).Get());
    auto opened = OpenDesignTemplate(DesignLocation(path), true, true);
    opened->MakePreviewVersion(); // version 0 was never loaded
    ASSERT_TRUE(opened->Save(nullptr));
    EXPECT_EQ(NamesIn(path), (std::vector<std::u16string>{u"Default", u"Preview"}));
    auto again = OpenDesignTemplate(DesignLocation(path), true, true);
    // Equal content shows that the preview was filled from the file and not from an empty layout.
    EXPECT_EQ(FormOf(again->GetVersionImage(kVersionPreview, false).Get()), original);
    again->DiscardPreviewVersion();
    ASSERT_TRUE(again->Save(nullptr));
    // Discarding takes effect in the file with the next save, which removes the element.
    EXPECT_EQ(NamesIn(path), (std::vector<std::u16string>{u"Default"}));
}

TEST_F(DesignTemplateTest, CompositePageUsesItsOwnNamesOnly)
{
    const QString path = Path("page.pit");
    auto page = SavedTemplate(path, 5);
    page->MakeOrientationVersions(0);
    ASSERT_TRUE(page->Save(nullptr));
    // Kind 5 stores its variants as NonRotated and Rotated, where kind 2 uses Vertical and
    // Horizontal. The names have to be looked up through the design's kind.
    EXPECT_EQ(NamesIn(path), (std::vector<std::u16string>{u"NonRotated", u"Rotated"}));
    EXPECT_EQ(OpenDesignTemplate(DesignLocation(path), true, true)->GetKind(), 5);
}

TEST_F(DesignTemplateTest, CutMarksAreWrittenOnlyWhenTheyChanged)
{
    const QString path = Path("marks.pit");
    auto design = SavedTemplate(path);
    design->SetModified(false);
    // A copy with equal values. SetCutMarks goes by the values, so handing it back sets neither
    // the design's modified flag nor the marks' changed flag.
    const CutMarks same = *design->GetCutMarks();
    design->SetCutMarks(same);
    EXPECT_FALSE(design->IsModified()) << "setting equal marks is no change";
    EXPECT_FALSE(design->GetCutMarks()->changed);
    CutMarks other = same;
    other.axis = false;
    design->SetCutMarks(other);
    EXPECT_TRUE(design->IsModified());
    ASSERT_TRUE(design->Save(nullptr));
    // The save clears the changed flag, so the next one does not write the marks again.
    EXPECT_FALSE(design->GetCutMarks()->changed);
    // A fresh design reads the value from the file, which proves that the changed marks were
    // written.
    EXPECT_FALSE(OpenDesignTemplate(DesignLocation(path), true, true)->GetCutMarks()->axis);
}

TEST_F(DesignTemplateTest, OpenOfAnotherKindRewritesTheKindOnSave)
{
    const QString path = Path("kind0.pit");
    SavedTemplate(path, 0);
    auto plate = CreateDesignTemplate(2);
    // Opening through an existing template keeps that template's kind, whereas OpenDesignTemplate
    // creates the kind named in the header. The save then writes 2 over the stored 0.
    plate->Open(DesignLocation(path), true);
    ASSERT_TRUE(plate->Save(nullptr));
    EXPECT_EQ(ReadDesignFileHeader(path).kind, 2);
}

// Rewrites the header stream of the file in place.
void PatchHeader(const QString& path, const std::function<void(QByteArray&)>& change)
{
    ComPtr<IStorage> root;
    // An assertion in a helper ends just the helper, and the calling test goes on with the file as
    // it is.
    ASSERT_EQ(StgOpenStorage(path.toStdU16String().c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                             nullptr, 0, root.ReleaseAndGetAddressOf()),
              S_OK);
    QByteArray header = StreamBytes(root.Get(), u"@Header");
    change(header);
    PutStream(root.Get(), u"@Header", header);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST_F(DesignTemplateTest, RefusedFilesAreNotOpenedAndNotWritten)
{
    const QString path = Path("refused.pit");
    SavedTemplate(path);
    // Offsets follow the header: marker in bytes 0 to 4, schema in 5 and 6, kind from 7, flags
    // from 11. Setting byte 6 to 2 makes the schema at least 0x0200, above the 0x01xx that is
    // written. Kind 3 has no template. The last row claims variants for a file that holds just
    // Default.
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> change;
        bool nullWhenLenient;
    } cases[] = {
        {"newer schema", [](QByteArray& h) { h[6] = 2; }, true},
        {"refused flag", [](QByteArray& h) { h[11] = char(h[11] | 2); }, true},
        {"unknown kind", [](QByteArray& h) { h[7] = 3; }, true},
        {"orientation flag without variants", [](QByteArray& h) { h[11] = char(h[11] | 1); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString copy = Path("case.pit");
        // Each case starts from a new copy, so the changes do not add up.
        WriteFileBytes(copy, FileBytes(path));
        PatchHeader(copy, c.change);
        // Taken after patching, so the comparison shows what the open did and not what the test
        // did.
        const std::vector<uint8_t> before = FileBytes(copy);
        try
        {
            OpenDesignTemplate(DesignLocation(copy), true, true);
            ADD_FAILURE() << "opened";
        }
        catch (const CMyException& e)
        {
            // Just this exception type is caught. Any other leaves the test and fails it.
            EXPECT_EQ(e.Error(), E_FILE_INVALID);
        }
        if (c.nullWhenLenient)
        {
            // The refusals marked for it give an empty pointer in the lenient form. The
            // orientation case is tried only in the throwing form.
            EXPECT_FALSE(OpenDesignTemplate(DesignLocation(copy), true, false));
        }
        EXPECT_EQ(FileBytes(copy), before) << "nothing is written";
    }
    // The refused flag is not looked at when a template of a kind opens the file itself.
    const QString flagged = Path("flagged.pit");
    WriteFileBytes(flagged, FileBytes(path));
    PatchHeader(flagged, [](QByteArray& h) { h[11] = char(h[11] | 2); });
    auto plate = CreateDesignTemplate(2);
    EXPECT_NO_THROW(plate->Open(DesignLocation(flagged), true));
}

TEST_F(DesignTemplateTest, MissingAttributesOrImagesFailTheOpen)
{
    const QString path = Path("bare.pit");
    {
        // A file with a valid header and nothing else. The block releases the storage before the
        // file is opened.
        ComPtr<IStorage> root = CreateDesignFile(path);
        DesignHeader h;
        h.kind = 2;
        WriteDesignHeader(root.Get(), h);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    try
    {
        OpenDesignTemplate(DesignLocation(path), true, true);
        ADD_FAILURE();
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), STG_E_FILENOTFOUND);
        // The message is checked as well as the code, so a missing stream reported from elsewhere
        // does not pass.
        EXPECT_NE(std::string(e.what()).find("DesignFile(883)"), std::string::npos) << e.what();
    }
}

// Replaces the open call of the storage layer. O_ACCMODE singles out the access bits, so both
// write-only and read-write opens fail with EACCES, while reading goes to the real call. This
// works for every user, whereas file permissions would not hold back a superuser.
int DenyWrites(const char* path, int flags, unsigned mode)
{
    if ((flags & O_ACCMODE) != O_RDONLY)
    {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

TEST_F(DesignTemplateTest, AWriteProtectedTemplateOpensReadOnly)
{
    const QString path = Path("protected.pit");
    SavedTemplate(path);
    const StorageOpenFunction previous = SetStorageOpenFunction(&DenyWrites);
    std::unique_ptr<CDesignTemplate> design;
    try
    {
        design = OpenDesignTemplate(DesignLocation(path), true, true);
        ASSERT_TRUE(design);
        EXPECT_TRUE(design->IsReadOnly());
        EXPECT_TRUE(design->GetVersionImage(false)) << "layouts still load";
        // The failed save must leave the flag set, since the change is still not in any file.
        design->SetModified();
        EXPECT_THROW(design->Save(nullptr), CMyException);
        EXPECT_TRUE(design->IsModified());
    }
    catch (...)
    {
        // The function applies to the whole process, so it is put back before the exception goes
        // on. Later tests open their files through it.
        SetStorageOpenFunction(previous);
        throw;
    }
    // Put back before Save As, which has to open its target for writing.
    SetStorageOpenFunction(previous);
    ASSERT_TRUE(design->SaveAsPath(Path("writable.pit")));
    EXPECT_FALSE(design->IsReadOnly()) << "Save As to another file clears read-only";
}

TEST_F(DesignTemplateTest, AFailedSaveLeavesTheFileAsItWas)
{
    const QString path = Path("atomic.pit");
    auto design = SavedTemplate(path);
    // Compared stream by stream, because what counts is the stored content and not its place in
    // the file.
    const std::map<std::u16string, QByteArray> before = Contents(path);
    // The layout and the cut marks both differ from the file now, so a save that stopped halfway
    // would show up in one of them.
    Populate(design->GetVersionImage(false).Get(), 2, 0, 5);
    CutMarks marks = *design->GetCutMarks();
    marks.axis = false;
    design->SetCutMarks(marks);
    // A layout the store cannot write makes the save fail after the header was written.
    ComPtr<jvxImage::IComposite> broken = design->GetVersionImage(false);
    // Answers each image call with success, so Insert accepts it and the error arises only when
    // the layout is written.
    class Foreign : public ComObject<jvxImage::IImage>
    {
    public:
        HRESULT SetFlags(LONG) override { return S_OK; }
        HRESULT GetFlags(LONG* f) override
        {
            *f = 0;
            return S_OK;
        }
        HRESULT SetContent(IUnknown*) override { return S_OK; }
        // Returns itself as its content. The caller receives a reference of its own, hence the
        // AddRef.
        HRESULT GetContent(IUnknown** c) override
        {
            *c = static_cast<jvxImage::IImage*>(this);
            AddRef();
            return S_OK;
        }
        HRESULT GetPixelSize(LONG* w, LONG* h) override
        {
            *w = *h = 1;
            return S_OK;
        }
    };
    const jvxImage::TJvxFrame frame;
    broken->Insert(-1, static_cast<jvxImage::IImage*>(MakeCom<Foreign>().Get()), &frame);
    EXPECT_THROW(design->Save(nullptr), _com_error);
    EXPECT_EQ(Contents(path), before) << "the file holds what the last save wrote";
    EXPECT_EQ(design->Revision(), 1) << "the failed save counts for nothing";
    EXPECT_TRUE(design->GetCutMarks()->changed) << "the marks are still to be written";
    EXPECT_TRUE(design->IsModified());
    // The failed save has to give back every use of the storage it took, or the file would stay
    // open.
    EXPECT_EQ(design->StorageUseCount(), 0);
    // The broken image is still in the layout, so Save As fails too. It must leave neither the
    // target nor the temporary "~new" file behind, and the design must stay on its old path.
    EXPECT_THROW(design->SaveAsPath(Path("never.pit")), _com_error);
    EXPECT_FALSE(QFile::exists(Path("never.pit")));
    EXPECT_FALSE(QFile::exists(Path("never.pit.~new")));
    EXPECT_EQ(design->GetPath(), path);
}

TEST_F(DesignTemplateTest, EveryDamagedVariantIsRefusedOrOpensSafely)
{
    const QString path = Path("good.pit");
    SavedTemplate(path);
    const std::vector<uint8_t> good = FileBytes(path);
    // Opens one damaged copy. It may be refused with one of the three exception types of the
    // design code, or it may open. Another standard exception counts as a failure and reports the
    // offset.
    auto tryOpen = [&](const std::vector<uint8_t>& bytes, size_t at)
    {
        DesignLocation location;
        // Read from memory, so the many variants need no files.
        location.kind = DesignLocation::kBytes;
        location.bytes = bytes;
        try
        {
            if (auto design = OpenDesignTemplate(location, false, true))
            {
                // The layout is loaded as well, since opening alone does not bring up damage
                // inside a stored image.
                if (ComPtr<jvxImage::IComposite> layout = design->GetVersionImage(false))
                    FormOf(layout.Get());
            }
        }
        catch (const CMyException&)
        {
        }
        catch (const Archive::Exception&)
        {
        }
        catch (const _com_error&)
        {
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << at << ": " << e.what();
        }
    };
    // Cuts the file off at every 97th length, beginning with no bytes at all.
    for (size_t size = 0; size < good.size(); size += 97)
        tryOpen({good.begin(), good.begin() + std::ptrdiff_t(size)}, size);
    // Every third byte of the first 4096, which include the compound file's own header, then every
    // 41st, to keep the number of opens down.
    for (size_t at = 0; at < good.size(); at += (at < 4096 ? 3 : 41))
    {
        std::vector<uint8_t> changed = good;
        // The top bit of the mask is always set, so the byte changes in every case. The lower bits
        // vary with the offset: byte 3 is changed with 0x83, byte 129 with 0x81.
        changed[at] ^= uint8_t(0x80 | (at & 0x7F));
        tryOpen(changed, at);
    }
}
} // namespace

namespace
{
// A template file whose store holds layouts under the given names.
void WriteStoreFile(const QString& path, std::initializer_list<const char16_t*> names, DWORD flags = 0)
{
    ComPtr<IStorage> root = CreateDesignFile(path);
    DesignHeader header;
    header.kind = 0;
    header.flags = flags;
    WriteDesignHeader(root.Get(), header);
    // An open fails without this stream, so it is written even though the tests look only at the
    // layouts.
    PutStream(root.Get(), u"@Attributes", QByteArray::fromHex("0001"));
    ComPtr<jvxImage::IImageStore> store = OpenImageStore(root.Get(), true);
    // The layouts are empty, as only their names matter for the version index.
    for (const char16_t* name : names)
        PutStoreElement(store.Get(), name,
                        static_cast<jvxImage::IComposite*>(MakeCom<jvxImage::Composite>().Get()));
    // The store is let go before the root is committed, so that nothing still holds on to the part
    // being written.
    store.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST_F(DesignTemplateTest, TheVersionIndexFollowsTheNamesInTheStore)
{
    // A version exists under its plain name or under both variant names. The two Customer variants
    // make version 2, while Preview-Horizontal alone makes no version 1. The flag concerns version
    // 0 only: the Customer variants are accepted without it.
    struct Case
    {
        std::initializer_list<const char16_t*> names;
        DWORD flags;
        bool v0, v0Orientation, v1, v2;
    } cases[] = {
        {{u"Default"}, 0, true, false, false, false},
        {{u"Horizontal", u"Vertical"}, kDesignFlagOrientation, true, true, false, false},
        {{u"Default", u"Preview"}, 0, true, false, true, false},
        {{u"Default", u"Customer-Horizontal", u"Customer-Vertical"}, 0, true, false, false, true},
        {{u"Default", u"Preview-Horizontal"}, 0, true, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        const QString path =
            Path("index.pit").replace(QStringLiteral("index"), QStringLiteral("index%1").arg(n++));
        WriteStoreFile(path, c.names, c.flags);
        auto design = OpenDesignTemplate(DesignLocation(path), true, true);
        ASSERT_TRUE(design);
        EXPECT_EQ(design->HasVersion(0), c.v0);
        EXPECT_EQ(design->HasOrientationVersions(0), c.v0Orientation);
        EXPECT_EQ(design->HasVersion(1), c.v1);
        EXPECT_EQ(design->HasVersion(2), c.v2);
    }
    // Only one variant: no version 0 in the index (the open's check then leaves an empty entry,
    // with no layout to load); the variants without the header's flag are refused.
    WriteStoreFile(Path("one.pit"), {u"Horizontal"});
    auto one = OpenDesignTemplate(DesignLocation(Path("one.pit")), true, true);
    EXPECT_FALSE(one->HasOrientationVersions(0));
    try
    {
        one->GetVersionImage(false);
        ADD_FAILURE();
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    WriteStoreFile(Path("unflagged.pit"), {u"Horizontal", u"Vertical"});
    try
    {
        // Both variants are there but the header does not announce them. This is the reverse of
        // the flag without variants, and it is refused with the same code.
        OpenDesignTemplate(DesignLocation(Path("unflagged.pit")), true, true);
        ADD_FAILURE();
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_FILE_INVALID);
        EXPECT_NE(std::string(e.what()).find("(515)"), std::string::npos) << e.what();
    }
}

TEST_F(DesignTemplateTest, OpenFiresItsEventAndSaveAsToTheSameFileSavesInPlace)
{
    const QString path = Path("same.pit");
    SavedTemplate(path);
    auto design = CreateDesignTemplate(2);
    testsupport::EventRecorder events;
    design->Connect(&events);
    design->Open(DesignLocation(path), true);
    // Open on a design that was not open fires no close event first, unlike New.
    EXPECT_EQ(events.names, QStringList{QStringLiteral("DesignFileOpenEvent")});
    // The same file under a different spelling. It has to be recognised as such, so that the
    // design is saved in place with the next revision.
    ASSERT_TRUE(design->SaveAsPath(dir.path() + QStringLiteral("/./same.pit")));
    EXPECT_EQ(ReadDesignFileHeader(path).revision, 2);
    // One entry in the directory shows that no second or temporary file was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("same.pit")});
    EXPECT_EQ(events.names.last(), QStringLiteral("DesignFileSaveEvent"));
    design->Disconnect(&events);
}

TEST_F(DesignTemplateTest, TemplatesFromResourcesAndBytesOpenReadOnly)
{
    const QString path = Path("resource.pit");
    SavedTemplate(path);
    const std::vector<uint8_t> bytes = FileBytes(path);
    // Only the address matters, as the mark that tells one module's resources from another's. It
    // is static so that the address stays valid for as long as the registration.
    static const int module = 0;
    RegisterDesignResource(&module, QStringLiteral("TEMPLATE"), QStringLiteral("CLASS"), bytes);
    DesignLocation resource;
    resource.kind = DesignLocation::kResource;
    resource.module = &module;
    resource.resourceType = QStringLiteral("TEMPLATE");
    resource.resourceName = QStringLiteral("CLASS");
    auto design = OpenDesignTemplate(resource, true, true);
    ASSERT_TRUE(design);
    EXPECT_EQ(design->key, QStringLiteral("CP1"));
    // There is no file to write back to, so the design is read-only, just as with a protected
    // file.
    EXPECT_TRUE(design->IsReadOnly());
    resource.resourceName = QStringLiteral("class");
    try
    {
        OpenDesignTemplate(resource, true, true);
        ADD_FAILURE() << "resource names compare with regard to case";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), STG_E_FILENOTFOUND);
    }
}
} // namespace

// A save keeps the room of the pictures that did not change: a template with one large photo
// stays about its size at its first save and at each one after, whatever else the save changed
// (a transacted save that wrote the photo anew would hold it twice until the next save).
TEST_F(DesignTemplateTest, SavesThatChangeNoPictureKeepTheFileSize)
{
    const QString path = Path("photo.pit");
    {
        auto design = CreateDesignTemplate(2);
        design->New();
        // The steps below need a large picture at index 0, and the two elements from Populate
        // after it, so that index 2 exists for the case that moves an element.
        ComPtr<jvxImage::ImageElement> element = MakeCom<jvxImage::ImageElement>();
        // Noise, so that its stored form is as large as a photo's.
        uint32_t startValue = 12345;
        element->SetContent(
            testsupport::LoadBitmap(testsupport::BmpFile(1200, 900,
                                                         [&startValue](int, int)
                                                         {
                                                             // A fixed start value gives the same noise on every
                                                             // run, and the unsigned product wraps at 32 bits by
                                                             // definition. The top byte is used because the low
                                                             // bits of such a generator repeat after short
                                                             // periods.
                                                             startValue = startValue * 1103515245u + 12345u;
                                                             return uint8_t(startValue >> 24);
                                                         }))
                .Get());
        const jvxImage::TJvxFrame frame{kUnitInch, 3, 2, 4, 3, 0};
        ASSERT_EQ(
            design->GetVersionImage(false)->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &frame),
            S_OK);
        Populate(design->GetVersionImage(false).Get(), 0, 2, 1);
        ASSERT_TRUE(design->SaveAsPath(path));
    }
    // Measured once, before all cases. They build on the same file, so growth over all nine saves
    // is held against this one size.
    const qint64 before = QFileInfo(path).size();
    // 1200 by 900 are 1,080,000 pixels, above the limit even at one byte each. In a small file,
    // ordinary overhead could hide a picture stored twice.
    ASSERT_GT(before, 1000000) << "the test needs a photo that fills the file";
    const struct
    {
        const char* what;
        std::function<void(jvxImage::IComposite*)> edit;
    } cases[] = {
        {"nothing", [](jvxImage::IComposite*) {}},
        {"an element moved",
         [](jvxImage::IComposite* layout)
         {
             const jvxImage::TJvxFrame moved{kUnitInch, 1.25, 1.5, 0.4, 0.3, 0};
             ASSERT_EQ(layout->SetItemFrame(2, &moved), S_OK);
         }},
        {"an element added", [](jvxImage::IComposite* layout) { Populate(layout, 0, 1, 2); }},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<CDesignTemplate> opened = OpenDesignTemplate(DesignLocation(path), true, true);
        ASSERT_TRUE(opened) << c.what;
        c.edit(opened->GetVersionImage(false).Get());
        // Set by hand so that all three cases save as modified designs, including the one that
        // edits nothing.
        opened->SetModified();
        // Repeated because the size can swing: room taken by one save may be given back by the
        // next, so a single save proves little.
        for (int save = 1; save <= 3; ++save)
        {
            ASSERT_TRUE(opened->Save(nullptr)) << c.what;
            const qint64 after = QFileInfo(path).size();
            // Five percent, about 54,000 bytes for a file of 1,080,000. This leaves room for small
            // streams and tables, while a second copy of the photo would nearly double the size.
            EXPECT_LE(std::abs(after - before), before / 20)
                << c.what << ", save " << save << ": " << before << " bytes before, " << after << " after";
        }
        // The file is sound and holds the layout as edited.
        const std::vector<uint8_t> bytes = FileBytes(path);
        ComPtr<ILockBytes> medium;
        // The check runs on a copy in memory, so it does not compete with the design that still
        // has the file.
        ASSERT_EQ(CreateILockBytesOnMemory(bytes.data(), bytes.size(), medium.ReleaseAndGetAddressOf()),
                  S_OK);
        std::string problems;
        EXPECT_EQ(ValidateCompoundFile(medium.Get(), &problems), S_OK) << c.what << ": " << problems;
        // Taken before the design is released, since it is the reference for what the file must
        // hold.
        const std::vector<uint8_t> edited = FormOf(opened->GetVersionImage(false).Get());
        // Ends the editing design first, so that the layout below can come only from the file.
        opened.reset();
        std::unique_ptr<CDesignTemplate> reread = OpenDesignTemplate(DesignLocation(path), false, true);
        ASSERT_TRUE(reread) << c.what;
        EXPECT_EQ(FormOf(reread->GetVersionImage(false).Get()), edited) << c.what;
    }
}
