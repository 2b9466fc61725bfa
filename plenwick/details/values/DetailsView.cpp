// Lookups of DetailFieldsView by special code and by name.
#include "plenwick/details/values/DetailsView.h"

bool DetailFieldsView::FindSpecial(int32_t code, DetailFieldInfo& field) const
{
    // Ordinary fields carry code 0, so without this check the first of them would match.
    if (code == 0)
        return false;
    for (int i = 0, n = GetCount(); i < n; ++i)
    {
        DetailFieldInfo f = GetAt(i);
        if (f.special == code)
        {
            // The output is written only on a match; a failed search leaves the caller's field
            // unchanged, here and in FindByName.
            field = std::move(f);
            return true;
        }
    }
    return false;
}

bool DetailFieldsView::FindByName(const QString& name, DetailFieldInfo& field) const
{
    for (int i = 0, n = GetCount(); i < n; ++i)
    {
        DetailFieldInfo f = GetAt(i);
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
        {
            field = std::move(f);
            return true;
        }
    }
    return false;
}
