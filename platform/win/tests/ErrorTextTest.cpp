/*
 * Checks the lookup of system message texts and the expansion of inserts in message patterns.
 * Tables pair codes or patterns with the exact expected text, including the closing line break of
 * system messages. The last test joins both steps through FormatMessageText, where a text found by
 * its code goes through insert expansion unless a flag turns that off. Failed lookups must also
 * empty the output, and FormatMessageText must set the last error.
 */
#include "platform/win/ErrorText.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"

#include <gtest/gtest.h>

namespace
{
// Cuts each unit to one char, which is right only for ASCII. The expected texts here are all
// ASCII, so a plain string comparison is enough.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}
} // namespace

TEST(ErrorText, SystemTextsOfTheCodesTheProgramNames)
{
    struct Case
    {
        DWORD code;
        const char* text;
    };
    // Texts keep their "%1" because SystemMessageText returns the message before any inserts are
    // applied. The entries near the end are small Win32 numbers rather than HRESULTs.
    const Case cases[] = {
        {DWORD(S_OK), "The operation completed successfully.\r\n"},
        {DWORD(E_FAIL), "Unspecified error\r\n"},
        {DWORD(E_UNEXPECTED), "Catastrophic failure\r\n"},
        {DWORD(E_NOTIMPL), "Not implemented\r\n"},
        {DWORD(E_NOINTERFACE), "No such interface supported\r\n"},
        {DWORD(E_POINTER), "Invalid pointer\r\n"},
        {DWORD(E_INVALIDARG), "The parameter is incorrect.\r\n"},
        {DWORD(E_OUTOFMEMORY), "Not enough memory resources are available to complete this operation.\r\n"},
        {DWORD(E_HANDLE), "The handle is invalid.\r\n"},
        {DWORD(E_ACCESSDENIED), "Access is denied.\r\n"},
        {DWORD(STG_E_FILENOTFOUND), "%1 could not be found.\r\n"},
        {DWORD(STG_E_LOCKVIOLATION), "A lock violation has occurred.\r\n"},
        {DWORD(STG_E_UNKNOWN), "An unexpected error occurred.\r\n"},
        {DWORD(STG_E_INVALIDHEADER), "The file %1 is not a valid compound file.\r\n"},
        {DWORD(STG_E_DOCFILECORRUPT), "The compound file has been corrupted.\r\n"},
        {DWORD(DISP_E_TYPEMISMATCH), "Type mismatch.\r\n"},
        {DWORD(DISP_E_OVERFLOW), "Out of present range.\r\n"},
        {DWORD(DISP_E_BADINDEX), "Invalid index.\r\n"},
        {0x800706F8, "The supplied user buffer is not valid for the requested operation.\r\n"},
        {DWORD(STRSAFE_E_INSUFFICIENT_BUFFER), "The data area passed to a system call is too small.\r\n"},
        // A Win32 error number is looked up as its HRESULT.
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        {1, "Incorrect function.\r\n"},
        {ERROR_INVALID_DATATYPE,
         "The specified datatype is invalid.\r\n"}, // S_FALSE has the text of error 1, as the system gives it
    };
    for (const Case& c : cases)
    {
        std::u16string text;
        // The wide and the narrow lookup must agree on each code. The code is printed in
        // hexadecimal on failure so that the entry can be found in the table.
        EXPECT_TRUE(SystemMessageText(c.code, text)) << std::hex << c.code;
        EXPECT_EQ(Narrow(text), c.text) << std::hex << c.code;
        std::string narrow;
        EXPECT_TRUE(SystemMessageTextA(c.code, narrow));
        EXPECT_EQ(narrow, c.text);
    }
}

TEST(ErrorText, CodesWithoutTextHaveNone)
{
    // The program's own interface codes and unknown values have no system text.
    for (DWORD code : {0x80040200u, 0x80040203u, 0x80041234u, 0x8007FFFFu, 0xFFFFu})
    {
        // Starts with old content, so the check for empty text proves that a failed lookup clears
        // the output.
        std::u16string text = u"stale";
        EXPECT_FALSE(SystemMessageText(code, text)) << std::hex << code;
        EXPECT_TRUE(text.empty());
    }
}

TEST(ErrorText, FormatMessageInserts)
{
    struct Case
    {
        const char16_t* pattern;
        const char* result;
    };
    const std::vector<std::u16string> inserts = {u"one", u"two"};
    // With two inserts, "%3" has nothing to take and stays as written. "%1!i!" loses its format
    // part and takes the insert as text. "%0" ends the message, so " cut" is dropped, while "%n"
    // becomes a carriage return with a line feed and "%t" a tab.
    const Case cases[] = {
        {u"%1 and %2", "one and two"}, {u"SQLite database error #%1!i!", "SQLite database error #one"},
        {u"%3 stays", "%3 stays"},     {u"100%% sure%0 cut", "100% sure"},
        {u"a%nb%tc", "a\r\nb\tc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(ExpandMessageInserts(c.pattern, inserts)), c.result);

    std::u16string text;
    ASSERT_TRUE(
        FormatMessageText(FORMAT_MESSAGE_FROM_SYSTEM, {}, DWORD(STG_E_FILENOTFOUND), 0, {u"job.zqb"}, text));
    EXPECT_EQ(Narrow(text), "job.zqb could not be found.\r\n");
    // The same code and insert as before; only the flag differs, so "%1" must now stay in the
    // text.
    ASSERT_TRUE(FormatMessageText(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, {},
                                  DWORD(STG_E_FILENOTFOUND), 0, {u"job.zqb"}, text));
    EXPECT_EQ(Narrow(text), "%1 could not be found.\r\n");
    // `text` still holds the previous message here, so the check that it is empty shows that the
    // failed call cleared it.
    EXPECT_FALSE(FormatMessageText(FORMAT_MESSAGE_FROM_SYSTEM, {}, 0x80040200, 0, {}, text));
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    EXPECT_TRUE(text.empty());
}
