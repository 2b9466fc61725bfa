// Discovery through the system's Avahi: run by avahi_discovery_test.sh inside namespaces of its
// own where avahi-daemon runs on loopback (PW_AVAHI_RUNNING=1) under a host name that no name
// service of the machine knows, so that the phone's address can only come from Avahi itself.
#include "folidex/mobile/PhoneDiscovery.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <dns_sd.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
// Stands in for the viewer: it keeps the sockets discovery wants watched, which the test's loops
// poll, and the phones known at the moment by key. A phone resolved again replaces its entry.
struct Found : PhoneDiscovery::Owner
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
    std::set<int> watched;
    std::map<std::string, std::string> phones;
    std::vector<std::string> warnings;
};
} // namespace

// Plays both sides in one thread: it registers a phone through the DNS-SD library, serves the
// sockets until discovery reports it, then drops the registration and waits for the removal.
TEST(AvahiDiscovery, FindsAPhoneThatRegistersItself)
{
    // A run outside the script fails instead of being skipped, so it can't be taken for a pass.
    if (!std::getenv("PW_AVAHI_RUNNING"))
        FAIL() << "no avahi-daemon of the test: avahi_discovery_test.sh runs this program";
    // Set before the library is loaded and used, as Avahi's compatibility layer otherwise prints a
    // warning about itself.
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    void* library = dlopen(PhoneDiscovery::kLibrary, RTLD_NOW);
    ASSERT_TRUE(library);
    // decltype takes just the function's type from the header, so the program needs no link to the
    // library.
    auto registerService =
        reinterpret_cast<decltype(&DNSServiceRegister)>(dlsym(library, "DNSServiceRegister"));
    auto process =
        reinterpret_cast<decltype(&DNSServiceProcessResult)>(dlsym(library, "DNSServiceProcessResult"));
    auto sockFd = reinterpret_cast<decltype(&DNSServiceRefSockFD)>(dlsym(library, "DNSServiceRefSockFD"));
    auto release =
        reinterpret_cast<decltype(&DNSServiceRefDeallocate)>(dlsym(library, "DNSServiceRefDeallocate"));
    DNSServiceRef phone = nullptr;
    ASSERT_EQ(registerService(&phone, 0, 0, "Test Phone", PhoneDiscovery::kServiceType, nullptr, nullptr,
                              htons(6969), 0, nullptr, nullptr, nullptr),
              kDNSServiceErr_NoError);

    Found found;
    PhoneDiscovery discovery(found);
    ASSERT_TRUE(discovery.start());
    const auto begin = std::chrono::steady_clock::now();
    // The poll below waits at most 200 ms, so the 15 second limit is checked even when no socket
    // has anything to read.
    while (found.phones.empty() && std::chrono::steady_clock::now() - begin < std::chrono::seconds(15))
    {
        // Built anew in each pass because the watched set changes as discovery goes on. Slot 0 is
        // the registration's socket, which the test serves itself.
        std::vector<pollfd> fds{{sockFd(phone), POLLIN, 0}};
        for (int fd : found.watched)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 200) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            process(phone);
        // Runs over the copied list, as onSocketReady may change found.watched through the owner's
        // callbacks.
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN)
                discovery.onSocketReady(fds[i].fd);
    }
    ASSERT_EQ(found.phones.size(), 1u) << (found.warnings.empty() ? "" : found.warnings[0]);
    // The doubled backslash is one character, so the space appears as the four characters \032 and
    // the text is 36 long. The domain after it isn't compared.
    EXPECT_EQ(found.phones.begin()->first.substr(0, 36), "Test\\032Phone._vj-folidex-tftp._udp.")
        << found.phones.begin()->second;
    EXPECT_NE(found.phones.begin()->second.find("Test Phone "), std::string::npos)
        << found.phones.begin()->second;
    // The address of the test's loopback, which only Avahi's own records tell under this name.
    EXPECT_NE(found.phones.begin()->second.find(" 127.0.0.1:6969"), std::string::npos)
        << found.phones.begin()->second;
    // The phone stops announcing itself: it leaves the list.
    release(phone);
    const auto gone = std::chrono::steady_clock::now();
    while (!found.phones.empty() && std::chrono::steady_clock::now() - gone < std::chrono::seconds(15))
    {
        // The registration's reference is gone by now, so only discovery's sockets are polled.
        std::vector<pollfd> fds;
        for (int fd : found.watched)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 200) <= 0)
            continue;
        for (const pollfd& fd : fds)
            if (fd.revents & POLLIN)
                discovery.onSocketReady(fd.fd);
    }
    EXPECT_TRUE(found.phones.empty());
    // The text after << is evaluated only when the check fails, so warnings[0] is read only if
    // there is one.
    EXPECT_TRUE(found.warnings.empty()) << found.warnings[0];
    discovery.stop();
    // Stopping has to hand back each socket through unwatchSocket.
    EXPECT_TRUE(found.watched.empty());
}
