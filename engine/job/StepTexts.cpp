#include "job/StepTexts.h"

#include "files/Paths.h"
#include "texts/Translate.h"

#include <QtGlobal>

namespace tovrane {
namespace {

const char* const CONTEXT = "TConvJob";

const char* FullText(TStep step) {
    switch (step) {
        case TStep::Begin: break;
        case TStep::WaitingForRoom: return QT_TRANSLATE_NOOP("TConvJob", "处理：等待磁盘空间");
        case TStep::Split: return QT_TRANSLATE_NOOP("TConvJob", "处理：分离视频和音频数据");
        case TStep::Compress: return QT_TRANSLATE_NOOP("TConvJob", "处理：压缩音频数据");
        case TStep::Mux: return QT_TRANSLATE_NOOP("TConvJob", "处理：合成MP4");
    }
    return QT_TRANSLATE_NOOP("TConvJob", "处理：");
}

const char* BareText(TStep step) {
    switch (step) {
        case TStep::Begin: break;
        case TStep::WaitingForRoom: return QT_TRANSLATE_NOOP("TConvJob", "等待磁盘空间");
        case TStep::Split: return QT_TRANSLATE_NOOP("TConvJob", "分离视频和音频数据");
        case TStep::Compress: return QT_TRANSLATE_NOOP("TConvJob", "压缩音频数据");
        case TStep::Mux: return QT_TRANSLATE_NOOP("TConvJob", "合成MP4");
    }
    return nullptr;
}

}  // namespace

std::string ProgressText(const std::string& P, size_t number, size_t total) {
    return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "进度：%1 (%2/%3)")),
                  {FileNamePart(P), std::to_string(number), std::to_string(total)});
}

std::string StepText(TStep step) { return Translated(CONTEXT, FullText(step)); }

std::string BareStepText(TStep step) {
    const char* text = BareText(step);
    return text ? Translated(CONTEXT, text) : std::string();
}

std::string RunningLineText(const std::string& P, size_t number, size_t total, TStep step) {
    std::string line = FileNamePart(P) + " (" + std::to_string(number) + "/" + std::to_string(total) + ")";
    const std::string bare = BareStepText(step);
    if (!bare.empty()) line += " " + bare;
    return line;
}

std::string DoneCountText(size_t ended, size_t total) {
    return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "进度：已完成 %1/%2")),
                  {std::to_string(ended), std::to_string(total)});
}

}  // namespace tovrane
