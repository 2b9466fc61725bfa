// ColorProfile: the bytes of one ICC profile, with where it came from. Profiles from the job
// are held in memory, so no temporary file is ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ColorProfile
{
public:
    /// Receives a profile piece by piece.
    struct ProfileStream
    {
        virtual ~ProfileStream() = default;
        virtual void write(const uint8_t* bytes, size_t count) = 0;
    };
    /// Writes a whole profile into a stream (throws on failure).
    struct ProfileReader
    {
        virtual ~ProfileReader() = default;
        virtual void stream(ProfileStream& out) = 0;
    };

    /// The profile the reader writes; its path is empty and its display name `displayName`.
    /// Exceptions of the reader pass through.
    static std::shared_ptr<ColorProfile> FromReader(ProfileReader& reader, std::u16string displayName = {});
    /// The profile file of `name`: a bare name is looked for in the colour folders. Throws
    /// CMyException with the system error when the name is invalid or the file cannot be read.
    static std::shared_ptr<ColorProfile> FromName(const std::u16string& name);
    /// A profile over bytes already in memory.
    static std::shared_ptr<ColorProfile> FromBytes(std::vector<uint8_t> bytes,
                                                   std::u16string displayName = {});

    /// The file's full path; empty for a profile from the job.
    const std::u16string& Path() const { return m_path; }
    /// The name relative to the colour folder for files in it, else the path.
    const std::u16string& DisplayName() const { return m_displayName; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::u16string m_path;
    std::u16string m_displayName;
    std::vector<uint8_t> m_bytes;
};
