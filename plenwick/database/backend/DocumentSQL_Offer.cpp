// The offer operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

Product CTheDocumentSQL::GetProduct(const QString&) const
{
    NotYetInDatabase("GetProduct");
}

ProductList CTheDocumentSQL::GetProducts() const
{
    NotYetInDatabase("GetProducts");
}

void CTheDocumentSQL::SetProducts(const ProductList&)
{
    NotYetInDatabase("SetProducts");
}

Offer CTheDocumentSQL::GetOffer() const
{
    NotYetInDatabase("GetOffer");
}

bool CTheDocumentSQL::SetOffer(const Offer&, int)
{
    NotYetInDatabase("SetOffer");
}
