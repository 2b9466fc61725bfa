// Opening and saving a template of 4 layouts and 40 elements with 10 pictures, against plain
// writes and reads of the same number of bytes (the compound-file benchmark's method: write,
// flush to disk, read back). Prints the medians of both and their ratio.
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/design/Design.h"
#include "shared/testsupport/TestBitmaps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy because sorting reorders it. The list must not be empty; an odd count has a true
// middle, such as index 5 of 11 values.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A picture of smooth shades with grain, which compresses about as a photograph does.
ComPtr<jvxImage::IBitmap> PhotoLike(int width, int height, int seed)
{
    return testsupport::LoadBitmap(testsupport::BmpFile(
        width, height,
        [seed](int x, int y)
        {
            // Mixes x, y and the seed in unsigned arithmetic, which wraps by definition, so the
            // grain looks random yet is the same on each run.
            uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y + seed * 977) * 2246822519u;
            h ^= h >> 15;
            // A slow ramp plus grain of 0 to 15, cut to one byte. At x 300, y 100 and seed 1 the
            // ramp is 100 + 50 + 40 = 190, so the result lies between 190 and 205.
            return uint8_t((x / 3 + y / 2 + seed * 40) + (h & 15));
        }));
}

// Version 0 in two orientation variants and a Preview version with both: 4 layouts of 10
// elements each; the Default variants hold 10 different pictures, which the Preview copies.
std::unique_ptr<CDesignTemplate> MakeDesign(int seed)
{
    SetDesignSize(0, LayoutSize{kUnitInch, 10, 8, 0});
    auto design = CreateDesignTemplate(0);
    design->New();
    design->description = QStringLiteral("Benchmark template");
    design->MakeOrientationVersions(0);
    int picture = 0;
    // Kept so that the loop below can tell which of the two layouts it is filling.
    const ComPtr<jvxImage::IComposite> first = design->GetHorizontalImage(false);
    for (ComPtr<jvxImage::IComposite> layout : {first, design->GetVerticalImage(false)})
    {
        for (int i = 0; i < 10; ++i)
        {
            ComPtr<jvxImage::ImageElement> element = MakeCom<jvxImage::ImageElement>();
            if (i % 4 == 0 && picture < 5)
            {
                // The offset of 5 keeps the seeds of the second layout apart from those of the
                // first: for design seed 2 they start at 25 and at 20.
                element->SetContent(
                    PhotoLike(600, 400, seed * 10 + picture + (layout == first ? 0 : 5)).Get());
                ++picture;
            }
            const jvxImage::TJvxFrame frame{kUnitInch, 1.0 + i * 0.5, 2.0, 1.5, 1.0, 0};
            layout->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &frame);
        }
        picture = 0;
    }
    // Called last, because the Preview copies the layouts as they stand and so needs their
    // elements in place.
    design->MakePreviewVersion();
    return design;
}

// Asks the horizontal and vertical layouts of versions 0 and 1 for their element counts. The
// counts are thrown away; only the access matters.
void LoadAll(CDesignTemplate& design)
{
    for (int version : {0, 1})
    {
        LONG count = 0;
        design.GetHorizontalImage(version, false)->GetCount(&count);
        design.GetVerticalImage(version, false)->GetCount(&count);
    }
}

double PlainWriteRead(const std::string& path, size_t size)
{
    std::vector<uint8_t> bytes(size);
    // Filled before the clock starts, so making the data is not timed. The pattern repeats every
    // 256 bytes but rises by one every 512, so byte 0 is 0 and byte 512 is 1.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 9));
    const auto start = Clock::now();
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0644);
    // Writes blocks of 64 KiB with a shorter last one: 150000 bytes go out as 65536, 65536 and
    // 18928.
    for (size_t at = 0; at < size; at += 65536)
        if (::write(fd, bytes.data() + at, std::min<size_t>(65536, size - at)) <= 0)
            std::perror("write");
    ::fdatasync(fd);
    ::close(fd);
    // Opening the file again puts the read position back at the start.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> buffer(65536);
    uint64_t sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
        sum += buffer[size_t(n) - 1];
    ::close(fd);
    const auto end = Clock::now();
    // Gives `sum` a use, after the end time has been taken so that it costs nothing in the result.
    if (sum == 1)
        std::puts("");
    return Ms(end - start);
}
} // namespace

int main()
{
    // Must come before the fork, so that the child inherits the registered classes along with this
    // process.
    jvxImage::RegisterEngineClasses();
    // A writable array, since mkdtemp replaces the X characters in place.
    char folderTemplate[] = "/tmp/pw-design-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const QString path = QString::fromStdString(folder + "/bench.pit");
    const int runs = 11;
    std::vector<double> openSaveMs, openMs, resaveMs, plainMs;
    size_t fileSize = 0;
    for (int run = 0; run < runs; ++run)
    {
        // The file is made by another process, so that nothing of it is known here.
        std::filesystem::remove(path.toStdString());
        const pid_t child = fork();
        if (child == 0)
        {
            MakeDesign(run)->SaveAsPath(path);
            // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers, both of which
            // the child inherited from the parent.
            _exit(0);
        }
        int status = 0;
        // The child must have ended before the file's size is read and the timed open begins.
        waitpid(child, &status, 0);
        fileSize = std::filesystem::file_size(path.toStdString());
        const auto start = Clock::now();
        std::unique_ptr<CDesignTemplate> opened = OpenDesignTemplate(DesignLocation(path), true, true);
        LoadAll(*opened);
        const auto loaded = Clock::now();
        opened->SetModified();
        opened->Save(nullptr);
        const auto saved = Clock::now();
        opened->SetModified();
        opened->Save(nullptr);
        const auto resaved = Clock::now();
        openMs.push_back(Ms(loaded - start));
        // Counted from the start, so it includes the open: an open of 30 ms and a save of 20 ms
        // record 30 in openMs and 50 here. The further save below is counted alone.
        openSaveMs.push_back(Ms(saved - start));
        resaveMs.push_back(Ms(resaved - saved));
        // Run in each pass, in the same folder and with this file's size, so both sides meet the
        // same disk and similar load.
        plainMs.push_back(PlainWriteRead(folder + "/plain.bin", fileSize));
    }
    // The divisor of both ratios, which are therefore ratios of medians and not medians of per-run
    // ratios.
    const double p = Median(plainMs);
    std::printf(
        "template of 4 layouts, 40 elements, 10 pictures (600 x 400): %zu bytes, medians of %d runs\n",
        fileSize, runs);
    std::printf("plain write, flush and read of the same bytes:   %8.2f ms\n", p);
    std::printf("open with every layout loaded, then save:        %8.2f ms  ratio %.2f (goal <= 3)\n",
                Median(openSaveMs), Median(openSaveMs) / p);
    std::printf("  of which the open:                             %8.2f ms\n", Median(openMs));
    std::printf("a further save in the same session:              %8.2f ms  ratio %.2f\n", Median(resaveMs),
                Median(resaveMs) / p);
    std::filesystem::remove_all(folder);
    return 0;
}
