// The growth of dialog items, without a window: on a layout shaped like the
// main dialog (pixels at 1.5 a unit across): an instruction and a label
// above a field with its browse button, a check box, a bar as wide as the
// dialog, and a column of three buttons on the right, the last beside the
// check box.
#include "startup/dialog_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum Item { INSTRUCTION, LABEL, FIELD, BROWSE, CHECK_BOX, BAR, START, CANCEL, HELP, COUNT };

const LayoutBox MAIN_DIALOG[COUNT] = {
    {{10, 10, 261, 43}},    // instruction
    {{10, 46, 60, 59}},     // label
    {{10, 62, 237, 82}},    // field
    {{241, 62, 262, 82}},   // browse button
    {{10, 90, 265, 103}},   // check box
    {{10, 130, 343, 147}},  // bar, as wide as the dialog
    {{268, 10, 343, 33}},   // start button
    {{268, 38, 343, 61}},   // Cancel beside the label's rows
    {{268, 87, 343, 110}},  // Help beside the check box's rows
};

struct Dialog {
    std::vector<LayoutBox> items{MAIN_DIALOG, MAIN_DIALOG + COUNT};
    DialogLayout layout{};
    Dialog() {
        layout.items = items.data();
        layout.count = COUNT;
        layout.client = {{0, 0, 354, 157}};
        layout.spacing[0] = 5;   // gap across
        layout.spacing[1] = 5;   // gap down
        layout.spacing[2] = 11;  // margin across
        layout.spacing[3] = 11;  // margin down
        layout.maxSize[0] = 1000;
        layout.maxSize[1] = 700;
    }
    // Every item but the named ones as the template has it.
    void ExpectUnmovedBut(std::vector<int> changed) const {
        for (int i = 0; i < COUNT; ++i) {
            bool listed = false;
            for (int c : changed) listed = listed || c == i;
            if (listed) continue;
            for (int e = 0; e < 4; ++e) EXPECT_EQ(items[i].edge[e], MAIN_DIALOG[i].edge[e]) << i << " " << e;
        }
    }
};

TEST(DialogLayout, AnItemThatFitsChangesNothing) {
    Dialog d;
    GrowLayoutItem(&d.layout, LABEL, 50, LAYOUT_ACROSS);  // exactly its width
    GrowLayoutItem(&d.layout, INSTRUCTION, 20, LAYOUT_DOWN);
    d.ExpectUnmovedBut({});
    EXPECT_EQ(d.layout.client.edge[2], 354);
    EXPECT_EQ(d.layout.client.edge[3], 157);
}

TEST(DialogLayout, FreeRoomIsUpToTheNeighbourInTheSameRowsLessTheGap) {
    Dialog d;
    // Cancel shares the label's rows; the field below does not count.
    EXPECT_EQ(FreeRoomEdge(d.layout, LABEL, LAYOUT_ACROSS), 268 - 5);
    // Nothing beside the bar: the dialog's edge less the margin, never less
    // than where the bar already ends.
    EXPECT_EQ(FreeRoomEdge(d.layout, BAR, LAYOUT_ACROSS), 343);
    // Below the label the field, less the gap: no room left.
    EXPECT_EQ(FreeRoomEdge(d.layout, LABEL, LAYOUT_DOWN), 59);
}

TEST(DialogLayout, ALabelWidensIntoItsFreeRoomAndMovesNothing) {
    Dialog d;
    GrowLayoutItem(&d.layout, LABEL, 120, LAYOUT_ACROSS);
    EXPECT_EQ(d.items[LABEL].edge[2], 130);
    d.ExpectUnmovedBut({LABEL});
    EXPECT_EQ(d.layout.client.edge[2], 354);
}

TEST(DialogLayout, BeyondTheRoomAStripMovesWhatLiesBeyondAndWidensWhatReachesIntoIt) {
    Dialog d;
    // The check box ends 3 pixels before the buttons: no room; 40 more.
    GrowLayoutItem(&d.layout, CHECK_BOX, 255 + 40, LAYOUT_ACROSS);
    EXPECT_EQ(d.items[CHECK_BOX].edge[2], 305);
    EXPECT_EQ(d.items[START].edge[0], 308);   // the column moves
    EXPECT_EQ(d.items[START].edge[2], 383);
    EXPECT_EQ(d.items[CANCEL].edge[0], 308);
    EXPECT_EQ(d.items[HELP].edge[0], 308);
    EXPECT_EQ(d.items[BAR].edge[0], 10);      // the bar widens with the dialog
    EXPECT_EQ(d.items[BAR].edge[2], 383);
    d.ExpectUnmovedBut({CHECK_BOX, START, CANCEL, HELP, BAR});
    EXPECT_EQ(d.layout.client.edge[2], 394);
    EXPECT_EQ(d.layout.client.edge[3], 157);
}

TEST(DialogLayout, AWiderButtonWidensItsColumnAndTheBar) {
    Dialog d;
    GrowLayoutItem(&d.layout, START, 95, LAYOUT_ACROSS);  // 20 more, nothing beside it
    EXPECT_EQ(d.items[START].edge[2], 363);
    EXPECT_EQ(d.items[CANCEL].edge[2], 363);
    EXPECT_EQ(d.items[HELP].edge[2], 363);
    EXPECT_EQ(d.items[BAR].edge[2], 363);
    EXPECT_EQ(d.items[START].edge[0], 268);
    d.ExpectUnmovedBut({START, CANCEL, HELP, BAR});
    EXPECT_EQ(d.layout.client.edge[2], 374);
}

TEST(DialogLayout, ATallerTextMovesWhatLiesBelowAndNothingGrowsWithItButItself) {
    Dialog d;
    GrowLayoutItem(&d.layout, INSTRUCTION, 33 + 13, LAYOUT_DOWN);  // one more line
    EXPECT_EQ(d.items[INSTRUCTION].edge[3], 56);
    // Everything below the strip moves, Help too; Cancel starts above it
    // and keeps its place and its height.
    for (int moved : {LABEL, FIELD, BROWSE, CHECK_BOX, BAR, HELP}) {
        EXPECT_EQ(d.items[moved].edge[1], MAIN_DIALOG[moved].edge[1] + 13) << moved;
        EXPECT_EQ(d.items[moved].edge[3], MAIN_DIALOG[moved].edge[3] + 13) << moved;
    }
    d.ExpectUnmovedBut({INSTRUCTION, LABEL, FIELD, BROWSE, CHECK_BOX, BAR, HELP});
    EXPECT_EQ(d.layout.client.edge[3], 170);
    EXPECT_EQ(d.layout.client.edge[2], 354);
}

TEST(DialogLayout, TheDialogNeverGrowsBeyondItsLargestSize) {
    Dialog d;
    d.layout.maxSize[0] = 380;
    GrowLayoutItem(&d.layout, CHECK_BOX, 1000, LAYOUT_ACROSS);
    EXPECT_EQ(d.layout.client.edge[2], 380);
    EXPECT_EQ(d.items[CHECK_BOX].edge[2], 265 + 26);
    EXPECT_EQ(d.items[START].edge[2], 343 + 26);
    // A dialog already at its largest grows no more.
    GrowLayoutItem(&d.layout, START, 500, LAYOUT_ACROSS);
    EXPECT_EQ(d.layout.client.edge[2], 380);
    EXPECT_EQ(d.items[START].edge[2], 343 + 26);
}

}  // namespace
