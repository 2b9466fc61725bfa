// The five tag texts of one object kind.
#pragma once

#include <QString>

#include <array>

class Archive;

/// Tag texts: part 0 a copy of part 1, 1 identifying text, 2 match-table text, 3 sort text,
/// 4 friendly text (not archived). Each part is a use-default flag and a text.
class DetailsTags
{
public:
    struct Part
    {
        bool useDefault = false;
        QString text;
        /// Equal flags, and equal texts where the flag is clear.
        bool operator==(const Part& o) const
        {
            return useDefault == o.useDefault && (useDefault || text == o.text);
        }
    };

    static constexpr int kPartCount = 5;
    static constexpr int kArchivedParts = 4;

    Part& operator[](int index) { return m_parts.at(static_cast<size_t>(index)); }
    const Part& operator[](int index) const { return m_parts.at(static_cast<size_t>(index)); }

    bool operator==(const DetailsTags& o) const { return m_parts == o.m_parts; }
    bool operator!=(const DetailsTags& o) const { return !(*this == o); }

    /// Reads parts 0 to 3; part 4 keeps what it held. A bad schema throws Archive::BadSchema.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    std::array<Part, kPartCount> m_parts{};
};
