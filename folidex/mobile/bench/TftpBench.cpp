// The speed of the phone upload's TFTP client against the `tftp` client of tftp-hpa, as a ratio
// (below 1: faster): a 20 MB file put to the same tftpd-hpa on loopback with the same 512-byte
// blocks (the only size that client sends); the upload's own 10240-byte blocks are shown too.
//
//   folidex_mobile_bench [scratch folder]
#include "folidex/mobile/Tftp.h"
#include "folidex/mobile/TftpCallback.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Reports nowhere and lets the transfer run on, so no output is timed.
struct NoProgress : MobileDbFactory::Callback
{
    bool progress(const std::string&, unsigned) override { return true; }
};

// Binds a UDP socket to port 0 on loopback, which makes the kernel choose an unused port, reads
// the number back and closes the socket so that the server can bind it.
unsigned FreePort()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    // The form with four iterators also compares lengths, so a file cut short counts as different.
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}
} // namespace

int main(int argc, char** argv)
{
    const std::string scratch = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    // mkdtemp replaces the six X in place, so the string has to be writable and holds the folder's
    // real path afterwards.
    std::string pattern = scratch + "/folidex-tftp-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::string dir = pattern, root = dir + "/root", source = dir + "/source.db";
    // The server writes as the user nobody, so the folder is then opened to all users; the mode
    // given at creation is cut by the umask.
    std::filesystem::create_directory(root);
    ::chmod(root.c_str(), 01777);
    {
        // The fixed seed gives the same bytes in each run. The 20971520 bytes make 40960 blocks of
        // 512 or 2048 of 10240.
        std::mt19937 random(1);
        std::vector<char> bytes(20 * 1024 * 1024);
        for (char& b : bytes)
            b = char(random());
        std::ofstream(source, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    const unsigned port = FreePort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const pid_t server = ::fork();
    // The child becomes the server. Staying in the foreground keeps it under the pid that is
    // signalled and waited for at the end.
    if (server == 0)
    {
        ::execlp("in.tftpd", "in.tftpd", "--foreground", "--listen", "--address", address.c_str(), "--secure",
                 "--create", "--user", "nobody", root.c_str(), static_cast<char*>(nullptr));
        // Reached only when the exec fails; _Exit leaves without running the exit handlers copied
        // from the parent.
        std::_Exit(127);
    }
    ::usleep(300000);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    NoProgress progress;
    // Times one upload and returns its seconds, or -1.0 when it failed or the file arrived
    // different.
    auto ours = [&](unsigned blockSize, const std::string& name)
    {
        const auto start = Clock::now();
        TftpCallback data(progress, source);
        Tftp::Options options;
        options.blockSize = blockSize;
        const bool sent = Tftp::put(target, name, data, options);
        // The clock is read before SameFile, so the comparison isn't timed.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return sent && SameFile(source, root + "/" + name) ? seconds : -1.0;
    };
    auto theirs = [&](const std::string& name)
    {
        // The cd lets the client name the source without a path. The time measured here includes
        // starting the shell and the client.
        const std::string command = "cd '" + dir + "' && tftp -m binary 127.0.0.1 " + std::to_string(port) +
                                    " -c put source.db " + name + " >/dev/null 2>&1";
        const auto start = Clock::now();
        const int rc = std::system(command.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return rc == 0 && SameFile(source, root + "/" + name) ? seconds : -1.0;
    };
    double best512 = 1e9, bestTheirs = 1e9, best10240 = 1e9;
    bool ok = true;
    // The three kinds of transfer take turns, so a slow spell of the machine doesn't fall on one
    // of them alone, and each round uses new file names.
    for (int round = 0; round < 3; ++round)
    {
        const double a = ours(0, "ours512-" + std::to_string(round));
        const double b = theirs("theirs-" + std::to_string(round));
        const double c = ours(10240, "ours10240-" + std::to_string(round));
        // One -1.0 makes ok false for good. The minimum may then be -1.0, but the results aren't
        // printed in that case.
        ok = ok && a > 0 && b > 0 && c > 0;
        best512 = std::min(best512, a);
        bestTheirs = std::min(bestTheirs, b);
        best10240 = std::min(best10240, c);
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    // Done after the server has ended and before the result is looked at, so a failed run leaves
    // no folder behind either.
    std::filesystem::remove_all(dir);
    if (!ok)
    {
        std::printf("a transfer failed or arrived different\n");
        return 1;
    }
    std::printf("20 MB to tftpd-hpa on loopback, best of 3:\n");
    std::printf("  ours, 512-byte blocks:   %.3f s\n", best512);
    std::printf("  tftp-hpa's tftp, 512:    %.3f s\n", bestTheirs);
    std::printf("  ours, 10240-byte blocks: %.3f s\n", best10240);
    // For example, 0.300 s against 0.250 s prints 1.20. The goal is only printed and doesn't
    // change the exit code.
    std::printf("ratio against tftp (same block size): %.2f (goal <= 1.2)\n", best512 / bestTheirs);
    return 0;
}
