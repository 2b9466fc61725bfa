#include "folidex/mobile/PhoneDiscovery.h"

#include "folidex/mobile/MobileLogInternal.h"
#include "folidex/mobile/MobileText.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <dns_sd.h>
#include <netdb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

// The seven functions of a library, bound once for the process.
struct PhoneDiscovery::Binding
{
    void* module = nullptr;
    decltype(&DNSServiceRegister) registerService = nullptr;
    decltype(&DNSServiceBrowse) browse = nullptr;
    decltype(&DNSServiceResolve) resolve = nullptr;
    decltype(&DNSServiceProcessResult) processResult = nullptr;
    decltype(&DNSServiceRefSockFD) sockFd = nullptr;
    decltype(&DNSServiceRefDeallocate) deallocate = nullptr;
    decltype(&DNSServiceConstructFullName) constructFullName = nullptr;
};
namespace
{
// By library name: the system's, or a test's.
std::map<std::string, PhoneDiscovery::Binding>& Bindings()
{
    static std::map<std::string, PhoneDiscovery::Binding> bindings;
    return bindings;
}

template <class F> bool Look(void* module, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(module, name));
    return function != nullptr;
}

const PhoneDiscovery::Binding* Bind(const std::string& library)
{
    const auto bound = Bindings().find(library);
    if (bound != Bindings().end())
        return &bound->second;
    // Avahi's compatibility layer otherwise writes a warning to stderr on every use.
    setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    PhoneDiscovery::Binding binding;
    binding.module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!binding.module)
        return nullptr;
    void* m = binding.module;
    if (!Look(m, "DNSServiceRegister", binding.registerService) ||
        !Look(m, "DNSServiceBrowse", binding.browse) || !Look(m, "DNSServiceResolve", binding.resolve) ||
        !Look(m, "DNSServiceProcessResult", binding.processResult) ||
        !Look(m, "DNSServiceRefSockFD", binding.sockFd) ||
        !Look(m, "DNSServiceRefDeallocate", binding.deallocate) ||
        !Look(m, "DNSServiceConstructFullName", binding.constructFullName))
    {
        dlclose(m);
        return nullptr;
    }
    return &(Bindings()[library] = binding);
}

std::string BonjourError(int code)
{
    return MobileFormat(MobileTr("Bonjour error [%d]").c_str(), code);
}

// Avahi builds full names without the root's dot but answers resolves with it: one form for both,
// so that a phone is found again by its name (and leaves the list when it goes away).
std::string FullName(const char* name)
{
    std::string full = name ? name : "";
    if (!full.empty() && full.back() != '.')
        full += '.';
    return full;
}

bool ValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        if (extra == 99 || i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += extra + 1;
    }
    return true;
}

void DNSSD_API OnBrowse(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                        DNSServiceErrorType error, const char* name, const char* type, const char* domain,
                        void* context)
{
    static_cast<PhoneDiscovery*>(context)->browseReply(flags, interfaceIndex, error, name, type, domain);
}

void DNSSD_API OnResolve(DNSServiceRef ref, DNSServiceFlags, uint32_t, DNSServiceErrorType error,
                         const char* fullName, const char* host, uint16_t port, uint16_t,
                         const unsigned char*, void* context)
{
    static_cast<PhoneDiscovery*>(context)->resolveReply(ref, error, fullName, host, port);
}
} // namespace

PhoneDiscovery::PhoneDiscovery(Owner& owner, std::string library)
    : m_owner(owner), m_library(std::move(library))
{
}

PhoneDiscovery::~PhoneDiscovery()
{
    stop();
}

std::string PhoneDiscovery::notInstalledText()
{
    return MobileTr(
        "It appears that the Avahi service discovery is not installed or not running. Your "
        "iPhone/iPod touch won't be detected, and you'll need to enter its address manually. Avahi "
        "comes with the packages avahi-daemon and libavahi-compat-libdnssd1 of your system.");
}

bool PhoneDiscovery::start()
{
    m_binding = Bind(m_library);
    if (!m_binding)
        return false;
    DNSServiceRef ref = nullptr;
    if (m_binding->browse(&ref, 0, 0, kServiceType, nullptr, OnBrowse, this) != kDNSServiceErr_NoError ||
        !ref)
        return false;
    add(ref);
    return true;
}

void PhoneDiscovery::add(DNSServiceRef ref)
{
    m_active.push_back(ref);
    m_owner.watchSocket(m_binding->sockFd(ref));
}

void PhoneDiscovery::release(DNSServiceRef ref)
{
    m_active.erase(std::remove(m_active.begin(), m_active.end(), ref), m_active.end());
    m_owner.unwatchSocket(m_binding->sockFd(ref));
    m_binding->deallocate(ref);
}

void PhoneDiscovery::onSocketReady(int fd)
{
    for (DNSServiceRef ref : m_active)
    {
        if (m_binding->sockFd(ref) != fd)
            continue;
        const DNSServiceErrorType error = m_binding->processResult(ref);
        if (error != kDNSServiceErr_NoError)
            m_owner.warning(BonjourError(error));
        return;
    }
}

void PhoneDiscovery::stop()
{
    while (!m_active.empty())
        release(m_active.back());
}

void PhoneDiscovery::browseReply(unsigned flags, uint32_t interfaceIndex, int error, const char* name,
                                 const char* type, const char* domain)
{
    if (error != kDNSServiceErr_NoError)
    {
        m_owner.warning(BonjourError(error));
        return;
    }
    char full[kDNSServiceMaxDomainName] = {};
    const int built = m_binding->constructFullName(full, name, type, domain);
    if (built != kDNSServiceErr_NoError)
        m_owner.warning(BonjourError(built));
    const std::string fullName = FullName(full);
    pw::DebugLine(kMobileLog, "browse reply %s: %s", (flags & kDNSServiceFlagsAdd) ? "add" : "remove", full);
    if (flags & kDNSServiceFlagsAdd)
    {
        m_names[fullName] = name;
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType resolved =
            m_binding->resolve(&ref, 0, interfaceIndex, name, type, domain, OnResolve, this);
        if (resolved != kDNSServiceErr_NoError || !ref)
            m_owner.warning(BonjourError(resolved));
        else
            add(ref);
    }
    else
    {
        m_names.erase(fullName);
        m_owner.phoneRemoved(fullName);
    }
}

void PhoneDiscovery::resolveReply(DNSServiceRef ref, int error, const char* fullName, const char* host,
                                  uint16_t port)
{
    if (error != kDNSServiceErr_NoError)
    {
        m_owner.warning(BonjourError(error));
        return;
    }
    // A resolve answers once.
    release(ref);
    const std::string key = FullName(fullName);
    pw::DebugLine(kMobileLog, "resolve reply: %s at %s", key.c_str(), host ? host : "");
    const auto named = m_names.find(key);
    std::string label = named != m_names.end() ? named->second : key;
    if (label.empty() || !ValidUtf8(label))
        label = "???";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (!host || getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return;
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = port; // already in network order
    m_owner.phoneResolved(key, label, address);
}
