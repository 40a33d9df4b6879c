// Replays files through a fuzz target without libFuzzer: each argument is a
// file or a folder of files. Exit status 0 when every input was handled.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

bool RunFile(const std::filesystem::path& P)
{
    std::ifstream F(P, std::ios::binary);
    if (!F) {
        std::fprintf(stderr, "cannot read %s\n", P.string().c_str());
        return false;
    }
    const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    bool Ok = true;
    size_t Count = 0;
    for (int I = 1; I < argc; ++I) {
        const std::filesystem::path P(argv[I]);
        if (argv[I][0] == '-') continue;  // libFuzzer options are ignored here
        if (std::filesystem::is_directory(P)) {
            for (const auto& E : std::filesystem::directory_iterator(P))
                if (E.is_regular_file()) Ok = RunFile(E.path()) && Ok, ++Count;
        } else {
            Ok = RunFile(P) && Ok;
            ++Count;
        }
    }
    std::printf("replayed %zu inputs\n", Count);
    return Ok ? 0 : 1;
}
