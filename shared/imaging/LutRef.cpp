// LutRef: the Archive form of a named lookup table.
#include "shared/imaging/LutRef.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/engine/IBitmap.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"

#include <cstring>

// Holds a lookup table as its saved bytes and turns them into a Lut only when the table itself is
// needed. SetSavedLut checks just the leading type id, so bytes may be held that Lut::Load later
// refuses: GetLut throws for them, and SetMode leaves them alone. The archive functions move the
// bytes without parsing the table.
const GUID LutRef::LutTypeId{0x12B65E10, 0x171C, 0x11D3, {0xBD, 0x0F, 0x00, 0x80, 0xC8, 0xE4, 0xAF, 0xC3}};

namespace
{
// The type id as it lies in a saved object: Data1, Data2 and Data3 little-endian, then Data4.
QByteArray TypeIdBytes()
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

constexpr BYTE Marker = 42;
} // namespace

bool LutRef::SetSavedLut(const QByteArray& saved)
{
    // Empty input needs its own test, as it does not start with the id but must pass to release
    // the object.
    if (!saved.isEmpty() && !saved.startsWith(TypeIdBytes()))
        return false;
    m_saved = saved;
    return true;
}

Lut LutRef::GetLut()
{
    Lut lut;
    if (HasLut())
    {
        if (!Lut::Load(m_saved, lut))
            throw _com_error(E_INVALIDARG);
        return lut;
    }
    // The new table is saved at once, so HasLut turns true and later calls return this same table.
    // Merely asking for the LUT therefore changes what WriteLut stores.
    lut.mode = mode ? 2 : 1;
    m_saved = lut.Save();
    return lut;
}

void LutRef::SetLut(const Lut& lut)
{
    // Only the bytes change; the reference's own mode flag is not taken from `lut`.
    m_saved = lut.Save();
}

void LutRef::SetMode(bool value)
{
    mode = value;
    Lut lut;
    // The flag is already stored at this point. Without an object it waits until GetLut makes one;
    // bytes that cannot be loaded stay as they are.
    if (HasLut() && Lut::Load(m_saved, lut))
    {
        lut.mode = value ? 2 : 1;
        m_saved = lut.Save();
    }
}

void LutRef::ApplyTo(jvxImage::IBitmap* bitmap) const
{
    if (!HasLut() || !bitmap)
        return;
    ComPtr<jvxImage::ILutSource> source = ComPtr<jvxImage::IBitmap>(bitmap).As<jvxImage::ILutSource>();
    if (!source)
        return;
    Lut lut;
    // Loaded only after the interface was found, so unreadable bytes raise no error on a bitmap
    // that could not take a table anyway.
    if (!Lut::Load(m_saved, lut))
        throw _com_error(E_INVALIDARG);
    Variant table;
    lut.GetTable(table);
    ComCheck(source->ApplyTable(&table));
}

void ReadLut(Archive& ar, LutRef& target)
{
    // Starts as a copy of the target because the record does not contain `mode`, which would
    // otherwise fall back to false on the final move.
    LutRef lut = target;
    ReadKnownSchema(ar, __FILE__, __LINE__); // the key in the object id form
    ar.ReadString(lut.key);
    ar.ReadString(lut.description);
    BYTE marker = 0;
    ar.ReadValue(marker);
    if (marker != Marker)
        throw Archive::BadSchema(__FILE__, __LINE__);
    uint32_t n = 0;
    ar.ReadValue(n);
    if (n == 0)
        lut.ReleaseLut();
    else
    {
        if (n > static_cast<uint32_t>(ar.Remaining()))
            throw Archive::EndOfFile(__FILE__, __LINE__);
        // Can stay uninitialized: a full read overwrites every byte, and a short one throws before
        // the array is used.
        QByteArray saved(static_cast<int>(n), Qt::Uninitialized);
        if (ar.Read(saved.data(), static_cast<int>(n)) != static_cast<int>(n))
            throw Archive::EndOfFile(__FILE__, __LINE__);
        // Only the Lut type may be made from stored bytes.
        if (!lut.SetSavedLut(saved))
            throw Archive::BadSchema(__FILE__, __LINE__);
    }
    target = std::move(lut);
}

void WriteLut(Archive& ar, const LutRef& lut)
{
    ar.WriteSchema(0x0100);
    ar.WriteString(lut.key);
    ar.WriteString(lut.description);
    ar.WriteValue(Marker);
    // Written exactly as held, so even a table that Lut::Load refuses survives reading and writing
    // unchanged.
    const QByteArray& saved = lut.SavedLut();
    ar.WriteValue(static_cast<uint32_t>(saved.size()));
    if (!saved.isEmpty())
        ar.Write(saved.constData(), saved.size());
}
