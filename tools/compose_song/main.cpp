// compose_song: writes "Neon Drift" (or, with --stress, the 32-channel
// stress module) to an XM file, and optionally a listening preview WAV.
//   compose_song [--stress] OUT.xm [--preview OUT.wav]
#include "tools/compose_song/compose.h"

#include <cstdio>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: compose_song [--stress] OUT.xm [--preview OUT.wav]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool stress = false;
    std::string out, wav;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--stress") stress = true;
        else if (a == "--preview" && i + 1 < argc) wav = argv[++i];
        else if (a.starts_with("-") || !out.empty()) return usage();
        else out = a;
    }
    if (out.empty()) return usage();
    XmModule module;
    if (!(stress ? stress_module(module) : song_to_module(neon_drift(), module))) return 1;
    if (!xm_write_file(module, out)) {
        std::fprintf(stderr, "compose_song: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", out.c_str(), xm_write(module).size());
    if (!wav.empty()) {
        PreviewStats stats;
        if (!preview_render(module, wav, stats)) return 1;
        std::printf("%s: %.1f s (one pass from the restart position %.1f s), peak %d, %ld values clipped\n",
                    wav.c_str(), stats.seconds, stats.loop_seconds, stats.peak, stats.clipped);
    }
    return 0;
}
