// What the print tests read back: the pages of a PDF through poppler's own tools (pdfinfo and
// pdftoppm), the private CUPS server of the test run, and a supply of made-up students.
#pragma once

#include "TemplateFixtures.h"

#include "folidex/printing/SubjectsForPrint.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QImage>

#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace printtest
{
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

/// The "Pages:" of pdfinfo; -1 when the file is not a PDF it reads.
inline int PdfPages(const std::string& path)
{
    const std::string info = RunCommand("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

/// The pages drawn by pdftoppm at `dpi`.
inline std::vector<QImage> PdfPictures(const std::string& path, int dpi, const std::string& prefix)
{
    RunCommand("pdftoppm -r " + std::to_string(dpi) + " -png '" + path + "' '" + prefix + "' 2>&1");
    std::vector<QImage> pages;
    for (int i = 1;; ++i)
    {
        QImage page(QString::fromStdString(prefix + "-" + std::to_string(i) + ".png"));
        if (page.isNull())
            break;
        pages.push_back(page.convertToFormat(QImage::Format_RGB32));
    }
    return pages;
}

inline bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

/// The number of pixels in the rectangle that are clearly darker than white.
inline int InkIn(const QImage& page, const QRect& rect)
{
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(page.pixel(x, y)) < 160)
                ++ink;
    return ink;
}

/// The private CUPS server of the test run (scripts/services.sh start_cups): its default queue
/// and the file that queue writes; empty without one.
struct CupsQueue
{
    std::string name, out;
    static CupsQueue FromEnvironment()
    {
        const char* server = std::getenv("CUPS_SERVER");
        const char* queue = std::getenv("PW_CUPS_QUEUE");
        const char* out = std::getenv("PW_CUPS_OUT");
        if (!server || !queue || !out || !*queue)
            return {};
        return CupsQueue{queue, std::string(out) + "/" + queue + ".pdf"};
    }
    explicit operator bool() const { return !name.empty(); }
};

/// Waits until the file holds a PDF of `pages` pages (the queue writes it when the job ends).
inline bool WaitForPdf(const std::string& path, int pages, int seconds = 20)
{
    for (int i = 0; i < seconds * 10; ++i)
    {
        if (PdfPages(path) == pages)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

/// A print server of this thread that does not answer, as a stopped cupsd: a socket that
/// takes connections and never reads them (or, with `listening` false, no socket at all).
class SilentPrintServer
{
public:
    SilentPrintServer(const std::string& path, bool listening) : m_path(path), m_previous(cupsServer())
    {
        if (listening)
        {
            m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(m_fd, 16) != 0)
                ADD_FAILURE() << "no socket at " << path;
        }
        cupsSetServer(path.c_str());
    }
    ~SilentPrintServer()
    {
        cupsSetServer(m_previous.c_str());
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    SilentPrintServer(const SilentPrintServer&) = delete;
    SilentPrintServer& operator=(const SilentPrintServer&) = delete;

private:
    std::string m_path, m_previous;
    int m_fd = -1;
};

inline ComPtr<jvxImage::IBitmap> SolidPicture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return jvxImage::BitmapFromImage(image);
}

/// Students handed out in turn, each with a picture of one colour.
class Students final : public folidex::Print::Subjects
{
public:
    explicit Students(const std::vector<QRgb>& colours)
    {
        for (QRgb colour : colours)
        {
            folidex::SubjectPrintRecord r;
            r.picture = SolidPicture(40, 50, colour);
            m_records.push_back(std::move(r));
        }
    }
    size_t remaining() const override { return m_records.size() - m_next; }
    folidex::SubjectPrintRecord& at(size_t i) { return m_records.at(i); }
    const folidex::SubjectPrintRecord* next() override
    {
        return m_next < m_records.size() ? &m_records[m_next++] : nullptr;
    }

private:
    std::vector<folidex::SubjectPrintRecord> m_records;
    size_t m_next = 0;
};
} // namespace printtest
