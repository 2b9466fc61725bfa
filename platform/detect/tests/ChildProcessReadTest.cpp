// A read in a child process: what the child answers comes back, and a child that the library
// aborts costs that read alone.
#include "platform/detect/ChildProcessRead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

using namespace jvxImage;

TEST(ChildProcessRead, TheChildsAnswerComesBackAndAnAbortedChildLosesOnlyItsRead)
{
    struct Case
    {
        const char* what;
        std::function<std::optional<std::string>()> read;
        ChildRead kind;
        std::string text;
    };
    const std::string large(200000, 'x'); // more than a pipe holds at once
    const Case cases[] = {
        {"a text", [] { return std::optional<std::string>("S00042"); }, ChildRead::Text, "S00042"},
        {"a long text", [&] { return std::optional<std::string>(large); }, ChildRead::Text, large},
        {"nothing found", [] { return std::optional<std::string>(); }, ChildRead::None, ""},
        {"a failure", []() -> std::optional<std::string> { throw std::runtime_error("no"); },
         ChildRead::Failed, ""},
        {"no memory", []() -> std::optional<std::string> { throw std::bad_alloc(); }, ChildRead::OutOfMemory,
         ""},
        {"an assertion of the library", []() -> std::optional<std::string> { std::abort(); },
         ChildRead::Stopped, ""},
    };
    for (const Case& c : cases)
    {
        std::string text = "left over";
        EXPECT_EQ(ReadInChildProcess(c.read, text), c.kind) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}
