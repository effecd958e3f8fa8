// How a dialog makes room for a text wider or taller than its item: the
// arithmetic on the items' boxes, apart from the windows so that it can be
// tested without a display (ui/dialog_fit.cpp measures the texts and moves
// the windows).
//
// An item first grows into the free room beside it (up to the next item
// that shares its rows or columns, or the dialog's margin), so that nothing
// else moves. What is still missing opens a strip across the dialog at the
// item's far edge: every item beyond the strip moves by its width and the
// dialog grows by it. Across, the items that reach into the strip (a bar or
// text as wide as the dialog, a column of buttons) widen with it; down,
// only the item itself grows, so buttons beside it keep their height. The
// order and alignment of the template thus stay, and no two items overlap
// that did not before.
#pragma once

// Edges of an item in pixels of the dialog's client area, indexed by
// axis: edge[axis] is the near edge (left, top), edge[axis + 2] the far one.
enum LayoutAxis { LAYOUT_ACROSS = 0, LAYOUT_DOWN = 1 };
struct LayoutBox {
    int edge[4];  // left, top, right, bottom
};

struct DialogLayout {
    LayoutBox* items;
    int count;
    LayoutBox client;   // the client area: 0, 0, width, height
    int spacing[4];     // along each axis the least space between two items
                        // (spacing[axis]) and from an item to the client
                        // area's far edge (spacing[axis + 2])
    int maxSize[2];     // the most the client area may grow to (the screen)
};

// Makes item index at least size pixels long along axis, as described
// above; a size it already has changes nothing. The dialog never grows
// beyond maxSize, so a text longer than the screen stays cut there.
void GrowLayoutItem(DialogLayout* layout, int index, int size, LayoutAxis axis);

// The far edge item index may reach along axis without moving another
// item: the near edge of the nearest item beyond it that shares its rows
// (across) or columns (down), less the gap, or the client area's far edge
// less the margin; never less than where the far edge already is.
int FreeRoomEdge(const DialogLayout& layout, int index, LayoutAxis axis);
