// Replays every file under the given folders through a fuzz target's entry point, so that the
// saved corpus and the fixtures of bad files run as an ordinary test without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    int files = 0;
    auto replay = [&files](const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++files;
    };
    for (int i = 1; i < argc; ++i)
    {
        std::error_code ec;
        if (fs::is_regular_file(argv[i], ec))
        {
            replay(argv[i]);
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(argv[i], ec))
        {
            if (entry.is_regular_file())
                replay(entry.path());
        }
    }
    std::printf("replayed %d inputs\n", files);
    return 0;
}
