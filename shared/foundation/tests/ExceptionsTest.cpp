// Exception texts, COM error texts, CaughtException's results and the reporters, which show
// their boxes through a scripted UI seam so no test waits on a window.
#include "shared/foundation/Exceptions.h"

#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

#include <new>
#include <stdexcept>

namespace
{
// Checks how errors turn into text and into reports: the message an exception builds, the caption
// and description taken from a COM error, and the code and error object that CaughtException hands
// on. The reporters run against FakeUi, which installs itself as the UI services for its lifetime
// and keeps each box for inspection. ReportCurrentException and CaughtException work on the
// exception being handled, so the tests throw first and use them inside a catch block.
struct Box
{
    QString text, caption;
    unsigned style;
    QString details;
};

// Records every message box instead of showing it.
class FakeUi : public UiServices
{
public:
    // SetUiServices hands back the services it replaces, and the destructor restores them. Several
    // instances would have to be destroyed in reverse order, or an outdated pointer would be put
    // back.
    FakeUi() : m_previous(SetUiServices(this)) {}
    ~FakeUi() override { SetUiServices(m_previous); }
    int MessageBox(const QString& text, const QString& caption, unsigned style) override
    {
        // The details are left out of the initializer and stay empty, which tells this kind of box
        // from one with details.
        boxes.push_back({text, caption, style});
        return IDOK;
    }
    // The details come second in the parameter list but last in Box, so the initializer below
    // changes the order.
    int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                              unsigned style) override
    {
        boxes.push_back({text, caption, style, details});
        return IDOK;
    }
    std::vector<Box> boxes;

private:
    UiServices* m_previous;
};

// An error whose statement belongs in the details, as the database connections' errors are.
class StatementError : public std::exception, public ErrorDetails
{
public:
    // Holds the headline and the statement together. A reporter that used this text would show the
    // statement in the main message, and the test on headline and details would fail.
    const char* what() const noexcept override
    {
        return "Server said no; Cause: Statement \"DELETE FROM t\" ";
    }
    QString Headline() const override { return QStringLiteral("Server said no"); }
    QString Details() const override { return QStringLiteral("Statement \"DELETE FROM t\" "); }
};

// Its message is empty but not null, which is the case where a readable fallback text has to step
// in.
class EmptyWhat : public std::exception
{
public:
    const char* what() const noexcept override { return ""; }
};

TEST(Exceptions, MyExceptionTexts)
{
    // The text starts with the system's message for the code; without one it uses the given name,
    // and with a null or empty name the word "Error". The place follows, cut to the last part of
    // the path: c:\src\Foo and 12 give "Foo(12)".
    const std::tuple<HRESULT, const char*, const char*> cases[] = {
        {E_INVALIDARG, "E_INVALIDARG", "The parameter is incorrect. Foo(12)"},
        {E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", "E_CANNOT_OPEN_IMAGE_FILE Foo(12)"},
        {MakeHResult(0x80040300), nullptr, "Error Foo(12)"},
        {MakeHResult(0x80040300), "", "Error Foo(12)"},
        {MakeHResult(0x8007FFF0), "hr", "hr Foo(12)"}, // a platform code without system text
    };
    for (auto [hr, name, expected] : cases)
    {
        CMyException e(hr, name, R"(c:\src\Foo)", 12);
        EXPECT_STREQ(e.what(), expected);
        EXPECT_EQ(e.Error(), hr);
    }
    try
    {
        THROW_MYEXCEPTION(E_FILE_INVALID);
    }
    catch (const CMyException& e)
    {
        // The macro turns its argument into the name and adds the file. The comparison stops at
        // the bracket, so the line number may change without breaking the test.
        EXPECT_TRUE(QByteArray(e.what()).startsWith("E_FILE_INVALID ExceptionsTest.cpp("));
    }
    // A text given directly is used as it is, with no place added, and is stored as UTF-8: the one
    // UTF-16 unit 00E9 becomes the two bytes C3 A9.
    EXPECT_STREQ(CMyException(E_FAIL, QString::fromUtf16(u"caf\u00e9")).what(), "caf\xC3\xA9");
}

TEST(Exceptions, FileExceptionCarriesTheFileError)
{
    QFile missing("/no/such/folder/file");
    // The open has to fail first, because the exception takes its text from the error the file
    // object holds.
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    FileException e(missing);
    EXPECT_EQ(QString::fromLocal8Bit(e.what()), missing.errorString());
    EXPECT_STRNE(e.what(), "");
}

TEST(Exceptions, ExceptionTextFallsBackForEmptyMessages)
{
    EXPECT_EQ(ExceptionText(std::runtime_error("disk full")), "disk full");
    EXPECT_EQ(ExceptionText(EmptyWhat()), UnexpectedErrorText());
    EXPECT_EQ(UnexpectedErrorText(), "An unexpected error occurred.");
}

TEST(Exceptions, ComErrorTexts)
{
    // With neither a system text nor an error object, the description is built as "#{GUID}#code#",
    // with a zero GUID and the code as eight hex digits.
    auto [caption, description] = ComErrorText(_com_error(MakeHResult(0x80040300)));
    EXPECT_EQ(caption, "");
    EXPECT_EQ(description, "#{00000000-0000-0000-0000-000000000000}#80040300#");

    std::tie(caption, description) = ComErrorText(_com_error(E_FAIL));
    EXPECT_EQ(caption, "");
    EXPECT_EQ(description, "Unspecified error");

    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.ReleaseAndGetAddressOf()), S_OK);
    create->SetSource(u"Pixomer.Control");
    create->SetGUID(GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}});
    // The object has a source but no description yet, so the source becomes the caption and the
    // text is still the built one, now with the object's GUID. Of its last eight bytes, 1 and 2
    // print as "0102" before the final hyphen and the rest follow it.
    std::tie(caption, description) =
        ComErrorText(_com_error(MakeHResult(0x80040201), create.As<IErrorInfo>()));
    EXPECT_EQ(caption, "Pixomer.Control");
    EXPECT_EQ(description, "#{12345678-9ABC-DEF0-0102-030405060708}#80040201#");

    // Changes the same object. Once it has a description, that replaces the built text.
    create->SetDescription(u"The control failed");
    std::tie(caption, description) =
        ComErrorText(_com_error(MakeHResult(0x80040201), create.As<IErrorInfo>()));
    EXPECT_EQ(description, "The control failed");
}

TEST(Exceptions, ReportersShowTheTextWithTheApplicationName)
{
    FakeUi ui;
    // Set before reporting, since the boxes are expected to carry this name as their caption.
    SetApplicationName("Plenwick");
    ReportException(std::runtime_error("broken"));
    ReportUnknownException();
    ReportComError(_com_error(E_FAIL));
    // Stops the test if a box is missing, because the checks below index the list. The boxes stand
    // in the order of the three calls.
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].text, "broken");
    EXPECT_EQ(ui.boxes[0].caption, "Plenwick");
    EXPECT_EQ(ui.boxes[0].style, MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
    EXPECT_EQ(ui.boxes[1].text, UnexpectedErrorText());
    EXPECT_EQ(ui.boxes[2].text, "Unspecified error");
    EXPECT_EQ(ui.boxes[2].caption, "Plenwick"); // empty COM caption
}

TEST(Exceptions, AnErrorWithDetailsShowsItsHeadlineAndKeepsTheDetailsApart)
{
    FakeUi ui;
    try
    {
        throw StatementError();
    }
    catch (...)
    {
        // The handler names no type, so the reporter itself has to find out that the exception
        // also offers a headline and details.
        ReportCurrentException();
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Server said no");
    EXPECT_EQ(ui.boxes[0].details, "Statement \"DELETE FROM t\" ");
}

TEST(Exceptions, CatchSequenceUsesTheReporterOfEachKind)
{
    FakeUi ui;
    SetApplicationName("Designer");
    // Sends every thrown object through the same untyped handler, so the choice of text rests on
    // ReportCurrentException alone. The int 42 checks a type outside the std::exception family.
    auto run = [](auto thrower)
    {
        try
        {
            thrower();
        }
        catch (...)
        {
            ReportCurrentException();
        }
    };
    run([] { throw CMyException(E_FAIL, QByteArray("mine")); });
    run([] { throw std::out_of_range("range"); });
    run([] { throw _com_error(MakeHResult(0x80040300)); });
    run([] { throw 42; });
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[0].text, "mine");
    EXPECT_EQ(ui.boxes[1].text, "range");
    EXPECT_EQ(ui.boxes[2].text, "#{00000000-0000-0000-0000-000000000000}#80040300#");
    EXPECT_EQ(ui.boxes[3].text, UnexpectedErrorText());
}

// What CaughtException gives for each kind: the HRESULT and message, and the published error.
struct CaughtCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the cases cannot capture anything.
    void (*thrower)();
    // The code GetMessage returns. It is kept apart from the published one because they can
    // differ: std::bad_alloc gives E_FAIL here but publishes E_OUTOFMEMORY.
    HRESULT hr;
    const char* message;
    HRESULT published;
    // Whether an error object is expected to be pending after publishing; if so, its description
    // must equal the message.
    bool hasErrorObject;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CaughtCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class Caught : public ::testing::TestWithParam<CaughtCase>
{
};

TEST_P(Caught, ClassifiesAndPublishes)
{
    const CaughtCase& c = GetParam();
    try
    {
        c.thrower();
    }
    catch (...)
    {
        // Has to be created inside the handler, while the exception is still the current one.
        CaughtException caught;
        QString message;
        EXPECT_EQ(caught.GetMessage(message), c.hr);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        ComPtr<ICreateErrorInfo> stale; // an old error object must never survive
        CreateErrorInfo(stale.ReleaseAndGetAddressOf());
        SetErrorInfo(0, stale.As<IErrorInfo>().Get());
        // Must replace or clear the object planted just above. A case that expects no object fails
        // if the planted one is still there.
        EXPECT_EQ(caught.SetErrorInfo(), c.published);
    }
    ComPtr<IErrorInfo> info;
    GetErrorInfo(0, info.ReleaseAndGetAddressOf());
    EXPECT_EQ(static_cast<bool>(info), c.hasErrorObject);
    if (info && c.hasErrorObject)
    {
        std::u16string description;
        info->GetDescription(&description);
        EXPECT_EQ(QString::fromStdU16String(description), QString::fromUtf8(c.message));
    }
}

// MyException, StdException and EmptyWhat leave an object that carries their message. BadAlloc,
// Unknown and ComErrorWithoutObject leave none, although GetMessage still gives a text for them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Caught,
    ::testing::Values(
        CaughtCase{"MyException", [] { throw CMyException(E_HANDLE, QByteArray("bad handle")); }, E_HANDLE,
                   "bad handle", E_HANDLE, true},
        CaughtCase{"StdException", [] { throw std::runtime_error("oops"); }, E_FAIL, "oops", E_FAIL, true},
        CaughtCase{"BadAlloc", [] { throw std::bad_alloc(); }, E_FAIL, "std::bad_alloc", E_OUTOFMEMORY,
                   false},
        CaughtCase{"EmptyWhat", [] { throw EmptyWhat(); }, E_FAIL, "An unexpected error occurred.", E_FAIL,
                   true},
        CaughtCase{"Unknown", [] { throw 7; }, E_FAIL, "An unexpected error occurred.", E_FAIL, false},
        CaughtCase{"ComErrorWithoutObject", [] { throw _com_error(E_FAIL); }, E_FAIL, "Unspecified error",
                   E_FAIL, false}),
    [](const ::testing::TestParamInfo<CaughtCase>& info_) { return std::string(info_.param.name); });

TEST(Exceptions, ComErrorPublishesItsOwnErrorObject)
{
    ComPtr<ICreateErrorInfo> create;
    CreateErrorInfo(create.ReleaseAndGetAddressOf());
    create->SetDescription(u"from the component");
    ComPtr<IErrorInfo> object = create.As<IErrorInfo>();
    try
    {
        throw _com_error(E_ACCESSDENIED, object);
    }
    catch (...)
    {
        CaughtException caught;
        EXPECT_EQ(caught.GetKind(), CaughtException::Kind::ComError);
        EXPECT_EQ(caught.SetErrorInfo(), E_ACCESSDENIED);
    }
    ComPtr<IErrorInfo> info;
    GetErrorInfo(0, info.ReleaseAndGetAddressOf());
    // Compares addresses, so a new object with the same description would not pass: the
    // component's own object has to be handed on.
    EXPECT_EQ(info.Get(), object.Get());
}

TEST(Exceptions, SystemMessages)
{
    QByteArray bytes;
    EXPECT_TRUE(SystemMessageBytes(E_FAIL, bytes));
    EXPECT_EQ(bytes, "Unspecified error"); // line ends cut
    // A code without system text returns false and also empties the output, so the text of the
    // call before does not linger.
    EXPECT_FALSE(SystemMessageBytes(MakeHResult(0x80040300), bytes));
    EXPECT_TRUE(bytes.isEmpty());
    // The same lack of a text is an exception here, where SystemMessageBytes only returns false.
    EXPECT_THROW(FormatSystemMessage(0xFFFFFF, {}), CMyException);
    EXPECT_EQ(FormatSystemMessage(DWORD(STG_E_FILENOTFOUND), {"job.zqb"}), "job.zqb could not be found.");
    QString kept;
    EXPECT_TRUE(
        FormatMessageString(FORMAT_MESSAGE_FROM_SYSTEM, QString(), DWORD(STG_E_FILENOTFOUND), 0, kept));
    EXPECT_EQ(kept, "%1 could not be found."); // no arguments: inserts stay as written
    const QStringList inserts = {"7", "job"};
    QByteArray pattern;
    // The inserts are matched by number, %1 to "7" and %2 to "job", and the line end is cut from
    // the result.
    EXPECT_TRUE(
        FormatMessageBytes(FORMAT_MESSAGE_FROM_STRING, "Image %1 of %2\r\n", 0, 0, pattern, &inserts));
    EXPECT_EQ(pattern, "Image 7 of job");
    // Gives back the code it was passed, so a caller can publish a text and return the error in
    // one statement.
    EXPECT_EQ(SetErrorInfoText(E_FAIL, "text"), E_FAIL);
}

TEST(Exceptions, DefaultUiServicesNeverBlock)
{
    EXPECT_EQ(GetUiServices().MessageBox("to stderr", "caption", MB_OK), IDOK);
    QString chosen = "unchanged";
    // Answers as if the user had cancelled: false, with the caller's path left as it was.
    EXPECT_FALSE(GetUiServices().BrowseForFolder("title", "/tmp", chosen));
    EXPECT_EQ(chosen, "unchanged");
}
} // namespace
