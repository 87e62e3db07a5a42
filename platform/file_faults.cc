// SPDX-License-Identifier: MIT
#include "platform/file_faults.h"

namespace platform {
namespace {

FileFaultHook g_hook = nullptr;

}  // namespace

void SetFileFaultHook(FileFaultHook hook) { g_hook = hook; }

// Without a hook set, every call is made (None); otherwise the hook decides from the call's name.
FileFault AskFileFaultHook(const char* call) { return g_hook == nullptr ? FileFault::None : g_hook(call); }

}  // namespace platform
