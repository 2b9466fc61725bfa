/*
 * Checks the replaceable clock and random sources and the conversions between FILETIME and
 * SYSTEMTIME. The clock and random tests install a substitute through a scoped object, read values
 * while it is in place, and go back to the system source when the scope ends. The time test
 * converts known dates to ticks and back, then tries an invalid date and the ordering of two
 * times.
 */
#include "platform/win/Clock.h"
#include "platform/win/Random.h"
#include "platform/win/Time.h"

#include <gtest/gtest.h>

#include <array>

TEST(Clock, TestsReplaceTheMonotonicClock)
{
    // Starts 16 ms before the 32-bit count wraps. Advancing by 32 ms gives 0x100000010, whose
    // lower half is 0x10.
    ManualClock clock(std::chrono::milliseconds(0xFFFFFFF0ull));
    {
        ScopedMonotonicSource scoped(clock.Source());
        EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
        clock.AdvanceMilliseconds(0x20);
        EXPECT_EQ(GetTickCount64(), 0x100000010ull);
        EXPECT_EQ(GetTickCount(), 0x10u); // the 32-bit count wraps
    }
    // The scope has ended, so these readings come from the real clock.
    auto a = MonotonicNow();
    auto b = MonotonicNow();
    EXPECT_LE(a, b);
    EXPECT_GT(a.count(), 0);
}

TEST(Random, DeterministicSourceRepeatsAndSystemSourceVaries)
{
    std::array<unsigned char, 37> first{}, second{}, third{};
    {
        ScopedRandomSource scoped(DeterministicRandomSource(42));
        GenRandomBytes(first.data(), first.size());
    }
    {
        ScopedRandomSource scoped(DeterministicRandomSource(42));
        GenRandomBytes(second.data(), second.size());
    }
    EXPECT_EQ(first, second);
    std::array<unsigned char, 37> systemA{}, systemB{};
    EXPECT_TRUE(RtlGenRandom(systemA.data(), ULONG(systemA.size())));
    GenRandomBytes(systemB.data(), systemB.size());
    EXPECT_NE(systemA, systemB);
    // `third` is never filled, so this checks that the system source wrote something other than
    // zeros.
    EXPECT_NE(systemA, third);
}

TEST(Time, FileTimeAndSystemTime)
{
    struct Case
    {
        SYSTEMTIME time;
        uint64_t ticks;
    };
    // The fields follow the order of SYSTEMTIME, with the day of week before the day: {1970, 1, 4,
    // 1} is Thursday, 1 January.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 30, 15, 250}, 125963010152500000ull},
    };
    for (const Case& c : cases)
    {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft));
        EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // Eight WORDs leave no padding, so comparing bytes is sound. It also covers the day of
        // week, which is worked out afresh on the way back.
        EXPECT_EQ(std::memcmp(&back, &c.time, sizeof back), 0) << c.time.wYear;
    }
    // 2001 is not a leap year, so February has no day 29.
    SYSTEMTIME bad{2001, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    // `late` is 2^32 ticks and `early` is 1, so comparing the low halves first would give the
    // wrong order.
    FILETIME early{1, 0}, late{0, 1};
    EXPECT_EQ(CompareFileTime(&early, &late), -1);
    EXPECT_EQ(CompareFileTime(&late, &early), 1);
    EXPECT_EQ(CompareFileTime(&late, &late), 0);
}
