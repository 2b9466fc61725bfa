// The phone's copy of the school database: the file copied through SQLite, every student's
// picture stored in it as bytes, and optionally the digest of a password.
#pragma once

#include "folidex/data/Db.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class DbInterface;

/// True when the database can copy its own file (the SQLite school database).
bool CanMakeMobileDb(const DbInterface& db);

/// The SHA-256 digest of the password's bytes as typed (UTF-8), without a terminating zero.
std::array<uint8_t, 32> MobilePasswordDigest(const std::string& password);

class MobileDbFactory
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        /// Progress with a text and a percentage 0-100; false asks to stop.
        virtual bool progress(const std::string& text, unsigned percent) = 0;
        /// Whether the user asked to stop, for a wait between two reports.
        virtual bool stopRequested() const { return false; }
    };
    /// Turns a file-name picture record into one holding the file's bytes; false with the error
    /// text when the file cannot be read.
    using ImageLoader = std::function<bool(Db::SubjectImage& image, std::string& error)>;
    /// Asked when a picture cannot be read, with the student's display name and the error text:
    /// true skips the picture, false cancels the copy.
    using ImageErrorQuestion = std::function<bool(const std::string& name, const std::string& error)>;

    MobileDbFactory(DbInterface& db, ImageLoader loader, ImageErrorQuestion question);

    /// Builds the copy at `destination` (an existing file of the caller's, replaced): true when
    /// complete, false when the database cannot be copied or the user cancelled; errors throw.
    bool create(const std::string& destination, const std::string& password, Callback& callback);

private:
    DbInterface& m_db;
    ImageLoader m_loader;
    ImageErrorQuestion m_question;
};
