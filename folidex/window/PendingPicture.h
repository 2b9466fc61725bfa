// A student's new picture, waiting in a temporary file of the images folder, put in place by
// one save: the file gets its final name as a second link before the database is written, and
// loses the temporary one after the commit, so that a save cut short (killed, or the machine
// gone) can be told later by the two names of one file and undone or finished.
#pragma once

#include <string>

class DbInterface;

/// A picture file of the images folder under its final name while its save is written.
class PictureInPlace
{
public:
    /// Gives the temporary file `pending` the name `targetName` of the same folder, or the first
    /// free of "name(1).ext", "name(2).ext" ...: as a second link, or renamed where the file
    /// system has no links. Failures throw win32_error.
    PictureInPlace(const std::string& pending, const std::string& targetName);
    /// Undoes the naming unless committed: the final name goes (renamed back where it was
    /// renamed), the temporary file stays as it was.
    ~PictureInPlace();
    PictureInPlace(const PictureInPlace&) = delete;
    PictureInPlace& operator=(const PictureInPlace&) = delete;

    /// The final file name.
    const std::string& name() const { return m_name; }
    /// After the database named the picture: the temporary name goes, the file keeps its final
    /// name.
    void commit();

private:
    std::string m_pending, m_path, m_name;
    bool m_linked = false, m_done = false;
};

/// True for the names of the viewer's temporary files: "~", 7 digits or capital letters, ".",
/// an extension.
bool IsViewerTempFileName(const std::string& name);

/// After a viewer ended while it held new pictures or saved one: every temporary file of the
/// images folder that no running viewer holds (none has it locked) and no student names is
/// removed, and with it a second name of the same file that no student names (a save that was
/// not committed). Returns the number of files removed.
int RecoverPictureSaves(DbInterface& db);
