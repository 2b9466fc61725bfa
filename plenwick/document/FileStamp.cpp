// FileStamp: filling from the running program and its archive record.
#include "plenwick/document/FileStamp.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentClockInternal.h"

#include <QCoreApplication>
#include <QDateTime>

#include <pwd.h>
#include <unistd.h>

#ifndef PW_VERSION_TEXT
#define PW_VERSION_TEXT "0.1"
#endif

namespace
{
QString UserName()
{
    // Looks up the effective user id of the process; a user without a password entry gives an
    // empty name.
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString();
}

QString ComputerName()
{
    // Zero-filled and passed one byte short, so the text is terminated even when gethostname cuts
    // a long name without ending it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QString();
    // The cut counts decoded characters, not bytes: "workstation-lab-07" becomes
    // "workstation-lab".
    return QString::fromLocal8Bit(name).left(15);
}

// Local time as an OLE date: days since 30 December 1899 with the time of day as fraction.
double NowAsOleDate()
{
    const QDateTime now = doc_clock::Now();
    // The local clock reading is relabelled as UTC, like the epoch, so that no zone or
    // daylight-saving offset enters the difference. 1 January 1900, 06:00 gives 2.25.
    const QDateTime local(now.date(), now.time(), Qt::UTC);
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return static_cast<double>(epoch.msecsTo(local)) / 86400000.0;
}
} // namespace

void FileStamp::Fill()
{
    const QString app = QCoreApplication::applicationName();
    programName = app.isEmpty() ? QStringLiteral("Plenwick") : app;
    programVersion = QStringLiteral(PW_VERSION_TEXT);
    userName = UserName();
    computerName = ComputerName();
    time = NowAsOleDate();
    empty = false;
}

void FileStamp::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, "DocumentFile", 221);
    // Read into a separate stamp and assigned at the end, so an exception part way leaves this one
    // untouched.
    FileStamp s;
    // Receives both filler blocks, so it must be as large as the bigger one, 16 bytes.
    char reserved[16];
    s.programName = doc_archive::ReadString(ar);
    s.programVersion = doc_archive::ReadString(ar);
    doc_archive::ReadBytes(ar, reserved, 4);
    s.userName = doc_archive::ReadString(ar);
    s.computerName = doc_archive::ReadString(ar);
    s.time = doc_archive::ReadDouble(ar);
    doc_archive::ReadBytes(ar, reserved, 16);
    // The flag has no place in the record, so a stamp that was written while empty comes back as
    // not empty.
    s.empty = false;
    *this = s;
}

void FileStamp::Write(Archive& ar) const
{
    // Filler for the 4 and 16 bytes that Read skips; both lengths must agree with it, or the
    // fields behind them shift.
    static const char zeros[16] = {};
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteString(ar, programName);
    doc_archive::WriteString(ar, programVersion);
    doc_archive::WriteBytes(ar, zeros, 4);
    doc_archive::WriteString(ar, userName);
    doc_archive::WriteString(ar, computerName);
    doc_archive::WriteDouble(ar, time);
    doc_archive::WriteBytes(ar, zeros, 16);
}
