// Fuzz target of the offer's readers: the first byte picks the offer record (0), one product (1)
// or the job's product list (2); what they accept must come back through a write unchanged.
#include "plenwick/document/Offer.h"

#include "RoundTripFuzzInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    switch (data[0] % 3)
    {
    case 0:
        return fuzz::RoundTrip<Offer>(
            data + 1, size - 1, "offer", [](Archive& ar, Offer& o) { o.Read(ar); },
            [](Archive& ar, const Offer& o) { o.Write(ar); });
    case 1:
        return fuzz::RoundTrip<Product>(
            data + 1, size - 1, "product", [](Archive& ar, Product& p) { p.Read(ar); },
            [](Archive& ar, const Product& p) { p.Write(ar); });
    default:
        return fuzz::RoundTrip<ProductList>(
            data + 1, size - 1, "products", [](Archive& ar, ProductList& l) { ReadProductList(ar, l); },
            [](Archive& ar, const ProductList& l) { WriteProductList(ar, l); });
    }
}
