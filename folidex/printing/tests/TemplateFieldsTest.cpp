// Field references: the parser, the text and picture resolution from a student's record, and a
// template's elements filled.
#include "TemplateFixtures.h"

#include "folidex/data/Variant.h"
#include "folidex/printing/TemplateFields.h"
#include "folidex/printing/TemplateFiles.h"
#include "platform/win/Text.h"
#include "shared/design/elements/DesignElementKinds.h"
#include "shared/design/elements/TextRuns.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QGuiApplication>

using namespace folidex;
using namespace printtest;

namespace
{
// These tests follow a field reference from its parsing to the finished element. Echo shows how a
// text was split, by replacing each reference with its parts; Student builds the record from which
// ResolveFieldText and ResolveFieldPicture take their answers; the last two tests save a template,
// load it, let FillTemplate put the student in and read the elements back. An empty optional means
// that a name was not resolved, which is different from a name resolved to an empty text. Pictures
// are told apart by their widths, so each one has a size of its own.
std::string Echo(const std::string& text)
{
    const std::u16string result = ReplaceFieldReferences(
        Utf8ToUtf16(text),
        [](const FieldReference& r) -> std::optional<std::string>
        {
            if (r.name == "unknown")
                return std::nullopt;
            return "[" + r.qualifier.value_or("-") + "|" + r.name + (r.firstDelimited ? "|d" : "") + "]";
        });
    return Utf16ToUtf8(result);
}

ComPtr<jvxImage::IBitmap> Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return jvxImage::BitmapFromImage(image);
}

// The type is given as a string for each column, also where the value is a number. The flag is the
// column's role, and a lookup by role does not look at the name.
Db::Column Column(int flag, const std::string& name)
{
    return Db::Column{flag, vt_str, name};
}

/// Sets the characters from `start` to `end` of a text element of `length` characters bold.
void MakeBold(IUnknown* text, int length, int start, int end)
{
    ComPtr<jvxImage::IDesignElement> e = ComPtr<IUnknown>(text).As<jvxImage::IDesignElement>();
    CharacterFormats formats;
    formats.Load(e.Get(), length);
    CharFormat bold;
    // Only the format named in the mask is applied; the others keep what Load read.
    bold.mask = TextFormatMask::Bold;
    bold.effects = 1;
    formats.Apply(start, end, bold);
    formats.Store(e.Get());
}

SubjectPrintRecord Student()
{
    SubjectPrintRecord r;
    r.picture = Solid(4, 5, qRgb(200, 40, 40));
    r.className = "Room 1";
    // Columns and values are matched by index, so both lists must grow together. In this record 4
    // marks the last name, 2 the first name, 6 the ID, 5 the birth date, 8 a picture file and 0 a
    // plain column. "First name" is a plain column with another value than the first name by role,
    // so a mix-up of the two shows.
    r.studentColumns = {Column(4, "Last"),  Column(2, "First"),      Column(6, "ID"),   Column(5, "Born"),
                        Column(8, "Photo"), Column(0, "First name"), Column(8, "Evil"), Column(8, "Gone")};
    r.studentValues = {variant::Str("Adams"),         variant::Str("Ann"),     variant::Str("1001"),
                       variant::Str("1 May"),         variant::Str("ann.png"), variant::Str("Annie"),
                       variant::Str("../secret.png"), variant::Str("none.png")};
    r.classColumns = {Column(0, "Teacher"), Column(0, "Room")};
    // The room is an integer, so its text has to come from a conversion.
    r.classValues = {variant::Str("Ms Lee"), variant::Int(12)};
    r.fileColumns = {Column(0, "School name"), Column(8, "Logo")};
    r.fileValues = {variant::Str("Lincoln"), variant::Str("logo.png")};
    return r;
}
} // namespace

TEST(TemplateFields, ReferencesAreReadAsTheirWordsAndDelimiters)
{
    // Each pair is a text and its echo. A doubled @ gives one plain @ and starts no reference: in
    // "a@@@name" the first two make the @ and the third opens the name. Only the first colon
    // splits, so "@a:b:c" is b of a, followed by ":c". A delimiter that is never closed runs to
    // the end of the text. A lone @ is dropped, and so is a reference that the callback cannot
    // resolve.
    const std::pair<const char*, const char*> cases[] = {
        {"Name: @name", "Name: [-|name]"},
        {"@firstname @lastname", "[-|firstname] [-|lastname]"},
        {"@lastname, @firstname", "[-|lastname], [-|firstname]"},
        {"@@school", "@school"},
        {"a@@@name", "a@[-|name]"},
        {"@folder", "[-|folder]"},
        {"@folder:Teacher", "[folder|Teacher]"},
        {"@file:<School name>!", "[file|School name]!"},
        {"@<First name>x", "[-|First name|d]x"},
        {"@\"First name\"x", "[-|First name|d]x"},
        {"@<First name", "[-|First name|d]"},
        {"@subject:\"Last\"", "[subject|Last]"},
        {"@first-name_x", "[-|first-name_x]"},
        {"@a:b:c", "[a|b]:c"},
        {"x@name\r\ny", "x[-|name]\r\ny"},
        {"@name#@name$@name%@name^@name&", "[-|name]#[-|name]$[-|name]%[-|name]^[-|name]&"},
        {"@<>", "[-||d]"},
        {"a @ b", "a  b"},
        {"@.x @:x @?x", ".x :x ?x"},
        {"end@", "end"},
        {"@unknown!", "!"},
        {"Sch\xc3\xbcler: @Sch\xc3\xbcler", "Sch\xc3\xbcler: [-|Sch\xc3\xbcler]"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Echo(text), expected) << text;
}

TEST(TemplateFields, TextsResolveFromTheStudentTheClassAndTheSchool)
{
    const SubjectPrintRecord r = Student();
    using Q = std::optional<std::string>;
    // Without a qualifier the built-in words come from the roles, whatever their case or hyphens:
    // "First-Name" gives "Ann", but "First name" with a space is the plain column and gives
    // "Annie". Other names are found among the columns of the student, the class and the school. A
    // qualifier limits the search to one of them, so "folder:Last" finds nothing. A picture column
    // gives an empty text when unqualified, and no result when qualified.
    const struct
    {
        Q qualifier;
        const char* name;
        Q expected;
    } cases[] = {
        {{}, "name", "Ann Adams"},
        {{}, "NAME", "Ann Adams"},
        {{}, "firstname", "Ann"},
        {{}, "First-Name", "Ann"},
        {{}, "lastname", "Adams"},
        {{}, "last-name", "Adams"},
        {{}, "surname", "Adams"},
        {{}, "birthdate", "1 May"},
        {{}, "birthday", "1 May"},
        {{}, "unique", "1001"},
        {{}, "folder", "Room 1"},
        {{}, "First name", "Annie"},
        {{}, "teacher", "Ms Lee"},
        {{}, "Room", "12"},
        {{}, "School name", "Lincoln"},
        {{}, "Photo", ""},
        {{}, "nothing", {}},
        {"subject", "Last", "Adams"},
        {"subject", "Photo", {}},
        {"subject", "Teacher", {}},
        {"FOLDER", "teacher", "Ms Lee"},
        {"folder", "Last", {}},
        {"file", "School name", "Lincoln"},
        {"file", "Logo", {}},
        {"family", "Last", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveFieldText(r, c.qualifier, c.name), c.expected)
            << c.qualifier.value_or("-") << ":" << c.name;

    SubjectPrintRecord whole = r;
    // Role 1 holds the whole name. Once it exists the name is no longer put together from first
    // and last, even when its value is empty.
    whole.studentColumns.push_back(Column(1, "Full"));
    whole.studentValues.push_back(variant::Str(""));
    EXPECT_EQ(ResolveFieldText(whole, {}, "name"), "") << "the whole-name column wins as soon as it exists";
    // The column is called "Last" but has no role, so "name" cannot be resolved from it.
    SubjectPrintRecord roleless;
    roleless.studentColumns = {Column(0, "Last")};
    roleless.studentValues = {variant::Str("Adams")};
    EXPECT_EQ(ResolveFieldText(roleless, {}, "name"), std::nullopt);
    EXPECT_EQ(ResolveFieldText(roleless, {}, "unique"), std::nullopt);
    EXPECT_EQ(ResolveFieldText(roleless, {}, "folder"), "") << "no class: the empty name";
}

TEST(TemplateFields, PicturesResolveToTheStudentsOrAFileOfTheGraphicsFolder)
{
    ScratchFolder dir;
    const std::string graphics = dir / "graphics";
    std::filesystem::create_directory(graphics);
    Solid(7, 3, qRgb(0, 0, 255))->SaveFile(Utf8ToUtf16(graphics + "/Logo.JPG").c_str(), 90, 24, 0);
    // The record says "logo.png", so this file is found only when case is ignored.
    std::filesystem::rename(graphics + "/Logo.JPG", graphics + "/LOGO.PNG"); // another spelling
    // This is where "../secret.png" of the column "Evil" leads from the graphics folder. Were the
    // path followed, the width would be 2 instead of nothing.
    Solid(2, 2, qRgb(0, 0, 0))->SaveFile(Utf8ToUtf16(dir / "secret.png").c_str(), 90, 24, 0);
    SubjectPrintRecord r = Student();
    // Gives -1 for no picture, which no real width can equal.
    const auto width = [](const ComPtr<IUnknown>& picture) -> LONG
    {
        LONG w = -1;
        if (ComPtr<jvxImage::IBitmap> bitmap = picture ? picture.As<jvxImage::IBitmap>() : nullptr)
            bitmap->GetWidth(&w);
        return w;
    };
    using B = std::optional<std::u16string>;
    // No binding, an empty one or the word "image" means the student's own picture, 4 wide. Other
    // bindings name a picture column, with or without the @, and give the logo, 7 wide. A text
    // column, a missing file and a qualifier that points to the wrong record all give nothing.
    const struct
    {
        B binding;
        LONG width; // -1: nothing
    } cases[] = {
        {{}, 4},
        {u"", 4},
        {u"image", 4},
        {u"IMAGE", 4},
        {u"@", -1},
        {u"Logo", 7},
        {u"@logo", 7},
        {u"@file:Logo", 7},
        {u"@<Logo>", 7},
        {u"@subject:Logo", -1},
        {u"@folder:Logo", -1},
        {u"Teacher", -1},
        {u"Evil", -1},
        {u"Gone", -1},
        {u"@subject:image", 4},
        {u"nothing", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(width(ResolveFieldPicture(r, graphics, c.binding)), c.width)
            << (c.binding ? Utf16ToUtf8(*c.binding) : std::string("(none)"));
    r.picture.Reset();
    EXPECT_FALSE(ResolveFieldPicture(r, graphics, std::nullopt)) << "a student without a picture";
    EXPECT_FALSE(ResolveFieldPicture(r, graphics, u"image"));
}

TEST(TemplateFields, FillingPutsTheStudentIntoEveryElement)
{
    printtest::EnsureGuiApplication();
    ScratchFolder dir;
    const std::string graphics = dir / "graphics";
    std::filesystem::create_directory(graphics);
    Solid(7, 3, qRgb(0, 0, 255))->SaveFile(Utf8ToUtf16(graphics + "/logo.jpg").c_str(), 90, 24, 0);
    SubjectPrintRecord r = Student();
    r.fileValues[1] = variant::Str("logo.jpg");

    const ComPtr<IUnknown> text = DesignElementOf(kToolText, {{u"text", u"@name! @@ @missing@"}});
    // The "!" bold: it keeps its format where it moves to.
    MakeBold(text.Get(), 19, 5, 6);
    const ComPtr<IUnknown> barcode = DesignElementOf(kToolBarcode, {{u"text", u"@unique/@folder:Room"}});
    const ComPtr<IUnknown> hole = DesignElementOf(kToolHole, {});
    const ComPtr<IUnknown> labelled = DesignElementOf(kToolLabeled, {{u"label", u"@file:Logo"}});
    const ComPtr<IUnknown> unresolved = DesignElementOf(kToolLabeled, {{u"label", u"@Teacher"}});
    SaveTemplate(dir / "sheet.pit", LayoutSize{kUnitInch, 3.5, 5, 0},
                 [&](jvxImage::IComposite* layout)
                 {
                     const jvxImage::TJvxFrame frames[] = {{kUnitInch, 1.75, 0.5, 3, 0.5, 0},
                                                           {kUnitInch, 1.75, 4.5, 2, 0.5, 0},
                                                           {kUnitInch, 1.75, 2.5, 2, 2.5, 0},
                                                           {kUnitRelative, 0.2, 0.2, 0.2, 0.1, 0},
                                                           {kUnitInch, 3, 3, 0.5, 0.5, 0}};
                     const IUnknown* elements[] = {text.Get(), barcode.Get(), hole.Get(), labelled.Get(),
                                                   unresolved.Get()};
                     // Elements and frames are paired by index, and the index in the layout is the
                     // one that the checks below use.
                     for (int i = 0; i < 5; ++i)
                         layout->Insert(-1, const_cast<IUnknown*>(elements[i]), &frames[i]);
                 });
    PrintTemplate version;
    ASSERT_TRUE(version.load(dir / "sheet.pit", true, true));
    FillTemplate(version, graphics, r, 100);

    // Asks the layout each time instead of keeping the elements, so the helpers also work after
    // the template is loaded again.
    const auto item = [&](LONG i)
    {
        ComPtr<IUnknown> element;
        version.layout()->GetItem(i, element.ReleaseAndGetAddressOf());
        return element;
    };
    const auto property = [&](LONG i, const char16_t* name)
    {
        BSTR value = nullptr;
        item(i).As<jvxImage::IDesignElement>()->GetProperty(name, &value);
        std::u16string s = value ? std::u16string(reinterpret_cast<const char16_t*>(value)) : u"";
        // The caller owns the string that GetProperty returns, so it is freed once copied.
        SysFreeString(value);
        return Utf16ToUtf8(s);
    };
    const auto contentWidth = [&](LONG i) -> LONG
    {
        ComPtr<IUnknown> content;
        item(i).As<jvxImage::IImage>()->GetContent(content.ReleaseAndGetAddressOf());
        LONG w = -1, h = 0;
        if (content)
            item(i).As<jvxImage::IImage>()->GetPixelSize(&w, &h);
        return w;
    };
    // "@name" becomes the nine letters of "Ann Adams", "@@" becomes "@", and the unknown
    // "@missing" and the lone @ at the end vanish, which leaves 13 characters.
    EXPECT_EQ(property(0, u"text"), "Ann Adams! @ ");
    {
        CharacterFormats formats;
        formats.Load(item(0).As<jvxImage::IDesignElement>().Get(), 13);
        // The bold "!" stood at index 5 behind "@name"; behind the longer "Ann Adams" it is at
        // index 9, and its neighbours must not have caught the format.
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(formats.At(i).effects, i == 9 ? 1u : 0u) << i;
    }
    EXPECT_EQ(property(1, u"text"), "1001/12");
    // Texts and barcodes are drawn to the size of their frame: 3 inches at 100 pixels per inch are
    // 300 pixels, and the barcode's 2 inches are 200. A hole keeps the pixels of the picture put
    // into it, whatever its frame.
    EXPECT_EQ(contentWidth(0), 300) << "the text's picture at 100 pixels per inch";
    EXPECT_EQ(contentWidth(1), 200);
    EXPECT_EQ(contentWidth(2), 4) << "the student's picture in the hole";
    EXPECT_EQ(contentWidth(3), 7) << "the school's logo in the labelled hole";
    EXPECT_EQ(contentWidth(4), -1) << "a label naming no picture leaves the hole empty";

    r.picture.Reset();
    // Filling changes the loaded template itself, and its references are gone afterwards, so the
    // next student needs a fresh load.
    ASSERT_TRUE(version.load(dir / "sheet.pit", true, true));
    FillTemplate(version, graphics, r, 100);
    EXPECT_EQ(contentWidth(2), -1) << "a student without a picture leaves the hole empty";
}

TEST(TemplateFields, AFittedTextIsDrawnWholeInsideItsFrame)
{
    printtest::EnsureGuiApplication();
    ScratchFolder dir;
    SubjectPrintRecord r = Student();
    r.studentValues[0] = variant::Str("van der Berg");
    // The bytes are a capital E with an acute accent in UTF-8. The accent stands above the letter,
    // which makes the check of the top edge a stricter one.
    r.studentValues[1] = variant::Str("\xc3\x89mile");
    // A name set to fit a 2 x 0.3 inch frame: at the size the frame's height gives it would be
    // wider than the frame; plain, and with a bold first word (character runs).
    for (const bool runs : {false, true})
    {
        const ComPtr<IUnknown> text = DesignElementOf(kToolText, {{u"text", u"@firstname @lastname"},
                                                                  {u"face", u"DejaVu Sans"},
                                                                  {u"fit", u"1"},
                                                                  {u"scale", u"1.0"}});
        // Covers the ten characters of "@firstname" out of 20, so the bold run has to stretch or
        // shrink with the name that replaces it.
        if (runs)
            MakeBold(text.Get(), 20, 0, 10);
        SaveTemplate(dir / "name.pit", LayoutSize{kUnitInch, 2.5, 1, 0},
                     [&](jvxImage::IComposite* layout)
                     {
                         const jvxImage::TJvxFrame frame{kUnitInch, 1.25, 0.5, 2, 0.3, 0};
                         layout->Insert(-1, text.Get(), &frame);
                     });
        PrintTemplate version;
        ASSERT_TRUE(version.load(dir / "name.pit", true, true));
        FillTemplate(version, dir / "graphics", r, 200);
        ComPtr<IUnknown> element, content;
        version.layout()->GetItem(0, element.ReleaseAndGetAddressOf());
        element.As<jvxImage::IImage>()->GetContent(content.ReleaseAndGetAddressOf());
        ASSERT_TRUE(content) << runs;
        const QImage picture = jvxImage::BitmapImage(content.As<jvxImage::IBitmap>().Get());
        // The 2 x 0.3 inch frame at 200 pixels per inch.
        ASSERT_EQ(picture.size(), QSize(400, 60));
        // Starts as an inside-out box. If nothing is drawn it stays that way, and the width check
        // below fails with -1 - 400.
        int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 128)
                {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        // Ink in the outermost column would mean that the letter may go on beyond the picture, so
        // one clear column is asked for on each side.
        EXPECT_GT(left, 0) << "runs " << runs << ": the first letter is not cut";
        EXPECT_LT(right, picture.width() - 1) << "runs " << runs << ": the last letter is not cut";
        // More than 300 of the 400 pixels must be used, so a text that fits only because it was
        // shrunk too far fails as well.
        EXPECT_GT(right - left, picture.width() * 3 / 4)
            << "runs " << runs << ": the name fills the frame's width";
        EXPECT_GT(top, 0);
        EXPECT_LT(bottom, picture.height() - 1);
    }
}
