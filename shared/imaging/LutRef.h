// LutRef: one named lookup table of the engine, shared by reference count, with its Archive
// form.
#pragma once

#include "platform/com/Unknown.h"

#include <QString>

class Archive;
namespace jvxImage
{
struct ILut;
struct IBitmap;
} // namespace jvxImage

class LutRef
{
public:
    LutRef();
    LutRef(const LutRef& other);
    LutRef& operator=(const LutRef& other);
    ~LutRef();

    QString key;         // identity of the LUT (an object id text)
    QString description; // the name the user gives the LUT

    bool GetMode() const { return m_mode; }
    /// Stores the flag and passes it (1 for false, 2 for true) to the LUT object if there is one.
    void SetMode(bool mode);

    /// True when the reference holds a LUT object.
    bool HasLut() const { return static_cast<bool>(m_lut); }
    /// The LUT object; creates an empty one (with the mode) when there is none.
    ComPtr<jvxImage::ILut> GetLut();
    /// Replaces the held object (may be empty).
    void SetLut(ComPtr<jvxImage::ILut> lut);

private:
    bool m_mode = false;
    ComPtr<jvxImage::ILut> m_lut;
};
