// SPDX-License-Identifier: MIT
// Ids of the main window's controls that the program addresses.
#pragma once

namespace mp3tidy {

// The driver reads and writes controls only through these ids, so a changed value must match the
// window that creates the controls.
constexpr int kDateFieldId = 10;
constexpr int kArtistPrefixBoxId = 12;
constexpr int kSuffixBoxId = 13;
constexpr int kDeleteTextBoxId = 14;
constexpr int kDeleteCountBoxId = 15;
constexpr int kOldNameFieldId = 16;
constexpr int kNewNameFieldId = 17;
constexpr int kOldNameHeadingId = 18;
constexpr int kNewNameHeadingId = 19;
constexpr int kFreeSpaceLabelId = 44;
// ReadOptions walks every id from here to kLastCategoryBoxId inclusive and maps each by its
// offset, so 53 reads CategoryCodes[3]. The twelve ids must stay contiguous.
constexpr int kFirstCategoryBoxId = 50;  // 50 to 61, one per category code
constexpr int kLastCategoryBoxId = 61;
// The tests toggle this box and kDeleteTagBoxId by id to set the options before a commit.
constexpr int kTypeMPBoxId = 68;
constexpr int kDeleteTagBoxId = 69;
constexpr int kSwapBoxId = 70;
constexpr int kTagStatusImageId = 80;
constexpr int kProgressBarId = 101;
constexpr int kFreeSpaceFieldId = 102;
constexpr int kFilesTotalTextId = 103;
constexpr int kFilesProcessedTextId = 104;
constexpr int kTagsDeletedTextId = 105;
constexpr int kPercentTextId = 111;
constexpr int kTimeFieldId = 333;
constexpr int kOkButtonId = 1;
constexpr int kCancelButtonId = 2;

}  // namespace mp3tidy
