// The offer a job is sold under (packages of products with their copies) and the job's list of
// products, with their archive records.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class Archive;

/// One product of an offer or of a job's order list.
struct Product
{
    QString key;
    QString code;
    QString description;
    int type = 0;
    int16_t userType = 0;
    QString subType;
    QString versionCode;
    int target = 0;
    QString templateKey; // the template the product is printed with
    QString specialize;

    Product() = default;
    Product(const QString& key, const QString& code, const QString& description, int type, int16_t userType,
            const QString& subType, const QString& versionCode, int target, const QString& templateKey,
            const QString& specialize);

    bool operator==(const Product& o) const;

    /// Back to empty texts and zero numbers.
    void Clear() { *this = Product(); }

    /// The record without a version of its own: key, code, description, type (2 bytes), user
    /// type (2 bytes), sub type, version code, target (2 bytes), template key, specialize. The
    /// 2-byte fields are read sign-extended and written as their low 16 bits; a short record
    /// throws Archive::EndOfFile.
    void Read(Archive& ar);
    void Write(Archive& ar) const;
};

/// The job's products: a shared list, copied on its first change.
using ProductList = QList<Product>;

/// A product inside a package, with the numbers of its order.
struct PackageProduct
{
    Product product;
    uint16_t target = 0;
    uint16_t copies = 0;
    uint16_t digitalDpi = 0;

    bool operator==(const PackageProduct& o) const
    {
        return product == o.product && target == o.target && copies == o.copies && digitalDpi == o.digitalDpi;
    }
};

struct Package
{
    QString key;
    QString code;
    QString name;
    QList<PackageProduct> products;

    bool operator==(const Package& o) const
    {
        return key == o.key && code == o.code && name == o.name && products == o.products;
    }
};

/// The price list of a job: at most one per job; `exists` is false for a job without one.
struct Offer
{
    bool exists = false;
    QString key;
    QString code;
    QString description;
    QString currency;
    QList<Package> packages;
    bool hasPackages = false;     // set whenever a package is read into the offer
    std::map<int, QString> extra; // copied with the offer; the job file neither stores nor fills it

    /// An empty offer that does not exist.
    Offer() = default;
    /// An existing offer with these texts and nothing else.
    Offer(const QString& key, const QString& code, const QString& description, const QString& currency);

    bool operator==(const Offer& o) const;

    /// Makes the offer empty, then reads the record; an offer that does not exist stays empty.
    /// A version other than major 1 throws Archive::BadSchema naming "Offer" and its line, a
    /// short record Archive::EndOfFile; what was read before the failure is kept (a package
    /// only once all its products were read).
    void Read(Archive& ar);
    /// The version 0x0100 and a 2-byte exists flag; an existing offer goes on with its texts
    /// and packages.
    void Write(Archive& ar) const;
};

/// The "@Products" record: version, signed 4-byte count, then each product with a version of
/// its own. Reading takes the count first, then empties the list and appends each product.
void ReadProductList(Archive& ar, ProductList& list);
void WriteProductList(Archive& ar, const ProductList& list);

/// How order items are identified. The program knows one strategy only, which identifies
/// nothing (COrderItemIdentifiyNone).
class COrderItemIdentifiyObject
{
public:
    virtual ~COrderItemIdentifiyObject() = default;
    virtual int GetKind() const = 0;
    virtual bool IsActive() const = 0;
    virtual QString IdentifyItem(const QString& item) const = 0;
    virtual QString ItemText(const QString& item) const = 0;
    virtual std::unique_ptr<COrderItemIdentifiyObject> Clone() const = 0;
};

class COrderItemIdentifiyNone : public COrderItemIdentifiyObject
{
public:
    int GetKind() const override { return 0; }
    bool IsActive() const override { return false; }
    QString IdentifyItem(const QString&) const override { return {}; }
    QString ItemText(const QString&) const override { return {}; }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override
    {
        return std::make_unique<COrderItemIdentifiyNone>();
    }

    /// The program's one instance.
    static const COrderItemIdentifiyNone& Instance();
};
