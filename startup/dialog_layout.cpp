// The growth of dialog items; see dialog_layout.h.
#include "startup/dialog_layout.h"

namespace {

int Smaller(int a, int b) { return a < b ? a : b; }

// True when a and b overlap on the axis that is not axis: they share rows
// when growing across, columns when growing down.
bool ShareBand(const LayoutBox& a, const LayoutBox& b, int axis) {
    int other = 1 - axis;
    // Strict comparisons: boxes that merely touch, one ending at 20 where the other starts, share
    // no band.
    return a.edge[other] < b.edge[other + 2] && b.edge[other] < a.edge[other + 2];
}

}  // namespace

int FreeRoomEdge(const DialogLayout& layout, int index, LayoutAxis axis) {
    const LayoutBox& box = layout.items[index];
    int farEdge = box.edge[axis + 2];
    int limit = layout.client.edge[axis + 2] - layout.spacing[axis + 2];
    for (int i = 0; i < layout.count; ++i) {
        const LayoutBox& other = layout.items[i];
        if (i != index && other.edge[axis] >= farEdge && ShareBand(box, other, axis))
            limit = Smaller(limit, other.edge[axis] - layout.spacing[axis]);
    }
    // A neighbour closer than the spacing puts limit before farEdge; the clamp keeps the free room
    // at 0, so GrowLayoutItem never shrinks the item.
    return limit > farEdge ? limit : farEdge;
}

void GrowLayoutItem(DialogLayout* layout, int index, int size, LayoutAxis axis) {
    LayoutBox& box = layout->items[index];
    // An item from 10 to 50 with size 60 misses 20; with free room up to 55 it takes 5, and the
    // other 15 open the strip at 55.
    int missing = box.edge[axis] + size - box.edge[axis + 2];
    if (missing <= 0) return;
    int free = FreeRoomEdge(*layout, index, axis) - box.edge[axis + 2];
    int taken = Smaller(missing, free);
    box.edge[axis + 2] += taken;
    // Negative when the client area already exceeds maxSize; the check below then stops before
    // anything moves.
    missing = Smaller(missing - taken, layout->maxSize[axis] - layout->client.edge[axis + 2]);
    if (missing <= 0) return;
    // Read after the item's own growth, so its far edge lies exactly on the strip and the second
    // branch below widens it.
    int strip = box.edge[axis + 2];
    for (int i = 0; i < layout->count; ++i) {
        LayoutBox& item = layout->items[i];
        if (item.edge[axis] >= strip) {
            item.edge[axis] += missing;
            item.edge[axis + 2] += missing;
        } else if (item.edge[axis + 2] >= strip && (axis == LAYOUT_ACROSS || i == index)) {
            item.edge[axis + 2] += missing;
        }
    }
    layout->client.edge[axis + 2] += missing;
}
