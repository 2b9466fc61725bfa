// The offer and products of a database job on the real server: an offer saved with its
// packages and read back, saved again shorter, products written once, NULL for empty texts,
// the cached offer, the products of the job's orders, and rolled-back saves.
#include "BackEndTestSupport.h"

#include "plenwick/document/TheDocument.h"

namespace
{

// The key and description vary per call, while the remaining fields are fixed, so a second call
// with the same arguments builds a product equal to one read back from the database. The code
// stays empty, which the table holds as NULL.
Product MakeProduct(const char* key, const char* description, int type = 1, int target = 2)
{
    return Product(QString::fromLatin1(key), QString(), QString::fromLatin1(description), type, 3,
                   QStringLiteral("sub"), QStringLiteral("v1"), target, QStringLiteral("tmpl"), QString());
}

// A target or dpi left at 0 is stored as NULL. Entry(mug, 1) therefore becomes a row with Copies=1
// and two NULLs, while Entry(print, 2, 1, 300) fills all three columns.
PackageProduct Entry(const Product& product, uint16_t copies, uint16_t target = 0, uint16_t dpi = 0)
{
    PackageProduct entry;
    entry.product = product;
    entry.copies = copies;
    entry.target = target;
    entry.digitalDpi = dpi;
    return entry;
}

// The code is the key in lower case, so "PKGA" gets "pkga". The list is taken by value and moved
// into the package, which leaves a caller's own list untouched.
Package MakePackage(const char* key, const char* name, QList<PackageProduct> products)
{
    Package package;
    package.key = QString::fromLatin1(key);
    package.code = QString::fromLatin1(key).toLower();
    package.name = QString::fromLatin1(name);
    package.products = std::move(products);
    return package;
}

// Every test starts with emptied offer, product and order tables and one fresh job in season
// SPRING26. The document and the direct SQL checks use the same connection, so a check sees what
// the document wrote and the session counter covers both.
class OfferTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // A skip in the base set-up only leaves that function, so this one has to return by itself
        // before it connects.
        if (IsSkipped())
            return;
        connection = Connect();
        // The tests count rows over whole tables, so leftovers of an earlier test would change the
        // results. Rows that refer to others go first: package entries before their packages and
        // products, order components before items and orders.
        for (const char* table :
             {"PackageProducts", "Packages", "Offers", "Products", "OrderComponents", "OrderItems", "Orders"})
            connection->Execute(QByteArray("DELETE FROM ") + table);
        connection->Execute("INSERT IGNORE INTO Currencies (Code) VALUES ('EUR')");
        // IGNORE keeps a row left by an earlier test. Such an insert yields no new id, so the
        // season's id is looked up by its key below.
        connection->Execute("INSERT IGNORE INTO Seasons (SeasonKey,Code) VALUES ('SPRING26','S26')");
        season = connection->Execute("SELECT SeasonID FROM Seasons WHERE SeasonKey='SPRING26'")
                     ->GetScalar()
                     .ToInt();
        document = std::make_unique<TestDocumentSQL>(connection, &owner);
        jobId = InsertTestJob(*connection, QStringLiteral("Offer job"), season);
        document->SetJob(jobId, QStringLiteral("Offer job"), season);
    }
    // The document is released while the connection and the owner it points to still exist. After
    // a skipped set-up it is null and the reset does nothing.
    void TearDown() override { document.reset(); }
    int64_t Count(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToInt(); }
    QString Text(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToString(); }
    // Reads the server's count of prepared statements executed in this session. Two equal readings
    // around a call show that the call ran none, which is how the tests recognise a cached offer.
    // The value is in the second column, after the variable's name.
    int64_t Executes()
    {
        auto row = connection->Execute("SHOW SESSION STATUS LIKE 'Com_stmt_execute'");
        EXPECT_TRUE(row->Next());
        sql::Value value;
        row->Get(1, &value);
        return value.ToString().toLongLong();
    }
    // PRINT810 is in both packages, so three entries refer to two products. Only the MUG entry has
    // one copy and neither target nor DPI, which the NULL check in the first test relies on.
    Offer TwoPackages() const
    {
        Offer offer(QStringLiteral("OFFER01"), QStringLiteral("Spring"), QStringLiteral("Spring offer"),
                    QStringLiteral("EUR"));
        const Product print = MakeProduct("PRINT810", "8x10 print");
        offer.packages = {
            MakePackage("PKGA", "Package A", {Entry(print, 2, 1, 300), Entry(MakeProduct("MUG", "Mug"), 1)}),
            MakePackage("PKGB", "Package B", {Entry(print, 4)})};
        offer.hasPackages = true;
        return offer;
    }

    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    std::unique_ptr<TestDocumentSQL> document;
    RecordedMessages messages;
    int32_t season = 0;
    int32_t jobId = 0;
};

TEST_F(OfferTest, AnOfferIsSavedWithItsPackagesAndReadBackOnceUntilItChanges)
{
    const Offer offer = TwoPackages();
    // NOSUCH matches no row and the last key is empty. Both must end as NULL in the offer's scope
    // instead of failing the save, while SPRING26 resolves to the season's id.
    ASSERT_TRUE(
        document->SetOffer(offer, OfferScopeKeys{QStringLiteral("SPRING26"), QStringLiteral("NOSUCH"), {}}));
    EXPECT_NE(document->OfferId(), 0);
    EXPECT_EQ(Count("SELECT OfferID FROM Jobs WHERE JobID=" + QByteArray::number(jobId)),
              document->OfferId());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Products WHERE ProductKey='PRINT810'"), 1); // shared: written once
    EXPECT_EQ(Count("SELECT SeasonID FROM Offers"), season);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Offers WHERE WorkspaceID IS NULL AND AccountID IS NULL"), 1);
    // 0 for a target or DPI is NULL; copies are always written.
    EXPECT_EQ(
        Count(
            "SELECT COUNT(*) FROM PackageProducts WHERE Target IS NULL AND DigitalDPI IS NULL AND Copies=1"),
        1);

    // The packages follow Sequence, which the save does not write: give it the save's order.
    connection->Execute("UPDATE Packages SET Sequence=IF(PackageKey='PKGA',1,2)");
    const Offer read = document->GetOffer();
    EXPECT_EQ(read, offer);
    // Counted after the first read, so that the second read has to answer without any prepared
    // statement.
    const int64_t executes = Executes();
    EXPECT_EQ(document->GetOffer(), offer);
    EXPECT_EQ(Executes(), executes); // cached
    EXPECT_EQ(document->GetOfferCode(false), QStringLiteral("Spring"));

    // Saved again with one entry fewer in a package, and the other package left out.
    Offer shorter = offer;
    // The key stays OFFER01, so the save has to update the existing row: one offer remains and
    // only its code changes.
    shorter.code = QStringLiteral("Spring 2");
    shorter.packages = {offer.packages[0]};
    // PKGA held PRINT810 and MUG. Without MUG one row must remain, so a save also deletes the
    // entries that are no longer in a package's list.
    shorter.packages[0].products.removeLast();
    ASSERT_TRUE(document->SetOffer(shorter, OfferScopeKeys{}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Offers"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PackageProducts pp JOIN Packages USING (PackageID) WHERE "
                    "PackageKey='PKGA'"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Packages"), 2); // a package left out stays
    // The offer read earlier had two entries here. One entry shows that the save replaced the
    // cached offer.
    EXPECT_EQ(document->GetOffer().packages[0].products.size(), 1);
    EXPECT_EQ(document->GetOfferCode(false), QStringLiteral("Spring 2"));
}

TEST_F(OfferTest, AJobWithoutOfferHasAnEmptyOneAndAPackageWithoutProductsHasNoEntries)
{
    const Offer none = document->GetOffer();
    EXPECT_FALSE(none.exists);
    EXPECT_EQ(none, Offer());
    // That a job has no offer is cached as well: the second call must not ask the server again.
    const int64_t executes = Executes();
    document->GetOffer();
    EXPECT_EQ(Executes(), executes);

    Offer bare(QStringLiteral("BARE"), QString(), QString(), QStringLiteral("XXX")); // unknown currency
    bare.packages = {MakePackage("EMPTY", "Nothing inside", {})};
    bare.hasPackages = true;
    ASSERT_TRUE(document->SetOffer(bare, 0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Offers WHERE Currency IS NULL AND Code IS NULL"), 1);
    const Offer read = document->GetOffer();
    // The package must come back although no entry row refers to it, with an empty list and not
    // with one blank entry.
    ASSERT_EQ(read.packages.size(), 1);
    EXPECT_TRUE(read.packages[0].products.isEmpty());
    // The interface's save takes the job's own scope.
    EXPECT_EQ(Count("SELECT SeasonID FROM Offers WHERE OfferKey='BARE'"), season);
}

TEST_F(OfferTest, ProductsKeepTheirCodeAndFirstTargetAndStoreNullForEmptyTexts)
{
    connection->Execute(
        "INSERT INTO Products (ProductKey,Code,Description,Target) VALUES ('KEEP','C1','old',5)");
    // Compared with the stored row, this one has no code, an empty description, type 0 and target
    // 9. The save must keep C1 and target 5, but turn description, type and sub-type into NULL.
    Product changed = MakeProduct("KEEP", "", 0, 9);
    changed.subType.clear();
    document->SetProducts({changed, MakeProduct("NEW", "New one")});
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM Products WHERE ProductKey='KEEP' AND Code='C1' AND Description IS NULL "
              "AND Type IS NULL AND SubType IS NULL AND Target=5"),
        1);
    EXPECT_EQ(document->GetProduct(QStringLiteral("NEW")),
              MakeProduct("NEW", "New one")); // code NULL reads as empty
    // An unknown key gives a default product, not an error.
    EXPECT_EQ(document->GetProduct(QStringLiteral("NONE")), Product());

    // A failing product rolls the whole list back.
    EXPECT_THROW(document->SetProducts({MakeProduct("ROLLED", "x"), MakeProduct("TOOLONGKEY", "y")}),
                 sql::MySql::Error);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Products WHERE ProductKey='ROLLED'"), 0);
}

TEST_F(OfferTest, TheJobsProductsComeFromItsOrderItems)
{
    document->SetProducts({MakeProduct("A1", "First"), MakeProduct("B2", "Second")});
    const QByteArray job = QByteArray::number(jobId);
    connection->Execute("INSERT INTO Orders (JobID) VALUES (" + job + ")");
    const QByteArray order = QByteArray::number(static_cast<qlonglong>(connection->LastInsertId()));
    // An order of a different job, whose item must not show up in this job's products.
    connection->Execute("INSERT INTO Orders (JobID) VALUES (" + QByteArray::number(jobId + 1000) + ")");
    const QByteArray other = QByteArray::number(static_cast<qlonglong>(connection->LastInsertId()));
    // Adds an item to the order and returns its id as text, ready to be put into the next
    // statement.
    const auto item = [&](const QByteArray& orderId)
    {
        connection->Execute("INSERT INTO OrderItems (OrderID) VALUES (" + orderId + ")");
        return QByteArray::number(static_cast<qlonglong>(connection->LastInsertId()));
    };
    // One item with two components gives two products. With the item without component below, that
    // makes the three expected.
    const QByteArray both = item(order);
    connection->Execute("INSERT INTO OrderComponents (OrderItemID,ProductID) SELECT " + both +
                        ",ProductID FROM Products WHERE ProductKey IN ('A1','B2') ORDER BY ProductKey");
    item(order); // no component: an empty product
    const QByteArray foreign = item(other);
    connection->Execute("INSERT INTO OrderComponents (OrderItemID,ProductID) SELECT " + foreign +
                        ",ProductID FROM Products WHERE ProductKey='A1'");

    const ProductList products = document->GetProducts();
    ASSERT_EQ(products.size(), 3);
    QStringList keys;
    for (const Product& product : products)
        keys << product.key;
    // Sorted so that the check doesn't depend on the order of the list; the empty key comes first.
    keys.sort();
    EXPECT_EQ(keys, QStringList({QString(), QStringLiteral("A1"), QStringLiteral("B2")}));
}

TEST_F(OfferTest, AFailedSaveRollsBackAndLeavesTheJobsOffer)
{
    ASSERT_TRUE(document->SetOffer(TwoPackages(), OfferScopeKeys{}));
    const int32_t before = document->OfferId();
    // The package key of 13 characters makes the save fail. Neither OFFER02 nor its product LATE
    // may remain, whichever was written before the error.
    Offer broken(QStringLiteral("OFFER02"), QString(), QString(), QString());
    broken.packages = {MakePackage("PKGTOOLONGKEY", "Bad", {Entry(MakeProduct("LATE", "late"), 1)})};
    EXPECT_THROW(document->SetOffer(broken, OfferScopeKeys{}), sql::MySql::Error);
    // The id held in memory must go back too, not only the rows: document, job row and the offer
    // read afterwards all still point to OFFER01.
    EXPECT_EQ(document->OfferId(), before);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Offers WHERE OfferKey='OFFER02'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Products WHERE ProductKey='LATE'"), 0);
    EXPECT_EQ(Count("SELECT OfferID FROM Jobs WHERE JobID=" + QByteArray::number(jobId)), before);
    EXPECT_EQ(document->GetOffer().key, QStringLiteral("OFFER01"));
}

} // namespace
