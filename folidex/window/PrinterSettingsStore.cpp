/*
 * Loads the last used printer and its layout from a configuration file into an in-memory
 * wxFileConfig, and writes that back as a whole. The constructor fills m_config once; read() looks
 * values up there without going to the disk again, while write() changes the entries and then has
 * save() replace the file. The helpers turn bytes and numbers into prefixed hex text and back, and
 * answer nullopt for text that doesn't fit, so that read() keeps its default for that value.
 */
#include "folidex/window/PrinterSettingsStore.h"

#include "folidex/window/ViewerGlobals.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace folidex;

namespace
{
constexpr char kString[] = "sz:";
constexpr char kBinary[] = "hex:";
constexpr char kDword[] = "dword:";

// A printer named \\srv\Laser gets the group "/Printers/__srv_Laser". Slashes would otherwise open
// subgroups in wxFileConfig, and brackets and equals signs belong to the file's own syntax. The
// unchanged name is kept under "/Printer".
std::string Group(const std::string& printer)
{
    // A name is one group, whatever it holds.
    std::string escaped;
    for (char c : printer)
        escaped += c == '/' || c == '\\' || c == '[' || c == ']' || c == '=' ? '_' : c;
    return "/Printers/" + escaped;
}

// A missing entry and one with another prefix both give nullopt, but a bare "sz:" gives an empty
// string. Text shorter than the prefix simply compares as different.
std::optional<std::string> ReadTyped(const wxFileConfig& config, const std::string& key, const char* type)
{
    wxString value;
    if (!config.Read(FromUtf8(key), &value))
        return std::nullopt;
    const std::string text = ToUtf8(value);
    const std::string prefix = type;
    if (text.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return text.substr(prefix.size());
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<uint8_t>> FromHex(const std::string& text)
{
    // An odd length is refused first, so that text[i + 1] below stays inside the string. Empty
    // text gives an empty vector, not nullopt.
    if (text.size() % 2)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.push_back(uint8_t(hi * 16 + lo));
    }
    return bytes;
}

std::string ToHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes)
    {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

/// A REG_DWORD: exactly four bytes, little-endian as the registry keeps them.
std::optional<uint32_t> ReadDword(const wxFileConfig& config, const std::string& key)
{
    const std::optional<std::string> text = ReadTyped(config, key, kDword);
    if (!text)
        return std::nullopt;
    const std::optional<std::vector<uint8_t>> bytes = FromHex(*text);
    if (!bytes || bytes->size() != 4)
        return std::nullopt;
    // Each byte is widened before its shift, as a promoted int would overflow for a top byte of
    // 128 or more. "2c010000" gives 44 + 1 * 256 = 300.
    return uint32_t((*bytes)[0]) | uint32_t((*bytes)[1]) << 8 | uint32_t((*bytes)[2]) << 16 |
           uint32_t((*bytes)[3]) << 24;
}

std::string Dword(int32_t value)
{
    // Unsigned, so that a negative number keeps its bit pattern: -1 becomes "dword:ffffffff",
    // which read() casts back to -1.
    const uint32_t v = uint32_t(value);
    return kDword + ToHex({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
} // namespace

// XDG_CONFIG_HOME counts only as an absolute path; an empty or relative one falls back to HOME,
// and without HOME the current folder is used.
std::string PrinterSettingsStore::DefaultPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    else
        base = ".";
    return base + "/Corvane/Folidex.conf";
}

PrinterSettingsStore::PrinterSettingsStore(const std::string& path)
    : m_path(path.empty() ? DefaultPath() : path)
{
    // Read from the file and saved by the store itself: written beside it and renamed over it,
    // readable by the user only.
    std::error_code error;
    if (std::filesystem::is_regular_file(m_path, error))
    {
        wxFileInputStream in(FromUtf8(m_path));
        if (in.IsOk())
        {
            m_config = std::make_unique<wxFileConfig>(in);
            return;
        }
    }
    // An absent or unreadable file gives an empty configuration, so m_config is set in either case
    // and read() and write() need no null check.
    wxStringInputStream empty(wxEmptyString);
    m_config = std::make_unique<wxFileConfig>(empty);
}

// Defined here because the header only declares wxFileConfig, and unique_ptr needs the complete
// type to delete it.
PrinterSettingsStore::~PrinterSettingsStore() = default;

PrinterSettings PrinterSettingsStore::read() const
{
    PrinterSettings s;
    s.printerName = ReadTyped(*m_config, "/Printer", kString).value_or(std::string());
    // A printer without a stored group still comes back by name, with the default layout.
    if (s.printerName.empty() || !m_config->HasGroup(FromUtf8(Group(s.printerName))))
        return s;
    const std::string group = Group(s.printerName) + "/";
    if (const std::optional<std::string> hex = ReadTyped(*m_config, group + "devmode", kBinary))
        s.deviceSettings = FromHex(*hex).value_or(std::vector<uint8_t>{});
    const std::pair<const char*, int*> numbers[] = {
        {"numAcross", &s.numAcross}, {"numDown", &s.numDown},       {"gapAcross", &s.gapAcross},
        {"gapDown", &s.gapDown},     {"leftMargin", &s.leftMargin}, {"topMargin", &s.topMargin},
    };
    for (const auto& [name, field] : numbers)
        if (const std::optional<uint32_t> v = ReadDword(*m_config, group + name))
            *field = int32_t(*v);
    if (const std::optional<uint32_t> v = ReadDword(*m_config, group + "sortByClass"))
        s.sortByClass = *v != 0;
    return s;
}

bool PrinterSettingsStore::write(const PrinterSettings& s)
{
    bool ok = m_config->Write("/Printer", FromUtf8(kString + s.printerName));
    if (ok && !s.printerName.empty())
    {
        const std::string group = Group(s.printerName) + "/";
        // Removing the entry keeps old device settings from coming back at the next read(). The
        // false keeps the group even if this was its last entry.
        if (s.deviceSettings.empty())
            m_config->DeleteEntry(FromUtf8(group + "devmode"), false);
        else
            ok = m_config->Write(FromUtf8(group + "devmode"), FromUtf8(kBinary + ToHex(s.deviceSettings))) &&
                 ok;
        const std::pair<const char*, int> numbers[] = {
            {"numAcross", s.numAcross},
            {"numDown", s.numDown},
            {"gapAcross", s.gapAcross},
            {"gapDown", s.gapDown},
            {"leftMargin", s.leftMargin},
            {"topMargin", s.topMargin},
            {"sortByClass", s.sortByClass ? 1 : 0},
        };
        // The Write stands before "&& ok", so one failure doesn't stop the remaining values from
        // being stored. The same order makes the return below run save() in any case.
        for (const auto& [name, value] : numbers)
            ok = m_config->Write(FromUtf8(group + name), FromUtf8(Dword(value))) && ok;
    }
    return save() && ok;
}

bool PrinterSettingsStore::save()
{
    wxStringOutputStream text;
    if (!m_config->Save(text))
        return false;
    const std::string bytes = ToUtf8(text.GetString());
    std::error_code error;
    // The error is not checked here: without the folder, the open below fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), error);
    const std::string partial = m_path + ".partial";
    // O_TRUNC empties a partial file left from an earlier run, and O_NOFOLLOW refuses a symbolic
    // link under that name.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    const bool closed = ::close(fd) == 0;
    // The rename is reached only after a full write and a clean close, so a short write leaves the
    // old settings in place. Both names are in one folder, which lets rename replace the file in a
    // single step.
    if (!written || !closed || ::rename(partial.c_str(), m_path.c_str()) != 0)
    {
        ::unlink(partial.c_str());
        return false;
    }
    return true;
}
