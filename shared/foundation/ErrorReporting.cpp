// Exception texts, the reporters and the system message functions.
#include "shared/foundation/ErrorReporting.h"

#include "shared/foundation/FoundationLog.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"

#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "platform/win/ErrorText.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"

#include <cstdio>
#include <new>
#include <vector>

namespace
{
// Turns caught exceptions and system error codes into text and shows that text through the UI
// services. The message functions funnel into FormatMessageString, which reports failure through
// its result and the thread's last error. The reporters take their wording from the text functions
// and pass it to ShowError, stepping down to plainer texts and finally to stderr or the log when
// something throws on the way. ReportCurrentException sorts the exception in flight to the
// matching reporter. SetErrorInfoText goes the other way and stores a text as the thread's COM
// error object.
QString ChopLineEnds(QString text)
{
    while (!text.isEmpty() && (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))))
        text.chop(1);
    return text;
}

void ShowError(const QString& text, const QString& caption, const QString& details = QString()) noexcept
{
    try
    {
        // Everything that can throw, including the title lookup, stays inside the try, because an
        // exception leaving a noexcept function would end the program.
        const QString title = caption.isEmpty() ? ApplicationName() : caption;
        if (details.isEmpty())
            GetUiServices().MessageBox(text, title, kReportStyle);
        else
            GetUiServices().MessageBoxWithDetails(text, details, title, kReportStyle);
    }
    catch (...)
    {
        // A reporter must never throw; the text goes to stderr as a last resort.
        std::fputs("error report failed\n", stderr);
    }
}
} // namespace

bool FormatMessageString(DWORD flags, const QString& source, DWORD messageId, DWORD languageId, QString& text,
                         const QStringList* arguments)
{
    text.clear();
    std::vector<std::u16string> inserts;
    flags |= FORMAT_MESSAGE_ALLOCATE_BUFFER;
    // The pointer decides, not the list's length: an empty list still counts as given, so the
    // inserts are processed. Only a null pointer leaves %1 and the like in the text.
    if (arguments)
        for (const QString& argument : *arguments)
            inserts.push_back(argument.toStdU16String());
    else
        flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
    std::u16string wide;
    const std::u16string sourceText = source.toStdU16String();
    if (!FormatMessageText(flags, sourceText, messageId, languageId, inserts, wide))
        return false;
    try
    {
        text = ChopLineEnds(QString::fromStdU16String(wide));
    }
    catch (const std::bad_alloc&)
    {
        // Lack of memory is reported like any other failure here, with empty text and a last
        // error, so callers that read GetLastError get a matching code.
        text.clear();
        SetLastError(ERROR_OUTOFMEMORY);
        return false;
    }
    return true;
}

bool FormatMessageBytes(DWORD flags, const QString& source, DWORD messageId, DWORD languageId,
                        QByteArray& text, const QStringList* arguments)
{
    text.clear();
    QString wide;
    if (!FormatMessageString(flags, source, messageId, languageId, wide, arguments))
        return false;
    text = wide.toLocal8Bit();
    return true;
}

bool SystemMessageBytes(HRESULT hr, QByteArray& text)
{
    // The cast keeps all 32 bits of the signed code, so 0x80070005 is looked up under that same
    // number.
    return FormatMessageBytes(FORMAT_MESSAGE_FROM_SYSTEM, QString(), DWORD(hr), 0, text);
}

QString FormatSystemMessage(DWORD messageId, const QStringList& inserts)
{
    QString text;
    if (!FormatMessageString(FORMAT_MESSAGE_FROM_SYSTEM, QString(), messageId, 0, text, &inserts))
        throw CMyException(HRESULT_FROM_WIN32(GetLastError()), nullptr, __FILE__, __LINE__);
    return text;
}

QString UnexpectedErrorText()
{
    QString text;
    // Success alone is not enough: a message made only of line ends is empty after the chop, and
    // the box would then have no text.
    if (FormatMessageString(FORMAT_MESSAGE_FROM_SYSTEM, QString(), DWORD(STG_E_UNKNOWN), 0, text) &&
        !text.isEmpty())
        return text;
    return QStringLiteral("An unexpected error occurred");
}

QString ExceptionText(const std::exception& e)
{
    const char* what = e.what();
    if (!what || !*what)
        return UnexpectedErrorText();
    return QString::fromLocal8Bit(what);
}

QString SystemErrorText(const _com_error& e)
{
    return QString::fromStdU16String(e.ErrorMessage());
}

std::pair<QString, QString> ComErrorText(const _com_error& e)
{
    QString caption;
    QString description;
    GUID guid{};
    // The three getters are independent, so a failing one leaves just its own part empty and the
    // others are still used.
    if (const auto& info = e.ErrorInfo())
    {
        std::u16string source;
        if (SUCCEEDED(info->GetSource(&source)))
            caption =
                QString::fromStdU16String(source); // no class registry here: the source text is the caption
        std::u16string text;
        if (SUCCEEDED(info->GetDescription(&text)))
            description = QString::fromStdU16String(text);
        if (FAILED(info->GetGUID(&guid)))
            guid = GUID{};
    }
    if (description.isEmpty())
    {
        const HRESULT hr = e.Error();
        // Such codes are defined by each interface, so the number means little without the GUID.
        // With no GUID known, 0x80040200 gives
        // "#{00000000-0000-0000-0000-000000000000}#80040200#", 49 characters, which fits the
        // buffer with its terminator.
        if (FAILED(hr) && IsInterfaceCode(hr))
        {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "#{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}#%08X#",
                          guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                          guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7],
                          static_cast<unsigned>(hr));
            description = QString::fromLatin1(buffer);
        }
        else
        {
            description = SystemErrorText(e);
        }
    }
    return {caption, description};
}

void ReportComError(const _com_error& e) noexcept
{
    try
    {
        // Building the two texts can throw, for lack of memory say; the handler below then shows
        // the general text without a caption.
        auto [caption, description] = ComErrorText(e);
        ShowError(description, caption);
    }
    catch (...)
    {
        ShowError(UnexpectedErrorText(), QString());
    }
}

ErrorDetails::~ErrorDetails() = default;

void ReportException(const std::exception& e) noexcept
{
    try
    {
        qCDebug(FoundationLog) << "error reported:" << ExceptionText(e);
        // ErrorDetails does not derive from std::exception, so this is a cast across to a sibling
        // base: it succeeds for a class that publicly inherits both.
        if (const auto* detailed = dynamic_cast<const ErrorDetails*>(&e))
            ShowError(detailed->Headline(), QString(), detailed->Details());
        else
            ShowError(ExceptionText(e), QString());
    }
    catch (...)
    {
        ReportUnknownException();
    }
}

void ReportUnknownException() noexcept
{
    try
    {
        // ShowError itself does not throw, but building its arguments can, and then a log entry is
        // all that remains.
        ShowError(UnexpectedErrorText(), QString());
    }
    catch (...)
    {
        LogSwallowedException(FoundationLog(), "an unexpected error was not shown");
    }
}

void ReportCurrentException() noexcept
{
    try
    {
        // Rethrows the exception being handled so that the handlers below can tell its type. With
        // no exception in flight, this statement calls std::terminate.
        throw;
    }
    catch (const CMyException& e)
    {
        ReportException(e);
    }
    catch (const std::exception& e)
    {
        ReportException(e);
    }
    catch (const _com_error& e)
    {
        ReportComError(e);
    }
    catch (...)
    {
        ReportUnknownException();
    }
}

HRESULT SetErrorInfoText(HRESULT hr, const QString& text)
{
    ComPtr<ICreateErrorInfo> create;
    HRESULT result = CreateErrorInfo(create.ReleaseAndGetAddressOf());
    // The length is passed along, so a text with embedded null characters is not cut at the first
    // one.
    if (SUCCEEDED(result))
        result = create->SetDescription(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                                       static_cast<size_t>(text.size())));
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(result))
        result = create.As(info);
    if (SUCCEEDED(result))
        result = ::SetErrorInfo(0, info.Get());
    // Each step above runs only if the one before succeeded, so `result` holds the first failure.
    // Clearing the error object keeps an older description from being taken for this error's.
    if (FAILED(result))
    {
        ::SetErrorInfo(0, nullptr);
        return result;
    }
    return hr;
}
