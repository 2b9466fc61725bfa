/*
 * Asks the CUPS server about printers and keeps the chosen paper, source, orientation and
 * resolution as a small text block in the caller's PrinterChoice. Functions build a Destination,
 * which opens its own Connection and looks the printer up; the answers become paper and source
 * numbers, field bits or pixel measures. How long a question may take comes from limits held per
 * thread, which PrintServerWait sets and a connection copies when it opens, so the wait has to be
 * in place first. The two outputs at the end take a finished PDF: one streams it to a print job,
 * the other copies it to a path.
 */
#include "folidex/printing/PrinterAccess.h"

#include "platform/win/Geometry.h"

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>

namespace folidex
{
namespace
{
// Marks a settings block as written by toBytes. FromBytes refuses a block without it, so a change
// here makes stored settings unreadable, and EnsureDeviceSettings then replaces them with the
// printer's defaults.
constexpr char kSettingsMagic[] = "FolidexPrinterSettings 1\n";
constexpr int kDefaultResolution = 600;
constexpr char kInvalidPrinterName[] = "The printer name is invalid.";
/// How often a wait for the print server looks at its limits, in seconds.
constexpr double kWaitPeriod = 0.1;

using Clock = std::chrono::steady_clock;

/// The limits of this thread's waits for the print server (PrintServerWait).
struct WaitLimits
{
    double seconds = kPrintServerWait;
    const std::atomic<bool>* cancel = nullptr;
};
// Kept per thread, so a wait set for a print run on one thread does not shorten or cancel
// questions asked on another.
thread_local WaitLimits t_limits;

bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

/// A connection of its own to the print server: each wait for an answer ends when the server
/// has been silent for the thread's limit, or at once when the thread's run is cancelled.
class Connection
{
public:
    /// None when the server cannot be reached, or does not answer, within the limit.
    static std::unique_ptr<Connection> Open()
    {
        // The limits are copied once and the clock starts here: the probe, its answer and the
        // second connection share one allowance. With a limit of 5 seconds, a probe that uses 2
        // leaves 3 for the rest.
        const WaitLimits limits = t_limits;
        const auto watched = Clock::now();
        const auto left = [&]
        { return limits.seconds - std::chrono::duration<double>(Clock::now() - watched).count(); };
        // A server that takes the connection may still not answer (a stopped cupsd). It is
        // asked the plainest question first, over a connection of its own, in short waits that
        // look at the cancel, so that no call of the printing system waits on it.
        // (An encrypted connection has answered its handshake already.)
        http_t* probe = Connect(limits, left);
        const bool answers = probe && (httpIsEncrypted(probe) || Answers(httpGetFd(probe), limits, left));
        if (probe)
            httpClose(probe);
        http_t* http = answers ? Connect(limits, left) : nullptr;
        if (!http)
            return nullptr;
        return std::unique_ptr<Connection>(new Connection(http, limits));
    }
    ~Connection() { httpClose(m_http); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* http() const { return m_http; }
    /// The server fell silent (or the run was cancelled) during a request.
    bool gaveUp() const { return m_gaveUp; }

private:
    template <class Left> static http_t* Connect(const WaitLimits& limits, const Left& left)
    {
        int cancel = 0;
        http_t* http = nullptr;
        // A cancel during the connection's own wait is looked at between short tries.
        while (!http && !Cancelled(limits.cancel) && left() > 0)
        {
            // A try lasts at most 0.5 seconds (five periods), or what is left of the limit, so a
            // cancel is noticed about that soon. The lower bound of 1 keeps a tiny remainder from
            // becoming a timeout of 0 milliseconds.
            const double attempt = std::min(left(), kWaitPeriod * 5);
            const auto tried = Clock::now();
            http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                std::max(1, int(attempt * 1000)), &cancel);
            // Refused, or no such server: an attempt that ends early is not tried again.
            if (!http && std::chrono::duration<double>(Clock::now() - tried).count() < attempt * 0.9)
                break;
        }
        return http;
    }
    /// Whether the server says anything at all to an HTTP OPTIONS request.
    template <class Left> static bool Answers(int fd, const WaitLimits& limits, const Left& left)
    {
        static constexpr char kRequest[] =
            "OPTIONS * HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        // The size leaves out the string's closing zero. MSG_NOSIGNAL turns a connection already
        // closed by the server into a failed send instead of a SIGPIPE, which by default ends the
        // process.
        if (fd < 0 || ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) != ssize_t(sizeof kRequest - 1))
            return false;
        while (!Cancelled(limits.cancel) && left() > 0)
        {
            pollfd wait{fd, POLLIN, 0};
            // Waits a tenth of a second at a time, so the loop condition soon sees a cancel or the
            // end of the limit. A timeout (0) and an interrupted call (EINTR) both go round again.
            const int ready = ::poll(&wait, 1, int(kWaitPeriod * 1000));
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready > 0)
            {
                char first = 0;
                // One byte is enough, whatever it says; a server that closes without a word gives
                // 0 here and counts as not answering.
                return ::recv(fd, &first, 1, 0) == 1;
            }
        }
        return false;
    }

    Connection(http_t* http, WaitLimits limits) : m_http(http), m_limits(limits)
    {
        // CUPS calls OnTimeout when the server has been silent for 0.1 seconds and goes on waiting
        // while it returns 1. The object's address is registered, so the object must not move; the
        // deleted copies keep that true.
        httpSetTimeout(m_http, kWaitPeriod, &Connection::OnTimeout, this);
    }
    // Adds up the silence over repeated calls. The first call comes after one period has already
    // passed, so the silence is dated 0.1 seconds back. With a limit of 1 second, the calls at
    // 0.1, 0.2 and so on return 1 until about 1.0, where the wait ends. A call more than 0.3
    // seconds after the previous one starts the count anew.
    static int OnTimeout(http_t*, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (self->m_gaveUp)
            return 0; // a request tried again after the server fell silent is not waited for
        const auto now = Clock::now();
        // A call long after the previous one belongs to a new wait: the server answered between.
        if (now - self->m_lastCall > std::chrono::duration<double>(kWaitPeriod * 3))
            self->m_silentSince =
                now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kWaitPeriod));
        self->m_lastCall = now;
        const bool goOn =
            !Cancelled(self->m_limits.cancel) &&
            std::chrono::duration<double>(now - self->m_silentSince).count() < self->m_limits.seconds;
        // Once set, this stays set: later requests on this connection end at their first timeout,
        // and gaveUp lets callers tell silence from a refusal.
        self->m_gaveUp = self->m_gaveUp || !goOn;
        return goOn ? 1 : 0;
    }

    http_t* m_http;
    WaitLimits m_limits;
    Clock::time_point m_lastCall{}, m_silentSince{};
    bool m_gaveUp = false;
};

// Reads the thread's limits at the moment of the throw, so it has to be called while the run's
// PrintServerWait is still in force; otherwise a cancelled run would be reported as a silent
// server.
[[noreturn]] void ThrowNoAnswer()
{
    if (Cancelled(t_limits.cancel))
        throw PrintCancelled();
    throw PrinterError(PrintServerNoAnswer(PrintServerName()));
}

/// One CUPS destination with its printer information, freed with the object.
class Destination
{
public:
    /// With `loud`, a server that does not answer throws PrinterError (PrintCancelled when the
    /// run was cancelled); otherwise the destination is only not found.
    explicit Destination(const std::string& name, bool loud = false) : m_connection(Connection::Open())
    {
        if (!m_connection)
        {
            if (loud && !name.empty())
                ThrowNoAnswer();
            return;
        }
        m_http = m_connection->http();
        // An empty name asks for the connection alone, as ListPrinters and DefaultPrinter do; they
        // look at http() afterwards.
        if (name.empty())
            return;
        // "office/draft" gives the printer "office" and its instance "draft"; without a slash the
        // instance stays empty and is passed as null.
        const size_t slash = name.find('/');
        const std::string base = name.substr(0, slash);
        const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        m_dest = cupsGetNamedDest(m_http, base.c_str(), instance.empty() ? nullptr : instance.c_str());
        if (m_dest)
            m_info = cupsCopyDestInfo(m_http, m_dest);
        // Only silence or a cancel throws here. A server that answered but does not know the
        // printer leaves the object false, and the caller decides what that means.
        if (loud && !*this && m_connection->gaveUp())
            ThrowNoAnswer();
    }
    ~Destination()
    {
        if (m_info)
            cupsFreeDestInfo(m_info);
        if (m_dest)
            cupsFreeDests(1, m_dest);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    explicit operator bool() const { return m_dest && m_info; }
    cups_dest_t* dest() const { return m_dest; }
    cups_dinfo_t* info() const { return m_info; }
    http_t* http() const { return m_http; }
    /// The server fell silent (or the run was cancelled) during a request.
    bool gaveUp() const { return m_connection && m_connection->gaveUp(); }

    ipp_attribute_t* supported(const char* option) const
    {
        return cupsFindDestSupported(m_http, m_dest, m_info, option);
    }
    ipp_attribute_t* defaultOf(const char* option) const
    {
        return cupsFindDestDefault(m_http, m_dest, m_info, option);
    }

    /// The papers in the printer's order.
    std::vector<cups_size_t> media() const
    {
        // Papers that cannot be read are left out, so a paper's number is its place in this list
        // plus one, not CUPS's own index.
        std::vector<cups_size_t> sizes;
        const int count = cupsGetDestMediaCount(m_http, m_dest, m_info, CUPS_MEDIA_FLAGS_DEFAULT);
        for (int i = 0; i < count; ++i)
        {
            cups_size_t size{};
            if (cupsGetDestMediaByIndex(m_http, m_dest, m_info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
                sizes.push_back(size);
        }
        return sizes;
    }
    /// The printer's own name of the paper; without one the common name of the standard size
    /// ("Letter", "A4"), else its size in millimetres.
    std::string mediaName(cups_size_t& size) const
    {
        // The printer's names come over CUPS's own connection, which fetches the printer's
        // strings where the printer says they are (the server has just answered).
        const char* name =
            cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, m_dest, m_info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
        if (name && *name && std::strcmp(name, size.media) != 0)
            return name;
        std::string text;
        if (pwg_media_t* pwg = pwgMediaForPWG(size.media); pwg && pwg->ppd)
            text = pwg->ppd;
        else
        {
            // CUPS gives sizes in hundredths of a millimetre: 21000 by 29700 reads "210 x 297 mm".
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g x %g mm", size.width / 100.0, size.length / 100.0);
            text = buffer;
        }
        if (std::strstr(size.media, "borderless"))
            text += " (borderless)";
        return text;
    }
    /// The keywords of "media-source" in the printer's order.
    std::vector<std::string> sources() const
    {
        std::vector<std::string> keywords;
        if (ipp_attribute_t* attr = supported(CUPS_MEDIA_SOURCE))
            for (int i = 0, n = ippGetCount(attr); i < n; ++i)
                if (const char* k = ippGetString(attr, i, nullptr))
                    keywords.emplace_back(k);
        return keywords;
    }
    /// The printer's own name of the source; without one the keyword in words ("tray-1" gives
    /// "Tray 1").
    std::string sourceName(const std::string& keyword) const
    {
        const char* name =
            cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, m_dest, m_info, CUPS_MEDIA_SOURCE, keyword.c_str());
        if (name && *name && keyword != name)
            return name;
        std::string text = keyword;
        for (char& c : text)
            if (c == '-' || c == '_')
                c = ' ';
        if (!text.empty())
            text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        return text;
    }
    // Both directions must be offered; a printer that lists only one gives no choice, and
    // MakeOrientation then does not turn its paper.
    bool hasOrientation() const
    {
        ipp_attribute_t* attr = supported(CUPS_ORIENTATION);
        if (!attr)
            return false;
        bool portrait = false, landscape = false;
        for (int i = 0, n = ippGetCount(attr); i < n; ++i)
        {
            const int v = ippGetInteger(attr, i);
            portrait = portrait || v == IPP_ORIENT_PORTRAIT;
            landscape = landscape || v == IPP_ORIENT_LANDSCAPE;
        }
        return portrait && landscape;
    }
    std::vector<int> resolutions() const
    {
        // The default goes in first, so front() is the resolution used where none is chosen; the
        // supported ones follow without duplicates. Only the horizontal value counts: 600 x 1200
        // is listed as 600.
        std::vector<int> dpi;
        if (ipp_attribute_t* attr = defaultOf("printer-resolution"))
        {
            int y = 0;
            ipp_res_t units{};
            const int x = ippGetResolution(attr, 0, &y, &units);
            if (x > 0)
                dpi.push_back(units == IPP_RES_PER_CM ? MulDiv(x, 254, 100) : x);
        }
        if (ipp_attribute_t* attr = supported("printer-resolution"))
            for (int i = 0, n = ippGetCount(attr); i < n; ++i)
            {
                int y = 0;
                ipp_res_t units{};
                int x = ippGetResolution(attr, i, &y, &units);
                // Dots per centimetre become dots per inch before the comparison: 100 gives 254.
                if (units == IPP_RES_PER_CM)
                    x = MulDiv(x, 254, 100);
                if (x > 0 && std::find(dpi.begin(), dpi.end(), x) == dpi.end())
                    dpi.push_back(x);
            }
        return dpi;
    }

private:
    std::unique_ptr<Connection> m_connection;
    http_t* m_http = nullptr;
    cups_dest_t* m_dest = nullptr;
    cups_dinfo_t* m_info = nullptr;
};

std::string Cut(const std::string& text, size_t length)
{
    return text.substr(0, length);
}

DeviceSettings SettingsOf(const PrinterChoice& choice)
{
    // An empty or unreadable block gives the default settings, so callers can change one field
    // without checking first.
    return DeviceSettings::FromBytes(choice.settings).value_or(DeviceSettings{});
}

/// Hundredths of a millimetre to pixels at `dpi`.
int ToPixels(int hundredthsMm, int dpi)
{
    // An inch is 2540 hundredths of a millimetre, so at 254 dpi the A4 width of 21000 gives 2100
    // pixels.
    return MulDiv(hundredthsMm, dpi, 2540);
}

std::string CupsMessage(const char* what)
{
    const char* text = cupsLastErrorString();
    return std::string(what) + (text && *text ? std::string(": ") + text : std::string());
}
} // namespace

std::vector<uint8_t> DeviceSettings::toBytes() const
{
    std::ostringstream out;
    out << kSettingsMagic << "fields=" << fields << '\n'
        << "orientation=" << orientation << '\n'
        << "paper=" << paperSize << '\n'
        << "bin=" << defaultSource << '\n'
        << "media=" << media << '\n'
        << "source=" << source << '\n'
        << "resolution=" << resolution << '\n';
    const std::string text = out.str();
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<DeviceSettings> DeviceSettings::FromBytes(const std::vector<uint8_t>& bytes)
{
    const std::string text(bytes.begin(), bytes.end());
    const size_t magic = std::strlen(kSettingsMagic);
    if (text.compare(0, magic, kSettingsMagic) != 0)
        return std::nullopt;
    // A key that is missing keeps its default value; a line without '=', an unknown key or a
    // number out of range discards the whole block, not only the line. A key added to toBytes
    // therefore has to be added here too.
    DeviceSettings s;
    std::istringstream in(text.substr(magic));
    std::string line;
    const auto number = [](const std::string& v, long low, long high) -> std::optional<long>
    {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(v.c_str(), &end, 10);
        // Accepts a value only when the whole of it is a number: "12x" stops strtol at the x, and
        // a value too large for long sets errno, which is why errno is cleared first.
        if (v.empty() || *end || errno || n < low || n > high)
            return std::nullopt;
        return n;
    };
    while (std::getline(in, line))
    {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        std::optional<long> n;
        if (key == "media")
            s.media = value;
        else if (key == "source")
            s.source = value;
        else if (key == "fields" && (n = number(value, 0, 0xffffffffL)))
            s.fields = uint32_t(*n);
        else if (key == "orientation" && (n = number(value, 1, 2)))
            s.orientation = int(*n);
        else if (key == "paper" && (n = number(value, 0, 32767)))
            s.paperSize = int(*n);
        else if (key == "bin" && (n = number(value, 0, 32767)))
            s.defaultSource = int(*n);
        else if (key == "resolution" && (n = number(value, 0, 100000)))
            s.resolution = int(*n);
        else
            return std::nullopt;
    }
    return s;
}

std::string PrintServerName()
{
    const char* server = cupsServer();
    std::string name = server && *server ? server : "localhost";
    // A host is named with its port, unless it is the usual one; a socket by its path.
    if (name[0] != '/' && name.find(':') == std::string::npos && ippPort() != 631)
        name += ":" + std::to_string(ippPort());
    return name;
}

std::string PrintServerNoAnswer(const std::string& server)
{
    return "The print server " + server + " does not answer.";
}

// Saves the limits in force before replacing them, so waits can be nested: the destructor brings
// the outer ones back. It acts on the current thread and on connections opened afterwards; an open
// connection keeps the limits it copied.
PrintServerWait::PrintServerWait(double seconds, const std::atomic<bool>* cancel)
    : m_seconds(t_limits.seconds), m_cancel(t_limits.cancel)
{
    t_limits = WaitLimits{seconds, cancel};
}

PrintServerWait::~PrintServerWait()
{
    t_limits = WaitLimits{m_seconds, m_cancel};
}

void CheckPrintServer()
{
    // The connection is closed again at once; opening it already includes waiting for an answer.
    if (!Connection::Open())
        ThrowNoAnswer();
}

std::vector<std::string> ListPrinters()
{
    const Destination d(std::string{});
    if (!d.http())
        return {};
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(d.http(), &dests);
    std::vector<std::string> names;
    // An instance is written as "name/instance", the form that Destination splits again.
    for (int i = 0; i < count; ++i)
        names.push_back(dests[i].instance ? std::string(dests[i].name) + "/" + dests[i].instance
                                          : dests[i].name);
    cupsFreeDests(count, dests);
    return names;
}

std::string DefaultPrinter()
{
    const Destination d(std::string{});
    if (!d.http())
        return {};
    cups_dest_t* dest = cupsGetNamedDest(d.http(), nullptr, nullptr);
    if (!dest)
        return {};
    std::string name = dest->instance ? std::string(dest->name) + "/" + dest->instance : dest->name;
    cupsFreeDests(1, dest);
    return name;
}

// Fills empty or foreign settings with the printer's defaults and leaves readable ones as they
// are, without asking the server. With `quiet` an unreachable or unknown printer gives false;
// otherwise it throws. A choice without a name gives false in both cases.
bool EnsureDeviceSettings(PrinterChoice& choice, bool quiet)
{
    if (choice.name.empty())
        return false;
    // Settings of another program (a stored Windows block) cannot be sent: the printer's
    // defaults take their place.
    if (!choice.settings.empty() && DeviceSettings::FromBytes(choice.settings))
        return true;
    const Destination d(choice.name, !quiet);
    if (!d)
    {
        if (quiet)
            return false;
        throw PrinterError(kInvalidPrinterName);
    }
    DeviceSettings s;
    const std::vector<cups_size_t> media = d.media();
    cups_size_t fallback{};
    if (!media.empty() || cupsGetDestMediaDefault(d.http(), d.dest(), d.info(), 0, &fallback))
    {
        cups_size_t wanted{};
        if (!cupsGetDestMediaDefault(d.http(), d.dest(), d.info(), CUPS_MEDIA_FLAGS_DEFAULT, &wanted))
            wanted = media.empty() ? fallback : media.front();
        s.fields |= kFieldPaperSize;
        s.media = wanted.media;
        // The number is the paper's place counted from 1, as PaperSizes gives it; a default paper
        // missing from the list is known by its name alone.
        for (size_t i = 0; i < media.size(); ++i)
            if (media[i].media == s.media)
                s.paperSize = int(i + 1);
    }
    const std::vector<std::string> sources = d.sources();
    if (!sources.empty())
    {
        s.fields |= kFieldDefaultSource;
        ipp_attribute_t* def = d.defaultOf(CUPS_MEDIA_SOURCE);
        const char* keyword = def ? ippGetString(def, 0, nullptr) : nullptr;
        s.source = keyword ? keyword : sources.front();
        const auto at = std::find(sources.begin(), sources.end(), s.source);
        // With the sources "auto" and "tray-1", a default of "tray-1" gets number 2; a default
        // that is not listed gets 0 and is still kept by its keyword.
        s.defaultSource = at == sources.end() ? 0 : int(at - sources.begin() + 1);
    }
    if (d.hasOrientation())
    {
        s.fields |= kFieldOrientation;
        ipp_attribute_t* def = d.defaultOf(CUPS_ORIENTATION);
        s.orientation = def && ippGetInteger(def, 0) == IPP_ORIENT_LANDSCAPE ? kOrientationLandscape
                                                                             : kOrientationPortrait;
    }
    const std::vector<int> dpi = d.resolutions();
    s.resolution = dpi.empty() ? kDefaultResolution : dpi.front();
    choice.settings = s.toBytes();
    return true;
}

uint32_t SupportedFields(const std::string& printerName)
{
    // Not loud: an unknown printer or a silent server gives 0, the same as a printer without
    // choices.
    const Destination d(printerName);
    if (!d)
        return 0;
    uint32_t fields = 0;
    if (!d.media().empty())
        fields |= kFieldPaperSize | kFieldPaperLength | kFieldPaperWidth;
    if (!d.sources().empty())
        fields |= kFieldDefaultSource;
    if (d.hasOrientation())
        fields |= kFieldOrientation;
    return fields;
}

std::vector<PaperEntry> PaperSizes(const PrinterChoice& choice)
{
    const Destination d(choice.name);
    std::vector<PaperEntry> papers;
    if (!d)
        return papers;
    std::vector<cups_size_t> media = d.media();
    // Numbers start at 1 and stop at 32767, the largest that int16_t holds. SetPaperSize counts in
    // the same order, so a number stays valid as long as the printer lists the same papers.
    for (size_t i = 0; i < media.size() && i < 32767; ++i)
        papers.push_back(PaperEntry{int16_t(i + 1), Cut(d.mediaName(media[i]), kPaperNameLength)});
    return papers;
}

std::vector<PaperEntry> PaperSources(const PrinterChoice& choice)
{
    const Destination d(choice.name);
    std::vector<PaperEntry> bins;
    if (!d)
        return bins;
    const std::vector<std::string> sources = d.sources();
    for (size_t i = 0; i < sources.size() && i < 32767; ++i)
        bins.push_back(PaperEntry{int16_t(i + 1), Cut(d.sourceName(sources[i]), kBinNameLength)});
    return bins;
}

std::vector<int> PrinterResolutions(const std::string& printerName)
{
    const Destination d(printerName);
    return d ? d.resolutions() : std::vector<int>{};
}

void SetPaperSize(PrinterChoice& choice, int number)
{
    const Destination d(choice.name, true);
    if (!d)
        throw PrinterError(kInvalidPrinterName);
    const std::vector<cups_size_t> media = d.media();
    if (number < 1 || size_t(number) > media.size())
        throw PrinterError("The printer has no paper size " + std::to_string(number) + ".");
    DeviceSettings s = SettingsOf(choice);
    // A numbered paper replaces a length and width given separately, so their bits are cleared;
    // the orientation and source stay as they were.
    s.fields = (s.fields | kFieldPaperSize) & ~uint32_t(kFieldPaperLength | kFieldPaperWidth);
    s.paperSize = number;
    s.media = media[size_t(number - 1)].media;
    choice.settings = s.toBytes();
}

void SetPaperSource(PrinterChoice& choice, int number)
{
    const Destination d(choice.name, true);
    if (!d)
        throw PrinterError(kInvalidPrinterName);
    const std::vector<std::string> sources = d.sources();
    if (number < 1 || size_t(number) > sources.size())
        throw PrinterError("The printer has no paper source " + std::to_string(number) + ".");
    DeviceSettings s = SettingsOf(choice);
    s.fields |= kFieldDefaultSource;
    s.defaultSource = number;
    // Both are kept: deliver sends the keyword, while the number matches the list of PaperSources.
    s.source = sources[size_t(number - 1)];
    choice.settings = s.toBytes();
}

// Compares the measured paper with the wanted shape and changes the orientation only when they
// differ. Two rounds are enough: the first may have to add a missing orientation field, and the
// second measures again and flips it if the paper still lies the wrong way. False means that there
// are no settings yet, the paper could not be measured or the printer offers no choice of
// orientation.
bool MakeOrientation(PrinterChoice& choice, bool landscape)
{
    if (choice.settings.empty())
        return false;
    for (int round = 0; round < 2; ++round)
    {
        DeviceMetrics m;
        try
        {
            m = PrinterMetrics(choice);
        }
        catch (const std::exception&)
        {
            return false;
        }
        DeviceSettings s = SettingsOf(choice);
        const int w = m.paper.width(), h = m.paper.height();
        if (w == h)
        {
            if (s.fields & kFieldOrientation)
            {
                s.orientation = kOrientationPortrait;
                choice.settings = s.toBytes();
            }
            return true;
        }
        if (landscape ? w > h : w < h)
            return true;
        if (!(SupportedFields(choice.name) & kFieldOrientation))
            return false;
        if (s.fields & kFieldOrientation)
        {
            // Flips what is set instead of writing the wanted value, because a paper that is wide
            // by itself becomes upright through the landscape setting.
            s.orientation =
                s.orientation == kOrientationLandscape ? kOrientationPortrait : kOrientationLandscape;
            choice.settings = s.toBytes();
            return true;
        }
        s.fields |= kFieldOrientation;
        // Upright A4 measures w < h, so landscape is written and the second round finds it wide. A
        // paper that is wide by itself gets portrait, still measures wide, and is flipped in the
        // second round.
        s.orientation = w > h ? kOrientationPortrait : kOrientationLandscape;
        choice.settings = s.toBytes();
    }
    return false;
}

DeviceMetrics PrinterMetrics(const PrinterChoice& choice)
{
    const Destination d(choice.name, true);
    if (!d)
        throw PrinterError(kInvalidPrinterName);
    const DeviceSettings s = SettingsOf(choice);
    cups_size_t size{};
    bool found = !s.media.empty() && cupsGetDestMediaByName(d.http(), d.dest(), d.info(), s.media.c_str(),
                                                            CUPS_MEDIA_FLAGS_DEFAULT, &size);
    // A stored paper that the printer does not know is measured as its default paper; the settings
    // themselves are not changed.
    if (!found)
        found = cupsGetDestMediaDefault(d.http(), d.dest(), d.info(), CUPS_MEDIA_FLAGS_DEFAULT, &size);
    if (!found)
        throw PrinterError(CupsMessage("The printer gives no paper size"));
    int dpi = s.resolution;
    if (dpi <= 0)
    {
        const std::vector<int> offered = d.resolutions();
        dpi = offered.empty() ? kDefaultResolution : offered.front();
    }
    int width = size.width, length = size.length;
    int left = size.left, top = size.top, right = size.right, bottom = size.bottom;
    if ((s.fields & kFieldOrientation) && s.orientation == kOrientationLandscape)
    {
        // Turned a quarter counter-clockwise: the paper's bottom edge becomes its left one.
        std::swap(width, length);
        // The margins are copied first, since the assignments overwrite values that later ones
        // still need. Left 300, top 500, right 400 and bottom 1200 become left 1200, top 300,
        // right 500 and bottom 400.
        const int l = left, t = top, r = right, b = bottom;
        left = b, top = l, right = t, bottom = r;
    }
    DeviceMetrics m;
    m.resolutionX = m.resolutionY = dpi;
    m.paper = PixelRect{0, 0, ToPixels(width, dpi), ToPixels(length, dpi)};
    // Margins are subtracted before the conversion. At 254 dpi an A4 sheet of 21000 by 29700 with
    // margins of 500 is 2100 by 2970 pixels, printable from 50 to 2050 across and from 50 to 2920
    // down.
    m.printable = PixelRect{ToPixels(left, dpi), ToPixels(top, dpi), ToPixels(width - right, dpi),
                            ToPixels(length - bottom, dpi)};
    return m;
}

void CupsOutput::prepare(const PrinterChoice&)
{
    const PrintServerWait wait(kPrintServerWait, m_cancel);
    CheckPrintServer();
}

void CupsOutput::deliver(const std::string& pdfPath, const PrinterChoice& printer, const std::string& title)
{
    // A long document keeps the server busy for a while: it may stay silent longer than for a
    // question, and a cancel still ends the wait at once.
    const PrintServerWait wait(kPrintServerWait * 10, m_cancel);
    // Opened after the wait is set, since the connection copies the limits when it opens.
    const Destination d(printer.name, true);
    if (!d)
        throw PrinterError(kInvalidPrinterName);
    const DeviceSettings s = SettingsOf(printer);
    cups_option_t* options = nullptr;
    int count = 0;
    if (!s.media.empty())
        count = cupsAddOption(CUPS_MEDIA, s.media.c_str(), count, &options);
    if (!s.source.empty())
        count = cupsAddOption(CUPS_MEDIA_SOURCE, s.source.c_str(), count, &options);
    if (s.resolution > 0)
        count = cupsAddOption("printer-resolution", (std::to_string(s.resolution) + "dpi").c_str(), count,
                              &options);
    int job = 0;
    const ipp_status_t created =
        cupsCreateDestJob(d.http(), d.dest(), d.info(), &job, title.c_str(), count, options);
    cupsFreeOptions(count, options);
    // A status up to IPP_STATUS_OK_CONFLICTING counts as success, even when some options conflict.
    // Silence is told apart first, so that a cancelled run ends with PrintCancelled and not with a
    // printer error.
    if ((created > IPP_STATUS_OK_CONFLICTING || job <= 0) && d.gaveUp())
        ThrowNoAnswer();
    if (created > IPP_STATUS_OK_CONFLICTING || job <= 0)
        throw PrinterError(CupsMessage("The printer did not take the document"));
    // Ends a job that was created but not completely delivered. It throws in both branches, so the
    // code after a call of it is not reached.
    const auto cancel = [&](const char* what)
    {
        // Read before the cancelling requests below, which can replace CUPS's last error with
        // their own.
        const std::string text = CupsMessage(what);
        const bool silent = d.gaveUp();
        {
            // The job is cancelled over a connection of its own, waiting only briefly.
            const PrintServerWait brief(1.0);
            // The first connection may be the silent one, so it is not used for the cancel.
            const Destination again(std::string{});
            if (again.http())
                cupsCancelDestJob(again.http(), d.dest(), job);
        }
        // The brief wait has ended with its block, so ThrowNoAnswer reads the run's own cancel
        // flag again.
        if (silent || Cancelled(m_cancel))
            ThrowNoAnswer();
        throw PrinterError(text);
    };
    if (cupsStartDestDocument(d.http(), d.dest(), d.info(), job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                              1) != HTTP_STATUS_CONTINUE)
        cancel("The printer did not take the document");
    std::ifstream in(pdfPath, std::ios::binary);
    if (!in)
    {
        // The document was already started, so it is finished before the job is cancelled, here
        // and in the loop below.
        cupsFinishDestDocument(d.http(), d.dest(), d.info());
        cancel("The document could not be read");
    }
    std::vector<char> block(64 * 1024);
    // The last read comes up short and ends the loop, but its bytes are still sent: 150000 bytes
    // go out as 65536, 65536 and 18928. A length that is a multiple of the block gives one more
    // read of 0 bytes, which is skipped.
    while (in)
    {
        if (Cancelled(m_cancel))
        {
            cupsFinishDestDocument(d.http(), d.dest(), d.info());
            cancel("The document was not sent");
        }
        in.read(block.data(), std::streamsize(block.size()));
        const std::streamsize got = in.gcount();
        if (got > 0 && cupsWriteRequestData(d.http(), block.data(), size_t(got)) != HTTP_STATUS_CONTINUE)
        {
            cupsFinishDestDocument(d.http(), d.dest(), d.info());
            cancel("The document could not be sent to the printer");
        }
    }
    if (cupsFinishDestDocument(d.http(), d.dest(), d.info()) > IPP_STATUS_OK_CONFLICTING)
        cancel("The printer did not take the document");
    // Set only after the whole document was accepted, so a failed delivery leaves the earlier
    // value.
    m_jobId = job;
}

void PdfFileOutput::deliver(const std::string& pdfPath, const PrinterChoice&, const std::string&)
{
    // Written beside the target and renamed over it, so a failed copy leaves the old file.
    const std::string partial = m_path + ".partial";
    std::error_code error;
    // A partial file left from an earlier run is overwritten. It lies in the target's directory,
    // so the rename needs no second copy and replaces the target in one step.
    std::filesystem::copy_file(pdfPath, partial, std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::rename(partial, m_path, error);
    if (error)
    {
        std::filesystem::remove(partial, error);
        throw PrinterError("Cannot write '" + m_path + "': " + error.message());
    }
}
} // namespace folidex
