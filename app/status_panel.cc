// SPDX-License-Identifier: MIT
#include "app/status_panel.h"

#include <cmath>

#include "app/control_ids.h"
#include "platform/system.h"
#include "platform/window.h"

namespace mp3tidy {

namespace {

constexpr long long kProgramPathLimit = 254;  // a 255-byte buffer with its terminator

// processed / total * scale in double precision, division first, rounded
// half to even.
std::int32_t RoundedShare(std::int32_t processed, std::int32_t total, std::int32_t scale) {
  const double value = static_cast<double>(processed) / static_cast<double>(total) * scale;
  return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace

Text DateText() { return Substring(platform::LongDateText(), 1, 63); }

Text GroupedNumberText(unsigned long long number) {
  const Text digits = std::to_string(number);
  Text out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

Text FreeSpaceText(const Text& root) {
  unsigned long long bytes = 0;
  if (!platform::FreeBytesOfVolume(root, &bytes)) bytes = 0;
  return GroupedNumberText(bytes);
}

Text ProgramPath() { return Substring(platform::ExecutablePath(), 1, kProgramPathLimit); }

void UpdateProgress(ProgressIndicator& progress, std::int32_t processed, std::int32_t total, std::int32_t bar_length) {
  if (total <= 0) return;
  const std::int32_t n = RoundedShare(processed, total, bar_length);
  if (n > progress.LastBarLength) {
    // A blank, then n blocks; built in place (GCC 12 at -O3 takes
    // " " + Text(n, ...) for an overlapping copy, a false -Wrestrict alarm).
    Text bar(static_cast<size_t>(n) + 1, '\x01');
    bar[0] = ' ';
    platform::SetControlText(kProgressBarId, bar);
    progress.LastBarLength = n;
  }
  const std::int32_t pc = RoundedShare(processed, total, 100);
  if (pc > progress.LastPercent) {
    platform::SetControlText(kPercentTextId, NumberText(pc) + " % ");
    progress.LastPercent = pc;
    platform::PumpPending();
  }
}

}  // namespace mp3tidy
