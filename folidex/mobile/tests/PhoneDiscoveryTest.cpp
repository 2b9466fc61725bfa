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
    void phoneResolved(const std::string& fullName, const std::string& label,
                       const sockaddr_in& address) override
    {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        phones[fullName] = label + " " + text + ":" + std::to_string(ntohs(address.sin_port));
    }
    void phoneRemoved(const std::string& fullName) override { phones.erase(fullName); }
    void warning(const std::string& text) override { warnings.push_back(text); }

    // What the event loop does: every readable watched socket goes to the discovery.
    void runLoop(PhoneDiscovery& discovery)
    {
        for (int round = 0; round < 10; ++round)
        {
            std::vector<pollfd> fds;
            for (int fd : watched)
                fds.push_back({fd, POLLIN, 0});
            if (fds.empty() || ::poll(fds.data(), fds.size(), 50) <= 0)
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
        EXPECT_EQ(owner.phones, (std::map<std::string, std::string>{{ann, "Ann's iPhone 127.0.0.1:6969"}}));
        // The resolve answered once and was released; only the browse is watched.
        EXPECT_EQ(owner.watched.size(), 1u);
        EXPECT_EQ(openRefs(), 1);

        // Announced again: the same entry, with its new port.
        announce("Ann's iPhone", "127.0.0.1", 7000);
        announce("\xFF\xFE", "127.0.0.2", 6969);
        owner.runLoop(discovery);
        EXPECT_EQ(owner.phones.size(), 2u);
        EXPECT_EQ(owner.phones[ann], "Ann's iPhone 127.0.0.1:7000");
        EXPECT_EQ(owner.phones["\xFF\xFE._vj-folidex-tftp._udp.local."], "??? 127.0.0.2:6969");

        withdraw("Ann's iPhone");
        owner.runLoop(discovery);
        EXPECT_EQ(owner.phones.count(ann), 0u);
        EXPECT_TRUE(owner.warnings.empty());
    }
    // Stopping releases every reference and every watch.
    EXPECT_TRUE(owner.watched.empty());
    EXPECT_EQ(openRefs(), 0);
    dlclose(fake);
}
