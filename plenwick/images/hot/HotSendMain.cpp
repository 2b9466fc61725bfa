// plenwick-hot-send [--number N] [--socket PATH] [--wait SECONDS] FILE...
// Hands each picture file (a BMP file or a packed DIB) to the running program's hot-source
// intake, in the order given. With --number the first file goes with image number N, the next
// with N + 1, and so on. A picture the program does not take at once (it is copying another,
// or importing is paused) is sent again every 100 ms for up to --wait seconds (10 by default).
// The exit status is 0 when every picture was taken, 1 when one was not, 2 for a usage error.
#include "plenwick/images/hot/HotSend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: plenwick-hot-send [--number N] [--socket PATH] [--wait SECONDS] FILE...\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    int number = -1;
    double wait = 10;
    std::string socket;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"))
        socket = std::string(dir) + "/plenwick-hot.sock";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--number" || arg == "--socket" || arg == "--wait") && i + 1 < argc)
        {
            const std::string value = argv[++i];
            char* end = nullptr;
            if (arg == "--socket")
                socket = value;
            else if (arg == "--number")
                number = int(std::strtol(value.c_str(), &end, 10));
            else
                wait = std::strtod(value.c_str(), &end);
            if (end && *end != '\0')
                return Usage();
        }
        else if (arg.rfind("--", 0) == 0)
            return Usage();
        else
            files.push_back(arg);
    }
    if (files.empty())
        return Usage();
    int status = 0;
    for (const std::string& file : files)
    {
        std::vector<uint8_t> dib;
        std::string error;
        if (!hotsource::ReadDibFile(file, dib, &error))
        {
            std::fprintf(stderr, "plenwick-hot-send: %s\n", error.c_str());
            status = 1;
            continue;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
        hotsource::SendResult result;
        for (;;)
        {
            result = hotsource::SendPicture(socket, dib, number, &error);
            if (result == hotsource::SendResult::Taken || std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (result != hotsource::SendResult::Taken)
        {
            std::fprintf(stderr, "plenwick-hot-send: %s: %s\n", file.c_str(), error.c_str());
            status = 1;
        }
        if (number >= 0)
            ++number;
    }
    return status;
}
