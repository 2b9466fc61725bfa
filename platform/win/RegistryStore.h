// The per-user registry of one application: the keys under Software\Corvane\<application>, with
// text, DWORD and binary values, kept in one text file in the user's configuration folder and
// rewritten atomically (a temporary file renamed over it) on every change.
#pragma once

#include "platform/win/Types.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Value types with their documented numbers.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

class UniqueFd;

/// One application's settings store. Key paths ("General\Details") are relative to the
/// application's key; key and value names compare without regard to case, as the registry does,
/// and keep the case they were first written with. Calls are thread-safe. Every change locks the
/// file (a "<application>.lock" beside it), reads it again and rewrites it, so that processes of
/// the same application keep each other's values; reads answer from what was last read.
///
/// The file holds one "[key path]" line per key and one "name=type:data" line per value (the
/// default value is "@"); lines it cannot read are kept as they are and written back, so a
/// damaged file loses nothing by being rewritten.
class RegistryStore
{
public:
    /// The folder of the stores: "$XDG_CONFIG_HOME/Corvane" (when that is an absolute path), else
    /// "~/.config/Corvane" (home from $HOME, else the password database).
    static std::filesystem::path DefaultFolder();
    /// Makes `folder` the folder of the stores that ForApplication opens from now on (tests use a
    /// private folder); an empty path goes back to DefaultFolder. Stores already open stay where
    /// they are.
    static void SetFolderForTesting(const std::filesystem::path& folder);
    /// The process's store of `application` ("Plenwick", "Designer", ...), opened on first use.
    static RegistryStore& ForApplication(const std::u16string& application);

    /// Opens (reads) the store of `application` in `folder`: the file "<application>.conf". A
    /// missing file is an empty store; the file and folder are made on the first change.
    RegistryStore(std::u16string application, std::filesystem::path folder);
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::filesystem::path& FilePath() const { return m_file; }
    /// "Software\Corvane\<application>".
    std::u16string RootKey() const;

    /// ERROR_SUCCESS with the value's type and bytes (REG_SZ text as UTF-16LE with its
    /// terminating NUL, REG_DWORD as 4 little-endian bytes); ERROR_FILE_NOT_FOUND when the key or
    /// value does not exist.
    LONG QueryValue(const std::u16string& key, const std::u16string& name, DWORD& type,
                    std::vector<BYTE>& data) const;
    /// Creates the key as needed, stores the value and rewrites the file. ERROR_SUCCESS, or the
    /// error of the write (the value then stays in memory but not on disk).
    LONG SetValue(const std::u16string& key, const std::u16string& name, DWORD type, const void* data,
                  size_t size);
    /// ERROR_FILE_NOT_FOUND when there is no such value.
    LONG DeleteValue(const std::u16string& key, const std::u16string& name);
    /// Removes the key with its values and every key below it; ERROR_FILE_NOT_FOUND when absent.
    LONG DeleteKey(const std::u16string& key);
    bool KeyExists(const std::u16string& key) const;
    /// Names of the values of a key, in the order they were created.
    std::vector<std::u16string> ValueNames(const std::u16string& key) const;
    /// Names of the keys directly below a key.
    std::vector<std::u16string> SubKeyNames(const std::u16string& key) const;

    // The application profile functions over the store (`section` is a key path).
    /// The REG_SZ value, or `defaultValue` when it is absent or of another type.
    std::u16string GetProfileString(const std::u16string& section, const std::u16string& entry,
                                    const std::u16string& defaultValue = {}) const;
    /// The REG_DWORD value, or `defaultValue` when it is absent or of another type.
    UINT GetProfileInt(const std::u16string& section, const std::u16string& entry, int defaultValue) const;
    /// The REG_BINARY value; false (and `data` empty) when absent or of another type.
    bool GetProfileBinary(const std::u16string& section, const std::u16string& entry,
                          std::vector<BYTE>& data) const;
    bool WriteProfileString(const std::u16string& section, const std::u16string& entry,
                            const std::u16string& value);
    bool WriteProfileInt(const std::u16string& section, const std::u16string& entry, int value);
    bool WriteProfileBinary(const std::u16string& section, const std::u16string& entry, const void* data,
                            size_t size);

private:
    struct Value
    {
        std::u16string name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    struct Key
    {
        std::u16string path;
        std::vector<Value> values;
        std::vector<std::string> keptLines; // lines of this key that could not be read
    };

    /// Reads the file afresh; ERROR_SUCCESS also when it does not exist, the error when it exists
    /// but cannot be read (the store is then empty and changes are refused, so nothing is lost).
    LONG Load();
    /// Takes the store's file lock (held while `lock` lives), then reloads, so that a change made
    /// by another process since is kept.
    LONG BeginChange(UniqueFd& lock);
    LONG Save() const;
    const Key* FindKey(const std::u16string& key) const;
    Key& MakeKey(const std::u16string& key);

    std::u16string m_application;
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    std::vector<std::string> m_keptHeader; // unreadable lines before the first key
    std::map<std::u16string, Key> m_keys;  // by folded path
    mutable std::mutex m_mutex;
};
