// SPDX-License-Identifier: MIT
#include "platform/posix/long_date.h"

#include <gtest/gtest.h>

namespace {

std::tm Date(int year, int month, int day) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = 12;
  std::mktime(&date);  // fills in the weekday
  return date;
}

TEST(LongDateText, FollowsTheLocale) {
  struct Case {
    const char* Locale;
    std::tm Date;
    std::string Expected;
  };
  const Case cases[] = {
      // German names from the program's own table, also without the locale
      // installed; "März" is Windows-1252.
      {"de_DE.UTF-8", Date(2026, 12, 12), "Samstag, 12. Dezember 2026"},
      {"de_AT", Date(2024, 3, 1), "Freitag, 1. M\xE4rz 2024"},
      {"de", Date(2023, 1, 1), "Sonntag, 1. Januar 2023"},
      {"C", Date(2026, 12, 12), "Saturday, December 12, 2026"},
      {"C.UTF-8", Date(2024, 3, 1), "Friday, March 1, 2024"},
      // A locale the system lacks falls back to English names.
      {"xx_YY.UTF-8", Date(2024, 3, 1), "Friday, 1 March 2024"},
      // "den..." is not German.
      {"den_XX", Date(2024, 3, 1), "Friday, 1 March 2024"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::LongDateTextFor(c.Date, c.Locale), c.Expected) << c.Locale;
}

}  // namespace
