#pragma once
// Names derived from an input path P. "/" is the only separator.

#include <string>
#include <vector>

namespace tovrane {

// Whether a system call can take path whole: not empty and without a NUL byte,
// at which every system call would stop, naming another file.
bool FitsSystemCalls(const std::string& path);

// The text after the last "/".
std::string FileNamePart(const std::string& path);

// The text before the last "/": "/" for a name in the root, "." for a name without a folder.
std::string FolderPart(const std::string& path);

// name in folder: folder + "/" + name, with one "/" where folder already ends in one.
std::string InFolder(const std::string& folder, const std::string& name);

// P with the extension (the text after the last "." of the file-name part,
// that dot included) replaced by ".mp4", or ".mp4" appended when there is no
// dot; for an input whose extension is ".mp4" in any case, P + ".mp4", so
// the output never names the input.
std::string OutputPath(const std::string& P);

// P + "." + n + "." + extension, e.g. "clip.pmp.0.aac".
std::string StreamPath(const std::string& P, int n, const std::string& extension);

// P + ".264", the video from the splitter.
std::string VideoPath(const std::string& P);

// P + ".mux.mp4", where the MP4 is built before it is moved onto the output.
std::string MuxPath(const std::string& P);

// path + ".part", where a tool writes path before it renames it.
std::string PartPath(const std::string& path);

// P + ".lock", held while P is converted.
std::string LockPath(const std::string& P);

// Where the MP4 of an incomplete source goes: out with ".incomplete" before
// its ".mp4" (clip.mp4 gives clip.incomplete.mp4).
std::string IncompletePath(const std::string& out);

// The output of each file of a batch, beside it or, where outputDir is not
// empty, in outputDir: OutputPath(P), or P + ".mp4" when an earlier file of
// the list already has that output (clip.pmp and clip.PMP, or two clip.pmp
// of two folders), P + ".2.mp4" and on when that is taken too. No two
// outputs of a batch, nor their .incomplete.mp4 names, share a name, and
// none names an input of the batch. taken: the inputs and outputs of files
// already in the batch, when these join it.
std::vector<std::string> PlanOutputs(const std::vector<std::string>& files, const std::string& outputDir = "",
                                     const std::vector<std::string>& taken = {});

}  // namespace tovrane
