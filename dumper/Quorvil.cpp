// Quorvil: splits one PMP file into a raw H.264 file and one MP3 or ADTS AAC
// file per audio stream, next to the input, or named after the prefix given
// with --output-prefix=NAME.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "file_io.h"
#include "split.h"

namespace {

void usage() {
    std::fputs("Usage: \n", stdout);
    std::fputs("Quorvil input.pmp\n", stdout);
}

// The outputs' prefix: the last --output-prefix=NAME among the further
// arguments, else the input path; the others are ignored.
std::string output_prefix(int argc, char** argv) {
    constexpr std::string_view OPTION = "--output-prefix=";
    std::string prefix = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(OPTION) && argument.size() > OPTION.size()) prefix = argument.substr(OPTION.size());
    }
    return prefix;
}

void dump(const char* path, const std::string& prefix) {
    quorvil::FileSource in(path);
    if (!in.ok()) return;
    quorvil::FileOutputs out;
    quorvil::split(in, prefix, out, [](std::string_view text) {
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
        dump(argv[1], output_prefix(argc, argv));
    return 0;
}
