// The offer, package and product records and their archive forms.
#include "plenwick/document/Offer.h"

#include "plenwick/document/tests/TestArchiveHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds offers and product lists in memory, writes them through an Archive and reads them back,
// or feeds hand-built bytes to the readers. MakeProduct and TwoPackageOffer supply the sample
// data, WriteBytes and ReadBytes run the archive calls, and WhatOf turns an archive exception into
// text that can be compared. The tests pin the exact bytes, how a read replaces what the target
// held before, and what is left after a read that fails.
Product MakeProduct(const char* key, int type, int target)
{
    return Product(QString::fromLatin1(key), QStringLiteral("C-") + QString::fromLatin1(key),
                   QStringLiteral("Print %1").arg(QString::fromLatin1(key)), type, 3, QStringLiteral("sub"),
                   QStringLiteral("v2"), target, QStringLiteral("TPL"), QStringLiteral("gloss"));
}

Offer TwoPackageOffer()
{
    Offer offer(QStringLiteral("OFK"), QStringLiteral("OC"), QStringLiteral("Spring prices"),
                QStringLiteral("EUR"));
    Package first{QStringLiteral("P1"), QStringLiteral("PC1"), QStringLiteral("Basic"), {}};
    // The three numbers are target, copies and digitalDpi. The products mix ordinary values with
    // the edges 0 and 65535, so that a field read with the wrong width or sign shows up.
    first.products.append(PackageProduct{MakeProduct("A", 1, 2), 7, 2, 300});
    first.products.append(PackageProduct{MakeProduct("B", 2, 0), 0, 65535, 0});
    first.products.append(PackageProduct{MakeProduct("C", 3, 1), 1, 1, 600});
    Package second{QStringLiteral("P2"), QStringLiteral("PC2"), QStringLiteral("Deluxe"), {}};
    second.products.append(PackageProduct{MakeProduct("D", 4, 5), 65535, 10, 1200});
    offer.packages = {first, second};
    // The record has no field of its own for this flag, yet Read sets it, as the layout test
    // shows. It is set here so that the built offer is in the same state as one read back.
    offer.hasPackages = true;
    return offer;
}

// Only Archive::Exception is caught; another exception goes on to the test framework. A call that
// returns gives "<no exception>", which fails the text searches of the caller.
std::string WhatOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Archive::Exception& e)
    {
        return e.what();
    }
    return "<no exception>";
}
} // namespace

TEST(OfferTest, OfferWithPackagesReadsBackInOrderWithTheirNumbers)
{
    const Offer offer = TwoPackageOffer();
    const QByteArray bytes = WriteBytes([&](Archive& ar) { offer.Write(ar); });
    Offer read;
    // A value left in extra before the read must be gone afterwards, so Read has to clear it and
    // not merely fill the stored fields.
    read.extra[1] = QStringLiteral("not from the file");
    ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); });
    EXPECT_EQ(read, offer);
    ASSERT_EQ(read.packages.size(), 2);
    ASSERT_EQ(read.packages[0].products.size(), 3);
    EXPECT_EQ(read.packages[0].products[1].copies, 65535);
    // The target of a package product takes two bytes in the record and comes back unsigned: 65535
    // stays 65535 and does not become -1.
    EXPECT_EQ(read.packages[1].products[0].target, 65535);
    EXPECT_EQ(read.packages[1].products[0].digitalDpi, 1200);
    EXPECT_TRUE(read.extra.empty());
}

// Fixes the byte layout, which a round trip cannot do because the writer and the reader could
// change together. The offer, each package and each product start with their own version 0x0100,
// and both lists are preceded by a four-byte count.
TEST(OfferTest, RecordLayoutOfAnOfferPackage)
{
    Offer offer(QStringLiteral("K"), QString(), QString(), QStringLiteral("$"));
    Package package{QStringLiteral("P"), QString(), QString(), {}};
    package.products.append(
        PackageProduct{Product(QStringLiteral("X"), {}, {}, -1, -2, {}, {}, 70000, {}, {}), 0xFFFE, 3, 300});
    offer.packages.append(package);
    // The second u16 says that an offer exists. In the product part, -1 is written as 0xFFFF and
    // -2 as 0xFFFE, and 70000 keeps only its low 16 bits. Target of the package product takes two
    // bytes, while copies and digitalDpi take four each.
    const QByteArray expected = Bytes()
                                    .u16(0x0100)
                                    .u16(1)
                                    .str("K")
                                    .str("")
                                    .str("")
                                    .str("$")
                                    .u32(1)
                                    .u16(0x0100)
                                    .str("P")
                                    .str("")
                                    .str("")
                                    .u32(1)
                                    .u16(0x0100)
                                    .str("X")
                                    .str("")
                                    .str("")
                                    .u16(0xFFFF)
                                    .u16(0xFFFE)
                                    .str("")
                                    .str("")
                                    .u16(70000 & 0xFFFF)
                                    .str("")
                                    .str("")
                                    .u16(0xFFFE)
                                    .u32(3)
                                    .u32(300)
                                    .data;
    EXPECT_EQ(WriteBytes([&](Archive& ar) { offer.Write(ar); }).toHex(), expected.toHex());

    Offer read;
    ReadBytes(expected, [&](Archive& ar) { read.Read(ar); });
    const Product& product = read.packages[0].products[0].product;
    EXPECT_EQ(product.type, -1); // 2-byte fields are sign-extended
    EXPECT_EQ(product.userType, -2);
    // 70000 loses its upper bits and becomes 4464. That is below 0x8000, so the sign extension
    // leaves it positive.
    EXPECT_EQ(product.target, 70000 - 65536);
    EXPECT_TRUE(read.hasPackages);
}

TEST(OfferTest, JobWithoutOfferWritesVersionAndZero)
{
    const QByteArray bytes = WriteBytes([](Archive& ar) { Offer().Write(ar); });
    // Version 0x0100 is stored low byte first as 00 01, followed by the two-byte zero that stands
    // for no offer. Nothing else is written.
    EXPECT_EQ(bytes.toHex(), QByteArray("00010000"));
    // The target starts out filled, so the short record must reset every compared field and not
    // just the exists flag.
    Offer read = TwoPackageOffer();
    ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); });
    EXPECT_EQ(read, Offer());
    EXPECT_FALSE(read.exists);
}

TEST(OfferTest, ProductListRoundTripAndEmptyList)
{
    // Unlike a missing offer, an empty list still has its four-byte count: 00 01 for the version,
    // then four zero bytes.
    EXPECT_EQ(WriteBytes([](Archive& ar) { WriteProductList(ar, {}); }).toHex(), QByteArray("000100000000"));
    const ProductList list = {MakeProduct("A", 1, 2), MakeProduct("B", -5, 0)};
    // The old entry must be replaced; a reader that only appended would return three products
    // instead of two.
    ProductList read = {MakeProduct("old", 0, 0)};
    ReadBytes(WriteBytes([&](Archive& ar) { WriteProductList(ar, list); }),
              [&](Archive& ar) { ReadProductList(ar, read); });
    EXPECT_EQ(read, list);
}

// Checks the version test at each level of both records. The expected places are literal text in
// the exception message, so they have to follow when the version checks in the reader move.
TEST(OfferTest, WrongVersionsNameOfferAndTheirLine)
{
    struct Case
    {
        QByteArray bytes;
        bool productList;
        const char* place;
    };
    // The first and third records would be complete and empty but for their version, so a reader
    // that missed the check would end without an exception. The other three stop right after the
    // bad version, which must therefore be reported before the next field is read.
    const Case cases[] = {
        {Bytes().u16(0x0200).u32(0).data, true, "Offer(61)"},
        {Bytes().u16(0x0100).u32(1).u16(0x0000).data, true, "Offer(69)"},
        {Bytes().u16(0x0000).u16(0).data, false, "Offer(117)"},
        {Bytes().u16(0x0100).u16(1).str("K").str("").str("").str("").u32(1).u16(0x0300).data, false,
         "Offer(134)"},
        {Bytes()
             .u16(0x0100)
             .u16(1)
             .str("K")
             .str("")
             .str("")
             .str("")
             .u32(1)
             .u16(0x0100)
             .str("P")
             .str("")
             .str("")
             .u32(1)
             .u16(0x0200)
             .data,
         false, "Offer(145)"},
    };
    for (const Case& c : cases)
    {
        const std::string what = WhatOf(
            [&]
            {
                ReadBytes(c.bytes,
                          [&](Archive& ar)
                          {
                              if (c.productList)
                              {
                                  ProductList list;
                                  ReadProductList(ar, list);
                              }
                              else
                              {
                                  Offer offer;
                                  offer.Read(ar);
                              }
                          });
            });
        EXPECT_NE(what.find("Bad schema"), std::string::npos) << c.place << ": " << what;
        EXPECT_NE(what.find(c.place), std::string::npos) << c.place << ": " << what;
    }
}

TEST(OfferTest, TruncatedOfferKeepsTheWholePackagesReadBeforeTheEnd)
{
    const Offer offer = TwoPackageOffer();
    // The last field written is the four-byte digitalDpi of product D. Removing three bytes leaves
    // one of its four, so the read fails at the very last field.
    QByteArray bytes = WriteBytes([&](Archive& ar) { offer.Write(ar); });
    // Cut inside the second package's product: the first package is kept, the second is not.
    bytes.chop(3);
    Offer read;
    EXPECT_THROW(ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); }), Archive::EndOfFile);
    // Read fills its target as it goes and does not roll back: after EndOfFile the header fields
    // and the finished packages remain. A package joins the list only once all its products are
    // read.
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.key, offer.key);
    ASSERT_EQ(read.packages.size(), 1);
    EXPECT_EQ(read.packages[0], offer.packages[0]);

    // A count far beyond the record ends in EndOfFile, not in a large allocation.
    const QByteArray huge = Bytes().u16(0x0100).u16(1).str("K").str("").str("").str("").u32(0x7FFFFFFF).data;
    // The record ends directly after the count, so the read of the first package already runs out
    // of data.
    EXPECT_THROW(ReadBytes(huge, [&](Archive& ar) { read.Read(ar); }), Archive::EndOfFile);
    const QByteArray hugeList = Bytes().u16(0x0100).u32(0x7FFFFFFF).data;
    ProductList list;
    EXPECT_THROW(ReadBytes(hugeList, [&](Archive& ar) { ReadProductList(ar, list); }), Archive::EndOfFile);
}

TEST(OfferTest, TheNoneStrategyIdentifiesNothing)
{
    const COrderItemIdentifiyObject& none = COrderItemIdentifiyNone::Instance();
    EXPECT_EQ(none.GetKind(), 0);
    EXPECT_FALSE(none.IsActive());
    EXPECT_TRUE(none.IdentifyItem(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(none.ItemText(QStringLiteral("x")).isEmpty());
    const auto copy = none.Clone();
    ASSERT_TRUE(copy);
    // The copy is held through a pointer to the base, so the cast is what shows that Clone kept
    // the concrete type.
    EXPECT_NE(dynamic_cast<COrderItemIdentifiyNone*>(copy.get()), nullptr);
}
