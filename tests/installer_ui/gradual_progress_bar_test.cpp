// The installer window's progress bar, as a real child window of a shown test window: the targets
// and the pace a percentage sets, the gradual fill read over real ticks, the fill following the
// bytes written and the post-install items, the pictures it paints (three-part images, the
// percentage, the highlight's band), and its threads and handles after stopping.
#include "installer_ui/gradual_progress_bar.h"

#include <windows.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "sysutil/install_progress.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/support/test_env.h"

namespace {

using skintest::Canvas;

::testing::Environment* const kGdiplus =
    ::testing::AddGlobalTestEnvironment(new skintest::GdiplusEnvironment);

// The installer creates its bar 462 pixels wide; the test makes it taller so that rows above and
// below the 12-pixel text show the images alone.
const RECT kBarRect = {120, 45, 582, 75};
const int kW = 462, kH = 30;
const int kTextFreeRows = 4; // rows 0-3 and the last four

// Each third of the 9 x 10 images has its own colour, so a picture shows which part went where.
// None is black: black pixels in a frame are the text's.
const COLORREF kFgLeft = RGB(10, 60, 200), kFgMiddle = RGB(30, 120, 220), kFgRight = RGB(50, 180, 240);
const COLORREF kBgLeft = RGB(200, 210, 120), kBgMiddle = RGB(220, 230, 240), kBgRight = RGB(240, 200, 160);
const COLORREF kPolish = RGB(255, 0, 255);

COLORREF Third(int x, COLORREF left, COLORREF middle, COLORREF right) {
    return x < 3 ? left : (x < 6 ? middle : right);
}

class Images {
public:
    Images() : m_dir(testsupport::MakeScratchDir(L"cgpb")) {
        using skintest::Opaque;
        EXPECT_TRUE(skintest::WritePngFile(
            Fg(), 9, 10, [](int x, int) { return Opaque(Third(x, kFgLeft, kFgMiddle, kFgRight)); }));
        EXPECT_TRUE(skintest::WritePngFile(
            Bg(), 9, 10, [](int x, int) { return Opaque(Third(x, kBgLeft, kBgMiddle, kBgRight)); }));
        EXPECT_TRUE(skintest::WritePngFile(Polish(), 90, 15, [](int, int) { return Opaque(kPolish); }));
    }
    std::wstring Fg() const { return m_dir + L"cgpb_fg.png"; }
    std::wstring Bg() const { return m_dir + L"cgpb_bg.png"; }
    std::wstring Polish() const { return m_dir + L"cgpb_polish.png"; }

private:
    std::wstring m_dir;
};

// A shown top-level window standing for the installer window's view.
class ParentWindow {
public:
    ParentWindow() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"NorvaneBarTestParent";
            registered = ::RegisterClassW(&wc) != 0;
        }
        m_hwnd = ::CreateWindowExW(0, L"NorvaneBarTestParent", L"bar test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   0, 0, 700, 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~ParentWindow() {
        if (m_hwnd) ::DestroyWindow(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
};

void Pump(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        ::Sleep(10);
    } while (::GetTickCount() - start < ms);
}

// Polls the bar until the condition holds; false after the time-out (generous: ticks are real time
// and the emulated machine is slow).
template <class Condition>
bool WaitFor(CGradualProgressBar& bar, Condition condition, DWORD timeoutMs = 10000) {
    const DWORD start = ::GetTickCount();
    while (!condition(bar.GetState())) {
        if (::GetTickCount() - start > timeoutMs) return false;
        Pump(10);
    }
    return true;
}

bool WaitForCurrent(CGradualProgressBar& bar, UINT value) {
    return WaitFor(bar, [value](const CGradualProgressBar::State& s) { return s.current == value; });
}

// The current width, checked to stay put for a while (the bar moves only when asked to).
::testing::AssertionResult StaysAt(CGradualProgressBar& bar, UINT value, DWORD ms = 300) {
    const DWORD start = ::GetTickCount();
    do {
        const UINT current = bar.GetState().current;
        if (current != value) return ::testing::AssertionFailure() << "current moved to " << current;
        Pump(20);
    } while (::GetTickCount() - start < ms);
    return ::testing::AssertionSuccess();
}

void Capture(HWND bar, Canvas& canvas) {
    ::SendMessageW(bar, WM_PAINT, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
}

// The plain colour of a column of a frame filled to `current` (the right cap is drawn over the left
// one when the fill is narrower than two caps).
COLORREF PlainColumn(int x, int current, int width) {
    if (x < current) return x >= current - 3 ? kFgRight : (x < 3 ? kFgLeft : kFgMiddle);
    return x >= width - 3 ? kBgRight : (x < 3 ? kBgLeft : kBgMiddle);
}

// The frame is exactly the plain fill to `current` with the text drawn over it in the bar's font,
// centred on the bar, black on a transparent background.
::testing::AssertionResult ShowsFrame(const Canvas& frame, int current, const wchar_t* text) {
    Canvas plain(kW, kH), reference(kW, kH);
    for (int x = 0; x < kW; ++x) {
        RECT column = {x, 0, x + 1, kH};
        FillSolidRect(plain.Dc(), column, PlainColumn(x, current, kW));
        FillSolidRect(reference.Dc(), column, PlainColumn(x, current, kW));
    }
    HFONT font =
        ::CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"\x5B8B\x4F53");
    HGDIOBJ old = ::SelectObject(reference.Dc(), font);
    ::SetBkMode(reference.Dc(), TRANSPARENT);
    ::SetTextColor(reference.Dc(), RGB(0, 0, 0));
    RECT all = {0, 0, kW, kH};
    ::DrawTextW(reference.Dc(), text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(reference.Dc(), old);
    ::DeleteObject(font);
    const std::string name(text, text + wcslen(text));
    bool drawn = false;
    for (int y = 0; y < kH && !drawn; ++y)
        for (int x = 0; x < kW && !drawn; ++x)
            drawn = plain.At(x, y) != reference.At(x, y);
    if (!drawn) return ::testing::AssertionFailure() << "the font draws nothing for " << name;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (frame.At(x, y) != reference.At(x, y))
                return ::testing::AssertionFailure()
                       << "fill " << current << " with \"" << name << "\": pixel (" << x << "," << y
                       << ") is " << std::hex << frame.At(x, y) << ", expected " << reference.At(x, y);
    return ::testing::AssertionSuccess();
}

class GradualProgressBarTest : public ::testing::Test {
protected:
    HWND MakeBar(CGradualProgressBar& bar, const RECT& rect = kBarRect, bool polish = false) {
        bar.SetImages(images.Fg().c_str(), images.Bg().c_str(), polish ? images.Polish().c_str() : nullptr);
        HWND hwnd = bar.Create(parent.Hwnd(), rect, WS_CHILD | WS_VISIBLE, 0, 103);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }

    Images images;
    ParentWindow parent;
};

TEST_F(GradualProgressBarTest, IsAStaticControlOfTheLayer) {
    CGradualProgressBar bar;
    HWND hwnd = MakeBar(bar);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(platform::Window::FromHandle(hwnd), &bar);
    EXPECT_EQ(::GetDlgCtrlID(hwnd), 103);
    EXPECT_EQ(::GetParent(hwnd), parent.Hwnd());
    // Only the control underneath answers as a static one.
    EXPECT_EQ(::SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    const auto state = bar.GetState();
    EXPECT_EQ(state.width, static_cast<UINT>(kW));
    EXPECT_EQ(state.height, static_cast<UINT>(kH));

    CGradualProgressBar traits;
    traits.SetImages(images.Fg().c_str(), images.Bg().c_str(), nullptr);
    HWND own = traits.Create(parent.Hwnd(), kBarRect);
    ASSERT_NE(own, nullptr);
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(own, GWL_STYLE));
    const DWORD wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(style & wanted, wanted);
}

// Without Start no thread runs, so the numbers SetPercent leaves can be read as they are.
TEST_F(GradualProgressBarTest, PercentSetsTargetAndPace) {
    struct Case {
        int width;
        int stepIndex;
        std::vector<UINT> percents;
        UINT lastPercent, target, delay, step;
    } cases[] = {
        {462, 0, {2}, 2, 10, 50, 1},        // 9.24 raised to the next pixel
        {100, 0, {7}, 7, 7, 50, 1},         // an exact value stays
        {462, 0, {100}, 100, 461, 0, 463},  // the last column stays empty; the next tick fills
        {462, 0, {85, 20}, 85, 393, 10, 1}, // a smaller percentage is ignored
        {462, 0, {101}, 0, 0, 25, 1},       // above 100 is ignored
        {462, 0, {30, 30}, 30, 139, 40, 1}, // so is the same one again
        {462, 0, {20}, 20, 93, 50, 1},      // remaining 20 %
        {462, 0, {21}, 21, 98, 40, 1},      // 21
        {462, 0, {35}, 35, 162, 40, 1},     // 35
        {462, 0, {36}, 36, 167, 30, 1},     // 36
        {462, 0, {50}, 50, 231, 30, 1},     // 50
        {462, 0, {51}, 51, 236, 20, 1},     // 51
        {462, 0, {75}, 75, 347, 20, 1},     // 75
        {462, 0, {76}, 76, 352, 10, 1},     // 76
        {462, 0, {99}, 99, 458, 10, 1},     // 99
        {462, 2, {85}, 85, 393, 20, 93},    // below 20 %: jump to just past 92, the 20 % mark
        {462, 1, {20}, 20, 93, 20, 10},     // below 2 %: jump to just past 9
        {462, 9, {100}, 100, 461, 20, 463}, // an unknown step counts as the last one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << ", step " << c.stepIndex
                                          << ", first percent " << c.percents[0]);
        CGradualProgressBar bar;
        ASSERT_NE(MakeBar(bar, RECT{0, 0, c.width, kH}), nullptr);
        bar.SetStepIndex(c.stepIndex);
        for (UINT percent : c.percents)
            bar.SetPercent(percent);
        const auto s = bar.GetState();
        EXPECT_EQ(s.lastPercent, c.lastPercent);
        EXPECT_EQ(s.target, c.target);
        EXPECT_EQ(s.delay, c.delay);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.current, 0u);
        EXPECT_FALSE(s.animating);
    }
}

// Before the installer window creates it, the bar has no width to aim at and nothing to draw on.
TEST_F(GradualProgressBarTest, WithoutItsWindowTheBarOnlyCounts) {
    CGradualProgressBar bar;
    bar.SetImages(images.Fg().c_str(), images.Bg().c_str(), images.Polish().c_str());
    bar.Start();
    bar.SetStepIndex(StepRegister);
    bar.SetPercent(50);
    bar.SetTotalSize(1000);
    bar.AddDoneSize(500);
    bar.OnItemProgress(1, 2);
    const auto s = bar.GetState();
    EXPECT_FALSE(s.animating);
    EXPECT_FALSE(s.polishing);
    EXPECT_EQ(s.lastPercent, 50u);
    EXPECT_EQ(s.width, 0u);
    EXPECT_EQ(s.target, 0u);
    EXPECT_EQ(s.current, 0u);
    bar.Stop();
}

TEST_F(GradualProgressBarTest, FillMovesOnePixelPerTickToTheTarget) {
    CGradualProgressBar bar;
    HWND hwnd = MakeBar(bar);
    ASSERT_NE(hwnd, nullptr);
    bar.Start();
    EXPECT_EQ(bar.GetState().delay, 50u);
    EXPECT_TRUE(bar.GetState().animating);
    EXPECT_FALSE(bar.GetState().polishing); // no highlight image

    bar.SetPercent(10); // target 47 (46.2), 10 % away: one pixel per 50 ms
    const DWORD start = ::GetTickCount();
    UINT last = 0;
    bool jumped = false, backwards = false, beyond = false;
    while (last < 47 && ::GetTickCount() - start < 15000) {
        Pump(15);
        const auto s = bar.GetState();
        const DWORD elapsed = ::GetTickCount() - start;
        // Never faster than one pixel per tick (with slack for timer granularity).
        if (s.current > elapsed / 40 + 2) jumped = true;
        if (s.current < last) backwards = true;
        if (s.current > s.target) beyond = true;
        last = s.current;
    }
    const DWORD took = ::GetTickCount() - start;
    EXPECT_FALSE(jumped);
    EXPECT_FALSE(backwards);
    EXPECT_FALSE(beyond);
    ASSERT_EQ(last, 47u);
    EXPECT_GE(took, 46u * 40u);
    EXPECT_TRUE(StaysAt(bar, 47));

    Canvas frame(kW, kH);
    Capture(hwnd, frame);
    EXPECT_TRUE(ShowsFrame(frame, 47, L"10%"));

    bar.SetPercent(100);
    ASSERT_TRUE(WaitForCurrent(bar, kW - 1));
    EXPECT_TRUE(StaysAt(bar, kW - 1));
    Capture(hwnd, frame);
    EXPECT_TRUE(ShowsFrame(frame, kW - 1, L"100%"));

    // Start begins again from an empty bar.
    bar.Start();
    const auto s = bar.GetState();
    EXPECT_EQ(s.current, 0u);
    EXPECT_EQ(s.target, 0u);
    EXPECT_EQ(s.lastPercent, 0u);
    bar.SetPercent(2);
    ASSERT_TRUE(WaitForCurrent(bar, 10));
    Capture(hwnd, frame);
    EXPECT_TRUE(ShowsFrame(frame, 10, L"2%"));
    bar.Stop();
}

TEST_F(GradualProgressBarTest, ExtractionFollowsBytesAndRegistrationFollowsItems) {
    CGradualProgressBar bar;
    HWND hwnd = MakeBar(bar);
    ASSERT_NE(hwnd, nullptr);
    bar.Start();
    bar.SetStepIndex(StepPrepare);
    bar.SetPercent(2);
    ASSERT_TRUE(WaitForCurrent(bar, 10));

    // Extraction while the bar is below 20 %: one jump to just past 92, then only bytes move it.
    bar.SetStepIndex(StepExtract);
    bar.SetPercent(85);
    ASSERT_TRUE(WaitForCurrent(bar, 93));
    EXPECT_EQ(bar.GetState().target, 393u);
    EXPECT_TRUE(StaysAt(bar, 93));
    bar.AddDoneSize(100); // no total yet: nothing moves, but the bytes count
    EXPECT_TRUE(StaysAt(bar, 93));

    struct Bytes {
        ULONGLONG total; // 0: no new total
        std::vector<UINT> added;
        UINT expected;
    } reports[] = {
        {1000, {150, 250}, 243}, // half of the total: 0.5 x 300 + 92 + 1
        {0, {100}, 273},         // 0.6 x 300 + 93
        {0, {400}, 393},         // all of it: the step's target
        {0, {5000}, 393},        // more than announced: held at the target
    };
    for (const auto& r : reports) {
        if (r.total) bar.SetTotalSize(r.total);
        for (UINT added : r.added)
            bar.AddDoneSize(added);
        ASSERT_TRUE(WaitForCurrent(bar, r.expected)) << "now " << bar.GetState().current;
        EXPECT_TRUE(StaysAt(bar, r.expected));
    }
    Canvas frame(kW, kH);
    Capture(hwnd, frame);
    EXPECT_TRUE(ShowsFrame(frame, 393, L"85%"));

    // Registration: the pace's first pixel, then the items done (as the window passes them on).
    bar.SetStepIndex(StepRegister);
    bar.SetPercent(99);
    ASSERT_TRUE(WaitForCurrent(bar, 394));
    EXPECT_TRUE(StaysAt(bar, 394));
    struct Item {
        int index, count;
        UINT expected;
    } items[] = {
        {1, 4, 409}, // 64 x 1/4 + 392 + 1
        {1, 2, 425}, // 64 x 1/2 + 393
        {1, 4, 425}, // behind the bar: nothing
        {2, 2, 457},
    };
    for (const auto& item : items) {
        bar.OnItemProgress(item.index, item.count);
        ASSERT_TRUE(WaitForCurrent(bar, item.expected)) << "now " << bar.GetState().current;
        EXPECT_TRUE(StaysAt(bar, item.expected));
    }
    bar.OnItemProgress(1, 0); // no items: nothing
    EXPECT_TRUE(StaysAt(bar, 457));

    bar.SetStepIndex(StepFinish);
    bar.SetPercent(100);
    ASSERT_TRUE(WaitForCurrent(bar, kW - 1));
    Capture(hwnd, frame);
    EXPECT_TRUE(ShowsFrame(frame, kW - 1, L"100%"));
    bar.Stop();
    EXPECT_FALSE(bar.GetState().animating);
}

// In the text-free rows, which columns of the frame differ from the plain fill.
std::vector<int> HighlightColumns(const Canvas& frame, int current, int width) {
    std::vector<int> columns;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < kTextFreeRows; ++y)
            if (frame.At(x, y) != PlainColumn(x, current, width)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(GradualProgressBarTest, HighlightSweepsOnlyInsideTheFilledBand) {
    struct Case {
        int width;
        UINT percent, current;
        bool drawn;
    } cases[] = {
        {kW, 100, kW - 1, true}, // sweeps, kept two columns off both ends
        {100, 4, 4, false},      // too short for a highlight
        {100, 5, 5, true},       // the band is column 2 alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << ", fill " << c.current);
        CGradualProgressBar bar;
        HWND hwnd = MakeBar(bar, RECT{0, 0, c.width, kH}, true);
        ASSERT_NE(hwnd, nullptr);
        bar.Start();
        EXPECT_TRUE(bar.GetState().polishing);
        bar.SetPercent(c.percent);
        ASSERT_TRUE(WaitForCurrent(bar, c.current));
        // Every step of the highlight is seen, not only those a poll happens to catch: its last
        // step lasts one frame.
        struct Steps {
            UINT limit;
            std::atomic<UINT> farthest{0};
            std::atomic<bool> beyond{false};
        } steps;
        steps.limit = c.current + 90;
        bar.SetPolishObserver(
            [](UINT offset, void* context) {
                auto* st = static_cast<Steps*>(context);
                if (offset > st->limit) st->beyond = true;
                if (offset > st->farthest) st->farthest = offset;
            },
            &steps);
        Canvas frame(c.width, kH);
        bool seen = false, outside = false;
        const DWORD start = ::GetTickCount();
        // The first sweep starts within a second; one crosses the fill and the highlight's width.
        while (::GetTickCount() - start < 60000 && steps.farthest < steps.limit) {
            Capture(hwnd, frame);
            for (int x : HighlightColumns(frame, static_cast<int>(c.current), c.width)) {
                seen = true;
                if (x < 2 || x >= static_cast<int>(c.current) - 2) outside = true;
            }
            Pump(15);
        }
        EXPECT_EQ(steps.farthest, steps.limit);
        EXPECT_FALSE(steps.beyond);
        EXPECT_FALSE(outside);
        EXPECT_EQ(seen, c.drawn);
        bar.Stop();
        EXPECT_FALSE(bar.GetState().polishing);
    }
}

int ThreadsOfThisProcess() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
    ::CloseHandle(snapshot);
    return count;
}

// The kernel handles open in this process, found by asking about every possible handle value.
int OpenHandles() {
    int count = 0;
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

TEST_F(GradualProgressBarTest, StopEndsTheThreadsAndNothingIsLeftOpen) {
    const int threadsBefore = ThreadsOfThisProcess();
    ASSERT_GT(threadsBefore, 0);
    CGradualProgressBar bar;
    HWND hwnd = MakeBar(bar, kBarRect, true);
    ASSERT_NE(hwnd, nullptr);
    bar.Start();
    bar.SetPercent(50);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 2);
    ASSERT_TRUE(WaitFor(bar, [](const CGradualProgressBar::State& s) { return s.current > 3; }));
    bar.Stop();
    auto s = bar.GetState();
    EXPECT_FALSE(s.animating);
    EXPECT_FALSE(s.polishing);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
    const UINT stoppedAt = s.current;
    EXPECT_TRUE(StaysAt(bar, stoppedAt));
    bar.Stop(); // again: nothing to do
    // Started again after a stop: both threads come back.
    bar.Start();
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 2);
    ASSERT_TRUE(bar.DestroyWindow()); // the window's end stops them too
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);

    // Created, run and destroyed again and again, the bar leaves no handle behind.
    auto cycle = [&](CGradualProgressBar& b) {
        ASSERT_NE(MakeBar(b, kBarRect, true), nullptr);
        b.Start();
        b.SetPercent(30);
        b.SetTotalSize(100);
        Pump(60);
        b.DestroyWindow();
    };
    cycle(bar); // the first one may set up what every later one shares
    const int handlesBefore = OpenHandles();
    ASSERT_GT(handlesBefore, 0);
    for (int i = 0; i < 5; ++i)
        cycle(bar);
    // A little slack for the system's own handles; a leak per cycle would show five.
    EXPECT_LE(OpenHandles(), handlesBefore + 2);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);

    // A bar destroyed while its window is open and running ends its threads as well.
    {
        CGradualProgressBar running;
        ASSERT_NE(MakeBar(running, kBarRect, true), nullptr);
        running.Start();
        running.SetPercent(60);
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 2);
    }
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
    EXPECT_LE(OpenHandles(), handlesBefore + 2);
}

} // namespace
