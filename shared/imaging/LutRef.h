// LutRef: one named lookup table of the engine. The LUT object is kept in its saved form (the
// Lut type id followed by the object's own data), which the record stores unread.
#pragma once

#include "shared/imaging/LutObject.h"

#include "platform/win/Types.h"

#include <QByteArray>
#include <QString>

class Archive;
namespace jvxImage
{
struct IBitmap;
}

class LutRef
{
public:
    /// The type id that opens every saved LUT object: {12B65E10-171C-11D3-BD0F-0080C8E4AFC3}.
    static const GUID LutTypeId;

    QString key;         // identity of the LUT (an object id text; new LUTs get NewUniqueKey)
    QString description; // the name the user gives the LUT
    bool mode = false;   // handed to the LUT object as 1 (false) or 2 (true)

    /// True when the reference holds a LUT object.
    bool HasLut() const { return !m_saved.isEmpty(); }
    /// The saved LUT object: the 16-byte type id and the object's own data; empty for none.
    const QByteArray& SavedLut() const { return m_saved; }
    /// Replaces the held object by a saved one; empty releases it. A form that does not start
    /// with LutTypeId is refused (false, nothing changed).
    bool SetSavedLut(const QByteArray& saved);
    /// Releases the LUT object.
    void ReleaseLut() { m_saved.clear(); }

    /// The LUT object; without one a new identity table in the reference's mode is made and
    /// kept. A held object whose data this program cannot read raises _com_error
    /// (E_INVALIDARG); its bytes stay as they are.
    Lut GetLut();
    /// Holds `lut` (the editor's current table).
    void SetLut(const Lut& lut);
    /// Stores the flag and hands it (2 for true, 1 for false) to a held object.
    void SetMode(bool mode);
    /// Hands the object's table to the bitmap's lookup-table interface; nothing without an
    /// object or without the interface. A failing call raises _com_error.
    void ApplyTo(jvxImage::IBitmap* bitmap) const;

private:
    QByteArray m_saved;
};

/// Reads the key (object id form), the description, the marker 42 and the LUT block; a block of
/// length 0 releases the reference's LUT. Throws Archive::BadSchema for another marker, an id
/// schema other than 1 or a block that is not a saved Lut; Archive::EndOfFile when short (a
/// block longer than the bytes left is refused before anything is allocated). On a throw the
/// reference keeps the values it had.
void ReadLut(Archive& ar, LutRef& lut);
/// Writes the key, the description, the marker, the length of the saved LUT (0 without one)
/// and its bytes.
void WriteLut(Archive& ar, const LutRef& lut);
