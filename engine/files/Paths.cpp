/*
 * Derives the names the pipeline uses from an input path by string work alone, with the work-file
 * suffixes coming from work_files. PlanOutputs builds on OutputPath and IncompletePath and keeps
 * one set of taken names, so each output it picks blocks the later ones.
 */
#include "files/Paths.h"

#include <set>

#include "files/FileTests.h"
#include "work_files.h"

namespace tovrane {
namespace {

namespace work_files = quorvil::work_files;

}  // namespace

bool FitsSystemCalls(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

std::string FileNamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/clip" would give an empty folder instead of the root.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string OutputPath(const std::string& P) {
    const size_t nameStart = P.size() - FileNamePart(P).size();
    const size_t dot = P.rfind('.');
    // A dot that lies only in a folder name, as in "/a.b/clip", does not count, and the whole name
    // gets ".mp4".
    if (dot == std::string::npos || dot < nameStart) return P + ".mp4";
    // Otherwise "clip.mp4" would map onto itself; it gives "clip.mp4.mp4".
    if (IsMp4Name(P)) return P + ".mp4";
    return P.substr(0, dot) + ".mp4";
}

std::string StreamPath(const std::string& P, int n, const std::string& extension) {
    return P + work_files::stream_suffix(static_cast<uint32_t>(n), extension);
}

std::string VideoPath(const std::string& P) { return P + work_files::VIDEO; }

std::string MuxPath(const std::string& P) { return P + work_files::MUX; }

std::string PartPath(const std::string& path) { return path + work_files::PART; }

std::string LockPath(const std::string& P) { return P + work_files::LOCK; }

std::string IncompletePath(const std::string& out) {
    const std::string mp4 = ".mp4";
    // An out that does not end in ".mp4" keeps its whole name as the stem, so "clip" gives
    // "clip.incomplete.mp4".
    const std::string stem = out.ends_with(mp4) ? out.substr(0, out.size() - mp4.size()) : out;
    return stem + ".incomplete" + mp4;
}

std::vector<std::string> PlanOutputs(const std::vector<std::string>& files, const std::string& outputDir,
                                     const std::vector<std::string>& earlier) {
    std::vector<std::string> outputs;
    // An output never replaces an input of its batch (clip.pmp beside a PMP file named clip.mp4).
    std::set<std::string> taken(files.begin(), files.end());
    for (const std::string& path : earlier) {
        taken.insert(path);
        taken.insert(IncompletePath(path));
    }
    // A name is free only when neither it nor its .incomplete.mp4 form is taken, because every
    // chosen output reserves both.
    const auto free = [&taken](const std::string& out) {
        return !taken.contains(out) && !taken.contains(IncompletePath(out));
    };
    for (const std::string& P : files) {
        // P as if it lay where its output goes.
        const std::string placed = outputDir.empty() ? P : InFolder(outputDir, FileNamePart(P));
        std::string out = OutputPath(placed);
        // Trace: clip.pmp and clip.PMP both give clip.mp4, so the second becomes clip.PMP.mp4.
        if (!free(out)) out = placed + ".mp4";
        // placed + ".mp4" taken as well: only a list made to collide gets here.
        for (int n = 2; !free(out); ++n) out = placed + "." + std::to_string(n) + ".mp4";
        taken.insert(out);
        taken.insert(IncompletePath(out));
        outputs.push_back(out);
    }
    return outputs;
}

}  // namespace tovrane
