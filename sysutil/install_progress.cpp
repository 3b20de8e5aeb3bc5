#include "sysutil/install_progress.h"

const int StepProgress[5] = {2, 20, 85, 99, 100};

const wchar_t kInstallWindowTitle[] = L" NorvaneSorbix \x5B89\x88C5 ";

HWND ProgressWindowCache::Find() {
    HWND cached = m_hwnd;
    if (cached) return cached;
    DWORD self = ::GetCurrentProcessId();
    HWND candidate = nullptr;
    while ((candidate = ::FindWindowExW(nullptr, candidate, nullptr, kInstallWindowTitle)) != nullptr) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(candidate, &owner);
        if (owner == self) {
            m_hwnd = candidate;
            return candidate;
        }
    }
    return nullptr;
}

bool ProgressWindowCache::Send(UINT message, const void* value) {
    HWND hwnd = Find();
    if (!hwnd) return false;
    ::SendMessageW(hwnd, message, reinterpret_cast<WPARAM>(value), 0);
    return true;
}

namespace {

// Written by the worker and read by the window's timer without a lock, as the bar's own values are.
volatile ItemProgressSink g_itemSink = nullptr;
void* volatile g_itemSinkContext = nullptr;
volatile LONG g_itemIndex = 0;
volatile LONG g_itemCount = 0;
volatile double g_itemPercent = 0.0;

} // namespace

void SetItemProgressSink(ItemProgressSink sink, void* context) {
    g_itemSinkContext = context;
    g_itemSink = sink;
}

void OnItemProgress(int index, int count) {
    g_itemIndex = index;
    g_itemCount = count;
    if (count > 0) {
        g_itemPercent = StepProgress[StepExtract] +
                        double(StepProgress[StepRegister] - StepProgress[StepExtract]) * index / count;
    }
    ItemProgressSink sink = g_itemSink;
    if (sink) sink(index, count, g_itemSinkContext);
}

ItemProgressValue GetItemProgress() {
    return ItemProgressValue{g_itemIndex, g_itemCount, g_itemPercent};
}
