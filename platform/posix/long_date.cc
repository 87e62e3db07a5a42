// SPDX-License-Identifier: MIT
#include "platform/posix/long_date.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "text/cp1252.h"

namespace platform {
namespace {

// A text shorter than prefix compares unequal, so it gives false.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Accepts "de" alone or followed by a territory, codeset or modifier, such as "de_AT" or
// "de@euro". A name like "deu" does not match.
bool IsGerman(const std::string& name) {
  return name.size() >= 2 && name.compare(0, 2, "de") == 0 &&
         (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

// Windows-1252 names, so a German user sees German dates even where the
// system lacks the German locale.
std::string GermanLongDate(const std::tm& date) {
  static constexpr std::array<const char*, 7> kWeekdays = {
      "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  static constexpr std::array<const char*, 12> kMonths = {"Januar",
                                                          "Februar",
                                                          "M\xE4rz",
                                                          "April",
                                                          "Mai",
                                                          "Juni",
                                                          "Juli",
                                                          "August",
                                                          "September",
                                                          "Oktober",
                                                          "November",
                                                          "Dezember"};
  // Out-of-range weekdays or months give empty text; the day and year are not checked.
  if (date.tm_wday < 0 || date.tm_wday > 6 || date.tm_mon < 0 || date.tm_mon > 11) return {};
  // tm_year counts from 1900, so 100 prints as 2000. tm_mon 4 picks "Mai", and the day is followed
  // by a period.
  return std::string(kWeekdays[static_cast<size_t>(date.tm_wday)]) + ", " + std::to_string(date.tm_mday) + ". " +
         kMonths[static_cast<size_t>(date.tm_mon)] + " " + std::to_string(date.tm_year + 1900);
}

// Text in the locale's character set, as Windows-1252.
std::string ToCp1252(const std::string& text, const char* codeset) {
  // A null or UTF-8 codeset needs no iconv step. The same direct conversion is used when iconv
  // cannot open a converter for the codeset.
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0) return mp3tidy::Utf8ToCp1252(text);
  iconv_t converter = iconv_open("UTF-8", codeset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return mp3tidy::Utf8ToCp1252(text);
  // Each input byte becomes at most 4 bytes of UTF-8, so the output never runs short. The extra 16
  // bytes give slack.
  std::string out(text.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  // Any conversion error, such as an invalid byte sequence, gives empty text rather than a partial
  // result.
  if (result == static_cast<size_t>(-1)) return {};
  // out_left counts the unused tail, which is cut off before the UTF-8 is turned into
  // Windows-1252.
  out.resize(out.size() - out_left);
  return mp3tidy::Utf8ToCp1252(out);
}

}  // namespace

// Uses the first non-empty variable in POSIX precedence order, so LC_ALL outranks LC_TIME, which
// outranks LANG.
std::string UserTimeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "C";
}

std::string LongDateTextFor(const std::tm& date, const std::string& locale_name) {
  // German names bypass the system locale entirely.
  if (IsGerman(locale_name)) return GermanLongDate(date);
  locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, locale_name.c_str(), static_cast<locale_t>(0));
  // An unknown or uninstalled locale falls back to C, which has English names.
  if (locale == static_cast<locale_t>(0))
    locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return {};
  // The American order for the neutral and the US locales, day before month
  // elsewhere.
  const bool american =
      locale_name == "C" || locale_name == "POSIX" || StartsWith(locale_name, "C.") || StartsWith(locale_name, "en_US");
  // %-d prints the day without padding, a glibc extension.
  const char* format = american ? "%A, %B %-d, %Y" : "%A, %-d %B %Y";
  char buffer[256];
  // strftime_l returns 0 when the text does not fit in 256 bytes, which yields empty text.
  const size_t length = strftime_l(buffer, sizeof buffer, format, &date, locale);
  const std::string text =
      length > 0 ? ToCp1252(std::string(buffer, length), nl_langinfo_l(CODESET, locale)) : std::string();
  freelocale(locale);
  return text;
}

}  // namespace platform
