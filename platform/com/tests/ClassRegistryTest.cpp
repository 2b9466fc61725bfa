/*
 * Registers a small class, creates it through CoCreateInstance and checks each way in which
 * creation is refused, then checks the GUIDs that CoCreateGuid makes. The registration is global
 * to the process as far as the test goes, so it is revoked by its cookie at the end. The GUID test
 * swaps in a seeded random source to make results repeatable.
 */
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guid.h"
#include "platform/win/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct IShape : IUnknown
{
    PW_INTERFACE(IUnknown, 0x22222222, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 1);
    virtual int Corners() = 0;

protected:
    // The protected destructor stops callers from deleting through the interface; objects go away
    // through Release.
    ~IShape() = default;
};

// Square does not implement this interface, which makes it the one to ask for when E_NOINTERFACE
// is expected.
struct IOther : IUnknown
{
    PW_INTERFACE(IUnknown, 0x22222222, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 2);

protected:
    ~IOther() = default;
};

class Square final : public ComObject<IShape>
{
public:
    int Corners() override { return 4; }
};

constexpr CLSID kSquareClass{0x33333333, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};

HRESULT MakeSquare(REFIID riid, void** object)
{
    // QueryInterface both selects the interface and takes the caller's reference, so an
    // unsupported `riid` fails here.
    return MakeCom<Square>()->QueryInterface(riid, object);
}
} // namespace

TEST(ClassRegistry, CreatesRegisteredClasses)
{
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kSquareClass, MakeSquare, &cookie), S_OK);

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(
        CoCreateInstance(kSquareClass, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.ReleaseAndGetVoidAddress()),
        S_OK);
    EXPECT_EQ(OleRun(unknown.Get()), S_OK);
    ComPtr<IShape> shape = unknown.As<IShape>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->Corners(), 4);

    // A non-null start value proves that the failed call itself sets the output to null.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kSquareClass, nullptr, CLSCTX_ALL, uuidof<IOther>(), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // A non-null outer object asks for aggregation, which is refused even for a registered class.
    EXPECT_EQ(CoCreateInstance(kSquareClass, unknown.Get(), CLSCTX_ALL, IID_IUnknown, &other),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kSquareClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &other),
              REGDB_E_CLASSNOTREG);

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    EXPECT_EQ(CoCreateInstance(kSquareClass, nullptr, CLSCTX_ALL, IID_IUnknown, &other), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(other, nullptr);
}

TEST(Guid, RandomVersionFourGuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // Version 4 sits in the top four bits of Data3, and the variant in the top two bits of
        // Data4[0], binary 10.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] >> 6, 2);
        seen.insert(GuidToString(g));
    }
    EXPECT_EQ(seen.size(), 50u);

    GUID a, b;
    {
        ScopedRandomSource random(DeterministicRandomSource(5));
        CoCreateGuid(&a);
    }
    {
        // Starting again from the same seed must repeat the same GUID.
        ScopedRandomSource random(DeterministicRandomSource(5));
        CoCreateGuid(&b);
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}
