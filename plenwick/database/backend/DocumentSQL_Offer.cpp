// The offer a database job is sold under and the products of its orders: products shared by
// all jobs, offers of a scope with their packages, and the job's pointer to its offer.
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include <QSet>

namespace
{
// A number bound as NULL when 0.
template <class T> sql::Value NumberOrNull(T number)
{
    return number == 0 ? sql::Value() : sql::Value(number);
}

QString TextAt(sql::Result& row, int column)
{
    sql::Value value;
    row.Get(column, &value);
    return value.ToString();
}

int32_t IntAt(sql::Result& row, int column)
{
    sql::Value value;
    row.Get(column, &value);
    return value.ToInt();
}

// The ten product columns from `first` on: key, code, description, type, user type, sub type,
// version code, target, template key, specialize.
Product ProductAt(sql::Result& row, int first)
{
    // Columns are read by position, so a SELECT feeding this must list them in exactly this order.
    // GetOffer passes 12 because its column 11 is the ProductID.
    return Product(TextAt(row, first), TextAt(row, first + 1), TextAt(row, first + 2), IntAt(row, first + 3),
                   static_cast<int16_t>(IntAt(row, first + 4)), TextAt(row, first + 5),
                   TextAt(row, first + 6), IntAt(row, first + 7), TextAt(row, first + 8),
                   TextAt(row, first + 9));
}

// Runs `work` in one transaction of `server`; any error rolls it back and goes on.
template <class Work> void InTransaction(sql::Server& server, Work&& work)
{
    // Begun outside the try block, so a transaction that failed to start is not rolled back. An
    // exception from the work or from the commit is passed on after the rollback.
    server.BeginTransaction();
    try
    {
        work();
        server.Commit();
    }
    catch (...)
    {
        server.Rollback();
        throw;
    }
}
} // namespace

// Opens no transaction of its own, which lets SetProducts and SetOffer call it inside theirs. Code
// is inserted as NULL, and neither Code nor Target is in the update list, so a product that
// already exists keeps its stored values for both.
void CTheDocumentSQL::UpsertProduct(const Product& product)
{
    // The mark ?:8 covers the eight columns from Description to Specialize; with the key that
    // makes the nine parameters, numbered from 0.
    auto upsert = m_statements->Prepare(
        "INSERT INTO Products "
        "(ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,TemplateKey,"
        "Specialize) VALUES(?,NULL,?:8) ON DUPLICATE KEY UPDATE "
        "Description=VALUES(Description),Type=VALUES(Type),"
        "UserType=VALUES(UserType),SubType=VALUES(SubType),VersionCode=VALUES(VersionCode),"
        "TemplateKey=VALUES(TemplateKey),Specialize=VALUES(Specialize)",
        9);
    upsert->SetParam(0, sql::Value(product.key));
    upsert->SetParam(1, TextOrNull(product.description));
    upsert->SetParam(2, NumberOrNull(static_cast<int32_t>(product.type)));
    upsert->SetParam(3, NumberOrNull(product.userType));
    upsert->SetParam(4, TextOrNull(product.subType));
    upsert->SetParam(5, TextOrNull(product.versionCode));
    upsert->SetParam(6, NumberOrNull(static_cast<int32_t>(product.target)));
    upsert->SetParam(7, TextOrNull(product.templateKey));
    upsert->SetParam(8, TextOrNull(product.specialize));
    upsert->Execute();
}

Product CTheDocumentSQL::GetProduct(const QString& key) const
{
    auto select =
        m_statements->Prepare("SELECT ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,"
                              "TemplateKey,Specialize FROM Products WHERE ProductKey=?",
                              1);
    select->SetParam(0, sql::Value(key));
    auto row = select->Execute();
    // An unknown key gives a default Product, not an error.
    return row->Next() ? ProductAt(*row, 0) : Product();
}

ProductList CTheDocumentSQL::GetProducts() const
{
    // Yields one entry for each joined row, so a product that occurs in two order items is listed
    // twice. Without an ORDER BY the sequence of the list is not defined.
    auto select = m_statements->Prepare(
        "SELECT ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,TemplateKey,Specialize "
        "FROM "
        "OrderItems LEFT JOIN Orders USING (OrderID) LEFT JOIN OrderComponents USING (OrderItemID) LEFT JOIN "
        "Products USING (ProductID) WHERE Orders.JobID=?",
        1);
    select->SetParam(0, sql::Value(m_jobId));
    ProductList products;
    auto rows = select->Execute();
    while (rows->Next())
        products.append(ProductAt(*rows, 0));
    return products;
}

void CTheDocumentSQL::SetProducts(const ProductList& products)
{
    // One transaction for the whole list: if one product fails, none of them is stored. Only the
    // shared product rows are written; the job's orders, from which GetProducts reads, stay as
    // they are.
    InTransaction(Server(),
                  [&]
                  {
                      for (const Product& product : products)
                          UpsertProduct(product);
                  });
}

Offer CTheDocumentSQL::GetOffer() const
{
    // The offer is cached in m_offer and read again only once m_offerStale is set, as SetOffer
    // does after saving.
    if (!m_offerStale)
        return m_offer;
    // The joins repeat the offer and package columns on each product row. Being left joins, they
    // still return a row for an offer without packages or a package without products, with NULL in
    // the missing columns.
    auto select = m_statements->Prepare(
        "SELECT "
        "o.OfferKey,o.Code,o.Description,o.Currency,pk.PackageID,pk.PackageKey,pk.Code,pk.Name,pp.Target,"
        "pp.Copies,pp.DigitalDPI,pr.ProductID,pr.ProductKey,pr.Code,pr.Description,pr.Type,pr.UserType,pr."
        "SubType,"
        "pr.VersionCode,pr.Target,pr.TemplateKey,pr.Specialize FROM Offers o LEFT JOIN Packages pk USING "
        "(OfferID) "
        "LEFT JOIN PackageProducts pp USING (PackageID) LEFT JOIN Products pr USING (ProductID) WHERE "
        "OfferID=? "
        "ORDER BY pk.Sequence,pp.Sequence",
        1);
    select->SetParam(0, sql::Value(m_offerId));
    // Stays a default Offer if no row matches m_offerId, and that result is cached too.
    Offer offer;
    {
        auto rows = select->Execute();
        bool first = true;
        bool inPackage = false;
        int32_t packageId = 0;
        Package package;
        while (rows->Next())
        {
            if (first)
            {
                offer = Offer(TextAt(*rows, 0), TextAt(*rows, 1), TextAt(*rows, 2), TextAt(*rows, 3));
                first = false;
            }
            // A new PackageID closes the package being built and opens the next. For rows with the
            // ids 7, 7, 9, the first opens 7, the second only adds a product, and the third
            // appends 7 and opens 9.
            if (rows->Get(4, nullptr) && IntAt(*rows, 4) != packageId)
            {
                if (inPackage)
                    offer.packages.append(package);
                packageId = IntAt(*rows, 4);
                package = Package();
                package.key = TextAt(*rows, 5);
                package.code = TextAt(*rows, 6);
                package.name = TextAt(*rows, 7);
                inPackage = true;
                offer.hasPackages = true;
            }
            // A package without products has NULL here and gets no entry.
            if (rows->Get(11, nullptr))
            {
                PackageProduct entry;
                entry.product = ProductAt(*rows, 12);
                entry.target = static_cast<uint16_t>(IntAt(*rows, 8));
                entry.copies = static_cast<uint16_t>(IntAt(*rows, 9));
                entry.digitalDpi = static_cast<uint16_t>(IntAt(*rows, 10));
                package.products.append(entry);
            }
        }
        // The loop appends a package only when the next one begins, so the last one is still to be
        // added.
        if (inPackage)
            offer.packages.append(package);
    }
    m_offer = offer;
    m_offerStale = false;
    return m_offer;
}

bool CTheDocumentSQL::SetOffer(const Offer& offer, int)
{
    // The offer is stored under the open job's own season, workspace and account.
    OfferScopeKeys scope;
    // Turns an id of the job into its key, since the other overload identifies the scope by keys.
    // An id of 0 gives an empty key without a query.
    const auto keyOf = [this](const char* select, int32_t id)
    {
        if (id == 0)
            return QString();
        auto statement = m_statements->Prepare(select, 1);
        statement->SetParam(0, sql::Value(id));
        return statement->Execute()->GetScalar().ToString();
    };
    scope.seasonKey = keyOf("SELECT SeasonKey FROM Seasons WHERE SeasonID=?", m_seasonId);
    scope.workspaceKey = keyOf("SELECT WorkspaceKey FROM Workspaces WHERE WorkspaceID=?", m_workspaceId);
    scope.accountKey = keyOf("SELECT AccountKey FROM Accounts WHERE AccountID=?", m_accountId);
    return SetOffer(offer, scope);
}

// Writes in the order of dependence: products, the offer, its packages with their product lists,
// and last the job's pointer, all in one transaction. Failure is reported by an exception; the
// return value is true whenever the method returns.
bool CTheDocumentSQL::SetOffer(const Offer& offer, const OfferScopeKeys& scope)
{
    sql::Server& server = Server();
    int32_t offerId = 0;
    InTransaction(
        server,
        [&]
        {
            // A product used in several packages is written once, with the values of its first
            // occurrence. This has to come before the packages, whose rows look up the ProductID
            // by key.
            QSet<QString> written;
            for (const Package& package : offer.packages)
                for (const PackageProduct& entry : package.products)
                    if (!written.contains(entry.product.key))
                    {
                        written.insert(entry.product.key);
                        UpsertProduct(entry.product);
                    }

            // The scope keys are turned into ids by subselects, and a key without a matching row
            // yields NULL; so does a currency code missing from Currencies.
            // LAST_INSERT_ID(OfferID) makes an update report the existing row's id, just as an
            // insert reports the new one.
            auto upsert = m_statements->Prepare(
                "INSERT INTO Offers (SeasonID,WorkspaceID,AccountID,OfferKey,Code,Description,Currency) "
                "VALUES((SELECT SeasonID FROM Seasons WHERE SeasonKey=?),(SELECT WorkspaceID FROM Workspaces "
                "WHERE "
                "WorkspaceKey=?),(SELECT AccountID FROM Accounts WHERE AccountKey=?),?:3,(SELECT Code FROM "
                "Currencies WHERE Code=?)) ON DUPLICATE KEY UPDATE "
                "OfferID=LAST_INSERT_ID(OfferID),Code=VALUES(Code),"
                "Code=VALUES(Code),Description=VALUES(Description),Currency=VALUES(Currency)",
                7);
            upsert->SetParam(0, TextOrNull(scope.seasonKey));
            upsert->SetParam(1, TextOrNull(scope.workspaceKey));
            upsert->SetParam(2, TextOrNull(scope.accountKey));
            upsert->SetParam(3, sql::Value(offer.key));
            upsert->SetParam(4, TextOrNull(offer.code));
            upsert->SetParam(5, TextOrNull(offer.description));
            upsert->SetParam(6, TextOrNull(offer.currency));
            upsert->Execute();
            // Must follow the upsert directly: the package inserts below change LAST_INSERT_ID,
            // while the session variable keeps the offer's id for them and for the job.
            server.Execute("SET @offer_id:=LAST_INSERT_ID()");

            for (const Package& package : offer.packages)
            {
                // Uses the same LAST_INSERT_ID device, so @package_id is right for a new and for
                // an existing package. Only packages contained in the given offer are touched.
                auto packages = m_statements->Prepare(
                    "INSERT INTO Packages (OfferID,PackageKey,Code,Name) VALUES(@offer_id,?:3) ON DUPLICATE "
                    "KEY "
                    "UPDATE PackageID=LAST_INSERT_ID(PackageID),Code=VALUES(Code),Name=VALUES(Name)",
                    3);
                packages->SetParam(0, sql::Value(package.key));
                packages->SetParam(1, TextOrNull(package.code));
                packages->SetParam(2, TextOrNull(package.name));
                packages->Execute();
                server.Execute("SET @package_id:=LAST_INSERT_ID()");
                for (int i = 0; i < package.products.size(); ++i)
                {
                    const PackageProduct& entry = package.products[i];
                    auto products = m_statements->Prepare(
                        "INSERT INTO PackageProducts (PackageID,Sequence,ProductID,Target,Copies,DigitalDPI) "
                        "VALUES(@package_id,?,(SELECT ProductID FROM Products WHERE ProductKey=?),?,?,?) ON "
                        "DUPLICATE "
                        "KEY UPDATE ProductID=VALUES(ProductID),Target=VALUES(Target),Copies=VALUES(Copies),"
                        "DigitalDPI=VALUES(DigitalDPI)",
                        5);
                    // The list index is stored as Sequence, by which GetOffer sorts, so the
                    // products come back in the same order.
                    products->SetParam(0, sql::Value(static_cast<int32_t>(i)));
                    products->SetParam(1, sql::Value(entry.product.key));
                    // The 16-bit values are bound as signed numbers: 40000 goes out as -25536, and
                    // the uint16_t cast in GetOffer turns that number back into 40000. A target or
                    // DPI of 0 is stored as NULL, but 0 copies stays 0.
                    products->SetParam(2, NumberOrNull(static_cast<int16_t>(entry.target)));
                    products->SetParam(3, sql::Value(static_cast<int16_t>(entry.copies)));
                    products->SetParam(4, NumberOrNull(static_cast<int16_t>(entry.digitalDpi)));
                    products->Execute();
                }
                // Removes the tail of a formerly longer list. If five products become three, the
                // sequences 0 to 2 were written above and 3 and 4 are deleted here; an empty list
                // deletes them all.
                auto leftovers = m_statements->Prepare(
                    "DELETE FROM PackageProducts WHERE PackageID=@package_id AND Sequence>=?", 1);
                leftovers->SetParam(0, sql::Value(static_cast<int32_t>(package.products.size())));
                leftovers->Execute();
            }

            // The job points to the offer within the same transaction: the offer's id lives in
            // the session, and a session lost after the commit must not leave the job pointing
            // nowhere while the save reports success.
            auto point = m_statements->Prepare("UPDATE Jobs Set OfferID=@offer_id WHERE JobID=?", 1);
            point->SetParam(0, sql::Value(m_jobId));
            point->Execute();
            // Read while the session variable is certain to be the one set above, for use in
            // m_offerId.
            offerId = server.Execute("SELECT @offer_id")->GetScalar().ToInt();
        });
    // The members change only after the commit, so a failed save leaves the document with its
    // previous offer. Marking the cache stale makes the next GetOffer load the stored offer by its
    // new id.
    m_offerId = offerId;
    m_offerStale = true;
    m_offerCode.Reset();
    return true;
}
