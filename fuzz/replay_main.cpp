// Runs a fuzz harness once over each file named on the command line, or each
// file in a named directory: the corpus and every input that once failed are
// replayed by the ordinary test suite, whatever the compiler.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int replayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat info;
        if (stat(argv[i], &info) != 0) continue;
        if (!S_ISDIR(info.st_mode)) {
            replayed += replayFile(argv[i]);
            continue;
        }
        if (DIR* dir = opendir(argv[i])) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') replayed += replayFile(std::string(argv[i]) + "/" + entry->d_name);
            closedir(dir);
        }
    }
    fprintf(stderr, "replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
