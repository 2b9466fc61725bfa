/*
 * Checks how ComObject answers QueryInterface and counts references, and how _com_error and
 * _com_issue_errorex pick up the thread's error object. That error object is shared state: a test
 * sets it with SetErrorInfo, and raising an error may consume it. The small interfaces and classes
 * here exist to give each lookup a known answer.
 */
#include "platform/com/Unknown.h"
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

namespace
{
struct IAnimal : IUnknown
{
    PW_INTERFACE(IUnknown, 0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 1);
    virtual int Legs() = 0;

protected:
    ~IAnimal() = default;
};

// The base named in PW_INTERFACE links IDog to IAnimal, and a query for IAnimal on a Dog has to
// follow that link.
struct IDog : IAnimal
{
    PW_INTERFACE(IAnimal, 0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 2);
    virtual int Barks() = 0;

protected:
    ~IDog() = default;
};

struct ICat : IUnknown
{
    PW_INTERFACE(IUnknown, 0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 3);

protected:
    ~ICat() = default;
};

// Counts live Dog objects, so a leaked or missing reference shows as a wrong number.
int g_alive = 0;

class Dog final : public ComObject<IDog>
{
public:
    Dog() { ++g_alive; }
    ~Dog() override { --g_alive; }
    int Legs() override { return 4; }
    int Barks() override { return 2; }
};
} // namespace

TEST(ComObject, QueryInterfaceWalksTheInterfaceChain)
{
    {
        ComPtr<IDog> dog = MakeCom<Dog>();
        EXPECT_EQ(g_alive, 1);
        ComPtr<IAnimal> animal = dog.As<IAnimal>();
        ASSERT_TRUE(animal);
        EXPECT_EQ(animal->Legs(), 4);
        EXPECT_TRUE(dog.As<IUnknown>());
        ComPtr<ICat> cat;
        // This form returns the HRESULT and must leave `cat` empty on failure.
        EXPECT_EQ(dog.As(cat), E_NOINTERFACE);
        EXPECT_FALSE(cat);
    }
    // The inner block has ended, so every ComPtr has released its reference and the Dog must be
    // gone.
    EXPECT_EQ(g_alive, 0);
}

TEST(ComError, MessageOfUnknownCode)
{
    // A code without a known message falls back to its hexadecimal value.
    _com_error error(static_cast<HRESULT>(0x80041234));
    EXPECT_EQ(error.ErrorMessage(), u"Unknown error 0x80041234");
    EXPECT_EQ(_com_error(E_FAIL).ErrorMessage(), u"Unspecified error");
}

TEST(ComError, CarriesTheThreadsErrorObject)
{
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.ReleaseAndGetAddressOf()), S_OK);
    create->SetDescription(u"broken");
    SetErrorInfo(0, create.As<IErrorInfo>().Get());
    try
    {
        // There is no object to ask about error support, so the thread's error object is used.
        _com_issue_errorex(E_FAIL, nullptr, IID_IUnknown);
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Description(), u"broken");
    }
    ComPtr<IErrorInfo> left;
    // S_FALSE means the slot is empty: raising the error took the object out of it.
    EXPECT_EQ(GetErrorInfo(0, left.ReleaseAndGetAddressOf()), S_FALSE);
}

namespace
{
// Claims to publish error objects for IUnknown and for no other interface.
class Quiet final : public ComObject<ISupportErrorInfo>
{
public:
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == IID_IUnknown ? S_OK : S_FALSE; }
};
} // namespace

TEST(ComError, ObjectsThatPublishNoErrorObjectGetNone)
{
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.ReleaseAndGetAddressOf()), S_OK);
    create->SetDescription(u"earlier failure");
    SetErrorInfo(0, create.As<IErrorInfo>().Get());
    ComPtr<ISupportErrorInfo> quiet = MakeCom<Quiet>();
    const IID other{0x44444444, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    try
    {
        // Quiet denies support for `other`, so the waiting error object belongs to an earlier
        // failure and must not be attached.
        _com_issue_errorex(E_FAIL, quiet.Get(), other);
    }
    catch (const _com_error& e)
    {
        EXPECT_FALSE(e.ErrorInfo());
        EXPECT_EQ(e.ErrorMessage(), u"Unspecified error");
    }
    try
    {
        // SetErrorInfo is not called again, so this passes only if the refused attempt above left
        // the error object in place.
        _com_issue_errorex(E_FAIL, quiet.Get(), IID_IUnknown);
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Description(), u"earlier failure");
    }
}
