// The print dialog's settings between uses, in the user's settings file (Corvane/Folidex.conf
// in the XDG configuration folder): the printer's name at the top, and under "Printers/<name>"
// its device settings and the layout numbers. Every value carries its type as the registry kept
// it ("sz:" text, "hex:" bytes, "dword:" exactly four bytes), so that a value of another type
// or size is passed over as it was there.
#pragma once

#include "folidex/printing/PrintDialogRules.h"

#include <memory>
#include <string>

class wxFileConfig;

class PrinterSettingsStore
{
public:
    /// The user's settings file; `path` empty for the usual place.
    explicit PrinterSettingsStore(const std::string& path = std::string());
    ~PrinterSettingsStore();

    /// What is stored, the defaults where nothing (or a value of the wrong type) is.
    folidex::PrinterSettings read() const;
    /// True when every value was written and the file saved.
    bool write(const folidex::PrinterSettings& settings);

    const std::string& path() const { return m_path; }
    /// The usual place of the file.
    static std::string DefaultPath();

private:
    bool save();

    std::string m_path;
    std::unique_ptr<wxFileConfig> m_config;
};
