// The program and user stamp of a job's creation and of its last save.
#pragma once

#include <QString>

class Archive;

/// Program name and version, user and computer name, and the local time as an OLE date.
class FileStamp
{
public:
    QString programName;
    QString programVersion;
    QString userName;
    QString computerName;
    double time = 0.0; // days since 30 December 1899, fraction the time of day
    bool empty = true; // never filled or read; not stored

    /// Texts empty, time zero, empty true.
    void Clear() { *this = FileStamp(); }
    /// The running program, the logged-on user, this computer and now.
    void Fill();
    /// Reads the stamp; a schema whose high byte is not 1 throws Archive::BadSchema, a short
    /// record Archive::EndOfFile. The stamp is left as it was on failure.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

    bool operator==(const FileStamp& o) const
    {
        return programName == o.programName && programVersion == o.programVersion && userName == o.userName &&
               computerName == o.computerName && time == o.time && empty == o.empty;
    }
};
