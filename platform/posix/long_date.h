// SPDX-License-Identifier: MIT
// The long date as the user's locale writes it, for the status panel.
#pragma once

#include <ctime>
#include <string>

namespace platform {

// The date of `date` in the long form of the named locale (as in LANG, for
// example "de_DE.UTF-8"), Windows-1252: weekday, day, month name and year.
// German locales get German names whether or not the system has the
// locale installed; other locales use the system's names, or English ones
// when the locale is missing.
std::string LongDateTextFor(const std::tm& date, const std::string& locale_name);

// The locale the user chose for dates: LC_ALL, else LC_TIME, else LANG.
std::string UserTimeLocaleName();

}  // namespace platform
