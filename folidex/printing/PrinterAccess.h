// The viewer's printers through CUPS: the destinations and the default one, a printer's device
// settings (the program's own option set: paper, paper source, orientation, resolution), its
// papers with their names and margins, its paper sources, portrait and landscape, the page
// metrics a layout needs, and a finished PDF document sent as a job.
#pragma once

#include "folidex/printing/PageLayout.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace folidex
{
/// A failure of the printing system; its text says why (CUPS's own message where it has one).
class PrinterError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A print run that the user cancelled: nothing was printed.
class PrintCancelled : public std::runtime_error
{
public:
    PrintCancelled() : std::runtime_error("Printing was cancelled.") {}
};

/// How long the viewer waits for a print server that does not answer, in seconds.
inline constexpr double kPrintServerWait = 3.0;

/// The print server CUPS talks to: a host ("host:port" for another port) or a socket's path.
std::string PrintServerName();
/// "The print server <server> does not answer."
std::string PrintServerNoAnswer(const std::string& server);

/// While it lives, every wait of this thread for the print server ends once the server has been
/// silent for `seconds`, or at once when `cancel` is set (the printing calls then fail as for a
/// server that does not answer, or with PrintCancelled where they throw).
class PrintServerWait
{
public:
    explicit PrintServerWait(double seconds, const std::atomic<bool>* cancel = nullptr);
    ~PrintServerWait();
    PrintServerWait(const PrintServerWait&) = delete;
    PrintServerWait& operator=(const PrintServerWait&) = delete;

private:
    double m_seconds;
    const std::atomic<bool>* m_cancel;
};

/// Throws PrinterError "The print server ... does not answer." when the print server cannot be
/// reached or does not answer a question within the wait (PrintCancelled when cancelled).
void CheckPrintServer();

/// The fields of a printer's device settings that the viewer reads and writes.
enum DeviceField : uint32_t
{
    kFieldOrientation = 0x1,
    kFieldPaperSize = 0x2,
    kFieldPaperLength = 0x4,
    kFieldPaperWidth = 0x8,
    kFieldDefaultSource = 0x200,
};

inline constexpr int kOrientationPortrait = 1;
inline constexpr int kOrientationLandscape = 2;

/// The device settings of a printer choice, kept as bytes in the choice and in the stored
/// settings. Paper and bin numbers are positions (from 1) in the printer's lists; the media and
/// source keywords are what goes with a job.
struct DeviceSettings
{
    uint32_t fields = 0;
    int orientation = kOrientationPortrait;
    int paperSize = 0;
    int defaultSource = 0;
    std::string media;
    std::string source;
    /// Dots per inch; 0 for the printer's default.
    int resolution = 0;

    std::vector<uint8_t> toBytes() const;
    /// None for bytes that are not a settings block of this program.
    static std::optional<DeviceSettings> FromBytes(const std::vector<uint8_t>& bytes);
    friend bool operator==(const DeviceSettings&, const DeviceSettings&) = default;
};

/// A paper size (number and name of at most 64 characters) or a paper source (number and name
/// of at most 24 characters).
struct PaperEntry
{
    int16_t number = 0;
    std::string name;
    friend bool operator==(const PaperEntry&, const PaperEntry&) = default;
};

inline constexpr size_t kPaperNameLength = 64;
inline constexpr size_t kBinNameLength = 24;

/// The printers' names in the order CUPS lists its destinations ("name/instance" for an
/// instance); empty without a server or printers.
std::vector<std::string> ListPrinters();
/// The default destination's name, empty when there is none.
std::string DefaultPrinter();

/// True when the choice has device settings afterwards; without them (or with bytes that are
/// not this program's settings) they become the printer's defaults. An unknown printer gives false with
/// `quiet`, else a PrinterError.
bool EnsureDeviceSettings(PrinterChoice& choice, bool quiet);
/// The fields the printer supports; 0 when it is not found.
uint32_t SupportedFields(const std::string& printerName);
/// The printer's papers and sources, in its order; empty when it gives none.
std::vector<PaperEntry> PaperSizes(const PrinterChoice& choice);
std::vector<PaperEntry> PaperSources(const PrinterChoice& choice);
/// The resolutions the printer offers (dots per inch), its default first.
std::vector<int> PrinterResolutions(const std::string& printerName);

/// Sets the paper (number of PaperSizes) or the source (number of PaperSources) in the choice's
/// device settings; a number the printer does not list throws PrinterError.
void SetPaperSize(PrinterChoice& choice, int number);
void SetPaperSource(PrinterChoice& choice, int number);

/// Turns the paper to portrait or landscape: true when the settings now describe paper of the
/// wanted shape (or the orientation was switched); false without settings, or when the printer
/// has no orientation to set.
bool MakeOrientation(PrinterChoice& choice, bool landscape);

/// The metrics of the chosen paper at the settings' resolution: the paper from (0, 0) and the
/// area inside the printer's margins. Throws PrinterError for a printer CUPS does not know.
DeviceMetrics PrinterMetrics(const PrinterChoice& choice);

/// Where a finished document goes.
class PrintOutput
{
public:
    virtual ~PrintOutput() = default;
    /// Before anything is drawn: throws when the document could not go anywhere.
    virtual void prepare(const PrinterChoice&) {}
    /// Takes the PDF at `pdfPath` (the caller deletes it afterwards); failures throw.
    virtual void deliver(const std::string& pdfPath, const PrinterChoice& printer,
                         const std::string& title) = 0;
};

/// Sends the document as a CUPS job to the layout's printer with its paper, source and
/// resolution; a failure throws PrinterError and cancels the job.
class CupsOutput final : public PrintOutput
{
public:
    /// With `cancel`, setting it ends a wait for the server at once (PrintCancelled).
    explicit CupsOutput(const std::atomic<bool>* cancel = nullptr) : m_cancel(cancel) {}
    /// Checks that the print server answers (CheckPrintServer).
    void prepare(const PrinterChoice& printer) override;
    void deliver(const std::string& pdfPath, const PrinterChoice& printer, const std::string& title) override;
    /// The id of the last job sent.
    int jobId() const { return m_jobId; }

private:
    const std::atomic<bool>* m_cancel;
    int m_jobId = 0;
};

/// Writes the document to a PDF file (replaced as a whole when it exists).
class PdfFileOutput final : public PrintOutput
{
public:
    explicit PdfFileOutput(std::string path) : m_path(std::move(path)) {}
    void deliver(const std::string& pdfPath, const PrinterChoice& printer, const std::string& title) override;

private:
    std::string m_path;
};
} // namespace folidex
