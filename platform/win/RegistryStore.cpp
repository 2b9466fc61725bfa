// The registry store's file: reading, writing and the atomic rewrite.
#include "platform/win/RegistryStore.h"

#include "platform/win/Files.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Holds an application's keys and values in memory and mirrors them in a line-based text file.
// Loading parses the file into a map, queries search that map, and saving turns the whole map back
// into text. A change takes the object's mutex, then the file lock, loads again, edits the map and
// saves, in that order, since loading discards what the map held. Names are folded to upper case
// for comparing, while their written spelling is kept for output.
constexpr char kBanner[] = "; Corvane settings store";

// Covers ASCII letters and the Latin-1 letters 0xE0 to 0xFE except 0xF7, the division sign, so
// 0xE9 becomes 0xC9; other characters compare exactly. One unit gives one unit, and SubKeyNames
// relies on that when it applies a folded length to an unfolded path.
char16_t Fold(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return char16_t(c - 32);
    return c;
}

std::u16string Folded(std::u16string_view text)
{
    std::u16string result(text);
    for (char16_t& c : result)
        c = Fold(c);
    return result;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return Folded(a) == Folded(b);
}

// A key path without leading, trailing or doubled separators.
std::u16string CleanPath(std::u16string_view path)
{
    std::u16string result;
    for (char16_t c : path)
    {
        if (c == u'\\' && (result.empty() || result.back() == u'\\'))
            continue;
        result.push_back(c);
    }
    // At most one separator can be left at the end, because the loop drops repeated ones, so a
    // single pop is enough.
    if (!result.empty() && result.back() == u'\\')
        result.pop_back();
    return result;
}

// Percent-encodes '%', control characters, `special` anywhere, and `leading` at the start;
// a blank at either end is encoded too, so that the text survives editors that trim lines.
std::string Encode(std::u16string_view text, std::string_view special, std::string_view leading)
{
    std::string utf8 = Utf16ToUtf8(text);
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        auto c = static_cast<unsigned char>(utf8[i]);
        // Encoding control characters keeps a line break inside a value from splitting its line,
        // and encoding '%' lets Decode tell an escape from plain text: " 50%" becomes "%2050%25".
        bool escape = c == '%' || c < 0x20 || c == 0x7F || special.find(char(c)) != std::string_view::npos ||
                      (i == 0 && leading.find(char(c)) != std::string_view::npos) ||
                      (c == ' ' && (i == 0 || i + 1 == utf8.size()));
        if (escape)
        {
            static constexpr char hex[] = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
        else
            out.push_back(char(c));
    }
    return out;
}

// Collects bytes first and converts them at the end, since one character may be spelled as several
// escapes, such as %C3%A9. A '%' without two hex digits after it fails the whole text and leaves
// `out` untouched.
bool Decode(std::string_view text, std::u16string& out)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            bytes.push_back(text[i]);
            continue;
        }
        int hi = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(char(hi * 16 + lo));
        i += 2;
    }
    out = Utf8ToUtf16(bytes);
    return true;
}

bool DecodeHex(std::string_view text, std::vector<BYTE>& out)
{
    out.clear();
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(BYTE(hi * 16 + lo));
    }
    return true;
}

std::string EncodeHex(const std::vector<BYTE>& data)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : data)
    {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::vector<BYTE> TextData(std::u16string_view text)
{
    std::vector<BYTE> data;
    data.reserve((text.size() + 1) * 2);
    for (char16_t c : text)
    {
        data.push_back(BYTE(c));
        data.push_back(BYTE(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// The text of REG_SZ data that is exactly text plus one terminating NUL; false otherwise.
bool DataText(const std::vector<BYTE>& data, std::u16string& text)
{
    text.clear();
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    // Stops before the last pair, which the return tests as the terminator. "Hi" is 48 00 69 00 00
    // 00: the loop takes two pairs and the third must be zero. An earlier NUL refuses the data,
    // and FormatValue then writes it as hex.
    for (size_t i = 0; i + 2 < data.size(); i += 2)
    {
        char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            return false;
        text.push_back(c);
    }
    return data[data.size() - 2] == 0 && data[data.size() - 1] == 0;
}

// The readable forms are used only for data of the shape ParseValue rebuilds from them. A string
// without its terminator, or a DWORD that is not 4 bytes long, falls through to the numbered form:
// REG_SZ bytes 41 00 become hex(1):4100.
std::string FormatValue(DWORD type, const std::vector<BYTE>& data)
{
    std::u16string text;
    char buffer[40];
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && DataText(data, text))
        return (type == REG_SZ ? "sz:" : "expand_sz:") + Encode(text, "", "");
    if (type == REG_DWORD && data.size() == 4)
    {
        // The lowest byte is stored first, but the text shows the number: E8 03 00 00 gives
        // dword:000003e8. The cast keeps a top byte of 0x80 or more from being shifted into the
        // sign bit of an int.
        std::snprintf(buffer, sizeof buffer, "dword:%08x",
                      unsigned(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24)));
        return buffer;
    }
    if (type == REG_BINARY)
        return "hex:" + EncodeHex(data);
    std::snprintf(buffer, sizeof buffer, "hex(%u):", unsigned(type));
    return buffer + EncodeHex(data);
}

// Undoes FormatValue. On false, `type` and `data` may already have been changed, so the caller
// must drop them, as Load does when it keeps the line instead.
bool ParseValue(std::string_view text, DWORD& type, std::vector<BYTE>& data)
{
    auto starts = [&](std::string_view prefix)
    {
        if (text.substr(0, prefix.size()) != prefix)
            return false;
        text.remove_prefix(prefix.size());
        return true;
    };
    std::u16string decoded;
    bool expand = text.substr(0, 10) == "expand_sz:";
    if (expand || text.substr(0, 3) == "sz:")
    {
        text.remove_prefix(expand ? 10 : 3);
        type = expand ? REG_EXPAND_SZ : REG_SZ;
        if (!Decode(text, decoded))
            return false;
        data = TextData(decoded);
        return true;
    }
    if (starts("dword:"))
    {
        std::vector<BYTE> bytes;
        if (text.size() != 8 || !DecodeHex(text, bytes))
            return false;
        type = REG_DWORD;
        // DecodeHex yields the bytes in written order, 00 00 03 E8 for 000003e8; reversing them
        // restores the little-endian layout.
        data = {bytes[3], bytes[2], bytes[1], bytes[0]};
        return true;
    }
    if (starts("hex:"))
    {
        type = REG_BINARY;
        return DecodeHex(text, data);
    }
    if (starts("hex("))
    {
        // `text` now begins after "hex(", so for hex(7):4100 the closing mark is at 1, the number
        // is 7 and the data starts at 3. An empty number or one of more than ten digits is
        // refused.
        size_t close = text.find("):");
        if (close == std::string_view::npos || close == 0 || close > 10)
            return false;
        unsigned long number = 0;
        for (char c : text.substr(0, close))
        {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + unsigned(c - '0');
        }
        type = DWORD(number);
        return DecodeHex(text.substr(close + 2), data);
    }
    return false;
}

std::filesystem::path& TestFolder()
{
    static std::filesystem::path folder;
    return folder;
}

std::mutex& StoresMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

std::filesystem::path RegistryStore::DefaultFolder()
{
    // A relative path is ignored here and for HOME below, since the folder would then depend on
    // the current directory.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::filesystem::path(config) / "Corvane";
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/')
        home = variable;
    else if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return std::filesystem::path(home.empty() ? "/tmp" : home) / ".config" / "Corvane";
}

void RegistryStore::SetFolderForTesting(const std::filesystem::path& folder)
{
    std::lock_guard lock(StoresMutex());
    TestFolder() = folder;
}

RegistryStore& RegistryStore::ForApplication(const std::u16string& application)
{
    // The folder is part of the map key, so after SetFolderForTesting an application gets a new
    // store while references to the older one stay valid; entries are not removed. The folded name
    // makes "designer" and "Designer" share a store, whose file takes the first spelling.
    static std::map<std::pair<std::u16string, std::filesystem::path>, std::unique_ptr<RegistryStore>> stores;
    std::lock_guard lock(StoresMutex());
    std::filesystem::path folder = TestFolder().empty() ? DefaultFolder() : TestFolder();
    auto& store = stores[{Folded(application), folder}];
    if (!store)
        store = std::make_unique<RegistryStore>(application, folder);
    return *store;
}

RegistryStore::RegistryStore(std::u16string application, std::filesystem::path folder)
    : m_application(std::move(application)), m_folder(std::move(folder)),
      m_file(m_folder / (Utf16ToUtf8(m_application) + ".conf"))
{
    Load();
}

std::u16string RegistryStore::RootKey() const
{
    return u"Software\\Corvane\\" + m_application;
}

// Callers hold m_mutex, except the constructor, whose object no other thread knows yet. Keys are
// cleared before the file is opened, so references to them from before the call are dead even when
// it fails.
LONG RegistryStore::Load()
{
    m_keys.clear();
    m_keptHeader.clear();
    std::string bytes;
    {
        UniqueFd fd(::open(m_file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd)
            return errno == ENOENT ? LONG(ERROR_SUCCESS) : LONG(Win32ErrorFromErrno(errno));
        char buffer[16384];
        for (;;)
        {
            ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return LONG(Win32ErrorFromErrno(errno));
            if (got == 0)
                break;
            bytes.append(buffer, size_t(got));
        }
    }
    std::istringstream in(bytes);
    std::string line;
    // Points into m_keys. std::map keeps its elements in place when others are added, so the
    // pointer survives later MakeKey calls.
    Key* current = nullptr;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto keep = [&] { (current ? current->keptLines : m_keptHeader).push_back(line); };
        // Neither is kept, because Save writes the banner and the blank line before each key
        // itself; keeping them would add another copy at every change.
        if (line.empty() || line == kBanner)
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            std::u16string path;
            if (!Decode(std::string_view(line).substr(1, line.size() - 2), path))
            {
                keep();
                continue;
            }
            current = &MakeKey(path);
            continue;
        }
        size_t equals = line.find('=');
        Value value;
        // ParseValue comes last, so it runs only on a line that has a '=' and belongs to a key.
        // The first '=' can be taken as the split point because Save encodes a '=' inside a name.
        if (line.front() == ';' || equals == std::string::npos || !current ||
            !ParseValue(std::string_view(line).substr(equals + 1), value.type, value.data))
        {
            keep();
            continue;
        }
        std::string_view name = std::string_view(line).substr(0, equals);
        if (name != "@" && !Decode(name, value.name))
        {
            keep();
            continue;
        }
        auto& values = current->values;
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const Value& v) { return SameName(v.name, value.name); });
        // A name that occurs twice in a key becomes one value: the later line wins, in the place
        // of the earlier one.
        if (it != values.end())
            *it = std::move(value);
        else
            values.push_back(std::move(value));
    }
    return ERROR_SUCCESS;
}

// The caller must hold m_mutex and look up keys only after this call, because Load replaces them.
// After an error it must not call Save, since the map can be empty while the file is not.
LONG RegistryStore::BeginChange(UniqueFd& lock)
{
    std::error_code error;
    // A folder made here is the user's own (mode 0700): the settings may name private paths.
    if (!std::filesystem::exists(m_folder, error))
    {
        std::filesystem::create_directories(m_folder, error);
        if (!error)
            std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, error);
    }
    if (error)
        return LONG(Win32ErrorFromErrno(error.value()));
    // The lock has a file of its own because Save renames a new file over the store. A lock on the
    // store itself would stay with the replaced file, and another process could lock the new one
    // at the same time.
    std::filesystem::path lockPath = m_folder / (Utf16ToUtf8(m_application) + ".lock");
    lock.Reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock)
        return LONG(Win32ErrorFromErrno(errno));
    while (::flock(lock.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return LONG(Win32ErrorFromErrno(errno));
    return Load();
}

// Runs under the mutex and file lock of the calling change. The map is left alone, so after a
// failed write queries still see the change until the next one reloads the file and drops it.
LONG RegistryStore::Save() const
{
    std::ostringstream out;
    out << kBanner << "\n";
    for (const std::string& line : m_keptHeader)
        out << line << "\n";
    for (const auto& [folded, key] : m_keys)
    {
        std::string path;
        size_t start = 0;
        // Each part of the path is encoded by itself, so separators stay plain and blanks at the
        // ends of a part are protected: "A \B" becomes "A%20\B". The `<=` lets an empty path
        // through once, which gives the line "[]".
        while (start <= key.path.size())
        {
            size_t end = key.path.find(u'\\', start);
            if (end == std::u16string::npos)
                end = key.path.size();
            if (start != 0)
                path += '\\';
            path += Encode(std::u16string_view(key.path).substr(start, end - start), "[]", "");
            start = end + 1;
        }
        out << "\n[" << path << "]\n";
        // Encoding a leading '@' keeps a value named "@", written as %40, apart from the default
        // one. A leading '[' or ';' could otherwise make the line read as a key or a comment.
        for (const Value& value : key.values)
            out << (value.name.empty() ? std::string("@") : Encode(value.name, "=", "[;#@")) << "="
                << FormatValue(value.type, value.data) << "\n";
        for (const std::string& line : key.keptLines)
            out << line << "\n";
    }
    std::string bytes = out.str();

    std::u16string tempPath;
    // The temporary file lies in the store's own folder, since rename replaces a file in one step
    // only within a file system.
    UniqueFd fd = CreateTempFile(FromNativePath(m_folder.string()), u"~rg", tempPath);
    if (!fd)
        return LONG(GetLastError());
    std::string temp = ToNativePath(tempPath);
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t put = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            // A write that accepts nothing sets no errno, so it counts as a full disk. The error
            // is taken before unlink, which may change errno.
            LONG result = LONG(Win32ErrorFromErrno(put < 0 ? errno : ENOSPC));
            ::unlink(temp.c_str());
            return result;
        }
        done += size_t(put);
    }
    // The order matters: the data is flushed and close has reported its errors before the rename,
    // and the first failure skips the remaining steps, so the old file stays as it was.
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0 || ::rename(temp.c_str(), m_file.c_str()) != 0)
    {
        LONG result = LONG(Win32ErrorFromErrno(errno));
        ::unlink(temp.c_str());
        return result;
    }
    return ERROR_SUCCESS;
}

const RegistryStore::Key* RegistryStore::FindKey(const std::u16string& key) const
{
    auto it = m_keys.find(Folded(CleanPath(key)));
    return it == m_keys.end() ? nullptr : &it->second;
}

// For General\Details\Fonts the loop adds General and General\Details before the key itself.
// try_emplace leaves existing keys alone, with their spelling and values. The reference lasts
// until Load or DeleteKey removes the key.
RegistryStore::Key& RegistryStore::MakeKey(const std::u16string& key)
{
    std::u16string path = CleanPath(key);
    // Every key above it exists too, as in the registry.
    for (size_t slash = path.find(u'\\'); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1))
    {
        std::u16string parent = path.substr(0, slash);
        m_keys.try_emplace(Folded(parent), Key{parent, {}, {}});
    }
    auto [it, added] = m_keys.try_emplace(Folded(path), Key{path, {}, {}});
    return it->second;
}

// Answers from memory without reading the file; `type` and `data` change only on success.
LONG RegistryStore::QueryValue(const std::u16string& key, const std::u16string& name, DWORD& type,
                               std::vector<BYTE>& data) const
{
    std::lock_guard lock(m_mutex);
    const Key* found = FindKey(key);
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    for (const Value& value : found->values)
        if (SameName(value.name, name))
        {
            type = value.type;
            data = value.data;
            return ERROR_SUCCESS;
        }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegistryStore::SetValue(const std::u16string& key, const std::u16string& name, DWORD type,
                             const void* data, size_t size)
{
    if (size && !data)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(m_mutex);
    UniqueFd fileLock;
    if (LONG result = BeginChange(fileLock); result != ERROR_SUCCESS)
        return result;
    // Must follow BeginChange: a reference taken earlier would point to a key that Load has
    // destroyed.
    Key& target = MakeKey(key);
    const auto* bytes = static_cast<const BYTE*>(data);
    Value value{name, type, std::vector<BYTE>(bytes, bytes + size)};
    auto it = std::find_if(target.values.begin(), target.values.end(),
                           [&](const Value& v) { return SameName(v.name, name); });
    if (it != target.values.end())
    {
        // Keeps the first spelling: writing "width" over "Width" replaces the type and data but
        // not the name.
        value.name = it->name;
        *it = std::move(value);
    }
    else
        target.values.push_back(std::move(value));
    return Save();
}

// Absence is judged after the reload, so a value that another process added is found. The key
// stays even when its last value goes, and a miss returns without rewriting the file.
LONG RegistryStore::DeleteValue(const std::u16string& key, const std::u16string& name)
{
    std::lock_guard lock(m_mutex);
    UniqueFd fileLock;
    if (LONG result = BeginChange(fileLock); result != ERROR_SUCCESS)
        return result;
    auto it = m_keys.find(Folded(CleanPath(key)));
    if (it == m_keys.end())
        return ERROR_FILE_NOT_FOUND;
    auto& values = it->second.values;
    auto found =
        std::find_if(values.begin(), values.end(), [&](const Value& v) { return SameName(v.name, name); });
    if (found == values.end())
        return ERROR_FILE_NOT_FOUND;
    values.erase(found);
    return Save();
}

LONG RegistryStore::DeleteKey(const std::u16string& key)
{
    std::lock_guard lock(m_mutex);
    UniqueFd fileLock;
    if (LONG result = BeginChange(fileLock); result != ERROR_SUCCESS)
        return result;
    std::u16string folded = Folded(CleanPath(key));
    if (!m_keys.count(folded))
        return ERROR_FILE_NOT_FOUND;
    for (auto it = m_keys.begin(); it != m_keys.end();)
    {
        // A separator must follow the prefix, or deleting General would also take Generals:
        // GENERAL\DETAILS has '\' at index 7 and goes, GENERALS has 'S' there and stays. Lines
        // kept with a removed key go too.
        bool below = it->first == folded || folded.empty() ||
                     (it->first.size() > folded.size() && it->first.compare(0, folded.size(), folded) == 0 &&
                      it->first[folded.size()] == u'\\');
        it = below ? m_keys.erase(it) : std::next(it);
    }
    return Save();
}

bool RegistryStore::KeyExists(const std::u16string& key) const
{
    std::lock_guard lock(m_mutex);
    return FindKey(key) != nullptr;
}

std::vector<std::u16string> RegistryStore::ValueNames(const std::u16string& key) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::u16string> names;
    if (const Key* found = FindKey(key))
        for (const Value& value : found->values)
            names.push_back(value.name);
    return names;
}

std::vector<std::u16string> RegistryStore::SubKeyNames(const std::u16string& key) const
{
    std::lock_guard lock(m_mutex);
    std::u16string folded = Folded(CleanPath(key));
    std::vector<std::u16string> names;
    for (const auto& [path, entry] : m_keys)
    {
        if (!folded.empty() && (path.size() <= folded.size() + 1 ||
                                path.compare(0, folded.size(), folded) != 0 || path[folded.size()] != u'\\'))
            continue;
        // Cuts from the stored spelling. Under General, the path General\Details leaves "Details"
        // and is listed, while General\Details\Fonts leaves "Details\Fonts", whose separator shows
        // that it lies deeper. Names come out in the order of their folded paths.
        std::u16string rest = entry.path.substr(folded.empty() ? 0 : folded.size() + 1);
        if (!rest.empty() && rest.find(u'\\') == std::u16string::npos)
            names.push_back(rest);
    }
    return names;
}

std::u16string RegistryStore::GetProfileString(const std::u16string& section, const std::u16string& entry,
                                               const std::u16string& defaultValue) const
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    std::u16string text;
    if (QueryValue(section, entry, type, data) != ERROR_SUCCESS || type != REG_SZ)
        return defaultValue;
    // Text up to the first NUL, as a reader of the registry takes it.
    for (size_t i = 0; i + 1 < data.size(); i += 2)
    {
        char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

UINT RegistryStore::GetProfileInt(const std::u16string& section, const std::u16string& entry,
                                  int defaultValue) const
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // A negative default wraps: -1 is returned as 4294967295, which a caller can convert back to
    // int.
    if (QueryValue(section, entry, type, data) != ERROR_SUCCESS || type != REG_DWORD || data.size() != 4)
        return UINT(defaultValue);
    return UINT(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24));
}

bool RegistryStore::GetProfileBinary(const std::u16string& section, const std::u16string& entry,
                                     std::vector<BYTE>& data) const
{
    DWORD type = REG_NONE;
    if (QueryValue(section, entry, type, data) != ERROR_SUCCESS || type != REG_BINARY)
    {
        // QueryValue has already filled `data` when the value exists with another type.
        data.clear();
        return false;
    }
    return true;
}

bool RegistryStore::WriteProfileString(const std::u16string& section, const std::u16string& entry,
                                       const std::u16string& value)
{
    // The terminating NUL is included, so "Hi" takes 6 bytes and an empty string 2. Text with a
    // NUL inside is stored whole, but GetProfileString returns only the part before it.
    std::vector<BYTE> data = TextData(value);
    return SetValue(section, entry, REG_SZ, data.data(), data.size()) == ERROR_SUCCESS;
}

bool RegistryStore::WriteProfileInt(const std::u16string& section, const std::u16string& entry, int value)
{
    // The bytes are laid out lowest first whatever the machine's order: -2 is stored as FE FF FF
    // FF and written as dword:fffffffe.
    uint32_t v = uint32_t(value);
    BYTE data[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return SetValue(section, entry, REG_DWORD, data, 4) == ERROR_SUCCESS;
}

bool RegistryStore::WriteProfileBinary(const std::u16string& section, const std::u16string& entry,
                                       const void* data, size_t size)
{
    // False covers a null `data` with a nonzero size as well as a failed lock, read or write; the
    // error number itself is not passed on.
    return SetValue(section, entry, REG_BINARY, data, size) == ERROR_SUCCESS;
}
