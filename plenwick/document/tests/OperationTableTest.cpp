// The operation table: back ends are checked against it by the compiler, the facade forwards
// every operation to the same-named one of its back end, and a facade without a back end
// refuses every job operation with a clear error.
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/TheDocumentNull.h"

// Checks the operation table at compile time and at run time. TableBackEnd.h is included twice to
// make one back end with every operation and one that lacks GetImageCount, and static assertions
// tell them apart. The table is then expanded into kForwarded, a list of callable entries, which
// the tests run through a CTheDocument with and without a back end. Exceptions serve as the
// signal: the complete back end throws the name of the operation reached, and the facade without
// one throws CMyException.
#define PW_TABLE_BACK_END CompleteBackEnd
#include "TableBackEnd.h"
#undef PW_TABLE_BACK_END
// Must be defined only around the second include. If it were still defined during the first,
// CompleteBackEnd would lack the operation too and the assertion that it can be made would stop
// the build.
#define PW_LEFT_OUT_GetImageCount ~, 1
#define PW_TABLE_BACK_END WithoutGetImageCount
#include "TableBackEnd.h"
#undef PW_TABLE_BACK_END
#undef PW_LEFT_OUT_GetImageCount

#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

// The other assertions depend on this one: an operation left out can only be noticed by the
// compiler while the base declares it pure.
static_assert(std::is_abstract_v<CTheDocumentImpl>);
static_assert(!std::is_abstract_v<CompleteBackEnd>,
              "overriding every operation of the table makes a back end");
static_assert(std::is_abstract_v<WithoutGetImageCount>, "a back end that lacks one operation cannot be made");
static_assert(!std::is_abstract_v<CTheDocumentNull>);

namespace
{
/// Calls a member function of the facade with value-initialised arguments held in locals (so
/// that reference parameters bind).
template <class Result, class... Parameters>
void CallWithEmptyArguments(CTheDocument& document, Result (CTheDocument::*operation)(Parameters...))
{
    // Decaying removes const and references, so the tuple owns a plain value for each parameter;
    // the braces make numbers zero and pointers null. std::apply then passes them as lvalues,
    // which non-const references accept. A parameter that is an rvalue reference would not compile
    // here.
    std::tuple<std::decay_t<Parameters>...> arguments{};
    std::apply([&](auto&... values) { static_cast<void>((document.*operation)(values...)); }, arguments);
}

// A pointer to a const member function is a different type that the overload above cannot match,
// so const operations need their own.
template <class Result, class... Parameters>
void CallWithEmptyArguments(CTheDocument& document, Result (CTheDocument::*operation)(Parameters...) const)
{
    std::tuple<std::decay_t<Parameters>...> arguments{};
    std::apply([&](auto&... values) { static_cast<void>((document.*operation)(values...)); }, arguments);
}

struct FacadeOperation
{
    const char* name;
    // True for operations that a back end must override, false for those the base class answers
    // itself.
    bool pure;
    std::function<void(CTheDocument&)> call;
};

// Turns one table row into one FacadeOperation. Of PW_DOC_IF_PURE and PW_DOC_IF_BASE just one
// leaves its text, which becomes the pure flag. The cast to the full signature picks the right
// overload when a name has several, and the comma before the closing parenthesis separates the
// entries of the list.
#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_FORWARDED(                                                                                     \
        kind,                                                                                                \
        {#name, PW_DOC_IF_PURE(kind, true) PW_DOC_IF_BASE(kind, false),                                      \
         [](CTheDocument& document)                                                                          \
         {                                                                                                   \
             CallWithEmptyArguments(                                                                         \
                 document, static_cast<result(CTheDocument::*) params qualifier>(&CTheDocument::name));      \
         }}, )
const std::vector<FacadeOperation> kForwarded = {
#include "plenwick/document/TheDocumentOperations.def"
};

constexpr int kTableKind = 9;

class OperationTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registration belongs to the class and not to one document, so it would last into
        // later tests; TearDown therefore removes it.
        CTheDocument::RegisterBackEnd(kTableKind, typeid(CompleteBackEnd),
                                      [](CTheDocument*) { return std::make_shared<CompleteBackEnd>(); });
    }
    void TearDown() override { CTheDocument::UnregisterBackEnds(); }
};

// Relies on CompleteBackEnd throwing std::logic_error with the name of the called operation. A
// forwarder wired to the wrong operation gives a different name, and one that never reaches the
// back end returns or throws something else.
TEST_F(OperationTable, EveryForwarderReachesTheSameNamedOperation)
{
    CTheDocument document(0);
    document.SetBackEnd(std::make_shared<CompleteBackEnd>());
    int pure = 0;
    for (const FacadeOperation& operation : kForwarded)
    {
        if (!operation.pure)
            continue; // the base answers these; the null back end tests cover them
        ++pure;
        try
        {
            operation.call(document);
            ADD_FAILURE() << operation.name << " did not reach the back end";
        }
        catch (const std::logic_error& reached)
        {
            EXPECT_STREQ(reached.what(), operation.name);
        }
    }
    // Guards against a table that expands to few or no entries, for which the loop would pass
    // without checking anything.
    EXPECT_GT(pure, 350);
}

// Here the entries that are not pure are called too: without a back end there is no base object to
// answer them, so they must be refused like the rest.
TEST_F(OperationTable, WithoutABackEndEveryJobOperationIsAClearError)
{
    CTheDocument document(0);
    ASSERT_EQ(document.GetBackEnd(), nullptr);
    for (const FacadeOperation& operation : kForwarded)
    {
        try
        {
            operation.call(document);
            ADD_FAILURE() << operation.name << " answered without a back end";
        }
        catch (const CMyException& refused)
        {
            EXPECT_EQ(refused.Error(), E_HANDLE) << operation.name;
            EXPECT_EQ(refused.Message(), QByteArray("No job back end: ") + operation.name +
                                             " needs a job file or a database job.");
        }
    }
    // IsOpen is the exception: it answers false instead of throwing.
    EXPECT_FALSE(document.IsOpen());
}

TEST_F(OperationTable, WithoutABackEndTheFacadesOwnOperationsAreClearErrorsToo)
{
    CTheDocument document(0);
    // The id must not be empty, because ImageExists answers for an empty id without asking for a
    // back end.
    const ObjectID image(QStringLiteral("7"));
    // The name is the operation that the error reports, which need not be the method called.
    // SetImageChromaKey, for example, is refused under GetImageChromaKey, and GetObjectName for an
    // image under GetDetailsSetup.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Close", [&] { document.Close(); }},
        {"NewFile", [&] { document.NewFile({}, 0, {}, true); }},
        {"AddMask", [&] { document.AddMask({}, QStringLiteral("m")); }},
        {"ImageExists", [&] { document.ImageExists(image); }},
        {"GetImageChromaKey", [&] { document.SetImageChromaKey(image, ChromaKey()); }},
        {"FindGraphicFileWithExtensions",
         [&] { document.FindGraphicFileWithExtensions(QStringLiteral("logo")); }},
        {"GetParentFolder",
         [&] {
             document.GetObjectFolder({ObjectKindFolder, image});
         }},
        {"GetDetailsSetup",
         [&] {
             document.GetObjectName({ObjectKindImage, image});
         }},
        {"IsMatchedToSubject", [&] { document.GetMatchedObject(image); }},
    };
    for (const auto& [name, call] : cases)
    {
        try
        {
            call();
            ADD_FAILURE() << name << " answered without a back end";
        }
        catch (const CMyException& refused)
        {
            EXPECT_EQ(refused.Error(), E_HANDLE) << name;
            EXPECT_TRUE(refused.Message().contains(name)) << refused.Message().constData();
        }
    }
    // An empty id needs no back end to answer.
    EXPECT_FALSE(document.ImageExists(ObjectID()));
}
} // namespace
