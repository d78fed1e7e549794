/*
 * Merges several track sources into one output by decode time. Each source keeps one pending
 * packet; the earliest is written, and then that source is asked for its next, until no source has
 * a packet left.
 */
#include "interleave.h"

namespace outside {
namespace {

struct Head {
    TrackSource* source;
    Packet packet;
    bool has_packet;
};

bool earlier(const Head& a, const Head& b) {
    if (a.packet->dts == AV_NOPTS_VALUE || b.packet->dts == AV_NOPTS_VALUE)
        return a.packet->dts == AV_NOPTS_VALUE;
    return av_compare_ts(a.packet->dts, a.packet->time_base, b.packet->dts, b.packet->time_base) < 0;
}

}  // namespace

void write_interleaved(const std::vector<std::unique_ptr<TrackSource>>& sources, Mp4Output& output) {
    std::vector<Head> heads;
    for (const std::unique_ptr<TrackSource>& source : sources) {
        Head head{source.get(), make_packet(), false};
        head.has_packet = head.source->next(head.packet.get());
        heads.push_back(std::move(head));
    }
    for (;;) {
        Head* first = nullptr;
        // The strict comparison gives ties to the source listed first.
        for (Head& head : heads)
            if (head.has_packet && (!first || earlier(head, *first)))
                first = &head;
        if (!first)
            return;
        output.write(first->packet.get());
        first->has_packet = first->source->next(first->packet.get());
    }
}

}  // namespace outside
