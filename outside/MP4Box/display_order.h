#pragma once
// Display positions of pictures from their picture order counts. Pictures
// come in decode order; the count restarts at every IDR picture, and no
// picture is shown before more than MAX_REORDER pictures that follow it in
// decode order (the H.264 DPB limit), so a position is known once that many
// later pictures or the next IDR picture have come.
//
// Only an IDR picture is taken to restart the count. A non-IDR picture with
// memory_management_control_operation 5 restarts it too; such a stream's
// pictures after it would be ordered among those before it.

#include <cstdint>
#include <deque>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

namespace outside {

class DisplayOrder {
public:
    static constexpr size_t MAX_REORDER = 16;

    // Adds the next picture in decode order.
    void add(int picture_order, bool idr);
    // No more pictures: every position is known.
    void finish();
    // The display position of the oldest picture not taken yet, once known.
    std::optional<int64_t> take();

private:
    void show_next();

    // Display positions of the pictures not taken yet, in decode order; -1
    // while unknown. The first one is picture number taken_.
    std::deque<int64_t> positions_;
    int64_t taken_ = 0;
    int64_t added_ = 0;
    int64_t shown_ = 0;
    // Pictures of the current IDR period not yet shown: (order, number).
    using Waiting = std::pair<int, int64_t>;
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<Waiting>> waiting_;
};

}  // namespace outside
