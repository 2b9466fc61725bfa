// Benchmarks of the engine: full and preview decodes of a large JPEG with libjpeg-turbo's own
// djpeg on the same file as the yardstick (counter djpeg_cpu_ms: djpeg's CPU time on the same
// work, full or at 1/8 scale), and keying a preview-sized picture.
#include "platform/engine/Bitmap.h"
#include "platform/engine/Codec.h"
#include "platform/engine/Engine.h"
#include "platform/keyer/ChromaKeyer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using namespace jvxImage;

constexpr int32_t kWidth = 6000, kHeight = 4000;
// The job's default preview budget in bytes.
constexpr double kPreviewBudget = 524288;

// A photograph-like test picture: gradients with fine texture, so it compresses like a photo.
const std::string& LargeJpeg()
{
    static std::string path = []
    {
        PixelBuffer p;
        p.Allocate(kWidth, kHeight, PixelFormat::Bgr24);
        uint32_t state = 99; // start value of a small linear congruential generator
        for (int32_t y = 0; y < kHeight; ++y)
        {
            uint8_t* row = p.Row(y);
            for (int32_t x = 0; x < kWidth; ++x, row += 3)
            {
                state = state * 1664525u + 1013904223u;
                int noise = int(state >> 27) - 16;
                row[0] = uint8_t(std::clamp(x * 255 / kWidth + noise, 0, 255));
                row[1] = uint8_t(std::clamp(y * 255 / kHeight + noise, 0, 255));
                row[2] = uint8_t(
                    std::clamp(int(128 + 100 * std::sin(x / 300.0) * std::cos(y / 200.0)) + noise, 0, 255));
            }
        }
        std::vector<uint8_t> bytes;
        EncodeJpeg(p, 90, false, 0, bytes);
        static std::string name = "/tmp/pw-engine-bench-" + std::to_string(getpid()) + ".jpg";
        WriteWholeFile(name, bytes);
        std::atexit([] { unlink(name.c_str()); });
        return name;
    }();
    return path;
}

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Median CPU time (user and system) of djpeg over a few runs, in seconds. CPU time, not wall
// time, so that a busy machine does not skew the ratio; compare with the benchmark's CPU column.
double DjpegSeconds(std::vector<std::string> args)
{
    args.insert(args.begin(), "djpeg");
    args.push_back("-outfile");
    args.push_back("/dev/null");
    args.push_back(LargeJpeg());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<double> times;
    for (int run = 0; run < 5; ++run)
    {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0)
            return 0;
        int status = 0;
        struct rusage usage
        {
        };
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 0;
        times.push_back(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_DecodeFullJpeg(benchmark::State& state)
{
    std::u16string path = Wide(LargeJpeg());
    double djpeg = DjpegSeconds({});
    for (auto _ : state)
    {
        ComPtr<IBitmap> b = CreateBitmap();
        if (b->LoadFile(path.c_str(), 24) != S_OK)
            state.SkipWithError("decode failed");
    }
    state.counters["djpeg_cpu_ms"] = djpeg * 1000;
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodePreviewJpeg(benchmark::State& state)
{
    std::u16string path = Wide(LargeJpeg());
    double f = std::sqrt(kPreviewBudget / (double(kWidth) * kHeight * 3));
    LONG w = LONG(kWidth * f), h = LONG(kHeight * f);
    double djpeg = DjpegSeconds({"-scale", "1/8"});
    for (auto _ : state)
    {
        ComPtr<IBitmap> b = CreateBitmap();
        if (b->LoadFileImage(path.c_str(), w, h, 24) != S_OK)
            state.SkipWithError("decode failed");
    }
    state.counters["djpeg_cpu_ms"] = djpeg * 1000;
    state.counters["width"] = double(w);
    state.counters["height"] = double(h);
    state.SetItemsProcessed(state.iterations());
}

void BM_KeyPreview(benchmark::State& state)
{
    RegisterKeyerClasses();
    PixelBuffer p;
    p.Allocate(512, 341, PixelFormat::Bgr24);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            uint8_t* q = p.Row(y) + 3 * x;
            bool person = std::hypot(x - 256.0, y - 170.0) < 120;
            q[0] = person ? 120 : 64, q[1] = person ? 150 : 177, q[2] = person ? 220 : 0;
        }
    ComPtr<Bitmap> source = MakeCom<Bitmap>();
    source->Assign(std::move(p), -1, false, {});
    for (auto _ : state)
    {
        ComPtr<IBitmap> k = CreateBitmap();
        k->CopyFrom(source.Get());
        if (k.As<IKeyerSettings>()->ApplyKeyerSettings("ChromaKeyer 1\n") != S_OK)
            state.SkipWithError("keying failed");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DecodeFullJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodePreviewJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KeyPreview)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
