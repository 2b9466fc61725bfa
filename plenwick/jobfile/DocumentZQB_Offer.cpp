// CTheDocumentZQB: the job's offer and products, and their root streams "@Offer" and
// "@Products". Both are kept in memory and written at save; setting them is no change the user
// is asked to save.
#include "plenwick/jobfile/DocumentZQB.h"

#include "shared/foundation/Archive.h"

namespace
{
const QString kProducts = QStringLiteral("@Products");
const QString kOffer = QStringLiteral("@Offer");
} // namespace

Offer CTheDocumentZQB::GetOffer() const
{
    return m_offer;
}

// The second argument serves the database back end only. The offer reaches the file with the
// next save; it is not a change the user is asked to save.
bool CTheDocumentZQB::SetOffer(const Offer& offer, int)
{
    m_offer = offer;
    return true;
}

ProductList CTheDocumentZQB::GetProducts() const
{
    return m_products;
}

void CTheDocumentZQB::SetProducts(const ProductList& products)
{
    m_products = products;
}

// The first product whose key equals `key` exactly; an empty product when none does.
Product CTheDocumentZQB::GetProduct(const QString& key) const
{
    for (const Product& product : m_products)
    {
        if (product.key == key)
            return product;
    }
    return {};
}

void CTheDocumentZQB::ReadProductsAndOffer(IStorage* root)
{
    if (SubStreamExists(root, kProducts))
    {
        ArchiveStream ar(OpenSubStream(root, kProducts, false).Get(), ArchiveStream::Buffering::Whole);
        ReadProductList(ar, m_products);
    }
    if (SubStreamExists(root, kOffer))
    {
        ArchiveStream ar(OpenSubStream(root, kOffer, false).Get(), ArchiveStream::Buffering::Whole);
        m_offer.Read(ar);
    }
}

void CTheDocumentZQB::WriteProductsAndOffer(IStorage* root)
{
    {
        ArchiveStream ar(OpenSubStream(root, kProducts, true).Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        WriteProductList(ar, m_products);
        ar.Truncate();
    }
    {
        ArchiveStream ar(OpenSubStream(root, kOffer, true).Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        m_offer.Write(ar);
        ar.Truncate();
    }
}
