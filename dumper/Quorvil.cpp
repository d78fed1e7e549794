// Quorvil: splits one PMP file into a raw H.264 file and one MP3 or ADTS AAC
// file per audio stream, next to the input.

#include <csignal>
#include <cstdio>
#include <string_view>

#include "file_io.h"
#include "split.h"

namespace {

void usage() {
    std::fputs("Usage: \n", stdout);
    std::fputs("Quorvil input.pmp\n", stdout);
}

void dump(const char* path) {
    quorvil::FileSource in(path);
    if (!in.ok()) return;
    quorvil::FileOutputs out;
    quorvil::split(in, path, out, [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    });
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file grown past the size limit fails its write instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (argc < 2)
        usage();
    else
        dump(argv[1]);
    return 0;
}
