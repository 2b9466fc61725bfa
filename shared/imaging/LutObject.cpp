// The program's lookup-table object and its saved form.
#include "shared/imaging/LutObject.h"

#include "shared/imaging/LutRef.h"

#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstring>
#include <new>

namespace
{
// Keeps a lookup table of four 256-byte curves and converts it between memory, a flat byte form
// and a COM safe array. Save and Load mirror each other, building numbers by shifts so that the
// layout does not depend on the machine's byte order. Load checks everything before it writes to
// its output.
constexpr uint16_t FormVersion = 0x0100;
// Version word, mode and 4 x 256 curve bytes; with the 16 id bytes in front, a saved form is
// exactly 1046 bytes.
constexpr int DataSize = 2 + 4 + 1024;

// Must give the same bytes as TypeIdBytes in LutRef.cpp, or forms written by Save would be refused
// by LutRef::SetSavedLut.
QByteArray TypeId()
{
    const GUID& g = LutRef::LutTypeId;
    char b[16];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(g.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i)
    {
        b[4 + i] = static_cast<char>(g.Data2 >> (8 * i));
        b[6 + i] = static_cast<char>(g.Data3 >> (8 * i));
    }
    std::memcpy(b + 8, g.Data4, 8);
    return QByteArray(b, 16);
}
} // namespace

Lut::Lut()
{
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            table[size_t(k * 256 + i)] = uint8_t(i);
}

QByteArray Lut::Save() const
{
    QByteArray out = TypeId();
    const uint8_t head[6] = {uint8_t(FormVersion), uint8_t(FormVersion >> 8), uint8_t(mode),
                             uint8_t(mode >> 8),   uint8_t(mode >> 16),       uint8_t(mode >> 24)};
    out.append(reinterpret_cast<const char*>(head), 6);
    out.append(reinterpret_cast<const char*>(table.data()), int(table.size()));
    return out;
}

bool Lut::Load(const QByteArray& saved, Lut& out)
{
    // The exact length is what makes the fixed offsets below valid.
    if (saved.size() != 16 + DataSize || !saved.startsWith(TypeId()))
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(saved.constData()) + 16;
    const uint16_t version = uint16_t(p[0] | p[1] << 8);
    const int32_t mode =
        int32_t(uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 | uint32_t(p[5]) << 24);
    // Only the high byte of the version counts, so 0x0100 to 0x01FF are all accepted.
    if (version >> 8 != 1 || (mode != 1 && mode != 2))
        return false;
    out.mode = mode;
    std::memcpy(out.table.data(), p + 6, out.table.size());
    return true;
}

void Lut::GetTable(VARIANT& out) const
{
    VariantClear(&out);
    // A safe array stores its first dimension fastest, so element (i, k) lies at k * 256 + i, just
    // as in `table`, and one memcpy is enough.
    const SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 2, bounds);
    if (!array)
        throw std::bad_alloc();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
    {
        SafeArrayDestroy(array);
        return;
    }
    std::memcpy(data, table.data(), table.size());
    SafeArrayUnaccessData(array);
    // Set only once the data is filled in; from here the variant owns the array.
    out.vt = static_cast<VARTYPE>(VT_ARRAY | VT_UI1);
    out.parray = array;
}
