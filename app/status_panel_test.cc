// SPDX-License-Identifier: MIT
#include "app/status_panel.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "platform/headless/headless_window.h"
#include "platform/window.h"

namespace mp3tidy {

namespace {

// Each test starts from a cleared headless window that holds only the progress bar and percentage
// controls that UpdateProgress writes to.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    platform::CreateDialogFrame("t", 500, 305);
    platform::AddControl(
        platform::ControlKind::SunkenLabel, kProgressBarId, " Fortschrittsindikator", 0, 0, 1, 1, nullptr);
    platform::AddControl(platform::ControlKind::SunkenRightLabel, kPercentTextId, "0 % ", 0, 0, 1, 1, nullptr);
  }
  // The bar text UpdateProgress writes for n steps: a blank, then n bytes of 0x01.
  static std::string Bar(int n) {
    std::string bar(static_cast<size_t>(n) + 1, '\x01');
    bar[0] = ' ';
    return bar;
  }
};

TEST_F(ProgressTest, RoundsHalfToEvenAndWritesOnlyWhenGrowing) {
  struct Call {
    int Processed, Total;
    const char* BarOrNull;
    const char* PercentOrNull;
  };
  struct Case {
    const char* Name;
    std::vector<Call> Calls;
  };
  const std::string b28 = Bar(28), b56 = Bar(56), b85 = Bar(85), b113 = Bar(113), b226 = Bar(226);
  // For 1 of 500 the bar is 0.452 and the percentage 0.2; both round to 0, which is not above the
  // stored 0, so nothing is written or pumped.
  const Case cases[] = {
      {"56.5 rounds to 56", {{1, 4, b56.c_str(), " 25 % "}}},
      {"12.5 rounds to 12", {{1, 8, b28.c_str(), " 12 % "}}},
      {"37.5 rounds to 38", {{3, 8, b85.c_str(), " 38 % "}}},
      {"all", {{1, 1, b226.c_str(), " 100 % "}}},
      {"too small to show", {{1, 500, nullptr, nullptr}}},
      {"same call twice", {{1, 4, b56.c_str(), " 25 % "}, {1, 4, nullptr, nullptr}}},
      {"never shrinks", {{2, 4, b113.c_str(), " 50 % "}, {1, 4, nullptr, nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // SetUp is called again by hand so each case starts with an empty write log and pump count.
    SetUp();
    ProgressIndicator progress;
    for (const Call& call : c.Calls) {
      // Counts are taken before the call so that only this call's writes and pumps are compared.
      const size_t bars = headless::TextsWrittenTo(kProgressBarId).size();
      const size_t percents = headless::TextsWrittenTo(kPercentTextId).size();
      const int pumps = headless::PumpCount();
      UpdateProgress(progress, call.Processed, call.Total, 226);
      const auto bar_texts = headless::TextsWrittenTo(kProgressBarId);
      const auto percent_texts = headless::TextsWrittenTo(kPercentTextId);
      if (call.BarOrNull) {
        ASSERT_EQ(bar_texts.size(), bars + 1);
        EXPECT_EQ(bar_texts.back(), call.BarOrNull);
      } else {
        EXPECT_EQ(bar_texts.size(), bars);
      }
      if (call.PercentOrNull) {
        ASSERT_EQ(percent_texts.size(), percents + 1);
        EXPECT_EQ(percent_texts.back(), call.PercentOrNull);
        EXPECT_EQ(headless::PumpCount(), pumps + 1);  // messages are processed once
      } else {
        EXPECT_EQ(percent_texts.size(), percents);
        EXPECT_EQ(headless::PumpCount(), pumps);
      }
    }
  }
}

// The last row is the largest unsigned long long: 20 digits in seven groups.
TEST(FreeSpaceTextTest, GroupsDigitsInThreesWithFullStops) {
  struct Row {
    unsigned long long Bytes;
    const char* Text;
  };
  const Row rows[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.000"},
      {1000000000, "1.000.000.000"},
      {12345678901ULL, "12.345.678.901"},
      {1000000000000ULL, "1.000.000.000.000"},
      {18446744073709551615ULL, "18.446.744.073.709.551.615"},
  };
  for (const Row& row : rows) EXPECT_EQ(GroupedNumberText(row.Bytes), row.Text);
}

// An empty root and a volume that does not exist both make the query fail, and FreeSpaceText then
// shows 0.
TEST(FreeSpaceTextTest, FailedQueryShowsZero) {
  EXPECT_EQ(FreeSpaceText(""), "0");
  EXPECT_EQ(FreeSpaceText("/no/such/volume/anywhere"), "0");
}

}  // namespace

}  // namespace mp3tidy
