// Message table of the HRESULTs and Win32 errors that the program names, with the texts the
// system gives for them in US English.
#include "platform/win/ErrorText.h"

#include "platform/win/HResult.h"
#include "platform/win/LastError.h"

#include <unordered_map>

namespace
{
// Makes the table key of a Win32 error. HRESULT_FROM_WIN32 puts the code in the low 16 bits under
// 0x8007, so ERROR_ACCESS_DENIED (5) is kept as 0x80070005. COM codes defined with such a value,
// like E_ACCESSDENIED and E_OUTOFMEMORY, are therefore found through the Win32 rows and need none
// of their own.
constexpr DWORD Win32(uint32_t error)
{
    return DWORD(HRESULT_FROM_WIN32(error));
}

// Built on the first call and only read afterwards, so callers on several threads can share it
// without a lock. Two rows with the same key would silently shrink to one, so a new row needs a
// value that is not there yet, also not in its Win32 form.
const std::unordered_map<DWORD, const char16_t*>& MessageTable()
{
    // The values are pointers to literals, which live as long as the program, so nothing has to be
    // freed. Each text ends in \r\n, which a caller that wants the bare sentence has to trim.
    // Texts with %1 or %2 are patterns that still need their inserts. Success is listed as plain
    // 0, the value that HRESULT_FROM_WIN32 gives for it too.
    static const std::unordered_map<DWORD, const char16_t*> table = {
        // Win32 errors, kept as their HRESULT_FROM_WIN32 values.
        {DWORD(ERROR_SUCCESS), u"The operation completed successfully.\r\n"},
        {Win32(ERROR_INVALID_FUNCTION), u"Incorrect function.\r\n"},
        {Win32(ERROR_FILE_NOT_FOUND), u"The system cannot find the file specified.\r\n"},
        {Win32(ERROR_PATH_NOT_FOUND), u"The system cannot find the path specified.\r\n"},
        {Win32(ERROR_TOO_MANY_OPEN_FILES), u"The system cannot open the file.\r\n"},
        {Win32(ERROR_ACCESS_DENIED), u"Access is denied.\r\n"},
        {Win32(ERROR_INVALID_HANDLE), u"The handle is invalid.\r\n"},
        {Win32(ERROR_NOT_ENOUGH_MEMORY),
         u"Not enough memory resources are available to process this command.\r\n"},
        {Win32(ERROR_INVALID_DATA), u"The data is invalid.\r\n"},
        {Win32(ERROR_OUTOFMEMORY),
         u"Not enough memory resources are available to complete this operation.\r\n"},
        {Win32(ERROR_NOT_SAME_DEVICE), u"The system cannot move the file to a different disk drive.\r\n"},
        {Win32(ERROR_NO_MORE_FILES), u"There are no more files.\r\n"},
        {Win32(ERROR_WRITE_PROTECT), u"The media is write protected.\r\n"},
        {Win32(ERROR_NOT_READY), u"The device is not ready.\r\n"},
        {Win32(ERROR_WRITE_FAULT), u"The system cannot write to the specified device.\r\n"},
        {Win32(ERROR_READ_FAULT), u"The system cannot read from the specified device.\r\n"},
        {Win32(ERROR_SHARING_VIOLATION),
         u"The process cannot access the file because it is being used by another process.\r\n"},
        {Win32(ERROR_LOCK_VIOLATION),
         u"The process cannot access the file because another process has locked a portion of the file.\r\n"},
        {Win32(ERROR_HANDLE_EOF), u"Reached the end of the file.\r\n"},
        {Win32(ERROR_HANDLE_DISK_FULL), u"The disk is full.\r\n"},
        {Win32(ERROR_NOT_SUPPORTED), u"The request is not supported.\r\n"},
        {Win32(ERROR_FILE_EXISTS), u"The file exists.\r\n"},
        {Win32(ERROR_CANNOT_MAKE), u"The directory or file cannot be created.\r\n"},
        {Win32(ERROR_INVALID_PARAMETER), u"The parameter is incorrect.\r\n"},
        {Win32(ERROR_BROKEN_PIPE), u"The pipe has been ended.\r\n"},
        {Win32(ERROR_BUFFER_OVERFLOW), u"The file name is too long.\r\n"},
        {Win32(ERROR_DISK_FULL), u"There is not enough space on the disk.\r\n"},
        {Win32(ERROR_CALL_NOT_IMPLEMENTED), u"This function is not supported on this system.\r\n"},
        {Win32(ERROR_INSUFFICIENT_BUFFER), u"The data area passed to a system call is too small.\r\n"},
        {Win32(ERROR_INVALID_NAME),
         u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {Win32(ERROR_DIR_NOT_EMPTY), u"The directory is not empty.\r\n"},
        {Win32(ERROR_BAD_PATHNAME), u"The specified path is invalid.\r\n"},
        {Win32(ERROR_ALREADY_EXISTS), u"Cannot create a file when that file already exists.\r\n"},
        {Win32(ERROR_FILENAME_EXCED_RANGE), u"The filename or extension is too long.\r\n"},
        {Win32(ERROR_MORE_DATA), u"More data is available.\r\n"},
        {Win32(ERROR_NO_MORE_ITEMS), u"No more data is available.\r\n"},
        {Win32(ERROR_DIRECTORY), u"The directory name is invalid.\r\n"},
        {Win32(ERROR_MR_MID_NOT_FOUND),
         u"The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
        {Win32(ERROR_OPERATION_ABORTED), u"The I/O operation has been aborted because of either a thread "
                                         u"exit or an application request.\r\n"},
        {Win32(ERROR_INVALID_FLAGS), u"Invalid flags.\r\n"},
        {Win32(ERROR_NO_UNICODE_TRANSLATION),
         u"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
        {Win32(ERROR_CANCELLED), u"The operation was canceled by the user.\r\n"},
        {Win32(ERROR_TIMEOUT), u"This operation returned because the timeout period expired.\r\n"},
        {Win32(ERROR_INVALID_USER_BUFFER),
         u"The supplied user buffer is not valid for the requested operation.\r\n"},
        {Win32(ERROR_INVALID_DATATYPE), u"The specified datatype is invalid.\r\n"},
        {Win32(ERROR_RESOURCE_TYPE_NOT_FOUND),
         u"The specified resource type cannot be found in the image file.\r\n"},
        {Win32(ERROR_PROFILE_NOT_FOUND), u"The specified color profile was not found.\r\n"},

        // General COM failures.
        {DWORD(E_UNEXPECTED), u"Catastrophic failure\r\n"},
        {DWORD(E_NOTIMPL), u"Not implemented\r\n"},
        {DWORD(E_NOINTERFACE), u"No such interface supported\r\n"},
        {DWORD(E_POINTER), u"Invalid pointer\r\n"},
        {DWORD(E_ABORT), u"Operation aborted\r\n"},
        {DWORD(E_FAIL), u"Unspecified error\r\n"},
        {DWORD(E_PENDING), u"The data necessary to complete this operation is not yet available.\r\n"},
        {DWORD(CLASS_E_NOAGGREGATION), u"Class does not support aggregation (or class object is remote)\r\n"},
        {DWORD(CLASS_E_CLASSNOTAVAILABLE), u"ClassFactory cannot supply requested class\r\n"},
        {DWORD(REGDB_E_CLASSNOTREG), u"Class not registered\r\n"},

        // Structured storage.
        {DWORD(STG_E_INVALIDFUNCTION), u"Unable to perform requested operation.\r\n"},
        {DWORD(STG_E_FILENOTFOUND), u"%1 could not be found.\r\n"},
        {DWORD(STG_E_PATHNOTFOUND), u"The path %1 could not be found.\r\n"},
        {DWORD(STG_E_TOOMANYOPENFILES), u"There are insufficient resources to open another file.\r\n"},
        {DWORD(STG_E_ACCESSDENIED), u"Access Denied.\r\n"},
        {DWORD(STG_E_INVALIDHANDLE), u"Attempted an operation on an invalid object.\r\n"},
        {DWORD(STG_E_INSUFFICIENTMEMORY),
         u"There is insufficient memory available to complete operation.\r\n"},
        {DWORD(STG_E_INVALIDPOINTER), u"Invalid pointer error.\r\n"},
        {DWORD(STG_E_NOMOREFILES), u"There are no more entries to return.\r\n"},
        {DWORD(STG_E_DISKISWRITEPROTECTED), u"Disk is write-protected.\r\n"},
        {DWORD(STG_E_SEEKERROR), u"An error occurred during a seek operation.\r\n"},
        {DWORD(STG_E_WRITEFAULT), u"A disk error occurred during a write operation.\r\n"},
        {DWORD(STG_E_READFAULT), u"A disk error occurred during a read operation.\r\n"},
        {DWORD(STG_E_SHAREVIOLATION), u"A share violation has occurred.\r\n"},
        {DWORD(STG_E_LOCKVIOLATION), u"A lock violation has occurred.\r\n"},
        {DWORD(STG_E_FILEALREADYEXISTS), u"%1 already exists.\r\n"},
        {DWORD(STG_E_INVALIDPARAMETER), u"Invalid parameter error.\r\n"},
        {DWORD(STG_E_MEDIUMFULL), u"There is insufficient disk space to complete operation.\r\n"},
        {DWORD(STG_E_PROPSETMISMATCHED), u"Illegal write of non-simple property to simple property set.\r\n"},
        {DWORD(STG_E_ABNORMALAPIEXIT), u"An API call exited abnormally.\r\n"},
        {DWORD(STG_E_INVALIDHEADER), u"The file %1 is not a valid compound file.\r\n"},
        {DWORD(STG_E_INVALIDNAME), u"The name %1 is not valid.\r\n"},
        {DWORD(STG_E_UNKNOWN), u"An unexpected error occurred.\r\n"},
        {DWORD(STG_E_UNIMPLEMENTEDFUNCTION), u"That function is not implemented.\r\n"},
        {DWORD(STG_E_INVALIDFLAG), u"Invalid flag error.\r\n"},
        {DWORD(STG_E_INUSE), u"Attempted to use an object that is busy.\r\n"},
        {DWORD(STG_E_NOTCURRENT), u"The storage has been changed since the last commit.\r\n"},
        {DWORD(STG_E_REVERTED), u"Attempted to use an object that has ceased to exist.\r\n"},
        {DWORD(STG_E_CANTSAVE), u"Can't save.\r\n"},
        {DWORD(STG_E_OLDFORMAT),
         u"The compound file %1 was produced with an incompatible version of storage.\r\n"},
        {DWORD(STG_E_OLDDLL), u"The compound file %1 was produced with a newer version of storage.\r\n"},
        {DWORD(STG_E_SHAREREQUIRED), u"Share.exe or equivalent is required for operation.\r\n"},
        {DWORD(STG_E_NOTFILEBASEDSTORAGE), u"Illegal operation called on non-file based storage.\r\n"},
        {DWORD(STG_E_EXTANTMARSHALLINGS),
         u"Illegal operation called on object with extant marshallings.\r\n"},
        {DWORD(STG_E_DOCFILECORRUPT), u"The compound file has been corrupted.\r\n"},
        {DWORD(STG_E_BADBASEADDRESS), u"OLE32.DLL has been loaded at the wrong address.\r\n"},
        {DWORD(STG_E_INCOMPLETE), u"The file download was aborted abnormally.  The file is incomplete.\r\n"},
        {DWORD(STG_E_TERMINATED), u"The file download has been terminated.\r\n"},
        {DWORD(STG_S_CONVERTED), u"The underlying file was converted to compound file format.\r\n"},

        // Automation.
        {DWORD(DISP_E_UNKNOWNINTERFACE), u"Unknown interface.\r\n"},
        {DWORD(DISP_E_MEMBERNOTFOUND), u"Member not found.\r\n"},
        {DWORD(DISP_E_PARAMNOTFOUND), u"Parameter not found.\r\n"},
        {DWORD(DISP_E_TYPEMISMATCH), u"Type mismatch.\r\n"},
        {DWORD(DISP_E_UNKNOWNNAME), u"Unknown name.\r\n"},
        {DWORD(DISP_E_NONAMEDARGS), u"No named arguments.\r\n"},
        {DWORD(DISP_E_BADVARTYPE), u"Bad variable type.\r\n"},
        {DWORD(DISP_E_EXCEPTION), u"Exception occurred.\r\n"},
        {DWORD(DISP_E_OVERFLOW), u"Out of present range.\r\n"},
        {DWORD(DISP_E_BADINDEX), u"Invalid index.\r\n"},
        {DWORD(DISP_E_UNKNOWNLCID), u"Unknown language.\r\n"},
        {DWORD(DISP_E_ARRAYISLOCKED), u"Memory is locked.\r\n"},
        {DWORD(DISP_E_BADPARAMCOUNT), u"Invalid number of parameters.\r\n"},
        {DWORD(DISP_E_PARAMNOTOPTIONAL), u"Parameter not optional.\r\n"},
        {DWORD(DISP_E_BADCALLEE), u"Invalid callee.\r\n"},
        {DWORD(DISP_E_NOTACOLLECTION), u"Does not support a collection.\r\n"},
        {DWORD(DISP_E_DIVBYZERO), u"Division by zero.\r\n"},
    };
    return table;
}
} // namespace

// Finds the text of an HRESULT or of a plain Win32 error and copies it with its inserts
// unexpanded. The code is tried as given first, and a small one then in its HRESULT form: 5 is not
// a key, 0x80070005 is, and the text is "Access is denied." with its line end. An unknown code
// gives false and an empty text, and the last error is left to the caller.
bool SystemMessageText(DWORD code, std::u16string& text)
{
    text.clear();
    const auto& table = MessageTable();
    auto it = table.find(code);
    // Only codes that fit in 16 bits get the second try, because HRESULT_FROM_WIN32 keeps no more
    // than those: 0x10005 would otherwise pass for error 5 and get its text. Zero is left out as
    // its converted form is zero again.
    if (it == table.end() && code != 0 && code <= 0xFFFF)
        it = table.find(DWORD(HRESULT_FROM_WIN32(code)));
    if (it == table.end())
        return false;
    // Copies up to the terminating zero, so the caller owns its text and may change it without
    // touching the table.
    text = it->second;
    return true;
}

// The narrow form of SystemMessageText, with the same lookup and the same result; an unknown code
// leaves text empty because wide stays empty.
bool SystemMessageTextA(DWORD code, std::string& text)
{
    std::u16string wide;
    bool found = SystemMessageText(code, wide);
    // Each UTF-16 unit is cut to one char, which is right for ASCII alone; a row with an accented
    // letter or a curly quote would need a real conversion here.
    text.assign(wide.begin(), wide.end()); // the table is ASCII
    return found;
}

// Replaces the % sequences of a message in a single pass. Insert text is copied as it is, so a %
// inside an insert is not expanded again. A % before a character without a meaning of its own
// yields that character, so %% gives one %. For example, "The name %1 is not valid." with the
// insert "a/b" becomes "The name a/b is not valid."
std::u16string ExpandMessageInserts(std::u16string_view pattern, const std::vector<std::u16string>& inserts)
{
    std::u16string result;
    // A first estimate only; long inserts make the result outgrow it, and the string then grows by
    // itself.
    result.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        char16_t c = pattern[i];
        // A % that ends the pattern introduces nothing and is kept as text. The length check also
        // keeps the read of the following character inside the pattern.
        if (c != u'%' || i + 1 >= pattern.size())
        {
            result.push_back(c);
            continue;
        }
        // From here on i stands on the last character used, and the loop's own ++i steps past it.
        // Every branch has to keep to this, or a character would be lost or copied twice.
        char16_t next = pattern[++i];
        if (next >= u'1' && next <= u'9')
        {
            // The place of the % itself, kept so that the whole sequence can be copied back when
            // its insert is not there.
            size_t start = i - 1;
            size_t number = size_t(next - u'0');
            // Takes at most two digits, so numbers run from 1 to 99: %12 means insert 12, and %123
            // means insert 12 followed by a plain 3. The first digit is not 0, so number - 1 below
            // cannot wrap around.
            if (i + 1 < pattern.size() && pattern[i + 1] >= u'0' && pattern[i + 1] <= u'9')
                number = number * 10 + size_t(pattern[++i] - u'0');
            // Passes over a format between exclamation marks without applying it, since the
            // inserts are already text. In "%1!s! x" the digit is at 1, the search starts at 3 and
            // finds the closing mark at 4, and copying goes on with the space. Without a closing
            // mark i stays on the digit and the ! is copied as text: "%1!" with the insert "a"
            // gives "a!".
            if (i + 1 < pattern.size() && pattern[i + 1] == u'!')
            {
                size_t close = pattern.find(u'!', i + 2);
                if (close != std::u16string_view::npos)
                    i = close;
            }
            // Inserts are numbered from 1 and the vector from 0. A number beyond the list puts the
            // sequence back as written, format included: with a single insert, "%2!d!" stays
            // "%2!d!", all five characters from start to i.
            if (number <= inserts.size())
                result += inserts[number - 1];
            else
                result += pattern.substr(start, i + 1 - start);
        }
        else if (next == u'0')
            return result;
        else if (next == u'n')
            result += u"\r\n";
        else if (next == u'r')
            result.push_back(u'\r');
        else if (next == u't')
            result.push_back(u'\t');
        else
            result.push_back(next);
    }
    // Reached when the pattern is used up; %0 returns earlier with what is built so far, so
    // "Wait%0 now" gives "Wait".
    return result;
}

// Chooses a pattern by the flags and expands it into text. The string wins when both source flags
// are set, and messageId then plays no part. The unnamed parameter has no influence on the result.
// On failure the function returns false with text empty and the reason in the last error; on
// success it does not set the last error.
bool FormatMessageText(DWORD flags, std::u16string_view source, DWORD messageId, DWORD,
                       const std::vector<std::u16string>& inserts, std::u16string& text)
{
    // Emptied first, so that a failure does not leave an earlier message behind. For the same
    // reason source must not be a view into text: its characters would be gone before they are
    // read.
    text.clear();
    std::u16string pattern;
    if (flags & FORMAT_MESSAGE_FROM_STRING)
        pattern = source;
    else if (flags & FORMAT_MESSAGE_FROM_SYSTEM)
    {
        if (!SystemMessageText(messageId, pattern))
        {
            // Replaces whatever last error was set, so a caller that formats its own last error
            // has to read that code before the call.
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return false;
        }
    }
    else
    {
        // Neither source flag is set, so there is no pattern to work on.
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // With the ignore flag the pattern goes out untouched, so %n stays two characters just as %1
    // does. An empty list of inserts is not the same: %1 then survives as well, but %n still
    // becomes a line end and %% a single %.
    text = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) ? pattern : ExpandMessageInserts(pattern, inserts);
    return true;
}
