// Graphic values: what each constructor holds, the display element, the stored record and the
// content key that hashes it.
#include "shared/design/GraphicValue.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/design/GraphicRecord.h"
#include "shared/foundation/MD5_IStream.h"
#include "shared/foundation/Md5.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;
using jvxImage::IBitmap;

namespace
{
// Suite-wide setup registers the engine classes once, before the first test creates a bitmap or a
// graphic. The fixture holds no per-test state, so each test builds its own pictures and values.
class GraphicValueTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { jvxImage::RegisterEngineClasses(); }
};

// Writes the record into a fresh stream, so the returned bytes are the record alone, starting at
// its first field. Passing `{}` for `reduce` asks for no reduced copy, and a false `includeFull`
// leaves the full bitmap out.
QByteArray RecordBytes(const GraphicValue& value, const ReducedCopyMaker& reduce, bool includeFull)
{
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    WriteGraphicRecord(stream.Get(), value, reduce, includeFull);
    return stream->Bytes();
}

// Gives the low `size` bytes of `value`, lowest byte first, so Le(0x0200, 2) is 00 02. Bytes above
// `size` are dropped silently, and `size` must not exceed 4, because shifting a 32-bit value by 32
// or more is undefined.
QByteArray Le(uint32_t value, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

// Hashes bytes built by the test, which gives an expected key that does not pass through
// GetContentKey. The copy needs a GraphicContentKey of at least 16 bytes.
GraphicContentKey Md5Of(const QByteArray& bytes)
{
    uint8_t digest[16];
    MD5Digest(bytes.constData(), size_t(bytes.size()), digest);
    GraphicContentKey key;
    std::memcpy(key.data(), digest, 16);
    return key;
}

// COM promises one fixed pointer per object only for IUnknown obtained by a query. Pointers to
// other interfaces of the same object may differ, so both sides are queried again before they are
// compared.
bool SameObject(IUnknown* a, IUnknown* b)
{
    return ComPtr<IUnknown>(a).As<IUnknown>() == ComPtr<IUnknown>(b).As<IUnknown>();
}

// A reduced copy that is a real, different bitmap: a 1 × 1 scale of the full one.
ComPtr<IBitmap> ReduceToOnePixel(IBitmap* full)
{
    // The resize is done on a copy because Resize changes the bitmap it is called on, and the full
    // picture must keep its size for the rest of the record. The checks are EXPECT and not ASSERT
    // because ASSERT can only be used in a function returning void.
    ComPtr<IBitmap> copy = jvxImage::CreateBitmap();
    EXPECT_EQ(copy->CopyFrom(full), S_OK);
    EXPECT_EQ(copy->Resize(1, 1, 24), S_OK);
    return copy;
}
} // namespace

TEST_F(GraphicValueTest, ConstructorsHoldKindTransparencyAndAnElementShowingThePicture)
{
    ComPtr<IBitmap> bitmap = MakeBmpBitmap(4, 3, 10);
    ComPtr<IBitmap> mask = MakeBmpBitmap(4, 3, 200);
    // A non-zero key lets the StoredKey check tell a kept key from the zero key of a default
    // value.
    const GraphicContentKey key{1, 2, 3};
    struct Case
    {
        const char* what;
        GraphicValue value;
        // -1 stands for no mask colour, so a real colour has to be some other value. The two cases
        // without a colour expect it.
        LONG maskColor;
        IBitmap* mask;
    } cases[] = {
        {"bitmap", GraphicValue(bitmap.Get(), key), -1, nullptr},
        {"bitmap and mask", GraphicValue(bitmap.Get(), mask.Get(), key), -1, mask.Get()},
        {"bitmap and colour", GraphicValue(bitmap.Get(), LONG(0x00FF00), key), 0x00FF00, nullptr},
        {"bitmap, colour and mask", GraphicValue(bitmap.Get(), GraphicMask{0x0000FF, mask}, key), 0x0000FF,
         mask.Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.GetKind(), GraphicValue::kBitmap);
        EXPECT_EQ(c.value.Bitmap().Get(), bitmap.Get());
        EXPECT_FALSE(c.value.Graphic());
        EXPECT_EQ(c.value.MaskColor(), c.maskColor);
        EXPECT_EQ(c.value.Mask().Get(), c.mask);
        EXPECT_EQ(c.value.StoredKey(), key);
        // ASSERT stops the test here, since the element is dereferenced just below.
        ASSERT_TRUE(c.value.Element());
        // GetContent hands the picture back as a plain IUnknown, so it is compared by object
        // identity and not by pointer value.
        ComPtr<IUnknown> shown;
        ASSERT_EQ(c.value.Element()->GetContent(shown.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_TRUE(SameObject(shown.Get(), bitmap.Get()));
    }

    // Declared before the graphic so that it is destroyed after it: the directory and its file are
    // removed only once the graphic's local reference is gone.
    QTemporaryDir dir;
    ComPtr<jvxImage::IGraphic> graphic = MakeGraphic(dir.filePath("g.bmp"), 5);
    GraphicValue vector(graphic.Get(), GraphicContentKey{});
    EXPECT_EQ(vector.GetKind(), GraphicValue::kVector);
    EXPECT_EQ(vector.Graphic().Get(), graphic.Get());
    EXPECT_FALSE(vector.Bitmap());
    EXPECT_EQ(vector.MaskColor(), -1);
    ComPtr<IUnknown> shown;
    ASSERT_EQ(vector.Element()->GetContent(shown.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(SameObject(shown.Get(), graphic.Get()));

    // A default value has neither picture nor element, and its zero key is the same one that
    // callers pass to mean that no key is known yet.
    const GraphicValue empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.Element());
    EXPECT_TRUE(IsZeroKey(empty.StoredKey()));
}

// The inner scope destroys the original after the assignment, so whatever still works afterwards
// rests on the references held by the copy. Equal element pointers show that the copy shares the
// element and does not build a second one.
TEST_F(GraphicValueTest, CopiesShareTheEngineObjectsAndOutliveTheOriginal)
{
    ComPtr<IBitmap> bitmap = MakeBmpBitmap(2, 2, 1);
    GraphicValue copy;
    {
        GraphicValue original(bitmap.Get(), GraphicContentKey{});
        copy = original;
        EXPECT_EQ(copy.Element().Get(), original.Element().Get());
    }
    // Drops the test's own reference as well. The width can then be read only if the copy keeps
    // the bitmap alive.
    bitmap.Reset();
    LONG width = 0;
    ASSERT_EQ(copy.Bitmap()->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 2);
}

TEST_F(GraphicValueTest, BitmapRecordIsLaidOutFieldByField)
{
    ComPtr<IBitmap> bitmap = MakeBmpBitmap(3, 2, 40);
    ComPtr<IBitmap> mask = MakeBmpBitmap(3, 2, 90);
    ComPtr<IBitmap> reduced;
    // Besides returning the reduced copy, the maker stores it in the outer `reduced`, so the test
    // can work out the expected bytes from the very bitmap the writer received.
    const ReducedCopyMaker reduce = [&](IBitmap* full) { return reduced = ReduceToOnePixel(full); };
    const GraphicValue value(bitmap.Get(), GraphicMask{0x112233, mask}, GraphicContentKey{});

    // Has to run before `reducedForm` is computed, because `reduced` is null until the writer has
    // called the maker.
    const QByteArray record = RecordBytes(value, reduce, true);
    const QByteArray maskForm = StreamForm(mask.Get(), 0);
    const QByteArray reducedForm = StreamForm(reduced.Get(), 1);
    const QByteArray fullForm = StreamForm(bitmap.Get(), 1);
    QByteArray expected;
    expected += Le(0x0200, 2);   // schema: with a mask bitmap
    expected += Le(1, 4);        // kind: bitmap
    expected += Le(0x112233, 4); // mask colour
    expected += maskForm;        // mask bitmap, no length
    expected += Le(0x0100, 2);   // payload schema
    expected += Le(uint32_t(reducedForm.size()), 4);
    expected += reducedForm;
    expected += Le(uint32_t(fullForm.size()), 4);
    expected += fullForm;
    EXPECT_EQ(record, expected);

    // Without the full bitmap, and without mask or reduced copy.
    const GraphicValue plain(bitmap.Get(), GraphicContentKey{});
    QByteArray bare;
    // With nothing optional present the record is 2 + 4 + 4 + 2 + 4 + 4 = 20 bytes. The missing
    // colour -1 is stored as FFFFFFFF, and the absent reduced and full bitmaps each keep their
    // length field, holding zero.
    bare += Le(0x0100, 2) + Le(1, 4) + Le(0xFFFFFFFF, 4) + Le(0x0100, 2) + Le(0, 4) + Le(0, 4);
    EXPECT_EQ(RecordBytes(plain, {}, false), bare);
}

// A vector payload has one length and one picture, with no slot for a reduced copy. That puts 2 +
// 4 + 4 + 2 + 4 = 16 bytes before the picture, whose expected form is saved directly through
// IGraphic2.
TEST_F(GraphicValueTest, VectorRecordHoldsThePictureWithItsLength)
{
    QTemporaryDir dir;
    ComPtr<jvxImage::IGraphic> graphic = MakeGraphic(dir.filePath("g.bmp"), 7);
    const GraphicValue value(graphic.Get(), GraphicContentKey{});
    ComPtr<CBytes_IStream> form = MakeCom<CBytes_IStream>();
    ASSERT_EQ(graphic.As<jvxImage::IGraphic2>()->SaveToStream(form.Get(), 0), S_OK);
    const QByteArray expected = Le(0x0100, 2) + Le(2, 4) + Le(0xFFFFFFFF, 4) + Le(0x0100, 2) +
                                Le(uint32_t(form->Bytes().size()), 4) + form->Bytes();
    EXPECT_EQ(RecordBytes(value, {}, true), expected);
}

TEST_F(GraphicValueTest, RecordIsWrittenAtTheStreamPositionAndEndsThere)
{
    ComPtr<IBitmap> bitmap = MakeBmpBitmap(2, 2, 3);
    const GraphicValue value(bitmap.Get(), GraphicContentKey{});
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    ULONG written = 0;
    ASSERT_EQ(stream->Write("head", 4, &written), S_OK);
    WriteGraphicRecord(stream.Get(), value, {}, true);
    ASSERT_EQ(stream->Write("tail", 4, &written), S_OK);
    const QByteArray bytes = stream->Bytes();
    // Cutting 4 bytes of "head" and 4 of "tail" must leave exactly the record. A writer that
    // rewound the stream would overwrite "head", and one that left the position short of its end
    // would have "tail" written over the record.
    EXPECT_EQ(bytes.mid(4, bytes.size() - 8), RecordBytes(value, {}, true));
    EXPECT_TRUE(bytes.endsWith("tail"));
}

TEST_F(GraphicValueTest, ContentKeyIsTheDigestOfTheRecord)
{
    ComPtr<IBitmap> bitmap = MakeBmpBitmap(5, 4, 60);
    GraphicValue value(bitmap.Get(), LONG(0xABCDEF), GraphicContentKey{});
    const GraphicContentKey key = value.GetContentKey();
    EXPECT_FALSE(IsZeroKey(key));
    // Without a maker the key covers the record with the full bitmap and a zero-length reduced
    // copy.
    EXPECT_EQ(key, Md5Of(RecordBytes(value, {}, true)));
    EXPECT_EQ(value.StoredKey(), key);

    const ReducedCopyMaker reduce = ReduceToOnePixel;
    // A second value with a zero key is needed, since `value` already keeps the key computed above
    // and would return it whatever maker it was given.
    GraphicValue reducedValue(bitmap.Get(), LONG(0xABCDEF), GraphicContentKey{});
    EXPECT_EQ(reducedValue.GetContentKey(reduce), Md5Of(RecordBytes(reducedValue, reduce, true)));
    // GraphicRecordDigest hashes the content afresh and ignores the key `value` already holds, so
    // the same picture, colour and maker lead to the same digest.
    EXPECT_EQ(GraphicRecordDigest(value, reduce), reducedValue.StoredKey());
}

TEST_F(GraphicValueTest, EqualPicturesGiveEqualKeysAndAnyDifferenceADifferentOne)
{
    QTemporaryDir dir;
    // Takes the value by copy so that a temporary can be passed, as GetContentKey stores its
    // result in the value it is called on.
    auto bitmapKey = [](GraphicValue v) { return v.GetContentKey(); };
    const GraphicContentKey base = bitmapKey(GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), LONG(-1), {}));
    EXPECT_EQ(bitmapKey(GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), LONG(-1), {})), base)
        << "two bitmaps with the same pixels";

    struct Case
    {
        const char* what;
        GraphicValue value;
    } different[] = {
        {"other pixels", GraphicValue(MakeBmpBitmap(4, 4, 21).Get(), LONG(-1), {})},
        {"other size", GraphicValue(MakeBmpBitmap(4, 3, 20).Get(), LONG(-1), {})},
        {"a mask colour", GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), LONG(0x0000FF), {})},
        {"another mask colour", GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), LONG(0x00FF00), {})},
        {"a mask bitmap", GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), MakeBmpBitmap(4, 4, 99).Get(), {})},
        {"a vector picture of the same pixels",
         GraphicValue(MakeGraphic(dir.filePath("v.bmp"), 20).Get(), {})},
    };
    // Each new key is compared with the base and with all earlier cases, then added. The six cases
    // therefore make 1 + 2 + 3 + 4 + 5 + 6 = 21 comparisons, and two variants that collide with
    // each other are caught too.
    std::vector<GraphicContentKey> keys{base};
    for (Case& c : different)
    {
        SCOPED_TRACE(c.what);
        const GraphicContentKey key = c.value.GetContentKey();
        for (const GraphicContentKey& other : keys)
            EXPECT_NE(key, other);
        keys.push_back(key);
    }

    // Here only the mask's pixels differ, 99 against 98, which shows that the mask's content
    // enters the key and not just its presence. The last check rebuilds both bitmaps and gets the
    // first key again.
    const GraphicContentKey withMask =
        bitmapKey(GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), MakeBmpBitmap(4, 4, 99).Get(), {}));
    const GraphicContentKey otherMask =
        bitmapKey(GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), MakeBmpBitmap(4, 4, 98).Get(), {}));
    EXPECT_NE(withMask, otherMask);
    EXPECT_EQ(bitmapKey(GraphicValue(MakeBmpBitmap(4, 4, 20).Get(), MakeBmpBitmap(4, 4, 99).Get(), {})),
              withMask);
}

TEST_F(GraphicValueTest, AGivenKeyIsKeptAndAComputedOneIsComputedOnce)
{
    ComPtr<IBitmap> bitmap = MakeBmpBitmap(3, 3, 5);
    // An arbitrary key unrelated to the picture's digest. Getting it back shows that a non-zero
    // stored key is returned without hashing.
    const GraphicContentKey given{9, 8, 7, 6, 5, 4, 3, 2, 1};
    GraphicValue keyed(bitmap.Get(), given);
    EXPECT_EQ(keyed.GetContentKey(), given);

    GraphicValue computed(bitmap.Get(), GraphicContentKey{});
    const GraphicContentKey first = computed.GetContentKey();
    ASSERT_EQ(bitmap->Resize(1, 1, 24), S_OK); // the picture changes; the kept key does not
    EXPECT_EQ(computed.GetContentKey(), first);
    // Proves that the resize really changed the record. Without this, the check above would also
    // pass if the key were recomputed each time.
    EXPECT_NE(GraphicRecordDigest(computed, {}), first);

    GraphicValue empty;
    // Asking an empty value for its key gives the zero key and does not throw, although writing
    // its record does.
    EXPECT_TRUE(IsZeroKey(empty.GetContentKey()));
}

TEST_F(GraphicValueTest, EmptyValueHasNoRecord)
{
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    // A try block is used instead of EXPECT_THROW so that the error code can be checked as well as
    // the type.
    try
    {
        WriteGraphicRecord(stream.Get(), GraphicValue(), {}, true);
        FAIL() << "an empty value has no record";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    // The refusal has to come before the first write, or the caller's stream would be left with
    // part of a record.
    EXPECT_TRUE(stream->Bytes().isEmpty());
}

// The hashed bytes are the prefix, one zero byte, the name as little-endian UTF-16 without a
// terminator, and the flag as four little-endian bytes if there is one. The first case is 8 + 1 +
// 3 × 2 = 15 bytes, the second 7 + 1 + 2 + 4 = 14, and the third, with its null name, 7 + 1 = 8.
TEST(NamedContentKey, HashesThePrefixWithItsZeroTheNameInUtf16AndTheFlag)
{
    struct Case
    {
        const char* prefix;
        QString name;
        // A pointer, so that null can mean no flag at all, which hashes no bytes, as distinct from
        // a flag of zero.
        const uint32_t* flag;
        // The literals contain zero bytes, so their lengths are given explicitly; otherwise each
        // would end at its first zero.
        QByteArray bytes;
    };
    const uint32_t one = 1;
    const Case cases[] = {
        {"graphic/", QStringLiteral("/a\u00e9"), nullptr, QByteArray("graphic/\0/\0a\0\xe9\0", 15)},
        {"graphic", QStringLiteral("K"), &one, QByteArray("graphic\0K\0\x01\0\0\0", 14)},
        {"graphic", QString(), nullptr, QByteArray("graphic\0", 8)},
    };
    for (const Case& c : cases)
    {
        uint8_t digest[16];
        MD5Digest(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()), digest);
        const GraphicContentKey key = NamedContentKey(c.prefix, c.name, c.flag);
        EXPECT_EQ(std::memcmp(key.data(), digest, 16), 0) << c.prefix << " " << c.name.toStdString();
    }
}
