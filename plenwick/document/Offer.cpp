// Offer, packages and products: the records and their archive forms.
#include "plenwick/document/Offer.h"

#include "plenwick/document/DocumentArchive.h"
#include "shared/foundation/Archive.h"

namespace
{
// Moves offers, packages and products between memory and an archive, and compares them field by
// field. The records nest: an offer holds packages and a package holds products, while the body of
// a product is shared with the job's separate product list. The records carry no field names, so
// each read function must take the fields in the order and width its write function used; a new
// field belongs in both and in the comparison. Exceptions from the archive pass through to the
// caller.
constexpr uint16_t kVersion = 0x0100;

// Every record of the offer shares one version rule: major 1, else BadSchema at `line`.
void ReadVersion(Archive& ar, int line)
{
    doc_archive::ReadKnownSchema(ar, "Offer", line);
}

// The signed type matters to callers that widen the result: stored 0xFFFF comes back as -1, not
// 65535.
int16_t ReadInt16(Archive& ar)
{
    int16_t value = 0;
    ar.ReadValue(value);
    return value;
}

// Takes an int so that signed and unsigned 16-bit fields can share it: -1 and 65535 both go out as
// 0xFFFF, and the reader decides which one it gets back.
void WriteInt16(Archive& ar, int value)
{
    ar.WriteValue(static_cast<uint16_t>(value & 0xFFFF));
}
} // namespace

Product::Product(const QString& key, const QString& code, const QString& description, int type,
                 int16_t userType, const QString& subType, const QString& versionCode, int target,
                 const QString& templateKey, const QString& specialize)
    : key(key), code(code), description(description), type(type), userType(userType), subType(subType),
      versionCode(versionCode), target(target), templateKey(templateKey), specialize(specialize)
{
}

bool Product::operator==(const Product& o) const
{
    return key == o.key && code == o.code && description == o.description && type == o.type &&
           userType == o.userType && subType == o.subType && versionCode == o.versionCode &&
           target == o.target && templateKey == o.templateKey && specialize == o.specialize;
}

// Fills the fields in place, so an exception leaves the product partly overwritten. The list
// readers here therefore read into a local product and append it only once it is complete.
void Product::Read(Archive& ar)
{
    key = doc_archive::ReadString(ar);
    code = doc_archive::ReadString(ar);
    description = doc_archive::ReadString(ar);
    type = ReadInt16(ar);
    userType = ReadInt16(ar);
    subType = doc_archive::ReadString(ar);
    versionCode = doc_archive::ReadString(ar);
    target = ReadInt16(ar);
    templateKey = doc_archive::ReadString(ar);
    specialize = doc_archive::ReadString(ar);
}

void Product::Write(Archive& ar) const
{
    doc_archive::WriteString(ar, key);
    doc_archive::WriteString(ar, code);
    doc_archive::WriteString(ar, description);
    WriteInt16(ar, type);
    WriteInt16(ar, userType);
    doc_archive::WriteString(ar, subType);
    doc_archive::WriteString(ar, versionCode);
    WriteInt16(ar, target);
    doc_archive::WriteString(ar, templateKey);
    doc_archive::WriteString(ar, specialize);
}

void ReadProductList(Archive& ar, ProductList& list)
{
    ReadVersion(ar, 61);
    const int32_t count = doc_archive::ReadInt32(ar);
    // Emptied only after the version and count were read, so a failure there leaves the caller's
    // list untouched. A later failure leaves the products completed so far.
    list.clear();
    // The count is signed here: zero or a negative number gives an empty list.
    for (int32_t i = 0; i < count; ++i)
    {
        ReadVersion(ar, 69);
        Product product;
        product.Read(ar);
        list.append(product);
    }
}

void WriteProductList(Archive& ar, const ProductList& list)
{
    doc_archive::WriteSchema(ar, kVersion);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(list.size()));
    for (const Product& product : list)
    {
        doc_archive::WriteSchema(ar, kVersion);
        product.Write(ar);
    }
}

// Sets `exists`, which the default constructor leaves false; Read depends on that to tell the two
// states apart.
Offer::Offer(const QString& key, const QString& code, const QString& description, const QString& currency)
    : exists(true), key(key), code(code), description(description), currency(currency)
{
}

bool Offer::operator==(const Offer& o) const
{
    // `extra` takes part although the record does not carry it, so an offer with entries there
    // differs from its copy read back from an archive.
    return exists == o.exists && key == o.key && code == o.code && description == o.description &&
           currency == o.currency && packages == o.packages && hasPackages == o.hasPackages &&
           extra == o.extra;
}

void Offer::Read(Archive& ar)
{
    *this = Offer();
    ReadVersion(ar, 117);
    // Any value but zero means the offer exists. After a zero nothing more belongs to this record,
    // and the offer keeps its freshly reset state.
    if (ReadInt16(ar) == 0)
        return;
    // The four texts go into locals first: if one of them cannot be read, the offer still counts
    // as not existing instead of being half filled.
    const QString offerKey = doc_archive::ReadString(ar);
    const QString offerCode = doc_archive::ReadString(ar);
    const QString offerDescription = doc_archive::ReadString(ar);
    const QString offerCurrency = doc_archive::ReadString(ar);
    *this = Offer(offerKey, offerCode, offerDescription, offerCurrency);

    // Counts come from the file: each element is read before it is kept, so a corrupt count
    // ends in EndOfFile instead of a large allocation.
    const uint32_t packageCount = static_cast<uint32_t>(doc_archive::ReadInt32(ar));
    // A negative stored count turns into a huge unsigned one, -1 into 4294967295, so the loop runs
    // until a read or a version check throws.
    for (uint32_t p = 0; p < packageCount; ++p)
    {
        ReadVersion(ar, 134);
        Package package;
        package.key = doc_archive::ReadString(ar);
        package.code = doc_archive::ReadString(ar);
        package.name = doc_archive::ReadString(ar);
        const uint32_t productCount = static_cast<uint32_t>(doc_archive::ReadInt32(ar));
        for (uint32_t i = 0; i < productCount; ++i)
        {
            ReadVersion(ar, 145);
            PackageProduct item;
            item.product.Read(ar);
            // The cast undoes the sign extension: 0xFFFF is read as -1 and becomes 65535 again.
            item.target = static_cast<uint16_t>(ReadInt16(ar));
            // Copies and resolution take 4 bytes each in the record but 16 bits in memory; only
            // the low half is kept.
            item.copies = static_cast<uint16_t>(doc_archive::ReadInt32(ar));
            item.digitalDpi = static_cast<uint16_t>(doc_archive::ReadInt32(ar));
            package.products.append(item);
        }
        packages.append(package);
        // Set inside the loop, so an existing offer with a package count of zero keeps it false.
        hasPackages = true;
    }
}

void Offer::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, kVersion);
    WriteInt16(ar, exists ? 1 : 0);
    // The record of a missing offer ends after the flag, matching the early return in Read.
    if (!exists)
        return;
    doc_archive::WriteString(ar, key);
    doc_archive::WriteString(ar, code);
    doc_archive::WriteString(ar, description);
    doc_archive::WriteString(ar, currency);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(packages.size()));
    for (const Package& package : packages)
    {
        doc_archive::WriteSchema(ar, kVersion);
        doc_archive::WriteString(ar, package.key);
        doc_archive::WriteString(ar, package.code);
        doc_archive::WriteString(ar, package.name);
        doc_archive::WriteInt32(ar, static_cast<int32_t>(package.products.size()));
        for (const PackageProduct& item : package.products)
        {
            doc_archive::WriteSchema(ar, kVersion);
            item.product.Write(ar);
            WriteInt16(ar, item.target);
            doc_archive::WriteInt32(ar, static_cast<int32_t>(item.copies));
            doc_archive::WriteInt32(ar, static_cast<int32_t>(item.digitalDpi));
        }
    }
}

const COrderItemIdentifiyNone& COrderItemIdentifiyNone::Instance()
{
    // Built on the first call and shared from then on; the language makes that first construction
    // thread-safe. Callers get a const reference and must not delete it, while Clone hands out
    // separate objects they own.
    static const COrderItemIdentifiyNone instance;
    return instance;
}
