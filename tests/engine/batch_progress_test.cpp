// TBatchProgress: each file a share by its weight, files that join later.

#include <gtest/gtest.h>

#include "batch/BatchProgress.h"

namespace {

TEST(BatchProgress, SharesByWeight) {
    tovrane::TBatchProgress progress({1, 3});
    EXPECT_EQ(progress.Fraction(), 0.0);
    progress.SetFile(1, 0.5);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.375);
    progress.SetFile(1, 0.25);  // lower: ignored
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.375);
    progress.SetFile(0, 1.0);
    progress.SetFile(1, 1.0);
    EXPECT_EQ(progress.Fraction(), 1.0);
}

// Joined files share what was not yet filled: the bar stays where it was,
// then runs on to full over the rest of the old files and the new ones.
TEST(BatchProgress, JoinedFilesShareTheUnfilledPart) {
    tovrane::TBatchProgress progress({1, 1});
    progress.SetFile(0, 1.0);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.5);
    progress.Add({2});
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.5);
    // Half of the rest (weight 3) done.
    progress.SetFile(1, 1.0);
    progress.SetFile(2, 0.25);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.75);
    // A second join, from there.
    progress.Add({1.5});
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.75);
    progress.SetFile(2, 1.0);
    progress.SetFile(3, 1.0);
    EXPECT_EQ(progress.Fraction(), 1.0);
}

TEST(BatchProgress, JoinToAnEmptyBatchStartsAtZero) {
    tovrane::TBatchProgress progress({});
    progress.Add({1, 1});
    progress.SetFile(0, 1.0);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.5);
}

// A removed file gives its share to the files left: the bar stays where it was,
// the rest fills it, and with every other file done it is full.
TEST(BatchProgress, RemovedFileLeavesItsShareToTheRest) {
    tovrane::TBatchProgress progress({1, 1, 2});
    progress.SetFile(0, 1.0);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.25);
    progress.Remove(2);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.25);
    progress.Remove(2);  // once only
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.25);
    // File 1 is all that is left: half of it is half of the rest.
    progress.SetFile(1, 0.5);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.625);
    progress.SetFile(1, 1.0);
    EXPECT_EQ(progress.Fraction(), 1.0);
}

}  // namespace
