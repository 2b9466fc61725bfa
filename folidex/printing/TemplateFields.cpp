// Field references of templates, their resolution from a student's record and the filling of a
// template's elements.
#include "folidex/printing/TemplateFields.h"

#include "folidex/data/TempFile.h"
#include "folidex/data/Variant.h"
#include "folidex/printing/PrintedTextInternal.h"
#include "folidex/printing/TemplateFiles.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IDesignElement.h"
#include "platform/win/Text.h"
#include "shared/design/elements/DesignElementKinds.h"
#include "shared/design/elements/DesignElements.h"
#include "shared/design/elements/TextRuns.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace folidex
{
namespace
{
// Fills a print template for one student: "@" references in texts and barcodes become values, and
// holes and labelled elements become pictures. FillTemplate starts FillLayout, which walks the
// layout and its nested layouts and treats each element by its kind. Texts go through
// FindFieldReplacements and ResolveFieldText, pictures through ResolveFieldPicture, and both look
// names up in the record's student, class and file columns. The elements are changed in place and
// their references are gone afterwards, so each record needs a version not filled before. This
// comparison ignores case, for ASCII letters at least.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

/// A bare, quoted or bracketed word at `position`.
std::string ReadWord(const std::u16string& text, size_t& position, bool& delimited)
{
    const size_t n = text.size();
    size_t start = position, end = position;
    delimited = position < n && (text[position] == u'"' || text[position] == u'<');
    // For "First name" in quotes at position 0 the word is characters 1 to 10 and `position`
    // becomes 12, behind the closing quote. Without a closing mark the word runs to the end of the
    // text.
    if (delimited)
    {
        const char16_t close = text[position] == u'"' ? u'"' : u'>';
        start = position + 1;
        end = text.find(close, start);
        if (end == std::u16string::npos)
            end = n;
        position = end < n ? end + 1 : n;
    }
    else
    {
        while (end < n && !EndsBareWord(text[end]))
            ++end;
        position = end;
    }
    return Utf16ToUtf8(std::u16string_view(text).substr(start, end - start));
}

// The first column of that name wins, and `index` is then its position, which also finds its value
// in the object's value list.
const Db::Column* FindColumn(const Db::Columns& columns, const std::string& name, size_t& index)
{
    for (index = 0; index < columns.size(); ++index)
        if (SameName(columns[index].name, name))
            return &columns[index];
    return nullptr;
}

// A value list shorter than the columns gives an empty text, not none: the column exists, so the
// search must not go on.
std::optional<std::string> ValueOf(const VariantList& values, size_t index)
{
    if (index >= values.size())
        return std::string();
    return ValueText(values[index]);
}

// Finds the column by its role, whatever its name is. None means that no column has the role; an
// empty value still counts as an answer.
std::optional<std::string> RoleText(const SubjectPrintRecord& r, int role)
{
    for (size_t i = 0; i < r.studentColumns.size(); ++i)
        if (r.studentColumns[i].flag == role)
            return ValueOf(r.studentValues, i);
    return std::nullopt;
}

// One object's columns with the values at the same positions. The pointers lead into the record,
// which must outlive them.
struct Lookup
{
    const Db::Columns* columns;
    const VariantList* values;
};

// The order of the unqualified list is the precedence: a student's column hides a class's or the
// file's column of the same name. An unknown qualifier clears `known` and gives an empty list, so
// callers check `known` before they use the first entry.
std::vector<Lookup> Objects(const SubjectPrintRecord& r, const std::optional<std::string>& qualifier,
                            bool& known)
{
    known = true;
    if (!qualifier)
        return {{&r.studentColumns, &r.studentValues},
                {&r.classColumns, &r.classValues},
                {&r.fileColumns, &r.fileValues}};
    if (SameName(*qualifier, "subject"))
        return {{&r.studentColumns, &r.studentValues}};
    if (SameName(*qualifier, "folder"))
        return {{&r.classColumns, &r.classValues}};
    if (SameName(*qualifier, "file"))
        return {{&r.fileColumns, &r.fileValues}};
    known = false;
    return {};
}

ComPtr<IUnknown> StudentPicture(const SubjectPrintRecord& r)
{
    return r.picture ? r.picture.As<IUnknown>() : nullptr;
}

/// A picture file of the graphics folder: a bitmap, else a graphic.
ComPtr<IUnknown> PictureFile(const std::string& graphicsDir, const std::string& file)
{
    // Only a plain name of the folder: a value from the school's data never reaches elsewhere.
    if (file.empty() || file == "." || file == ".." || file.find_first_of("/\\") != std::string::npos ||
        graphicsDir.empty())
        return nullptr;
    // The exact spelling of the name is not required, as the lookup in the folder ignores case.
    const std::u16string path = Utf8ToUtf16(ResolveIgnoringCase(graphicsDir, file));
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    if (bitmap && SUCCEEDED(bitmap->LoadFile(path.c_str(), 0)))
        return bitmap.As<IUnknown>();
    // What does not load as a bitmap is tried as a graphic; when both fail the result is null and
    // the element gets no picture.
    ComPtr<jvxImage::IGraphic> graphic;
    if (SUCCEEDED(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                                   uuidof<jvxImage::IGraphic>(), graphic.ReleaseAndGetVoidAddress())) &&
        graphic && SUCCEEDED(graphic->LoadFile(path.c_str())))
        return graphic.As<IUnknown>();
    return nullptr;
}

/// The picture of a name: the student's for "" and "image", else the first column of that name
/// among the objects; `found` tells whether a column decided.
ComPtr<IUnknown> PictureOfName(const SubjectPrintRecord& r, const std::string& graphicsDir,
                               const std::vector<Lookup>& objects, const std::string& name, bool& found)
{
    found = true;
    if (name.empty() || SameName(name, "image"))
        return StudentPicture(r);
    for (const Lookup& object : objects)
    {
        size_t index = 0;
        if (const Db::Column* column = FindColumn(*object.columns, name, index))
        {
            // The name is decided here even without a picture: a student's text column "Logo"
            // gives null and stops the search before a picture column "Logo" of the file. `found`
            // stays true, so ResolveFieldPicture does not try another reading.
            if (column->flag != kRolePicture || index >= object.values->size())
                return nullptr;
            return PictureFile(graphicsDir, ValueText((*object.values)[index]));
        }
    }
    found = false;
    return nullptr;
}

// The string handed out belongs to the caller and is freed here after copying. A property that
// gives null reads as empty text.
std::u16string Property(jvxImage::IDesignElement* element, const char16_t* name)
{
    BSTR value = nullptr;
    element->GetProperty(name, &value);
    std::u16string text = value ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
    SysFreeString(value);
    return text;
}

// The resolver holds the record by reference, so it may not be kept longer than the record.
TextResolver ResolverFor(const SubjectPrintRecord& record)
{
    return [&record](const FieldReference& ref) { return ResolveFieldText(record, ref.qualifier, ref.name); };
}

/// A text element's "text" with its references replaced, each inserted text in the format of
/// the "@" that started its reference.
void FillText(jvxImage::IDesignElement* element, const SubjectPrintRecord& record)
{
    const std::u16string text = Property(element, u"text");
    const std::vector<FieldReplacement> replacements = FindFieldReplacements(text, ResolverFor(record));
    if (replacements.empty())
        return;
    CharacterFormats formats;
    const bool runs = !Property(element, u"runs").empty();
    // Formats are loaded against the text as it still is, since their positions count its
    // characters before any replacement.
    if (runs)
        formats.Load(element, int(text.size()));
    std::u16string result = text;
    // Runs from the last replacement to the first, so the starts still to come stay right. In "@a
    // @b" the ranges start at 0 and 3; putting "Anna" in at 0 first would move the second one.
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
    {
        result.replace(it->start, it->length, it->text);
        if (runs)
        {
            // Read before Remove, which takes away the "@" whose format the inserted text gets.
            const CharFormat format = formats.At(int(it->start));
            formats.Remove(int(it->start), int(it->length));
            formats.Insert(int(it->start), int(it->text.size()), format);
        }
    }
    element->SetProperty(u"text", result.c_str());
    if (runs)
        formats.Store(element);
}

// A barcode has no character formats to carry along, so the plain replacement is enough; the
// property is written only when the text changed.
void FillBarcode(jvxImage::IDesignElement* element, const SubjectPrintRecord& record)
{
    const std::u16string text = Property(element, u"text");
    const std::u16string result = ReplaceFieldReferences(text, ResolverFor(record));
    if (result != text)
        element->SetProperty(u"text", result.c_str());
}

/// The fill mode of a hole's placement (its first field: 1 fit, 2 fill, 3 stretch); stretch for
/// a hole without one.
LONG HolePlacement(jvxImage::IDesignElement* hole)
{
    const std::u16string placement = Property(hole, u"placement");
    const LONG mode = placement.empty() ? 0 : LONG(placement[0] - u'0');
    // The field must be a single digit from 1 to 3: "2" gives fill, while "12" is refused for its
    // second digit and gives stretch, as do an empty text and "7".
    return mode >= jvxImage::kFillFit && mode <= jvxImage::kFillStretch &&
                   (placement.size() == 1 || placement[1] < u'0' || placement[1] > u'9')
               ? mode
               : LONG(jvxImage::kFillStretch);
}

/// Puts `element` in place of the layout's item at `index`, in its frame with the effects it had.
void ReplaceItem(jvxImage::IComposite* layout, LONG index, IUnknown* element,
                 const jvxImage::TJvxFrame& frame, jvxImage::IEffects* effects)
{
    LONG count = 0;
    if (effects)
        effects->GetCount(&count);
    // The effects are held here before the item is removed, because the list they come from
    // belongs to that item.
    std::vector<ComPtr<jvxImage::IEffect>> kept;
    for (LONG e = 0; e < count; ++e)
    {
        ComPtr<jvxImage::IEffect> effect;
        if (SUCCEEDED(effects->GetItem(e, effect.ReleaseAndGetAddressOf())) && effect)
            kept.push_back(effect);
    }
    // Removing and inserting at the same index keeps the other items at their positions, which
    // FillLayout relies on while it counts through the layout.
    if (FAILED(layout->Remove(index)) || FAILED(layout->Insert(index, element, &frame)))
        return;
    ComPtr<jvxImage::IEffects> placed;
    if (SUCCEEDED(layout->GetItemEffects(index, placed.ReleaseAndGetAddressOf())) && placed)
        for (const ComPtr<jvxImage::IEffect>& effect : kept)
            placed->Add(effect.Get());
}

/// Puts the picture into the hole at `index`: the item becomes an engine image element showing
/// it by the hole's placement, in the hole's frame with its effects, the picture element that
/// the design editor and the export draw.
void PutIntoHole(jvxImage::IComposite* layout, LONG index, jvxImage::IDesignElement* hole, IUnknown* picture)
{
    jvxImage::TJvxFrame frame;
    ComPtr<jvxImage::IEffects> effects;
    ComPtr<jvxImage::IImage> element;
    // Everything the replacement needs is gathered before the layout is touched, so a failure here
    // leaves the hole as it was.
    if (FAILED(layout->GetItemFrame(index, &frame)) ||
        FAILED(layout->GetItemEffects(index, effects.ReleaseAndGetAddressOf())) ||
        FAILED(CoCreateInstance(jvxImage::CLSID_ImageElement, nullptr, CLSCTX_INPROC_SERVER,
                                uuidof<jvxImage::IImage>(), element.ReleaseAndGetVoidAddress())) ||
        !element || FAILED(element->SetContent(picture)))
        return;
    if (ComPtr<jvxImage::IImageFill> fill = element.As<jvxImage::IImageFill>())
        fill->SetFillMode(HolePlacement(hole));
    ReplaceItem(layout, index, element.Get(), frame, effects.Get());
}

/// Puts in place of the text element at `index` an item that draws its characters onto the
/// page, with the element's frame and effects.
void PrintAsText(jvxImage::IComposite* layout, LONG index, jvxImage::IDesignElement* text)
{
    jvxImage::TJvxFrame frame;
    ComPtr<jvxImage::IEffects> effects;
    // The printed item is made from the element after FillText, so it has the student's values; if
    // it cannot be made, the text element stays in the layout.
    const ComPtr<IUnknown> printed = MakePrintedText(text);
    if (!printed || FAILED(layout->GetItemFrame(index, &frame)) ||
        FAILED(layout->GetItemEffects(index, effects.ReleaseAndGetAddressOf())))
        return;
    ReplaceItem(layout, index, printed.Get(), frame, effects.Get());
}

// The label is first taken as the name of a picture, then as text whose result names one. With
// "@Kind", where the text column Kind holds "Logo", the first try gives null and the second looks
// up "Logo". An empty label means the student's picture. Without any picture the element is left
// as it is.
void FillLabelled(jvxImage::IComposite* layout, LONG index, jvxImage::IDesignElement* element,
                  const SubjectPrintRecord& record, const std::string& graphicsDir)
{
    const std::u16string label = Property(element, u"label");
    ComPtr<IUnknown> picture = ResolveFieldPicture(record, graphicsDir, label);
    if (!picture)
    {
        const std::u16string replaced = ReplaceFieldReferences(label, ResolverFor(record));
        if (!replaced.empty() && replaced != label)
            picture = ResolveFieldPicture(record, graphicsDir, replaced);
    }
    if (picture)
        PutIntoHole(layout, index, element, picture.Get());
}

/// The element's frame size in inches inside a layout of `size`.
bool FrameInches(const jvxImage::TJvxFrame& frame, const LayoutSize& size, double& w, double& h)
{
    double fw = frame.width, fh = frame.height;
    LONG units = frame.units;
    // Relative frames are fractions of the layout: a width of 0.5 in a layout 8 inches wide is 4
    // inches.
    if (units == kUnitRelative)
    {
        fw *= size.width;
        fh *= size.height;
        units = size.unit;
    }
    if (units < kUnitInch || units > kUnitTwip)
        return false;
    w = ConvertLength(fw, units, kUnitInch);
    h = ConvertLength(fh, units, kUnitInch);
    // Refuses sizes that are not finite or not above zero, so the caller's pixel numbers come from
    // real lengths only.
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

void FillLayout(jvxImage::IComposite* layout, const std::string& graphicsDir,
                const SubjectPrintRecord& record, double pixelsPerInch, TextDrawing texts, int depth)
{
    LayoutSize size;
    LONG count = 0;
    // The depth limit ends the recursion for layouts nested deeper than 16 levels below the top
    // one; these stay unfilled.
    if (depth > 16 || FAILED(layout->GetSize(&size)) || FAILED(layout->GetCount(&count)))
        return;
    // `count` is read once, which holds because replacing an item takes one out and puts one in.
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        jvxImage::TJvxFrame frame;
        if (FAILED(layout->GetItem(i, item.ReleaseAndGetAddressOf())) || !item ||
            FAILED(layout->GetItemFrame(i, &frame)))
            return; // the elements filled so far stay filled
        // A nested layout is filled by the same rules, and its relative frames are measured
        // against its own size.
        if (ComPtr<jvxImage::IComposite> nested = item.As<jvxImage::IComposite>())
        {
            FillLayout(nested.Get(), graphicsDir, record, pixelsPerInch, texts, depth + 1);
            continue;
        }
        ComPtr<jvxImage::IDesignElement> element = item.As<jvxImage::IDesignElement>();
        ComPtr<jvxImage::IImage> image = item.As<jvxImage::IImage>();
        if (!element || !image)
            continue;
        LONG kind = 0;
        element->GetKind(&kind);
        switch (kind)
        {
        case kToolText:
        case kToolCurvedText:
            FillText(element.Get(), record);
            // An item that draws characters needs no picture, so it skips the drawing below;
            // otherwise the filled text is drawn as a picture like the other elements.
            if (texts == TextDrawing::Characters)
            {
                PrintAsText(layout, i, element.Get());
                continue;
            }
            break;
        case kToolBarcode:
        case kToolBarcode2D:
            FillBarcode(element.Get(), record);
            break;
        // Replaced with a picture or left alone; in neither case is the labelled element drawn
        // below.
        case kToolLabeled:
            FillLabelled(layout, i, element.Get(), record, graphicsDir);
            continue;
        case kToolHole:
            if (ComPtr<IUnknown> picture = ResolveFieldPicture(record, graphicsDir, std::nullopt))
                PutIntoHole(layout, i, element.Get(), picture.Get());
            continue; // a student without a picture leaves the hole empty
        default:
            break;
        }
        // The element's picture, drawn by the design model's own element drawing.
        ComPtr<IUnknown> content;
        image->GetContent(content.ReleaseAndGetAddressOf());
        double w = 0, h = 0;
        // Only an element without content is drawn here, and only when its frame has a usable
        // size.
        if (content || !FrameInches(frame, size, w, h))
            continue;
        // Each side is limited on its own: at 300 pixels per inch, 2 inches give 600, 0.01 inch is
        // raised from 3 to 8, and 40 inches are cut from 12000 to 8000.
        const int pw = std::clamp(int(std::lround(w * pixelsPerInch)), 8, 8000);
        const int ph = std::clamp(int(std::lround(h * pixelsPerInch)), 8, 8000);
        if (ComPtr<jvxImage::IBitmap> picture =
                jvxImage::BitmapFromImage(RenderDesignElementPicture(element.Get(), QSize(pw, ph))))
            image->SetContent(picture.Get());
    }
}
} // namespace

// Hyphen, underscore and quotes are not in the list, so "first-name" is one word, while the full
// stop in "@lastname." ends the word and stays in the text.
bool EndsBareWord(char16_t c)
{
    static constexpr char16_t kEnds[] = u" !~@#$%^&()[]{}\\|:;,.<>?/+\r\n";
    return std::u16string_view(kEnds).find(c) != std::u16string_view::npos;
}

// Expects `position` behind the "@" and moves it behind the reference; when there is none it stays
// where it was. For file:"School name" the qualifier is file and the name is School name.
std::optional<FieldReference> ParseFieldReference(const std::u16string& text, size_t& position)
{
    // "<" ends a bare word but may also open a bracketed one, so it is let through here. A quote
    // needs no such exception because it does not end a word.
    if (position >= text.size() || (EndsBareWord(text[position]) && text[position] != u'<'))
        return std::nullopt;
    FieldReference reference;
    bool delimited = false;
    std::string first = ReadWord(text, position, delimited);
    // Remembered for ResolveFieldPicture, which treats a quoted or bracketed first word
    // differently from a bare one.
    reference.firstDelimited = delimited;
    if (position < text.size() && text[position] == u':')
    {
        ++position;
        reference.qualifier = std::move(first);
        bool ignored = false;
        reference.name = ReadWord(text, position, ignored);
    }
    else
        reference.name = std::move(first);
    return reference;
}

// The ranges come out in ascending order and never overlap, which both the backward replacing in
// FillText and the forward copying in ReplaceFieldReferences need.
std::vector<FieldReplacement> FindFieldReplacements(const std::u16string& text, const TextResolver& resolve)
{
    std::vector<FieldReplacement> replacements;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != u'@')
        {
            ++i;
            continue;
        }
        const size_t start = i++;
        // "@@" stands for one "@" in the text and is never read as the start of a reference.
        if (i < text.size() && text[i] == u'@')
        {
            replacements.push_back({start, 2, u"@"});
            ++i;
            continue;
        }
        std::u16string inserted;
        // A reference that cannot be resolved is replaced by nothing and so disappears from the
        // text. An "@" that no word follows has length 1, so just the sign itself goes.
        if (const std::optional<FieldReference> reference = ParseFieldReference(text, i))
            if (const std::optional<std::string> value = resolve(*reference))
                inserted = Utf8ToUtf16(*value);
        replacements.push_back({start, i - start, std::move(inserted)});
    }
    return replacements;
}

std::u16string ReplaceFieldReferences(const std::u16string& text, const TextResolver& resolve)
{
    std::u16string result;
    size_t at = 0;
    for (const FieldReplacement& r : FindFieldReplacements(text, resolve))
    {
        // Copies the text between the previous reference and this one; `at` is always the first
        // character not yet copied.
        result.append(text, at, r.start - at);
        result += r.text;
        at = r.start + r.length;
    }
    // The rest behind the last reference, or the whole text when there was none.
    result.append(text, at, std::u16string::npos);
    return result;
}

// A qualified name is looked up in that one object and by column name only. A bare name is first
// compared with the fixed names below and then with the columns, so a column called "folder" is
// reached only with a qualifier such as subject:folder.
std::optional<std::string> ResolveFieldText(const SubjectPrintRecord& r,
                                            const std::optional<std::string>& qualifier,
                                            const std::string& name)
{
    if (qualifier)
    {
        bool known = false;
        const std::vector<Lookup> objects = Objects(r, qualifier, known);
        if (!known)
            return std::nullopt;
        size_t index = 0;
        const Db::Column* column = FindColumn(*objects[0].columns, name, index);
        // A picture column has no text to insert, so it counts as unresolved.
        if (!column || column->flag == kRolePicture)
            return std::nullopt;
        return ValueOf(*objects[0].values, index);
    }
    if (SameName(name, "name"))
    {
        // A column with the whole-name role decides when there is one. Otherwise the name is put
        // together, and only if both the first-name and the last-name column exist.
        if (std::optional<std::string> whole = RoleText(r, kRoleWholeName))
            return whole;
        const std::optional<std::string> first = RoleText(r, kRoleFirstName),
                                         last = RoleText(r, kRoleLastName);
        if (first && last)
            return *first + " " + *last;
        return std::nullopt;
    }
    if (SameName(name, "firstname") || SameName(name, "first-name"))
        return RoleText(r, kRoleFirstName);
    if (SameName(name, "lastname") || SameName(name, "last-name") || SameName(name, "surname"))
        return RoleText(r, kRoleLastName);
    if (SameName(name, "birthdate") || SameName(name, "birthday"))
        return RoleText(r, kRoleBirthDate);
    if (SameName(name, "unique"))
        return RoleText(r, kRoleId);
    if (SameName(name, "folder"))
        return r.className;
    bool known = false;
    for (const Lookup& object : Objects(r, std::nullopt, known))
    {
        size_t index = 0;
        // The first object with such a column ends the search, even when the column is a picture
        // and gives empty text.
        if (const Db::Column* column = FindColumn(*object.columns, name, index))
            return column->flag == kRolePicture ? std::string() : ValueOf(*object.values, index);
    }
    return std::nullopt;
}

// No binding, as for a hole, means the student's picture. With a binding, the whole text is tried
// as a column name before it is read as a reference.
ComPtr<IUnknown> ResolveFieldPicture(const SubjectPrintRecord& r, const std::string& graphicsDir,
                                     const std::optional<std::u16string>& binding)
{
    if (!binding)
        return StudentPicture(r);
    std::u16string b = *binding;
    // A leading "@" is optional: "@Logo" and "Logo" mean the same, while "@" alone names nothing.
    if (!b.empty() && b[0] == u'@')
    {
        b.erase(0, 1);
        if (b.empty())
            return nullptr;
    }
    bool known = false, found = false;
    // Taking the text whole finds a column such as "School logo" without quotes; read as a
    // reference, the name would end at the space.
    ComPtr<IUnknown> picture =
        PictureOfName(r, graphicsDir, Objects(r, std::nullopt, known), Utf16ToUtf8(b), found);
    if (found)
        return picture;
    size_t position = 0;
    std::optional<FieldReference> reference = ParseFieldReference(b, position);
    if (!reference)
        return nullptr;
    // A quoted or bracketed first word does not count as a qualifier: "file":Logo searches all
    // three objects for Logo, while file:Logo searches the file's columns alone.
    if (reference->qualifier && reference->firstDelimited)
        reference->qualifier.reset();
    const std::vector<Lookup> objects = Objects(r, reference->qualifier, known);
    if (!known)
        return nullptr;
    return PictureOfName(r, graphicsDir, objects, reference->name, found);
}

void FillTemplate(PrintTemplate& version, const std::string& graphicsDir, const SubjectPrintRecord& record,
                  double pixelsPerInch, TextDrawing texts)
{
    double w = 0, h = 0;
    // The bounds are asked for only as a check: a version without a measurable size is left
    // unfilled, and the numbers are not used further.
    if (!version.boundsInInches(w, h))
        return;
    FillLayout(version.layout(), graphicsDir, record, pixelsPerInch, texts, 0);
}
} // namespace folidex
