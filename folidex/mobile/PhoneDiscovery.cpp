/*
 * Finds phones on the local network through the DNS-SD library, loaded at run time, and reports
 * them to the owner. A browse announces each phone by name, a resolve yields its host and port,
 * and an address lookup turns the host into an IPv4 address for found() to list. The owner's event
 * loop watches every socket involved and hands ready ones to onSocketReady(), which runs the
 * matching reply. A phone being looked up is a Lookup in m_lookups with a deadline; once it has an
 * address it becomes an entry of m_listed. No lock guards this state, so calls belong on the event
 * loop's thread; the helper thread of lookUpByName() answers only through a socket.
 */
#include "folidex/mobile/PhoneDiscovery.h"

#include "folidex/mobile/MobileLogInternal.h"
#include "folidex/mobile/MobileText.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <dns_sd.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

// The seven functions of a library, bound once for the process.
struct PhoneDiscovery::Binding
{
    // A stored binding keeps its module open for the life of the process; dlclose is called only
    // when a required function is missing.
    void* module = nullptr;
    // The types come from dns_sd.h, so the calls are checked by the compiler although the
    // functions are found by name at run time.
    decltype(&DNSServiceRegister) registerService = nullptr;
    decltype(&DNSServiceBrowse) browse = nullptr;
    decltype(&DNSServiceResolve) resolve = nullptr;
    decltype(&DNSServiceProcessResult) processResult = nullptr;
    decltype(&DNSServiceRefSockFD) sockFd = nullptr;
    decltype(&DNSServiceRefDeallocate) deallocate = nullptr;
    decltype(&DNSServiceConstructFullName) constructFullName = nullptr;
    // Not among the seven: without it a phone's host is looked up by the system's name service.
    decltype(&DNSServiceQueryRecord) queryRecord = nullptr;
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

// Returns the binding for the library, loading it on first use, or null when it cannot be loaded
// or lacks a required function. A failure is not remembered, so a later start() tries again.
const PhoneDiscovery::Binding* Bind(const std::string& library)
{
    const auto bound = Bindings().find(library);
    if (bound != Bindings().end())
        return &bound->second;
    // Avahi's compatibility layer otherwise writes a warning to stderr on every use.
    setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    // Filled in a local first: only a complete binding enters the map, and a half-bound one is
    // never found by a later call.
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
    // The result is ignored on purpose: a missing function leaves the pointer null, which
    // lookUpHost() tests before using it.
    Look(m, "DNSServiceQueryRecord", binding.queryRecord);
    // The elements of a std::map stay in place when others are added, so m_binding may keep this
    // pointer.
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
    // Both "a.local" and "a.local." become "a.local."; null and empty names stay empty.
    std::string full = name ? name : "";
    if (!full.empty() && full.back() != '.')
        full += '.';
    return full;
}

// Checks lead bytes, lengths and continuation bytes only. Overlong forms, surrogates and values
// above 0x10FFFF pass, and visibleName() deals with them after decoding.
bool ValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow: 0xC3 >> 5 is 6, so one; 0xE2 >> 4 is 14, so
        // two. 99 marks a byte that cannot start a character, such as a stray continuation byte.
        const size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        // The last byte of the character is at i + extra and must lie inside the text: a two-byte
        // character at the end of a 5-byte text starts at 3, and 3 + 1 < 5.
        if (extra == 99 || i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += extra + 1;
    }
    return true;
}

// The library calls back plain functions; the context is the `this` given when the request was
// made, so the discovery must outlive its requests. stop() releases them.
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

void DNSSD_API OnQuery(DNSServiceRef ref, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                       const char*, uint16_t type, uint16_t, uint16_t length, const void* data, uint32_t,
                       void* context)
{
    static_cast<PhoneDiscovery*>(context)->queryReply(ref, flags, error, type, length, data);
}

// A name of the multicast DNS domain, which only the DNS-SD service itself answers for on a
// machine without Avahi's name lookup for the name service.
bool IsLocalName(const std::string& host)
{
    std::string name = host;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    // The length test keeps the subtraction from wrapping and demands a label before the suffix:
    // "phone.local." passes, ".local" alone does not. Case does not matter in host names.
    return name.size() > 6 && strcasecmp(name.c_str() + name.size() - 6, ".local") == 0;
}

std::string Dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// The code point at `i` of valid UTF-8, advancing `i`.
uint32_t NextCodePoint(const std::string& text, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
    // Keeps the lead byte's payload bits; each further byte adds six. For C3 A9: 0xC3 & 0x1F is 3,
    // then 3 << 6 | 0x29 gives 0xE9.
    uint32_t point = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k <= extra; ++k)
        point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += extra + 1;
    return point;
}

// Characters that change how the text around them reads: line breaks and other controls, and
// the marks, embeddings, overrides and isolates of the bidirectional algorithm.
bool ShownAsEscape(uint32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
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

// Turns a name received from the network into one line of text for display. Characters are decoded
// and encoded anew, so an overlong line break is escaped like a plain one. The result is for
// showing only; comparisons use the raw name.
std::string PhoneDiscovery::visibleName(const std::string& name)
{
    if (name.empty() || !ValidUtf8(name))
        return "???";
    std::string shown;
    for (size_t i = 0; i < name.size();)
    {
        const uint32_t point = NextCodePoint(name, i);
        // A backslash is doubled so that a name containing the two characters \n reads differently
        // from one with a real line break.
        if (point == '\\')
            shown += "\\\\";
        else if (point == '\n')
            shown += "\\n";
        else if (point == '\r')
            shown += "\\r";
        else if (point == '\t')
            shown += "\\t";
        else if (point < 0x100 && ShownAsEscape(point))
            shown += MobileFormat("\\x%02X", unsigned(point));
        else if (ShownAsEscape(point) || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            shown += MobileFormat("\\u%04X", unsigned(point));
        else if (point < 0x80)
            shown += char(point);
        else if (point < 0x800)
        {
            // Shifts bind tighter than the bitwise or. For 0xE9 this writes 0xC0 | 3, then 0x80 |
            // 0x29, which is C3 A9.
            shown += char(0xC0 | point >> 6);
            shown += char(0x80 | (point & 0x3F));
        }
        else if (point < 0x10000)
        {
            shown += char(0xE0 | point >> 12);
            shown += char(0x80 | (point >> 6 & 0x3F));
            shown += char(0x80 | (point & 0x3F));
        }
        else
        {
            shown += char(0xF0 | point >> 18);
            shown += char(0x80 | (point >> 12 & 0x3F));
            shown += char(0x80 | (point >> 6 & 0x3F));
            shown += char(0x80 | (point & 0x3F));
        }
    }
    return shown;
}

// Starts the browse on all interfaces (index 0) and in the default domains (null). False means the
// library could not be bound or the browse was refused; nothing is then watched.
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

// Takes ownership of the reference: from here release() must end it, which also undoes the watch.
void PhoneDiscovery::add(DNSServiceRef ref)
{
    m_active.push_back(ref);
    m_owner.watchSocket(m_binding->sockFd(ref));
}

void PhoneDiscovery::release(DNSServiceRef ref)
{
    m_active.erase(std::remove(m_active.begin(), m_active.end(), ref), m_active.end());
    // The descriptor is asked for and unwatched before the deallocation, which ends the reference
    // and closes its socket.
    m_owner.unwatchSocket(m_binding->sockFd(ref));
    m_binding->deallocate(ref);
}

// Each branch returns once it has handled the descriptor, because the handlers change m_lookups
// and m_active and the loops could not go on.
void PhoneDiscovery::onSocketReady(int fd)
{
    if (fd == m_timer)
    {
        expire();
        return;
    }
    for (const auto& lookup : m_lookups)
        if (lookup->answer == fd)
        {
            hostAnswered(fd);
            return;
        }
    for (DNSServiceRef ref : m_active)
    {
        if (m_binding->sockFd(ref) != fd)
            continue;
        // Runs OnBrowse, OnResolve or OnQuery before it returns. Such a callback may release this
        // very reference, so `ref` is not used afterwards.
        const DNSServiceErrorType error = m_binding->processResult(ref);
        if (error != kDNSServiceErr_NoError)
            m_owner.warning(BonjourError(error));
        return;
    }
}

// Each drop() and release() shortens its list, which ends the loops. Dropping the last lookup also
// closes the timer. The owner gets unwatchSocket() calls but no phoneRemoved(), and since the
// destructor comes here too, the owner must still be alive then.
void PhoneDiscovery::stop()
{
    while (!m_lookups.empty())
        drop(*m_lookups.back());
    while (!m_active.empty())
        release(m_active.back());
    m_listed.clear();
}

PhoneDiscovery::Lookup* PhoneDiscovery::lookupOf(DNSServiceRef ref)
{
    for (const auto& lookup : m_lookups)
        if (lookup->resolve == ref || lookup->query == ref)
            return lookup.get();
    return nullptr;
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
        // The same phone on the same interface is already being looked up. One that is already
        // listed is looked up again, and found() replaces its entry if the address is unchanged.
        for (const auto& lookup : m_lookups)
            if (lookup->fullName == fullName && lookup->interfaceIndex == interfaceIndex)
                return;
        // Limits the requests open at one time; found() applies the same limit to the list. The
        // warning they share is given once.
        if (m_lookups.size() >= kMaxPhones)
        {
            if (!m_fullWarned)
                m_owner.warning(MobileFormat(
                    MobileTr("More than %u phones announce themselves; the others are not listed").c_str(),
                    unsigned(kMaxPhones)));
            m_fullWarned = true;
            return;
        }
        auto lookup = std::make_unique<Lookup>();
        lookup->fullName = fullName;
        lookup->name = name ? name : "";
        lookup->interfaceIndex = interfaceIndex;
        lookup->deadline = Clock::now() + m_lookupWait;
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType resolved =
            m_binding->resolve(&ref, 0, interfaceIndex, name, type, domain, OnResolve, this);
        if (resolved != kDNSServiceErr_NoError || !ref)
        {
            m_owner.warning(BonjourError(resolved));
            return;
        }
        // The reply finds its lookup by this reference, so it is stored before the event loop can
        // deliver an answer.
        lookup->resolve = ref;
        m_lookups.push_back(std::move(lookup));
        add(ref);
        armTimer();
    }
    else
    {
        // Counts down because drop() erases the element at i; the indexes still to be visited stay
        // valid.
        for (size_t i = m_lookups.size(); i-- > 0;)
            if (m_lookups[i]->fullName == fullName && m_lookups[i]->interfaceIndex == interfaceIndex)
                drop(*m_lookups[i]);
        std::optional<std::string> gone;
        for (auto entry = m_listed.begin(); entry != m_listed.end();)
        {
            if (entry->second.fullName == fullName && entry->second.interfaceIndex == interfaceIndex)
            {
                gone = entry->second.name;
                // Copied because erasing the entry destroys its key, which the owner still needs.
                const std::string key = entry->first;
                entry = m_listed.erase(entry);
                // The owner gets the list key, the full name with the address, and not the bare
                // full name.
                m_owner.phoneRemoved(key);
            }
            else
                ++entry;
        }
        // Done after all erasures, so that a single remaining phone of that name loses the address
        // from its label.
        if (gone)
            relabel(*gone);
    }
}

// A failed resolve ends the lookup after the service's warning; a good one moves it on to its
// address. A reply without a lookup has nothing to update.
void PhoneDiscovery::resolveReply(DNSServiceRef ref, int error, const char* fullName, const char* host,
                                  uint16_t port)
{
    Lookup* lookup = lookupOf(ref);
    if (error != kDNSServiceErr_NoError)
    {
        m_owner.warning(BonjourError(error));
        if (lookup)
            drop(*lookup);
        return;
    }
    pw::DebugLine(kMobileLog, "resolve reply: %s at %s", FullName(fullName).c_str(), host ? host : "");
    if (!lookup)
        return;
    // A resolve answers once.
    lookup->resolve = nullptr;
    // The lookup gave up the reference first, so a later drop() does not release it a second time.
    release(ref);
    lookup->host = host ? host : "";
    lookup->port = port; // already in network order
    lookUpHost(*lookup);
}

// Tries three ways in turn: the host is itself a dotted address, a multicast query for a ".local"
// name, and the system's name service. The first may finish the lookup at once, and `lookup` is
// then gone when this returns.
void PhoneDiscovery::lookUpHost(Lookup& lookup)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::string name = lookup.host;
    // inet_pton accepts no trailing dot, so "192.168.1.5." would otherwise fail as an address.
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (inet_pton(AF_INET, name.c_str(), &address.sin_addr) == 1)
    {
        found(lookup, address);
        return;
    }
    // The host of a phone is a name of the multicast domain: its address record is asked of the
    // DNS-SD service itself, which needs no name lookup of the system's for such names.
    if (IsLocalName(lookup.host) && m_binding->queryRecord)
    {
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType asked =
            m_binding->queryRecord(&ref, 0, lookup.interfaceIndex, lookup.host.c_str(), kDNSServiceType_A,
                                   kDNSServiceClass_IN, OnQuery, this);
        if (asked == kDNSServiceErr_NoError && ref)
        {
            lookup.query = ref;
            add(ref);
            return;
        }
        // A refused query is only logged, since the system's name service is still tried below.
        pw::DebugLine(kMobileLog, "address query for %s: error %d", lookup.host.c_str(), int(asked));
    }
    lookUpByName(lookup);
}

// The system's name service may wait for a DNS server: it answers on a thread of its own through
// a socket that the window's event loop watches.
void PhoneDiscovery::lookUpByName(Lookup& lookup)
{
    int pair[2];
    if (lookup.host.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return; // named by the warning when its time is up
    // One end stays with the lookup, and hostAnswered() or drop() closes it; the thread owns and
    // closes the other.
    lookup.answer = pair[0];
    m_owner.watchSocket(pair[0]);
    // The thread uses only its copies of the host and descriptor, so the lookup or the whole
    // discovery may go away while getaddrinfo still waits. MSG_NOSIGNAL then makes the send to the
    // closed peer fail instead of raising SIGPIPE.
    std::thread(
        [host = lookup.host, fd = pair[1]]
        {
            addrinfo hints{};
            // Asking for IPv4 only is what makes the cast of ai_addr to sockaddr_in below valid.
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo* found = nullptr;
            if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found)
            {
                const sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
                freeaddrinfo(found);
                (void)!::send(fd, &address, sizeof address, MSG_NOSIGNAL);
            }
            ::close(fd);
        })
        .detach();
}

void PhoneDiscovery::hostAnswered(int fd)
{
    for (const auto& entry : m_lookups)
    {
        Lookup& lookup = *entry;
        if (lookup.answer != fd)
            continue;
        sockaddr_in address{};
        // Gives the whole address, or 0 when the thread closed its end without finding one.
        // MSG_DONTWAIT keeps a false wake-up from blocking the window; the lookup then simply goes
        // on waiting.
        const ssize_t n = ::recv(fd, &address, sizeof address, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        m_owner.unwatchSocket(fd);
        ::close(fd);
        // Cleared before found() or unresolved(), whose drop() would otherwise close the
        // descriptor again.
        lookup.answer = -1;
        if (n == ssize_t(sizeof address))
            found(lookup, address);
        else
            unresolved(lookup);
        return;
    }
}

void PhoneDiscovery::queryReply(DNSServiceRef ref, unsigned flags, int error, uint16_t type, uint16_t length,
                                const void* data)
{
    Lookup* lookup = lookupOf(ref);
    if (!lookup)
        return;
    if (error != kDNSServiceErr_NoError)
    {
        m_owner.warning(BonjourError(error));
        // Only the query ends here. The lookup stays until its deadline, when unresolved() names
        // the phone.
        lookup->query = nullptr;
        release(ref);
        return;
    }
    // Only an added IPv4 address record of four bytes counts. Other answers are passed over and
    // the query stays open for a later one.
    if (!(flags & kDNSServiceFlagsAdd) || type != kDNSServiceType_A || length != 4 || !data)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The record's bytes are in network order already, as sin_addr expects, so they are copied
    // unchanged.
    std::memcpy(&address.sin_addr, data, 4);
    found(*lookup, address);
}

// The end of every successful lookup: lists the phone or warns why not, and drops the lookup in
// each case. Callers must not touch `lookup` afterwards.
void PhoneDiscovery::found(Lookup& lookup, const sockaddr_in& resolved)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = resolved.sin_addr;
    // Only the address is taken from `resolved`; the port is the one the resolve announced, still
    // in network order.
    address.sin_port = lookup.port;
    const std::string shown = visibleName(lookup.name);
    // An address that reaches no single device (this host's "any", the broadcast) or no port.
    if (address.sin_addr.s_addr == htonl(INADDR_ANY) || address.sin_addr.s_addr == htonl(INADDR_BROADCAST) ||
        address.sin_port == 0)
    {
        m_owner.warning(MobileFormat(
            MobileTr("The phone \"%s\" announces an address that cannot be used (%s:%u); it is not listed")
                .c_str(),
            shown.c_str(), Dotted(address).c_str(), unsigned(ntohs(address.sin_port))));
        drop(lookup);
        return;
    }
    // The address is part of the key, so a phone reachable at two addresses has two entries. The
    // line break separates the two parts.
    const std::string key = lookup.fullName + "\n" + Dotted(address);
    // A key already listed is only updated, so it passes even when the list is full.
    if (!m_listed.count(key) && m_listed.size() >= kMaxPhones)
    {
        if (!m_fullWarned)
            m_owner.warning(MobileFormat(
                MobileTr("More than %u phones announce themselves; the others are not listed").c_str(),
                unsigned(kMaxPhones)));
        m_fullWarned = true;
        drop(lookup);
        return;
    }
    m_listed[key] = Listed{lookup.fullName, lookup.name, lookup.interfaceIndex, address};
    // drop() destroys the lookup, so the name needed by relabel() is copied first.
    const std::string name = lookup.name;
    drop(lookup);
    pw::DebugLine(kMobileLog, "phone %s at %s:%u", shown.c_str(), Dotted(address).c_str(),
                  unsigned(ntohs(address.sin_port)));
    relabel(name);
}

// Ends a lookup at whatever stage it is, closing what it still holds. The reference is invalid on
// return, and so are iterators into m_lookups.
void PhoneDiscovery::drop(Lookup& lookup)
{
    if (lookup.resolve)
        release(lookup.resolve);
    if (lookup.query)
        release(lookup.query);
    if (lookup.answer >= 0)
    {
        m_owner.unwatchSocket(lookup.answer);
        ::close(lookup.answer);
    }
    m_lookups.erase(std::find_if(m_lookups.begin(), m_lookups.end(),
                                 [&](const std::unique_ptr<Lookup>& l) { return l.get() == &lookup; }));
    // The dropped lookup may have had the earliest deadline, or been the last one.
    armTimer();
}

void PhoneDiscovery::expire()
{
    // Reading clears the timer's readiness; unread, it would wake the event loop again and again.
    // It comes first because dropping the last lookup closes m_timer.
    uint64_t ticks = 0;
    (void)!::read(m_timer, &ticks, sizeof ticks);
    const Clock::time_point now = Clock::now();
    // Counts down because unresolved() erases the element at i.
    for (size_t i = m_lookups.size(); i-- > 0;)
    {
        Lookup& lookup = *m_lookups[i];
        if (lookup.deadline <= now)
            unresolved(lookup);
    }
}

// A phone without an address is named, never left out in silence.
void PhoneDiscovery::unresolved(Lookup& lookup)
{
    const std::string shown = visibleName(lookup.name);
    // The host is empty until the resolve has answered, which tells a phone that never answered
    // from one whose host has no known address.
    if (lookup.host.empty())
        m_owner.warning(MobileFormat(
            MobileTr("The phone \"%s\" is not listed: it did not tell where it can be reached").c_str(),
            shown.c_str()));
    else
        m_owner.warning(MobileFormat(
            MobileTr("The phone \"%s\" is not listed: the address of its host %s was not found").c_str(),
            shown.c_str(), visibleName(lookup.host).c_str()));
    drop(lookup);
}

// The timer runs while phones are looked up, until the first of them is due.
void PhoneDiscovery::armTimer()
{
    // Called whenever a lookup is added or dropped. With none left the timer is closed, so an idle
    // discovery watches only its browse.
    if (m_lookups.empty())
    {
        if (m_timer >= 0)
        {
            m_owner.unwatchSocket(m_timer);
            ::close(m_timer);
            m_timer = -1;
        }
        return;
    }
    if (m_timer < 0)
    {
        m_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_timer < 0)
            return;
        m_owner.watchSocket(m_timer);
    }
    Clock::time_point first = m_lookups.front()->deadline;
    for (const auto& lookup : m_lookups)
        first = std::min(first, lookup->deadline);
    // A deadline already past would give a negative wait, and a zero time would disarm the timer;
    // one nanosecond makes it fire at once.
    const auto wait = std::max(std::chrono::duration_cast<std::chrono::nanoseconds>(first - Clock::now()),
                               std::chrono::nanoseconds(1));
    itimerspec when{};
    // Splits the wait into whole seconds and the rest: 4250000000 ns becomes 4 s and 250000000 ns.
    // The interval stays zero, so the timer fires once.
    when.it_value.tv_sec = time_t(wait.count() / 1000000000);
    when.it_value.tv_nsec = long(wait.count() % 1000000000);
    ::timerfd_settime(m_timer, 0, &when, nullptr);
}

std::string PhoneDiscovery::label(const Listed& listed) const
{
    size_t same = 0;
    for (const auto& [key, other] : m_listed)
        same += other.name == listed.name;
    const std::string shown = visibleName(listed.name);
    return same > 1 ? shown + " (" + Dotted(listed.address) + ")" : shown;
}

// Every entry of the name is shown again: with its address while another phone has the name.
void PhoneDiscovery::relabel(const std::string& name)
{
    // Keys already reported are reported again, so the owner must update the entry it has for a
    // key. It must not change the discovery's list from within phoneResolved(), as this loop is
    // still walking it.
    for (const auto& [key, listed] : m_listed)
        if (listed.name == name)
            m_owner.phoneResolved(key, label(listed), listed.address);
}
