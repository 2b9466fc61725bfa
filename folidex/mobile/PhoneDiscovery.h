// The discovery of the phones on the local network that run the viewer's companion app: DNS-SD
// browsing for their TFTP receiver and resolving each one to an IPv4 address and port, through
// the DNS-SD library of Avahi's Bonjour compatibility, loaded at run time.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _DNSServiceRef_t;

class PhoneDiscovery
{
public:
    static constexpr const char* kServiceType = "_vj-folidex-tftp._udp";
    static constexpr const char* kLibrary = "libdns_sd.so.1";
    /// At most this many phones are listed (and as many looked up at a time).
    static constexpr size_t kMaxPhones = 64;

    /// What the discovery tells the window that shows its results.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        /// A socket to watch for reading; onSocketReady when it is readable.
        virtual void watchSocket(int fd) = 0;
        virtual void unwatchSocket(int fd) = 0;
        /// A phone found or found again: `key` (its full name and address) names its entry, an
        /// earlier entry of the same key is replaced. The label shows control characters as
        /// escapes, and the address when another phone announces the same name.
        virtual void phoneResolved(const std::string& key, const std::string& label,
                                   const sockaddr_in& address) = 0;
        virtual void phoneRemoved(const std::string& key) = 0;
        virtual void warning(const std::string& text) = 0;
    };

    /// `library` is the DNS-SD library to load (the system's unless a test names another).
    explicit PhoneDiscovery(Owner& owner, std::string library = kLibrary);
    ~PhoneDiscovery();
    PhoneDiscovery(const PhoneDiscovery&) = delete;
    PhoneDiscovery& operator=(const PhoneDiscovery&) = delete;

    /// Starts browsing; false when the library is missing or browsing failed (the user is then
    /// told with notInstalledText()).
    bool start();
    /// A watched socket `fd` is readable: its results are processed.
    void onSocketReady(int fd);
    void stop();
    /// How long a phone may take from its announcement to its address before the warning
    /// names it (5 seconds).
    void setLookupWait(std::chrono::milliseconds wait) { m_lookupWait = wait; }

    static std::string notInstalledText();
    /// A service name as the list shows it: control characters and direction overrides as
    /// visible escapes, "???" for an empty name or one that is no UTF-8.
    static std::string visibleName(const std::string& name);

    // Called by the library's reply functions.
    void browseReply(unsigned flags, uint32_t interfaceIndex, int error, const char* name, const char* type,
                     const char* domain);
    void resolveReply(_DNSServiceRef_t* ref, int error, const char* fullName, const char* host,
                      uint16_t port);
    void queryReply(_DNSServiceRef_t* ref, unsigned flags, int error, uint16_t type, uint16_t length,
                    const void* data);

    struct Binding;

private:
    using Clock = std::chrono::steady_clock;
    // One announced phone on its way to an address.
    struct Lookup
    {
        std::string fullName, name, host;
        uint32_t interfaceIndex = 0;
        uint16_t port = 0; // network order
        _DNSServiceRef_t* resolve = nullptr;
        _DNSServiceRef_t* query = nullptr;
        int answer = -1; // the name service's answer, looked up on a thread of its own
        Clock::time_point deadline;
    };
    struct Listed
    {
        std::string fullName, name;
        uint32_t interfaceIndex = 0;
        sockaddr_in address{};
    };

    void add(_DNSServiceRef_t* ref);
    void release(_DNSServiceRef_t* ref);
    Lookup* lookupOf(_DNSServiceRef_t* ref);
    void lookUpHost(Lookup& lookup);
    void lookUpByName(Lookup& lookup);
    void hostAnswered(int fd);
    void found(Lookup& lookup, const sockaddr_in& address);
    void unresolved(Lookup& lookup);
    void drop(Lookup& lookup);
    void expire();
    void armTimer();
    void relabel(const std::string& name);
    std::string label(const Listed& listed) const;

    Owner& m_owner;
    std::string m_library;
    const Binding* m_binding = nullptr;
    std::vector<_DNSServiceRef_t*> m_active;
    std::vector<std::unique_ptr<Lookup>> m_lookups;
    std::map<std::string, Listed> m_listed;
    std::chrono::milliseconds m_lookupWait{5000};
    int m_timer = -1;
    bool m_fullWarned = false;
};
