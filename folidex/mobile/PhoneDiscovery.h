// The discovery of the phones on the local network that run the viewer's companion app: DNS-SD
// browsing for their TFTP receiver and resolving each one to an IPv4 address and port, through
// the DNS-SD library of Avahi's Bonjour compatibility, loaded at run time.
#pragma once

#include <netinet/in.h>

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

    /// What the discovery tells the window that shows its results.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        /// The library's socket to watch for reading; onSocketReady when it is readable.
        virtual void watchSocket(int fd) = 0;
        virtual void unwatchSocket(int fd) = 0;
        /// A phone found or found again (the same full name replaces the earlier entry).
        virtual void phoneResolved(const std::string& fullName, const std::string& label,
                                   const sockaddr_in& address) = 0;
        virtual void phoneRemoved(const std::string& fullName) = 0;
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
    /// The library's socket `fd` is readable: its results are processed.
    void onSocketReady(int fd);
    void stop();

    static std::string notInstalledText();

    // Called by the library's reply functions.
    void browseReply(unsigned flags, uint32_t interfaceIndex, int error, const char* name, const char* type,
                     const char* domain);
    void resolveReply(_DNSServiceRef_t* ref, int error, const char* fullName, const char* host,
                      uint16_t port);

    struct Binding;

private:
    void add(_DNSServiceRef_t* ref);
    void release(_DNSServiceRef_t* ref);

    Owner& m_owner;
    std::string m_library;
    const Binding* m_binding = nullptr;
    std::vector<_DNSServiceRef_t*> m_active;
    std::map<std::string, std::string> m_names;
};
