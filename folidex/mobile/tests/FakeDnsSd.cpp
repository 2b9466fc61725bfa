// A DNS-SD library with the seven functions the viewer binds and the address query, for the
// discovery tests: browsing, resolving and address queries answer from what the test announces
// through fake_dnssd_announce/withdraw/host, each reference with a pipe of its own as its socket.
#include <dns_sd.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>

// One running browse, resolve or query. The callback that is set tells DNSServiceProcessResult
// what to answer, and a byte in the pipe makes the reference's socket readable.
struct _DNSServiceRef_t
{
    int pipe[2] = {-1, -1};
    DNSServiceBrowseReply browse = nullptr;
    DNSServiceResolveReply resolve = nullptr;
    DNSServiceQueryRecordReply query = nullptr;
    void* context = nullptr;
    std::string name;
};

namespace
{
struct Event
{
    bool add;
    std::string name;
};
// The latest browse, or null. It doesn't own the reference, which DNSServiceRefDeallocate deletes.
_DNSServiceRef_t* g_browser = nullptr;
// Announcements and withdrawals not yet delivered, oldest first. They also gather while nobody
// browses.
std::deque<Event> g_events;
// Host and port by service name, with the port in host byte order. A withdrawal leaves the entry
// in place.
std::map<std::string, std::pair<std::string, uint16_t>> g_targets;
// The address records the library knows, by host name.
std::map<std::string, std::string> g_hosts;

_DNSServiceRef_t* NewRef()
{
    auto* ref = new _DNSServiceRef_t;
    if (::pipe(ref->pipe) != 0)
        ref->pipe[0] = ref->pipe[1] = -1;
    return ref;
}

void Signal(_DNSServiceRef_t* ref)
{
    const char byte = 1;
    (void)!::write(ref->pipe[1], &byte, 1);
}
} // namespace

extern "C"
{
    // The test's controls: a phone appears (resolving to host:port) or goes away.
    void fake_dnssd_announce(const char* name, const char* host, uint16_t port)
    {
        // Stored before the browser is signalled, so a resolve started from the browse callback
        // finds its target.
        g_targets[name] = {host, port};
        g_events.push_back({true, name});
        if (g_browser)
            Signal(g_browser);
    }
    void fake_dnssd_withdraw(const char* name)
    {
        g_events.push_back({false, name});
        if (g_browser)
            Signal(g_browser);
    }
    // The address record of a host name, which the library's address queries answer; a name
    // it does not know is never answered.
    void fake_dnssd_host(const char* host, const char* address)
    {
        // Has to be set before the query starts: DNSServiceQueryRecord looks the name up once, and
        // a later entry doesn't wake it.
        g_hosts[host] = address;
    }
    // Declared here to get C linkage, which the definition below keeps.
    int fake_dnssd_open_refs();
}

namespace
{
// References made and not yet deallocated, so that a test can tell whether they were all given
// back.
int g_open = 0;
}

int fake_dnssd_open_refs()
{
    return g_open;
}

DNSServiceErrorType DNSServiceRegister(DNSServiceRef*, DNSServiceFlags, uint32_t, const char*, const char*,
                                       const char*, const char*, uint16_t, uint16_t, const void*,
                                       DNSServiceRegisterReply, void*)
{
    return kDNSServiceErr_Unsupported;
}

DNSServiceErrorType DNSServiceBrowse(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t, const char* type,
                                     const char*, DNSServiceBrowseReply callBack, void* context)
{
    // Another service type is refused, so a wrong type shows up as an error and not as an empty
    // list.
    if (std::strcmp(type, "_vj-folidex-tftp._udp") != 0)
        return kDNSServiceErr_BadParam;
    *sdRef = g_browser = NewRef();
    g_browser->browse = callBack;
    g_browser->context = context;
    ++g_open;
    // Phones announced before the browse began are delivered too.
    if (!g_events.empty())
        Signal(g_browser);
    return kDNSServiceErr_NoError;
}

#ifndef FAKE_WITHOUT_RESOLVE
// Building with FAKE_WITHOUT_RESOLVE gives a library that lacks this symbol.
DNSServiceErrorType DNSServiceResolve(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t, const char* name,
                                      const char*, const char*, DNSServiceResolveReply callBack,
                                      void* context)
{
    *sdRef = NewRef();
    (*sdRef)->resolve = callBack;
    (*sdRef)->context = context;
    (*sdRef)->name = name;
    ++g_open;
    // The answer is only made ready here; the callback runs later, from DNSServiceProcessResult.
    Signal(*sdRef);
    return kDNSServiceErr_NoError;
}
#endif

DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t,
                                          const char* fullname, uint16_t rrtype, uint16_t rrclass,
                                          DNSServiceQueryRecordReply callBack, void* context)
{
    if (rrtype != kDNSServiceType_A || rrclass != kDNSServiceClass_IN)
        return kDNSServiceErr_BadParam;
    *sdRef = NewRef();
    (*sdRef)->query = callBack;
    (*sdRef)->context = context;
    (*sdRef)->name = fullname;
    ++g_open;
    // For an unknown host the call still succeeds, but the reference's socket never becomes
    // readable.
    if (g_hosts.count(fullname))
        Signal(*sdRef);
    return kDNSServiceErr_NoError;
}

int DNSServiceRefSockFD(DNSServiceRef sdRef)
{
    return sdRef->pipe[0];
}

DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef sdRef)
{
    char byte;
    // Takes one signal. The read blocks on an empty pipe, so this is to be called once the socket
    // is readable.
    if (::read(sdRef->pipe[0], &byte, 1) != 1)
        return kDNSServiceErr_Unknown;
    if (sdRef->browse)
    {
        // One signal delivers the whole queue. After two announcements the second byte is still in
        // the pipe, and the next call finds no events and reports nothing.
        while (!g_events.empty())
        {
            // Copied, because pop_front destroys the queue's element before the callback uses its
            // name.
            const Event event = g_events.front();
            g_events.pop_front();
            sdRef->browse(sdRef, event.add ? kDNSServiceFlagsAdd : 0, 1, kDNSServiceErr_NoError,
                          event.name.c_str(), "_vj-folidex-tftp._udp.", "local.", sdRef->context);
        }
    }
    else if (sdRef->resolve)
    {
        // The name goes in unescaped: "Phone" gives "Phone._vj-folidex-tftp._udp.local.".
        const std::string full = sdRef->name + "._vj-folidex-tftp._udp.local.";
        sdRef->resolve(sdRef, 0, 1, kDNSServiceErr_NoError, full.c_str(),
                       g_targets[sdRef->name].first.c_str(), htons(g_targets[sdRef->name].second), 0, nullptr,
                       sdRef->context);
    }
    else if (sdRef->query)
    {
        in_addr address{};
        inet_pton(AF_INET, g_hosts[sdRef->name].c_str(), &address);
        // The record data is the four bytes of the IPv4 address in network byte order, with a
        // lifetime of 120 seconds.
        sdRef->query(sdRef, kDNSServiceFlagsAdd, 1, kDNSServiceErr_NoError, sdRef->name.c_str(),
                     kDNSServiceType_A, kDNSServiceClass_IN, 4, &address, 120, sdRef->context);
    }
    return kDNSServiceErr_NoError;
}

void DNSServiceRefDeallocate(DNSServiceRef sdRef)
{
    ::close(sdRef->pipe[0]);
    ::close(sdRef->pipe[1]);
    // Forgotten before the delete, so later announcements wait in the queue instead of signalling
    // a freed reference.
    if (sdRef == g_browser)
        g_browser = nullptr;
    --g_open;
    delete sdRef;
}

int DNSServiceConstructFullName(char* fullName, const char* service, const char* regtype, const char* domain)
{
    // No dot is put between type and domain, so the type has to end in one. The buffer must hold
    // kDNSServiceMaxDomainName bytes.
    std::snprintf(fullName, kDNSServiceMaxDomainName, "%s.%s%s", service, regtype, domain);
    return kDNSServiceErr_NoError;
}
