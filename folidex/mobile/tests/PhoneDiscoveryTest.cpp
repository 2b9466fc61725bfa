#include "folidex/mobile/PhoneDiscovery.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <set>

namespace
{
// The window's side: the sockets watched, the list of phones, the warnings.
struct ListOwner : PhoneDiscovery::Owner
{
    void watchSocket(int fd) override { watched.insert(fd); }
    void unwatchSocket(int fd) override { watched.erase(fd); }
    void phoneResolved(const std::string& key, const std::string& label, const sockaddr_in& address) override
    {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        phones[key] = label + " " + text + ":" + std::to_string(ntohs(address.sin_port));
    }
    void phoneRemoved(const std::string& key) override { phones.erase(key); }
    void warning(const std::string& text) override { warnings.push_back(text); }

    // What the event loop does: every readable watched socket goes to the discovery, until
    // nothing has come for `quietMs`.
    void runLoop(PhoneDiscovery& discovery, int quietMs = 50)
    {
        for (int round = 0; round < 1000; ++round)
        {
            std::vector<pollfd> fds;
            for (int fd : watched)
                fds.push_back({fd, POLLIN, 0});
            if (fds.empty() || ::poll(fds.data(), fds.size(), quietMs) <= 0)
                return;
            for (const pollfd& fd : fds)
                if (fd.revents & POLLIN)
                    discovery.onSocketReady(fd.fd);
        }
    }

    std::set<int> watched;
    std::map<std::string, std::string> phones;
    std::vector<std::string> warnings;
};
} // namespace

TEST(PhoneDiscovery, LibraryWithoutAllSevenFunctionsIsNotAvailable)
{
    ListOwner owner;
    PhoneDiscovery discovery(owner, PW_FAKE_DNSSD_INCOMPLETE);
    EXPECT_FALSE(discovery.start());
    PhoneDiscovery missing(owner, "/nonexistent/libdns_sd.so.1");
    EXPECT_FALSE(missing.start());
    EXPECT_NE(PhoneDiscovery::notInstalledText().find("Avahi"), std::string::npos);
    EXPECT_TRUE(owner.watched.empty());
}

TEST(PhoneDiscovery, PhonesAppearUpdateAndGoAway)
{
    void* fake = dlopen(PW_FAKE_DNSSD, RTLD_NOW);
    ASSERT_TRUE(fake);
    auto announce =
        reinterpret_cast<void (*)(const char*, const char*, uint16_t)>(dlsym(fake, "fake_dnssd_announce"));
    auto withdraw = reinterpret_cast<void (*)(const char*)>(dlsym(fake, "fake_dnssd_withdraw"));
    auto openRefs = reinterpret_cast<int (*)()>(dlsym(fake, "fake_dnssd_open_refs"));
    ListOwner owner;
    {
        PhoneDiscovery discovery(owner, PW_FAKE_DNSSD);
        ASSERT_TRUE(discovery.start());
        EXPECT_EQ(owner.watched.size(), 1u);
        const std::string ann = "Ann's iPhone._vj-folidex-tftp._udp.local.";

        announce("Ann's iPhone", "127.0.0.1", 6969);
        owner.runLoop(discovery);
        EXPECT_EQ(owner.phones,
                  (std::map<std::string, std::string>{{ann + "\n127.0.0.1", "Ann's iPhone 127.0.0.1:6969"}}));
        // The resolve answered once and was released; only the browse is watched.
        EXPECT_EQ(owner.watched.size(), 1u);
        EXPECT_EQ(openRefs(), 1);

        // Announced again: the same entry, with its new port.
        announce("Ann's iPhone", "127.0.0.1", 7000);
        announce("\xFF\xFE", "127.0.0.2", 6969);
        owner.runLoop(discovery);
        EXPECT_EQ(owner.phones.size(), 2u);
        EXPECT_EQ(owner.phones[ann + "\n127.0.0.1"], "Ann's iPhone 127.0.0.1:7000");
        EXPECT_EQ(owner.phones["\xFF\xFE._vj-folidex-tftp._udp.local.\n127.0.0.2"], "??? 127.0.0.2:6969");

        withdraw("Ann's iPhone");
        owner.runLoop(discovery);
        EXPECT_EQ(owner.phones.count(ann + "\n127.0.0.1"), 0u);
        EXPECT_TRUE(owner.warnings.empty());
    }
    // Stopping releases every reference and every watch.
    EXPECT_TRUE(owner.watched.empty());
    EXPECT_EQ(openRefs(), 0);
    dlclose(fake);
}

namespace
{
// The tests' DNS-SD library and its controls.
struct FakeLibrary
{
    FakeLibrary()
    {
        module = dlopen(PW_FAKE_DNSSD, RTLD_NOW);
        announce = reinterpret_cast<void (*)(const char*, const char*, uint16_t)>(
            dlsym(module, "fake_dnssd_announce"));
        withdraw = reinterpret_cast<void (*)(const char*)>(dlsym(module, "fake_dnssd_withdraw"));
        host = reinterpret_cast<void (*)(const char*, const char*)>(dlsym(module, "fake_dnssd_host"));
        openRefs = reinterpret_cast<int (*)()>(dlsym(module, "fake_dnssd_open_refs"));
    }
    ~FakeLibrary() { dlclose(module); }
    void* module;
    void (*announce)(const char*, const char*, uint16_t);
    void (*withdraw)(const char*);
    void (*host)(const char*, const char*);
    int (*openRefs)();
};

std::vector<std::string> Labels(const ListOwner& owner)
{
    std::vector<std::string> labels;
    for (const auto& [key, shown] : owner.phones)
        labels.push_back(shown);
    std::sort(labels.begin(), labels.end());
    return labels;
}
} // namespace

// A phone's host is a name of the multicast domain: its address comes from the DNS-SD service's
// address record, not from the system's name service (which knows no such name here); another
// name goes to the system's name service. One whose address nobody tells is named in a warning
// once its time is up, and leaves nothing open.
TEST(PhoneDiscovery, LocalHostNamesAreAskedOfTheServiceAndAnUnknownOneIsNamed)
{
    FakeLibrary fake;
    ASSERT_TRUE(fake.host);
    ListOwner owner;
    {
        PhoneDiscovery discovery(owner, PW_FAKE_DNSSD);
        discovery.setLookupWait(std::chrono::milliseconds(300));
        ASSERT_TRUE(discovery.start());
        fake.host("pw-known-7f3a.local.", "127.0.0.5");
        fake.announce("Known Phone", "pw-known-7f3a.local.", 6969);
        fake.announce("Lost Phone", "pw-nowhere-7f3a.local.", 6969);
        fake.announce("Named Phone", "localhost", 6970);
        fake.announce("Unknown Phone", "pw-nowhere-7f3a.invalid", 6971);
        owner.runLoop(discovery, 1000);
        EXPECT_EQ(Labels(owner),
                  (std::vector<std::string>{"Known Phone 127.0.0.5:6969", "Named Phone 127.0.0.1:6970"}));
        std::sort(owner.warnings.begin(), owner.warnings.end());
        EXPECT_EQ(
            owner.warnings,
            (std::vector<std::string>{
                "The phone \"Lost Phone\" is not listed: the address of its host pw-nowhere-7f3a.local. "
                "was not found",
                "The phone \"Unknown Phone\" is not listed: the address of its host pw-nowhere-7f3a.invalid "
                "was not found"}));
        // Only the browse is left.
        EXPECT_EQ(fake.openRefs(), 1);
        EXPECT_EQ(owner.watched.size(), 1u);
    }
    EXPECT_EQ(fake.openRefs(), 0);
    EXPECT_TRUE(owner.watched.empty());
}

// Whatever a device announces: its name shown with visible escapes, two devices of one name
// kept apart by their addresses, addresses that reach no phone refused with a warning.
TEST(PhoneDiscovery, ListsWhatDevicesAnnounceOnlyAsSafeDistinctEntries)
{
    FakeLibrary fake;
    ListOwner owner;
    PhoneDiscovery discovery(owner, PW_FAKE_DNSSD);
    ASSERT_TRUE(discovery.start());
    fake.announce("Line\nBreak", "127.0.0.1", 1001);
    fake.announce("\x1B[31mRed\x07", "127.0.0.1", 1002);
    fake.announce("txt\xE2\x80\xAE"
                  "exe.jpg",
                  "127.0.0.1", 1003);
    fake.announce("back\\slash \xC3\x89mile", "127.0.0.1", 1004);
    fake.announce("Twin", "127.0.0.1", 2000);
    owner.runLoop(discovery);
    fake.announce("Twin", "127.0.0.3", 2000);
    fake.announce("Any", "0.0.0.0", 6969);
    fake.announce("Everyone", "255.255.255.255", 6969);
    fake.announce("No Port", "127.0.0.1", 0);
    owner.runLoop(discovery);
    EXPECT_EQ(Labels(owner), (std::vector<std::string>{
                                 "Line\\nBreak 127.0.0.1:1001",
                                 "Twin (127.0.0.1) 127.0.0.1:2000",
                                 "Twin (127.0.0.3) 127.0.0.3:2000",
                                 "\\x1B[31mRed\\x07 127.0.0.1:1002",
                                 "back\\\\slash \xC3\x89mile 127.0.0.1:1004",
                                 "txt\\u202Eexe.jpg 127.0.0.1:1003",
                             }));
    std::sort(owner.warnings.begin(), owner.warnings.end());
    EXPECT_EQ(
        owner.warnings,
        (std::vector<std::string>{
            "The phone \"Any\" announces an address that cannot be used (0.0.0.0:6969); it is not listed",
            "The phone \"Everyone\" announces an address that cannot be used (255.255.255.255:6969); it is "
            "not listed",
            "The phone \"No Port\" announces an address that cannot be used (127.0.0.1:0); it is not "
            "listed"}));
    // The name goes away: both of its entries leave the list.
    fake.withdraw("Twin");
    owner.runLoop(discovery);
    EXPECT_EQ(Labels(owner).size(), 4u);
    discovery.stop();
}

TEST(PhoneDiscovery, TheListHasALimit)
{
    FakeLibrary fake;
    ListOwner owner;
    PhoneDiscovery discovery(owner, PW_FAKE_DNSSD);
    ASSERT_TRUE(discovery.start());
    for (unsigned i = 0; i < PhoneDiscovery::kMaxPhones + 10; ++i)
        fake.announce(("Phone " + std::to_string(i)).c_str(), "127.0.0.1", uint16_t(3000 + i));
    owner.runLoop(discovery);
    EXPECT_EQ(owner.phones.size(), PhoneDiscovery::kMaxPhones);
    EXPECT_EQ(owner.warnings, (std::vector<std::string>{
                                  "More than 64 phones announce themselves; the others are not listed"}));
    // Room again once phones go away.
    fake.withdraw("Phone 0");
    owner.runLoop(discovery);
    fake.announce("Late Phone", "127.0.0.1", 4000);
    owner.runLoop(discovery);
    EXPECT_EQ(owner.phones.size(), PhoneDiscovery::kMaxPhones);
    EXPECT_EQ(owner.phones.count("Late Phone._vj-folidex-tftp._udp.local.\n127.0.0.1"), 1u);
    discovery.stop();
}
