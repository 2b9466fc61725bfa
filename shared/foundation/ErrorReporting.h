// Texts of caught exceptions, the central error reporters that show them, and the functions
// that fetch the system's message texts.
#pragma once

#include "platform/win/ErrorText.h"
#include "platform/win/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <utility>

class _com_error;

/// An error whose text has a headline for the user and details that the box keeps behind its
/// details button (the statement that failed, say); what() gives both, for the debug log.
class ErrorDetails
{
public:
    virtual ~ErrorDetails();
    virtual QString Headline() const = 0;
    virtual QString Details() const = 0;
};

/// The text of `e`'s what() (8-bit, local encoding), or UnexpectedErrorText when it is empty.
QString ExceptionText(const std::exception& e);
/// The system's text of STG_E_UNKNOWN, or "An unexpected error occurred" when it has none.
QString UnexpectedErrorText();
/// (caption, description) of a COM error: the caption is the error object's source; the
/// description its description, else "#{<interface GUID>}#<HRESULT>#" for the interface
/// facility's codes from 0x200, else SystemErrorText.
std::pair<QString, QString> ComErrorText(const _com_error& e);
/// The system's text of the error's HRESULT, or "Unknown error 0x..." when it has none.
QString SystemErrorText(const _com_error& e);

/// The modal box style of every reporter.
constexpr unsigned kReportStyle = 0x00000010 | 0x00002000 | 0x00010000 | 0x00040000;

/// Shows a COM error through the UI services (caption: ComErrorText's, else the application
/// name). Never throws.
void ReportComError(const _com_error& e) noexcept;
/// Shows ExceptionText of `e` with the application name as caption, or for an ErrorDetails its
/// headline with the details behind the box's button; the whole text goes to the debug log.
/// Never throws.
void ReportException(const std::exception& e) noexcept;
/// Shows UnexpectedErrorText with the application name as caption. Never throws.
void ReportUnknownException() noexcept;
/// The catch sequence of command handlers: call inside a catch block; reports the exception
/// being handled with the reporter of its kind. Never throws.
void ReportCurrentException() noexcept;

/// FormatMessage with `flags` (FORMAT_MESSAGE_FROM_SYSTEM, or FORMAT_MESSAGE_FROM_STRING with
/// `source` as the pattern), the message number and language, into 8-bit text with every
/// trailing CR and LF cut. Inserts %1..%99 are replaced from `arguments` when given and left
/// as they stand otherwise. False (`text` emptied, the last error set) when there is no text.
bool FormatMessageBytes(DWORD flags, const QString& source, DWORD messageId, DWORD languageId,
                        QByteArray& text, const QStringList* arguments = nullptr);
/// The same into a QString.
bool FormatMessageString(DWORD flags, const QString& source, DWORD messageId, DWORD languageId, QString& text,
                         const QStringList* arguments = nullptr);
/// The system's text of `hr` without arguments.
bool SystemMessageBytes(HRESULT hr, QByteArray& text);
/// The system's message `messageId` with `inserts`; throws CMyException (HRESULT_FROM_WIN32 of
/// the last error) when there is none.
QString FormatSystemMessage(DWORD messageId, const QStringList& inserts);

/// Makes a new error object with `text` as description the thread's error object and returns
/// `hr`; when that fails, clears the thread's error object and returns the failure.
HRESULT SetErrorInfoText(HRESULT hr, const QString& text);
