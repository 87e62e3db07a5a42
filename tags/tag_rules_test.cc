// SPDX-License-Identifier: MIT
#include "tags/tag_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tags/tag_rules_in_memory.h"
#include "testing/tag_fixtures.h"

namespace mp3tidy {

namespace {

using namespace tag_fixtures;

// Collects what one streaming run gives. Kept, TagFound and Cuts are filled only when Ok is true,
// so a failed run leaves them empty.
struct StreamResult {
  bool Ok = false;
  std::string Kept;
  bool TagFound = false;
  // The largest count passed to the read callback over both FindKeptRange calls in Stream. Tests
  // check it against max(chunk + 2, kTailBytes), the bound the header promises.
  std::int64_t LargestRead = 0;
  std::vector<CutBlock> Cuts;
};

// Runs the streaming scan over content held in memory, with the given piece
// size, and notes the largest single read it asked for.
StreamResult Stream(const std::string& content, std::int64_t chunk = kLeadingScanChunk) {
  StreamResult result;
  // The callback captures result and content by reference. It records the count requested, not the
  // count returned, so a request that reaches past the end still raises LargestRead.
  const ReadBytes read = [&](std::int64_t offset, unsigned char* buffer, std::int64_t count) -> std::int64_t {
    result.LargestRead = std::max(result.LargestRead, count);
    const auto size = static_cast<std::int64_t>(content.size());
    // A negative offset or count, or an offset past the end, returns -1 and takes the scan's
    // failure path. An offset equal to the size returns 0, which is the end of the file and not a
    // failure.
    if (offset < 0 || count < 0 || offset > size) return -1;
    // Clamps the read to what remains. For example, size 1000, offset 990 and count 64 return 10
    // bytes.
    const std::int64_t n = std::min(count, size - offset);
    if (n > 0) std::memcpy(buffer, content.data() + offset, static_cast<size_t>(n));
    return n;
  };
  KeptRange range;
  // The first call passes no cuts vector, so the decision is taken exactly as production callers
  // take it with the default of nullptr.
  result.Ok = FindKeptRange(static_cast<std::int64_t>(content.size()), read, &range, chunk);
  if (result.Ok) {
    // Kept is the content's bytes from Start for End - Start bytes, which is what a tag-free copy
    // would write.
    result.Kept = content.substr(static_cast<size_t>(range.Start), static_cast<size_t>(range.End - range.Start));
    result.TagFound = range.TagFound;
    // Asking for the blocks cut changes nothing of the decision, and they
    // account for every byte outside the kept range.
    KeptRange reported;
    // Uses the same callback, so reads made while reporting cuts also count toward LargestRead.
    EXPECT_TRUE(FindKeptRange(static_cast<std::int64_t>(content.size()), read, &reported, chunk, &result.Cuts));
    EXPECT_EQ(reported.Start, range.Start);
    EXPECT_EQ(reported.End, range.End);
    EXPECT_EQ(reported.TagFound, range.TagFound);
    // The cut sizes must add up to every byte outside the kept range. For example, a 510-byte
    // ID3v2 block in front of the audio leaves size - 510 kept and cut sizes summing to 510.
    std::int64_t cut = 0;
    for (const CutBlock& block : result.Cuts) cut += block.Size;
    EXPECT_EQ(cut, static_cast<std::int64_t>(content.size()) - (range.End - range.Start));
  }
  return result;
}

// Equal bytes, or a short account of where they differ (the contents run
// to tens of kilobytes).
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes kept, " << expected.size()
                                       << " expected; first difference at offset " << at;
}

// One named fixture: the content, the exact bytes both implementations must keep, and whether a
// tag must be reported.
struct RuleCase {
  const char* Name;
  std::string Content;
  std::string Kept;
  bool TagFound;
};

// Builds the fixtures from tag_fixtures helpers. Each case pins one rule or one boundary of a
// window.
std::vector<RuleCase> RuleCases() {
  const std::string audio = Frames(kMpeg1, 30);
  const std::string crc = Frames(kMpeg1Crc, 30);
  const std::string mpeg2 = Frames(kMpeg2, 30, kMpeg2Length);
  const std::string mpeg25 = Frames(kMpeg25, 20, kMpeg25Length);
  // A chance 0xFF 0xFB pair in the middle of the audio of a file whose
  // frames are not 0xFF 0xFB.
  const std::string crc_with_pair = crc.substr(0, 5000) + Bytes({0xFF, 0xFB}) + crc.substr(5002);
  const std::string mpeg2_with_pair = mpeg2.substr(0, 3000) + Bytes({0xFF, 0xFB}) + mpeg2.substr(3002);
  // A frame-start pattern embedded in tag data. It is placed inside ID3v2 blocks so that the
  // leading rule must find it only when the block is not recognised.
  const std::string picture = Filler(300) + Bytes({0xFF, 0xFB, 0x90, 0x64}) + Filler(300);
  const std::string lame = "LAME3.96";
  const std::string tail_800 = Filler(800, 3);
  // Announces a 5000-byte block but holds far less. The in-memory scan clamps skip to the content
  // length, so its frame search starts past the end, finds nothing, and nothing is cut.
  const std::string too_long_block = "ID3" + Bytes({3, 0, 0}) + Syncsafe(5000) + Filler(100) + Frames(kMpeg1, 1, 50);
  // An ID3v2.4 footer: "3DI", version 4, the footer flag 0x10, and a syncsafe size of 50.
  const std::string v4_footer = "3DI" + Bytes({4, 0, 0x10}) + Syncsafe(50);
  // Audio whose last frame carries the encoder's text in its ancillary data.
  const std::string last_frame_with_text = kMpeg1 + Filler(300) + lame + Filler(kMpeg1Length - 312);
  const std::string audio_text_in_last_frame = Frames(kMpeg1, 29) + last_frame_with_text;
  const std::string items = ApeItem("Title", "Let It Be") + ApeItem("Artist", "The Beatles");
  const std::string cover = ApeItem("Cover Art (Front)", "cover.jpg" + std::string(1, '\0') + Filler(200000, 5));
  // Two Lyrics3 v2 fields, each a three-letter name and a five-digit size: IND with 2 bytes and
  // LYR with the 11 bytes "hello world".
  const std::string lyrics = "IND0000210LYR00011hello world";
  const std::string smallest_items = ApeItem("a", "") + ApeItem("b", "") + ApeItem("c", "") + ApeItem("d", "");
  std::string other_count = ApeTag(2000, items + cover, 3, true);
  // Byte 16 is the low byte of the header's item count (8 marker bytes, version, size, then
  // count). ApeTagEndingAt compares header and footer bytes 8 to 19, so this mismatch rejects the
  // whole tag and leaves it to the pattern rules.
  other_count[16] = 4;  // the header counts four items, the footer three
  std::string other_size = AppendedId3v24(200);
  // Byte 9 is the low syncsafe byte of the header's size. AppendedId3v2EndingAt compares 7 bytes
  // from offset 3 of the header and the footer, so the tag is rejected.
  other_size[9] = 0x49;  // the header announces 201 bytes, the footer that points to it 200
  // An ID3v2 block whose declared size leaves out its last 34 bytes: a
  // UTF-16 comment with its byte-order mark, which reads as a free-format
  // frame header.
  const std::string comment = "COMM" + Bytes({0, 0, 0, 24, 0, 0, 1}) + "eng" + Bytes({0xFF, 0xFE, 0, 0}) +
                              Bytes({0xFF, 0xFE, 'h', 0, 'i', 0, 0, 0}) + Filler(5);
  // The same, with a valid header of no stream in the part left out.
  const std::string stray_header = Filler(20) + kMpeg1 + Filler(40);

  // Each entry holds the name, content, expected kept bytes and TagFound flag. Fixtures with names
  // marked "mends" or "added" are the cases where rules 1 and 2 go beyond the byte patterns.
  return {
      {"Id3v2ThenMpeg1Frames", Id3v2(3, 0, 2000) + audio, audio, true},
      {"ContentStartingWithThePair", audio, audio, false},
      {"PaddingBetweenTagAndFramesIsCut", Id3v2(3, 0, 100) + std::string(500, '\0') + audio, audio, true},
      {"CrcFramesUntaggedWithChancePair", crc_with_pair, crc_with_pair, false},
      {"CrcFramesBehindTag", Id3v2(3, 0, 700) + crc_with_pair, crc_with_pair, true},
      {"Mpeg2FramesUntaggedWithChancePair", mpeg2_with_pair, mpeg2_with_pair, false},
      {"Mpeg2FramesBehindTag", Id3v2(4, 0, 333) + mpeg2_with_pair, mpeg2_with_pair, true},
      {"Mpeg25FramesBehindTag", Id3v2(2, 0, 64) + mpeg25, mpeg25, true},
      {"PairInsideTheId3v2BlockIsSkipped", Id3v2(3, 0, 1000, picture) + mpeg2, mpeg2, true},
      {"StackedId3v2Blocks", Id3v2(3, 0, 500, picture) + Id3v2(4, 0, 400, picture) + crc, crc, true},
      {"Id3v24FooterIsPartOfTheBlock",
       Id3v2(4, 0x10, 50) + "3DI" + Bytes({0xFF, 0xFB, 0x90, 0x64, 0, 0, 0}) + crc,
       crc,
       true},
      {"FooterFlagCountsOnlyForVersion4", Id3v2(3, 0x10, 50) + crc, crc, true},
      {"Id3v24WithFooterThenFrames", Id3v2(4, 0x10, 50) + v4_footer + audio, audio, true},
      // A header that is not well-formed is no block: the first frame is
      // searched from the very beginning, and the unconfirmed pair in the
      // picture is passed over.
      {"MalformedVersionIsNoBlock", Id3v2(5, 0, 1000, picture) + crc, crc, true},
      {"MalformedSizeIsNoBlock", "ID3" + Bytes({3, 0, 0, 0, 0, 0x80, 0}) + picture + crc, crc, true},
      {"BlockLongerThanTheFileCutsNothing", too_long_block, too_long_block, false},
      {"InvalidHeadersAreNotFrames",
       Bytes({0xFF, 0xF3, 0xF4, 0, 0xFF, 0xEB, 0x90, 0, 0xFF, 0xF1, 0x90, 0, 0xFF, 0xF3, 0x9C, 0}) + crc,
       crc,
       true},
      // Confirmed frame sync (mends the cut inside a tag whose size is too small).
      {"DeclaredSizeTooSmallByAUtf16Comment", Id3v2(3, 0, 300, Filler(300)) + comment + audio, audio, true},
      {"DeclaredSizeTooSmallByAFrameWithAStrayHeader", Id3v2(3, 0, 300) + stray_header + crc, crc, true},
      {"ConfirmedFrameOfAnotherStreamIsNot", Id3v2(3, 0, 30) + kMpeg1 + Filler(kMpeg1Length - 4) + mpeg2, mpeg2, true},
      {"FrameReachingTheEndIsConfirmed",
       Id3v2(3, 0, 30) + picture.substr(0, 400) + Frames(kMpeg1, 1),
       Frames(kMpeg1, 1),
       true},
      {"WithoutAConfirmedFrameTheFirstStartCounts",
       Id3v2(3, 0, 30) + Filler(5) + Frames(kMpeg1, 3, 300) + Filler(600),
       Frames(kMpeg1, 3, 300) + Filler(600),
       true},
      {"FreeFormatIsNeverConfirmed",
       Id3v2(3, 0, 30) + comment + Frames(Bytes({0xFF, 0xFB, 0x00, 0x64}), 3, 300),
       comment.substr(14) + Frames(Bytes({0xFF, 0xFB, 0x00, 0x64}), 3, 300),
       true},
      {"Id3v1Only", audio + Id3v1(), audio, true},
      {"EarlierTagWithinTheLast1001Bytes", audio + "TAG" + tail_800 + Id3v1(), audio, true},
      {"TagFirstByteJustInsideTheWindow", audio + "TAG" + Filler(998, 1), audio, true},
      {"TagJustOutsideTheWindow", audio + "TAG" + Filler(999, 1), audio + "TAG" + Filler(999, 1), false},
      {"ApeWithHeaderAndId3v1", audio + Apev2(true) + Id3v1(), audio, true},
      {"ApeFooterOnlyKeepsItsItems", audio + Apev2(false), audio + Apev2(false).substr(0, 19), true},
      {"ApeWithoutApetagCountsButCutsNothing", audio + "APE" + Filler(100), audio + "APE" + Filler(100), true},
      // "APE" lies just outside its window, but the "TAG" inside "APETAG" lies
      // inside the ID3v1 window.
      {"ApetagOutsideTheWindowCutsAtItsTag", audio + "APETAG" + Filler(996), audio + "APE", true},
      // Whole APE tags (mends the half-tag left behind).
      {"WholeApeTagWithHeaderAndCover", audio + ApeTag(2000, items + cover, 3, true) + Id3v1(), audio, true},
      {"WholeApeTagFooterOnly", audio + ApeTag(2000, items + cover, 3, false), audio, true},
      {"WholeApeV1Tag", audio + ApeTag(1000, items, 2, false) + Id3v1(), audio, true},
      {"ApeTagWithEmptyItems", audio + ApeTag(2000, "", 0, true), audio, true},
      {"ApeWrongVersionKeepsThePatternRule", audio + ApeTag(3000, items, 2, false), audio + items, true},
      {"ApeSizeBeyondTheContentKeepsThePatternRule",
       audio + items + "APETAGEX" + LittleEndian32(2000) + LittleEndian32(100000) + LittleEndian32(2) +
           std::string(12, '\0'),
       audio + items,
       true},
      {"ApeTooManyItemsKeepsThePatternRule", audio + ApeTag(2000, items, 5, false), audio + items, true},
      {"ApeHeaderFlagWithoutHeaderKeepsThePatternRule",
       audio + ApeTag(2000, items, 2, true).substr(32),
       audio + items,
       true},
      {"ApeHeaderOfAnotherCountKeepsThePatternRule",
       audio + other_count + Id3v1(),
       audio + other_count.substr(0, other_count.size() - 32),
       true},
      {"ApeItemsOfTheSmallestSize", audio + ApeTag(2000, smallest_items, 4, false), audio, true},
      {"ApeItemsTooFewBytesForTheirCount",
       audio + ApeTag(2000, smallest_items, 5, false),
       audio + smallest_items,
       true},
      {"ApeFooterWithTheHeaderBitKeepsThePatternRule",
       audio + items + "APETAGEX" + LittleEndian32(2000) +
           LittleEndian32(static_cast<std::uint32_t>(items.size() + 32)) + LittleEndian32(2) +
           LittleEndian32(0x20000000) + std::string(8, '\0'),
       audio + items,
       true},
      {"ApeFooterMarkedAsHeaderKeepsThePatternRule",
       audio + items + ApeTag(2000, items, 2, true).substr(0, 32),
       audio + items,
       true},
      // Lyrics3 blocks (added).
      {"Lyrics3v2BeforeId3v1", audio + Lyrics3v2(lyrics) + Id3v1(), audio, true},
      {"Lyrics3v2AtTheEnd", audio + Lyrics3v2(lyrics), audio, true},
      {"Lyrics3v2WithAWrongSizeStays", audio + Lyrics3v2(lyrics, 30) + Id3v1(), audio + Lyrics3v2(lyrics, 30), true},
      {"Lyrics3v1BeforeId3v1", audio + Lyrics3v1("hello world") + Id3v1(), audio, true},
      {"Lyrics3v1Of5100Bytes", audio + Lyrics3v1(Filler(5100, 2)) + Id3v1(), audio, true},
      {"Lyrics3v1Over5100BytesStays",
       audio + Lyrics3v1(Filler(5101, 2)) + Id3v1(),
       audio + Lyrics3v1(Filler(5101, 2)),
       true},
      {"Lyrics3v1StartsAtTheLastBegin",
       audio + "LYRICSBEGIN" + Lyrics3v1("words") + Id3v1(),
       audio + "LYRICSBEGIN",
       true},
      {"ApeThenLyricsThenId3v1", audio + ApeTag(2000, items, 2, true) + Lyrics3v2(lyrics) + Id3v1(), audio, true},
      {"LyricsThenApeThenId3v1", audio + Lyrics3v2(lyrics) + ApeTag(2000, items, 2, true) + Id3v1(), audio, true},
      // ID3v2.4 tags appended at the end (added).
      {"AppendedId3v24AtTheEnd", audio + AppendedId3v24(3000, picture), audio, true},
      {"AppendedId3v24BeforeId3v1", audio + AppendedId3v24(60000) + Id3v1(), audio, true},
      {"AppendedFooterWithoutItsHeaderStays", audio + Filler(50) + v4_footer, audio + Filler(50) + v4_footer, false},
      {"AppendedHeaderOfAnotherSizeStays", audio + Filler(1) + other_size, audio + Filler(1) + other_size, false},
      {"AppendedFooterOfVersion3Stays",
       audio + "ID3" + Bytes({3, 0, 0x10}) + Syncsafe(20) + Filler(20) + "3DI" + Bytes({3, 0, 0x10}) + Syncsafe(20),
       audio + "ID3" + Bytes({3, 0, 0x10}) + Syncsafe(20) + Filler(20) + "3DI" + Bytes({3, 0, 0x10}) + Syncsafe(20),
       false},
      {"AllEndBlocksInARow",
       Id3v2(3, 0, 100) + audio + AppendedId3v24(100) + ApeTag(2000, items + cover, 3, true) + Lyrics3v1("la") +
           Id3v1(),
       audio,
       true},
      // The encoder's text (mends the cut into the last frame).
      {"LameTextAsPureTrailer", audio + lame + Filler(2000), audio, true},
      {"LameTextFollowedByFrames", audio + lame + audio, audio + lame + audio, false},
      {"LameTextFollowedBySyncWithLowestByte", audio + lame + Bytes({0xFF, 0xE0}), audio, true},
      {"LameTextFollowedByNonSync", audio + lame + Bytes({0xFF, 0xDF, 0xFE, 0xFF}), audio, true},
      {"LameTextAtTheWindowStart", audio + lame + Filler(49993), audio, true},
      {"LameTextBeforeTheWindow", audio + lame + Filler(49994), audio + lame + Filler(49994), false},
      {"LameWindowCountsAfterTheId3v1Cut", audio + lame + Filler(49993) + Id3v1(), audio, true},
      {"LameTextInTheLastFrameStays", audio_text_in_last_frame, audio_text_in_last_frame, false},
      {"LameTextInTheLastFrameBeforeId3v1Stays", audio_text_in_last_frame + Id3v1(), audio_text_in_last_frame, true},
      {"LameTextInAndBehindTheLastFrame", audio_text_in_last_frame + lame + Filler(20), audio_text_in_last_frame, true},
      {"LameTextInATruncatedLastFrameStays",
       audio + last_frame_with_text.substr(0, 320),
       audio + last_frame_with_text.substr(0, 320),
       false},
      {"LameTextInEveryFrameOfTheWindowStays",
       Frames(last_frame_with_text, 200),
       Frames(last_frame_with_text, 200),
       false},
      // Each cut moves the next rule's window back by up to 1,001 bytes.
      {"EachCutMovesTheNextWindow",
       audio + lame + Filler(49993) + "TAG" + Filler(998) + "APETAG" + Filler(995),
       audio,
       true},
      {"AllTrailersTogether", Id3v2(3, 0, 100) + audio + lame + Filler(100) + Apev2(true) + Id3v1(), audio, true},
      {"EmptyContent", "", "", false},
      {"ShortContentSearchesItAllForTag", "TAG" + Filler(996), "", true},
      {"ShortContentSearchesItAllForApe", Frames(kMpeg1, 1, 100) + Apev2(true), Frames(kMpeg1, 1, 100), true},
      {"ShortLameEncodedFileKeepsItsAudio", Frames(last_frame_with_text, 3), Frames(last_frame_with_text, 3), false},
      {"LonePairByteAtTheEnd", Filler(10) + Bytes({0xFF}), Filler(10) + Bytes({0xFF}), false},
      {"PairAtTheVeryEnd", Filler(10) + Bytes({0xFF, 0xFB}), Bytes({0xFF, 0xFB}), true},
  };
}

// Each fixture must give the same kept bytes and flag in memory and in the streaming scan at every
// piece size. Pieces as small as 1 byte force every marker and header across a boundary.
TEST(TagRulesTest, FixturesGiveTheKeptBytesInBothImplementations) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.Name);
    const CutContent in_memory = CutTagsInMemory(c.Content);
    EXPECT_TRUE(SameBytes(in_memory.Content, c.Kept));
    EXPECT_EQ(in_memory.TagFound, c.TagFound);
    // Small pieces put every marker across piece boundaries somewhere.
    for (std::int64_t chunk : {1, 2, 3, 7, 4096, 65536}) {
      SCOPED_TRACE(chunk);
      const StreamResult streamed = Stream(c.Content, chunk);
      // ASSERT inside these loops returns from the whole test, so one failed read ends the run for
      // all remaining fixtures.
      ASSERT_TRUE(streamed.Ok);
      EXPECT_TRUE(SameBytes(streamed.Kept, c.Kept));
      EXPECT_EQ(streamed.TagFound, c.TagFound);
    }
  }
}

// Cuts are reported front first, then from the end inwards. That is why the ID3v1 block comes
// before the APE tag it follows. Id3v2(3, 0, 500) is cut as 510 bytes, the 10-byte header plus its
// declared size, and the trailer as the 8 text bytes plus 100 filler bytes.
TEST(TagRulesTest, BlocksCutAreNamedWithTheirSizes) {
  const std::string audio = Frames(kMpeg1, 30);
  const std::string leading = Id3v2(3, 0, 500);
  const std::string items = ApeItem("Title", "Let It Be");
  struct Case {
    const char* Name;
    std::string Content;
    std::vector<std::pair<CutKind, std::int64_t>> Cuts;
  };
  const std::vector<Case> cases = {
      {"nothing", audio, {}},
      {"ID3v2 in front", leading + audio, {{CutKind::Leading, 510}}},
      {"ID3v1 at the end", audio + Id3v1(), {{CutKind::Id3v1, 128}}},
      {"APE with header, then ID3v1",
       audio + ApeTag(2000, items, 1, true) + Id3v1(),
       {{CutKind::Id3v1, 128}, {CutKind::Ape, static_cast<std::int64_t>(ApeTag(2000, items, 1, true).size())}}},
      {"encoder text behind the audio", audio + "LAME3.96" + Filler(100), {{CutKind::Trailer, 108}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const StreamResult result = Stream(c.Content);
    ASSERT_TRUE(result.Ok);
    std::vector<std::pair<CutKind, std::int64_t>> cuts;
    // Converted to pairs so that EXPECT_EQ can compare them and print both lists on failure.
    for (const CutBlock& block : result.Cuts) cuts.emplace_back(block.Kind, block.Size);
    EXPECT_EQ(cuts, c.Cuts);
  }
}

// Leads of 1 to 39 zero bytes with pieces of 4, 8 and 16 place the first header at every offset
// relative to a piece boundary. The zeros must always be cut and the three frames kept whole.
TEST(TagRulesTest, FrameHeaderStraddlingEveryPieceBoundaryIsFound) {
  const std::string body = Frames(kMpeg2, 3, kMpeg2Length);
  for (std::size_t lead = 1; lead < 40; ++lead) {
    const std::string content = std::string(lead, '\0') + body;
    for (std::int64_t chunk : {4, 8, 16}) {
      const StreamResult streamed = Stream(content, chunk);
      EXPECT_TRUE(SameBytes(streamed.Kept, body)) << "lead " << lead << " chunk " << chunk;
    }
  }
}

TEST(TagRulesTest, ReadFailureOrShorterFileIsReported) {
  KeptRange range;
  // Every read fails, so the first read the scan makes must turn into false.
  const ReadBytes failing = [](std::int64_t, unsigned char*, std::int64_t) -> std::int64_t { return -1; };
  EXPECT_FALSE(FindKeptRange(5000, failing, &range));
  const ReadBytes shrunk = [](std::int64_t offset, unsigned char* buffer, std::int64_t count) -> std::int64_t {
    // Returns zeros up to offset 100 and 0 bytes after it; the max with 0 covers offsets beyond
    // 100. A file announced as 5000 bytes therefore ends early, which must also give false.
    const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(count, 100 - offset));
    if (n > 0) std::memset(buffer, 0, static_cast<size_t>(n));
    return n;
  };
  EXPECT_FALSE(FindKeptRange(5000, shrunk, &range));
}

// With no frame start anywhere the leading rule cuts nothing, so the ID3v2 block stays. Only the
// 128-byte ID3v1 block at the end is cut.
TEST(TagRulesTest, ReadsStayBoundedForLargeContent) {
  // Half a megabyte without any frame: the scan reads it all, piece by piece.
  const std::string content = Id3v2(3, 0, 1000) + Filler(500000) + Id3v1();
  const StreamResult streamed = Stream(content, 4096);
  ASSERT_TRUE(streamed.Ok);
  EXPECT_LE(streamed.LargestRead, std::max<std::int64_t>(4096 + 2, kTailBytes));
  EXPECT_TRUE(SameBytes(streamed.Kept, content.substr(0, content.size() - 128)));
}

TEST(TagRulesTest, WholeTagsOfAnySizeAreCutWithBoundedReads) {
  // Four megabytes of APE cover, a megabyte of Lyrics3 v2 fields and an
  // appended ID3v2.4 tag of two megabytes: only their frames are read.
  const std::string audio = Frames(kMpeg1, 300);
  // A 4,000,000-byte item. Reading the tag whole would break the read bound checked below.
  const std::string cover = ApeItem("Cover Art (Front)", Filler(4000000, 9));
  const std::string content = Id3v2(3, 0, 3000000) + audio + AppendedId3v24(2000000) + ApeTag(2000, cover, 1, true) +
                              Lyrics3v2("LYR" + Filler(999980, 2)) + Id3v1();
  // Both the small 4096 piece and the default piece must cut the leading 3,000,010 bytes and every
  // end block while keeping reads bounded.
  for (std::int64_t chunk : {std::int64_t{4096}, kLeadingScanChunk}) {
    const StreamResult streamed = Stream(content, chunk);
    ASSERT_TRUE(streamed.Ok);
    EXPECT_TRUE(SameBytes(streamed.Kept, audio));
    EXPECT_TRUE(streamed.TagFound);
    EXPECT_LE(streamed.LargestRead, std::max<std::int64_t>(chunk + 2, kTailBytes));
  }
}

// ---- Differential: streaming scan against the in-memory rules ----

class InputMaker {
 public:
  // The fixed seed makes the 3000 inputs identical on every run, so the input index in a failure
  // message reproduces it.
  explicit InputMaker(std::uint32_t seed) : random_(seed) {}

  // Leading blocks, then audio frames in one input of three or random body bytes otherwise, a tail
  // of end blocks in half of the inputs, and 0 to 12 planted pieces that overwrite bytes anywhere.
  std::string Make() {
    std::string content = Leading() + (Pick(0, 2) == 0 ? Audio(Size()) : Body(Size()));
    if (Pick(0, 1) == 0) content += Tail();
    const auto plants = Pick(0, 12);
    for (int i = 0; i < plants; ++i) Plant(content);
    return content;
  }

  std::int64_t Chunk() {
    // Uniform over eight piece sizes, from single bytes up to the default.
    static constexpr std::int64_t kChunks[] = {1, 2, 3, 5, 8, 64, 1000, 65536};
    return kChunks[Pick(0, 7)];
  }

 private:
  // Both bounds are inclusive.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // One in ten sizes is up to 40 bytes and four in ten are up to 3000. Two in ten fall in 48,000
  // to 56,000, around the 50,001-byte encoder-text window, one in ten lies beyond it, and two in
  // ten are 3000 to 12,000.
  std::size_t Size() {
    switch (Pick(0, 9)) {
      case 0:
        return static_cast<std::size_t>(Pick(0, 40));
      case 1:
      case 2:
      case 3:
      case 4:
        return static_cast<std::size_t>(Pick(0, 3000));
      case 5:
      case 6:
        return static_cast<std::size_t>(Pick(48000, 56000));
      case 7:
        return static_cast<std::size_t>(Pick(60000, 70000));
      default:
        return static_cast<std::size_t>(Pick(3000, 12000));
    }
  }

  // Zero to three ID3v2 headers, some not well-formed, some announcing more
  // than the file holds.
  std::string Leading() {
    std::string out;
    const int blocks = Pick(0, 3);
    for (int i = 0; i < blocks; ++i) {
      // One header in ten draws a major version from 0 to 6, which can fall outside the accepted 2
      // to 4.
      const int major = Pick(0, 9) == 0 ? Pick(0, 6) : Pick(2, 4);
      const int flags = Pick(0, 1) ? 0x10 : 0;
      // One in twenty gets a 0xFF revision byte, which ends the run of leading blocks. One size in
      // ten reaches 200,000 bytes and may run past the content.
      std::string header = "ID3" + Bytes({major, Pick(0, 19) == 0 ? 0xFF : 0, flags}) +
                           Syncsafe(static_cast<std::uint32_t>(Pick(0, 9) == 0 ? Pick(0, 200000) : Pick(0, 3000)));
      // A byte of 0x80 makes the size not syncsafe, so the header is no block.
      if (Pick(0, 19) == 0) header[static_cast<size_t>(Pick(6, 9))] = static_cast<char>(0x80);
      // The body length is drawn independently, so the announced size rarely matches the bytes
      // that follow.
      out += header + Body(static_cast<std::size_t>(Pick(0, 2000)));
    }
    return out;
  }

  // Frames of one stream with the lengths their headers give, some carrying
  // the encoder's text, the last one perhaps cut short.
  std::string Audio(std::size_t size) {
    static const std::pair<std::string, std::size_t> kStreams[] = {
        {kMpeg1, kMpeg1Length}, {kMpeg1Crc, kMpeg1Length}, {kMpeg2, kMpeg2Length}, {kMpeg25, kMpeg25Length}};
    const auto& [header, length] = kStreams[Pick(0, 3)];
    std::string out;
    // Only whole frames that fit within size, so the result never exceeds size.
    while (out.size() + length <= size) {
      std::string frame = header + Filler(length - header.size(), Pick(0, 95));
      // The offset runs from 4 to length - 8, so the text never overwrites the header and never
      // runs into the next frame.
      if (Pick(0, 9) == 0) frame.replace(static_cast<size_t>(Pick(4, static_cast<int>(length) - 8)), 8, "LAME3.96");
      out += frame;
    }
    // One in four streams ends with a frame truncated to 0 to length bytes. The extra filler makes
    // the string long enough for any cut.
    if (Pick(0, 3) == 0)
      out += (header + Filler(length, 1)).substr(0, static_cast<size_t>(Pick(0, static_cast<int>(length))));
    return out;
  }

  // Blocks at the end: well-formed or slightly off APE tags, Lyrics3 blocks,
  // appended ID3v2.4 tags, ID3v1 blocks and the encoder's text.
  std::string Tail() {
    std::string out;
    const int blocks = Pick(1, 4);
    for (int i = 0; i < blocks; ++i) {
      std::string block;
      // Eight outcomes; APE tags take two of them and are drawn twice as often as the others.
      switch (Pick(0, 7)) {
        case 0:
          block = Id3v1();
          break;
        case 1:
        case 2: {
          std::string items;
          const int count = Pick(0, 4);
          for (int k = 0; k < count; ++k)
            items += ApeItem("Key" + std::to_string(k),
                             Filler(static_cast<size_t>(Pick(0, Pick(0, 3) == 0 ? 60000 : 300)), k));
          // 1999 is a version ApeTagEndingAt rejects.
          const std::uint32_t version = Pick(0, 9) == 0 ? 1999 : Pick(0, 1) ? 2000 : 1000;
          block = ApeTag(
              version, items, static_cast<std::uint32_t>(count + (Pick(0, 9) == 0 ? Pick(1, 40) : 0)), Pick(0, 1) == 1);
          break;
        }
        case 3: {
          // Gives a LYR field a size of 10000 to 10300, whatever text follows. The end-block rule
          // reads only the markers and the six-digit total, not the field sizes.
          const std::string fields = "IND0000210LYR" + std::to_string(10000 + Pick(0, 300)).substr(0, 5);
          const std::string text = fields + Filler(static_cast<size_t>(Pick(0, 300)), 3);
          // One block in eight gets a size from 0 to 400 that can disagree with its contents.
          block = Lyrics3v2(text, Pick(0, 7) == 0 ? Pick(0, 400) : -1);
          break;
        }
        case 4:
          // Half are short. The rest straddle the 5,100-byte limit on what may lie between
          // LYRICSBEGIN and LYRICSEND.
          block = Lyrics3v1(Filler(static_cast<size_t>(Pick(0, 1) ? Pick(0, 200) : Pick(5090, 5110)), 4));
          break;
        case 5:
          block = AppendedId3v24(static_cast<std::uint32_t>(Pick(0, Pick(0, 3) == 0 ? 70000 : 500)));
          break;
        case 6:
          block = "LAME3.96" + Filler(static_cast<size_t>(Pick(0, 200)));
          break;
        default:
          block = Apev2(Pick(0, 1) == 1);
          break;
      }
      // Now and then one byte of the block is off.
      if (Pick(0, 7) == 0 && !block.empty()) {
        block[static_cast<size_t>(Pick(0, static_cast<int>(block.size()) - 1))] = static_cast<char>(Pick(0, 255));
      }
      out += block;
    }
    return out;
  }

  // Bytes from a small alphabet rich in the markers' letters and in the
  // bytes of frame headers, with few 0xFF so that frame starts stay rare.
  std::string Body(std::size_t size) {
    static const unsigned char kAlphabet[] = {0x00, 0x10, 'A', 'P',  'E',  'T',  'G',  'L',  'M',  '3',  '.',  '9',
                                              '6',  'I',  'D', 0xFB, 0xFA, 0xF3, 0xE3, 0x90, 0x64, 0xF0, 0xE0, 0xDF};
    // One body in four has no 0xFF at all. Otherwise each byte is 0xFF with probability 1 /
    // (ff_rate + 1), which keeps frame starts rare.
    const int ff_rate = Pick(0, 3) == 0 ? 0 : Pick(200, 20000);
    std::string out(size, '\0');
    for (auto& c : out) {
      c = static_cast<char>(ff_rate && Pick(0, ff_rate) == 0 ? 0xFF : kAlphabet[Pick(0, sizeof kAlphabet - 1)]);
    }
    return out;
  }

  void Plant(std::string& content) {
    // Markers whole and partial, frame headers of every stream, lone sync bytes, ID3v2 headers, a
    // byte-order mark, and two headers one frame apart that form a confirmed frame.
    static const std::string kPieces[] = {"APE",
                                          "APETAG",
                                          "APETAGEX",
                                          "TAG",
                                          "LAME3.96",
                                          "LAME3.9",
                                          kMpeg1,
                                          kMpeg1Crc,
                                          kMpeg2,
                                          kMpeg25,
                                          Bytes({0xFF, 0xFB}),
                                          Bytes({0xFF, 0xE0}),
                                          Bytes({0xFF, 0xF3, 0xF4}),
                                          Bytes({0xFF}),
                                          Id3v2(3, 0, 20),
                                          Id3v2(4, 0x10, 5),
                                          Bytes({0xFF, 0xFE, 0, 0}),
                                          "LYRICSBEGIN",
                                          "LYRICS200",
                                          "LYRICSEND",
                                          "3DI",
                                          "ID3",
                                          kMpeg1 + Filler(kMpeg1Length - 4) + kMpeg1,
                                          kMpeg2 + Filler(kMpeg2Length - 4) + kMpeg2};
    const std::string& piece = kPieces[Pick(0, static_cast<int>(std::size(kPieces)) - 1)];
    const auto size = static_cast<std::int64_t>(content.size());
    // Near the windows' edges (from the end, allowing for earlier cuts),
    // near piece boundaries, or anywhere.
    static constexpr std::int64_t kFromEnd[] = {1001, 2002, 50001, 51002, 52003, 128, 8, 3, 10, 15, 32, 160};
    std::int64_t at = 0;
    switch (Pick(0, 3)) {
      case 0:
        // The offset of up to 4 bytes either way makes planted markers straddle each window edge.
        at = size - kFromEnd[Pick(0, 11)] + Pick(-4, 4);
        break;
      case 1:
        // Near multiples of 64 or 1000, which line up with the 1-, 2-, 8-, 64- and 1000-byte
        // pieces.
        at = static_cast<std::int64_t>(Pick(1, 4)) * (Pick(0, 1) ? 64 : 1000) + Pick(-3, 3);
        break;
      case 2:
        at = Pick(0, 30);
        break;
      default:
        at = size > 0 ? Pick(0, static_cast<int>(size)) : 0;
        break;
    }
    // Positions outside the content skip this plant.
    if (at < 0 || at > size) return;
    // Overwrites at most the bytes that remain but inserts the whole piece, so a plant near the
    // end lengthens the content. With size 100, "LAME3.96" at 98 replaces 2 bytes and gives 106.
    content.replace(static_cast<size_t>(at), std::min(piece.size(), static_cast<size_t>(size - at)), piece);
  }

  // Every input depends on the exact sequence of Pick calls, so adding or moving one call changes
  // all inputs after it.
  std::mt19937 random_;
};

TEST(TagRulesTest, StreamingScanAgreesWithInMemoryRulesOnRandomInputs) {
  InputMaker maker(20261212);
  int with_tag = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string content = maker.Make();
    const std::int64_t chunk = maker.Chunk();
    const CutContent expected = CutTagsInMemory(content);
    const StreamResult streamed = Stream(content, chunk);
    ASSERT_TRUE(streamed.Ok);
    // Stops at the first disagreement and names the input index, which replays it with the fixed
    // seed.
    ASSERT_EQ(streamed.TagFound, expected.TagFound) << "input " << i << ", size " << content.size();
    ASSERT_TRUE(SameBytes(streamed.Kept, expected.Content))
        << "input " << i << ", size " << content.size() << ", chunk " << chunk;
    // The read bound must hold for random piece sizes too, including a single byte.
    ASSERT_LE(streamed.LargestRead, std::max<std::int64_t>(chunk + 2, kTailBytes));
    with_tag += expected.TagFound ? 1 : 0;
  }
  // The generator must exercise both outcomes, or the comparison says little.
  EXPECT_GT(with_tag, 300);
  EXPECT_LT(with_tag, 2700);
}

}  // namespace

}  // namespace mp3tidy
