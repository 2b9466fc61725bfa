// Lut: the program's own lookup-table object, the one type a stored LUT may be. Its saved form
// is the Lut type id (16 bytes) followed by its own data: a version word 0x0100, the mode as a
// 32-bit integer and four 256-entry curves (master, red, green, blue).
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

struct VARIANT;

class Lut
{
public:
    /// An identity table in mode 1.
    Lut();

    int32_t mode = 1; // 1 or 2, as the LUT's reference hands it over
    /// Entry (i, k) at k * 256 + i: slice 0 the master curve, 1 red, 2 green, 3 blue. Each
    /// channel c becomes curve_c[master[c]].
    std::array<uint8_t, 1024> table{};

    /// The saved form: type id, then the object's own data.
    QByteArray Save() const;
    /// Reads a saved form; false (and `out` unchanged) for another type, another version, a
    /// mode other than 1 or 2, or a length other than the form's.
    static bool Load(const QByteArray& saved, Lut& out);
    /// The table as VT_ARRAY | VT_UI1 over 256 x 4 bytes, as ColorCorrect::BuildLut makes it;
    /// `out` is cleared first. Throws std::bad_alloc when the array cannot be made.
    void GetTable(VARIANT& out) const;

    friend bool operator==(const Lut&, const Lut&) = default;
};
