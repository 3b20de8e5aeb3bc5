/*
 * Draws a progress bar whose fill creeps towards a target on one thread while a second thread
 * sweeps a highlight over it. SetPercent sets target, step and delay under m_lock and wakes the
 * animation thread; byte and item reports only replace the step, which that thread picks up on its
 * next timed pass. Both threads and WM_PAINT compose the picture in one shared frame through
 * PaintBar, so they hold the lock while painting. SetImages has to come before Create, which draws
 * the background once, and Start after it, since the threads need the events made with the window.
 */
#include "installer_ui/gradual_progress_bar.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "skinui/draw/vel_scale.h"
#include "sysutil/install_progress.h"

CGradualProgressBar g_ProgressBar;

namespace {

const DWORD kBarTraits = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
const wchar_t kBarClass[] = L"NorvaneGradualProgressBar";
const wchar_t kFontFace[] = L"\x5B8B\x4F53";
const int kFontHeight = 12;
// Taken from the table itself, so SetPercent's loop follows when a step is added.
const UINT kStepCount = sizeof(StepProgress) / sizeof(StepProgress[0]);

// The polish thread's waits: between sweeps while shown, while hidden or empty, and per sweep frame.
const DWORD kPolishRest = 300;
const DWORD kPolishIdle = 1000;
const DWORD kPolishFrame = 20;
// In pixels: 4 every 20 ms is at most about 200 pixels a second.
const UINT kPolishAdvance = 4;
// The highlight keeps this far from both ends of the filled part.
const int kPolishMargin = 2;

// Draws the bitmap over width x height in three parts: the caps (a third of the bitmap each) at
// both ends keep their size, the middle third stretches between them. A width narrower than one
// cap shows only the left cap's first columns.
void DrawThreePart(HDC dst, int width, int height, HBITMAP bitmap, int bitmapWidth, int bitmapHeight) {
    // A bitmap 32 wide has caps of 10 and a middle of 12; over a width of 100 the middle is
    // stretched to 80.
    const int cap = bitmapWidth / 3;
    if (!bitmap || cap <= 0 || width <= 0 || height <= 0) return;
    platform::MemoryDc source(::CreateCompatibleDC(dst));
    if (!source) return;
    platform::SelectObjectScope select(source.get(), bitmap);
    const int oldMode = ::SetStretchBltMode(dst, COLORONCOLOR);
    const int left = std::min(width, cap);
    ::StretchBlt(dst, 0, 0, left, height, source.get(), 0, 0, left, bitmapHeight, SRCCOPY);
    // Between one and two caps wide, the right cap overlaps the left: with a cap of 10 and a width
    // of 15 it starts at column 5.
    if (width >= cap)
        ::StretchBlt(dst, width - cap, 0, cap, height, source.get(), bitmapWidth - cap, 0, cap, bitmapHeight,
                     SRCCOPY);
    if (width > 2 * cap)
        ::StretchBlt(dst, cap, 0, width - 2 * cap, height, source.get(), cap, 0, bitmapWidth - 2 * cap,
                     bitmapHeight, SRCCOPY);
    ::SetStretchBltMode(dst, oldMode);
}

// A PNG file decoded by GDI+ into a GDI bitmap (transparent parts on black); null when it fails.
HBITMAP DecodeToBitmap(const wchar_t* path, int& width, int& height) {
    // A failed load reports a size of 0, which makes the cap 0 and DrawThreePart draw nothing.
    width = height = 0;
    if (!path || !*path) return nullptr;
    Gdiplus::Bitmap image(path);
    if (image.GetLastStatus() != Gdiplus::Ok) return nullptr;
    HBITMAP bitmap = nullptr;
    // The HBITMAP is independent of the GDI+ image and belongs to the caller, who has to delete
    // it.
    if (image.GetHBITMAP(Gdiplus::Color(0), &bitmap) != Gdiplus::Ok) return nullptr;
    width = static_cast<int>(image.GetWidth());
    height = static_cast<int>(image.GetHeight());
    return bitmap;
}

} // namespace

CGradualProgressBar::CGradualProgressBar() {
    ::InitializeCriticalSection(&m_lock);
}

CGradualProgressBar::~CGradualProgressBar() {
    // Our own WM_DESTROY must run (the base class unbinds before destroying): it ends the threads
    // that still use this object.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    Stop();
    ::DeleteCriticalSection(&m_lock);
}

// Replaces the pictures and sets the progress back to zero. OnDestroy drops them, so a bar that is
// created again needs this call again first.
void CGradualProgressBar::SetImages(const wchar_t* fg, const wchar_t* bg, const wchar_t* polish) {
    platform::CriticalSectionLock lock(m_lock);
    int fgWidth = 0, fgHeight = 0;
    // The foreground's own size is not kept: DrawForeground measures it with the background's
    // size, so both files need the same dimensions.
    m_hFgBitmap.reset(DecodeToBitmap(fg, fgWidth, fgHeight));
    m_hBgBitmap.reset(DecodeToBitmap(bg, m_nBitmapWidth, m_nBitmapHeight));
    m_pPolish.reset();
    m_nPolishWidth = m_nPolishHeight = 0;
    if (polish && *polish) {
        // Kept as a GDI+ image, unlike the other two, so that its transparency still blends when
        // PaintBar draws it. GDI+ holds the file open for as long as the image lives.
        std::unique_ptr<Gdiplus::Image> image(new Gdiplus::Image(polish));
        if (image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0) {
            m_nPolishWidth = static_cast<int>(image->GetWidth());
            m_nPolishHeight = static_cast<int>(image->GetHeight());
            m_pPolish = std::move(image);
        }
    }
    m_nLastPercent = 0;
    m_nCurrent = 0;
    m_nTarget = 0;
    m_nStep = 1;
}

HWND CGradualProgressBar::Create(HWND parent, const RECT& rect, DWORD style, DWORD exStyle, UINT id) {
    return platform::Window::Create(kBarClass, parent, nullptr, style ? style : kBarTraits, exStyle, rect,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

LRESULT CGradualProgressBar::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) {
    switch (message) {
    case WM_CREATE:
        OnCreate();
        break; // the control underneath sets itself up as well
    case WM_DESTROY:
        OnDestroy();
        break;
    // A progress bar's own questions, so that screen readers read the bar's value: the range is
    // the bar's width, the position the filled part, as the percentage drawn on it counts them.
    case PBM_GETRANGE:
        handled = true;
        // A nonzero wParam asks for the low limit, zero for the high one.
        return wParam ? 0 : static_cast<LRESULT>(Width());
    case PBM_GETPOS: {
        handled = true;
        // Read once without the lock, so that the value compared and the value returned are the
        // same.
        const LONG current = m_nCurrent;
        // The fill stops one pixel short of the width: at 400 wide a finished bar stands at 399
        // and is reported as 400.
        if (current == static_cast<LONG>(Width()) - 1 && m_nLastPercent == 100)
            return static_cast<LRESULT>(Width());
        return current;
    }
    case WM_PAINT: {
        handled = true;
        // A caller may pass its own DC in wParam; then there is no update region to begin or end.
        if (wParam) {
            platform::CriticalSectionLock lock(m_lock);
            PaintBar(reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        {
            platform::CriticalSectionLock lock(m_lock);
            PaintBar(dc);
        }
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    default:
        break;
    }
    return 0;
}

void CGradualProgressBar::OnCreate() {
    // Manual reset, so that one signal reaches both threads and stays set until Start clears it.
    m_hStopEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_hWakeEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    platform::CriticalSectionLock lock(m_lock);
    m_hFont.reset(::CreateFontW(VelScale(kFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH, kFontFace));
    if (m_hWindowDc) ::ReleaseDC(m_hWnd, m_hWindowDc);
    // Held until OnDestroy, because the threads draw straight to the window between paint
    // messages.
    m_hWindowDc = ::GetDC(m_hWnd);
    ::GetWindowRect(m_hWnd, &m_rcWindow);
    const int width = static_cast<int>(Width()), height = static_cast<int>(Height());
    // Without pictures PaintBar returns at once, so the bar stays blank but the numbers still
    // work.
    if (!m_hWindowDc || width <= 0 || height <= 0) return;
    m_bgPicture.Create(m_hWindowDc, width, height);
    m_fgPicture.Create(m_hWindowDc, width, height);
    m_framePicture.Create(m_hWindowDc, width, height);
    if (!m_bgPicture) return;
    RECT all = {0, 0, width, height};
    ::FillRect(m_bgPicture.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Drawn once here and only copied afterwards; the white shows when there is no background
    // bitmap.
    DrawThreePart(m_bgPicture.Dc(), width, height, m_hBgBitmap.get(), m_nBitmapWidth, m_nBitmapHeight);
}

void CGradualProgressBar::OnDestroy() {
    // Has to come before the lock is taken: the threads need the lock to finish their pass, and
    // waiting for them while holding it would deadlock. Only after it may the events and pictures
    // go.
    Stop();
    platform::CriticalSectionLock lock(m_lock);
    m_hStopEvent.reset();
    // The wake event, the font and the window DC go as well: a bar created again makes new ones.
    m_hWakeEvent.reset();
    m_bgPicture.Reset();
    m_fgPicture.Reset();
    m_framePicture.Reset();
    m_pPolish.reset();
    m_nPolishWidth = m_nPolishHeight = 0;
    m_hFgBitmap.reset();
    m_hBgBitmap.reset();
    m_nBitmapWidth = m_nBitmapHeight = 0;
    if (m_hWindowDc) ::ReleaseDC(m_hWnd, m_hWindowDc);
    m_hWindowDc = nullptr;
    m_hFont.reset();
}

// Sets a run back to zero and starts whichever thread is not running; one that is still running
// just goes on with the new numbers. The lock is held throughout, so a new thread cannot see them
// half reset. It also clears the byte total, so SetTotalSize has to follow it.
void CGradualProgressBar::Start() {
    platform::CriticalSectionLock lock(m_lock);
    m_nLastPercent = 0;
    m_nCurrent = 0;
    m_nPolishOffset = 0;
    m_nStepIndex = 0;
    m_nTotalBytes = 0;
    m_nDoneBytes = 0;
    // Without a window there is nothing to draw on: the numbers reset, no thread starts.
    if (m_hStopEvent && m_hWakeEvent) {
        ::ResetEvent(m_hStopEvent.get());
        // A handle outlives its thread, so a wait of zero tells whether the thread has really
        // ended.
        auto running = [](const platform::KernelHandle& thread) {
            return thread && ::WaitForSingleObject(thread.get(), 0) == WAIT_TIMEOUT;
        };
        if (!running(m_hAnimThread))
            m_hAnimThread.reset(::CreateThread(nullptr, 0, AnimationThreadProc, this, 0, nullptr));
        // Without a highlight picture there is nothing to sweep and no thread is made.
        if (!running(m_hPolishThread) && m_pPolish)
            m_hPolishThread.reset(::CreateThread(nullptr, 0, PolishThreadProc, this, 0, nullptr));
    }
    m_nTarget = 0;
    m_nStep = 1;
    m_nDelay = 50;
    if (m_hWakeEvent) ::SetEvent(m_hWakeEvent.get());
}

// Takes only rising percentages up to 100 until Start or SetImages resets them. The target is
// where the bar may go; step and delay decide how fast it gets there.
void CGradualProgressBar::SetPercent(UINT percent) {
    platform::CriticalSectionLock lock(m_lock);
    if (percent <= m_nLastPercent || percent > 100) return;
    m_nLastPercent = percent;
    const UINT width = Width();
    if (width == 0) return; // no window yet: no width to aim at
    // Rounded up: 50 percent of 301 pixels is 151.
    UINT target = static_cast<UINT>(std::ceil(static_cast<double>(width) * percent / 100.0));
    if (target >= width) target = width - 1; // the last pixel column stays empty
    m_nTarget = target;

    const UINT current = static_cast<UINT>(m_nCurrent);
    // Counts how many steps' percentages the visible fill has passed, one percent generously: 100
    // of 400 pixels counts as 26. Counting relies on the table being in ascending order.
    const UINT shownPercent = current * 100 / width + 1;
    int reached = 0;
    for (UINT i = 0; i < kStepCount; ++i)
        if (static_cast<UINT>(StepProgress[i]) <= shownPercent) ++reached;

    // The caller is already in a later step than the fill shows. m_nStepIndex is at least 1 here,
    // so previous cannot be negative, and the min keeps an index beyond the table inside it.
    if (m_nStepIndex > reached) {
        // Still short of the previous step's end: the next tick jumps to just past it.
        const int previous = std::min(m_nStepIndex, static_cast<int>(kStepCount)) - 1;
        m_nDelay = 20;
        // With a width of 400, a fill of 100 and a previous step ending at 30 percent, the step is
        // 120 - 100 + 1 = 21.
        m_nStep = static_cast<LONG>(width * StepProgress[previous] / 100 - current + 1);
    } else {
        // The share of the width still to go picks the delay: from 100 to 300 of 400 pixels is 50,
        // so one pixel every 30 ms. The target is at most width - 1, so the share never exceeds 99
        // and one of the branches always applies.
        const UINT remaining = target > current ? (target - current) * 100 / width : 0;
        if (remaining <= 20) {
            m_nDelay = 50, m_nStep = 1;
        } else if (remaining <= 35) {
            m_nDelay = 40, m_nStep = 1;
        } else if (remaining <= 50) {
            m_nDelay = 30, m_nStep = 1;
        } else if (remaining <= 75) {
            m_nDelay = 20, m_nStep = 1;
        } else if (remaining <= 99) {
            m_nDelay = 10, m_nStep = 1;
        }
        if (percent == 100) {
            m_nDelay = 0;
            // Deliberately overshoots; RunAnimation cuts the jump off at the target.
            m_nStep = static_cast<LONG>(width - current + 1);
        }
    }
    if (m_hWakeEvent) ::SetEvent(m_hWakeEvent.get());
}

// Wakes nobody: the index counts from the next SetPercent or animation pass on, so set it before
// the percentage that belongs to it.
void CGradualProgressBar::SetStepIndex(int nStep) {
    platform::CriticalSectionLock lock(m_lock);
    m_nStepIndex = nStep;
}

// Turns the extraction step's percentages into pixels of the current width, so the window has to
// exist. If the step ran from 10 to 60 percent of 400 pixels, it would start at 40 and span 200.
void CGradualProgressBar::SetTotalSize(ULONGLONG total) {
    platform::CriticalSectionLock lock(m_lock);
    m_nTotalBytes = total;
    const int width = static_cast<int>(Width());
    m_nExtractSpan = (StepProgress[StepExtract] - StepProgress[StepUninstallOld]) * width / 100;
    m_nExtractStart = StepProgress[StepUninstallOld] * width / 100;
}

void CGradualProgressBar::AddDoneSize(UINT bytes) {
    // Called on the window's thread, as SetTotalSize and Start are: no lock for the counts.
    m_nDoneBytes += bytes;
    if (m_nTotalBytes == 0) return;
    // With a start of 40 and a span of 200, half of the bytes asks for pixel 141.
    AskToReach(static_cast<double>(m_nDoneBytes) / static_cast<double>(m_nTotalBytes) * m_nExtractSpan +
               m_nExtractStart + 1.0);
}

// Spreads the items evenly over the pixels between the end of extraction and the end of
// registration: item 3 of 4, over a span of 40 from 240, asks for 271.
void CGradualProgressBar::OnItemProgress(int index, int count) {
    const int width = static_cast<int>(Width());
    if (count <= 0 || width <= 0) return;
    const int span = (StepProgress[StepRegister] - StepProgress[StepExtract]) * width / 100;
    const int start = width * StepProgress[StepExtract] / 100;
    AskToReach(static_cast<double>(span) * index / count + start + 1.0);
}

void CGradualProgressBar::AskToReach(double t) {
    // Written as a negation so that NaN is refused too; the upper bound keeps the cast within a
    // LONG.
    if (!(t > 0.0) || t > 2147483647.0) return;
    const LONG reach = static_cast<LONG>(t);
    const LONG current = m_nCurrent;
    // The step is a distance, not a position: from 100 to 141 it is 41. It replaces an unused
    // earlier one, so reports do not add up, and a report behind the fill is ignored. The exchange
    // is atomic because m_lock is not held here.
    if (reach > current) ::InterlockedExchange(&m_nStep, reach - current);
}

// Must not be called with m_lock held or from either thread, the polish observer included, as it
// would wait for itself. Calling it again does nothing more, since the handles are gone.
void CGradualProgressBar::Stop() {
    if (m_hStopEvent) ::SetEvent(m_hStopEvent.get());
    for (platform::KernelHandle* thread : {&m_hAnimThread, &m_hPolishThread}) {
        if (!*thread) continue;
        // A thread that overruns the half second is still waited for: it draws with this object's
        // pictures and lock, which the caller may free next. It blocks on nothing but the lock,
        // which is not held here, so it ends.
        if (::WaitForSingleObject(thread->get(), 500) == WAIT_TIMEOUT)
            ::WaitForSingleObject(thread->get(), INFINITE);
        thread->reset();
    }
}

CGradualProgressBar::State CGradualProgressBar::GetState() {
    platform::CriticalSectionLock lock(m_lock);
    State s;
    s.width = Width();
    s.height = Height();
    s.lastPercent = m_nLastPercent;
    s.current = static_cast<UINT>(m_nCurrent);
    s.target = m_nTarget;
    s.step = static_cast<UINT>(m_nStep);
    s.delay = m_nDelay;
    s.polishOffset = m_nPolishOffset;
    s.stepIndex = m_nStepIndex;
    // Tells that a handle is held, not that the thread still runs: it stays true until Stop.
    s.animating = static_cast<bool>(m_hAnimThread);
    s.polishing = static_cast<bool>(m_hPolishThread);
    return s;
}

// The observer runs on the polish thread with m_lock held, so it has to be brief. Once this call
// returns, the previous observer is no longer in use and its context may go.
void CGradualProgressBar::SetPolishObserver(PolishObserver observer, void* context) {
    platform::CriticalSectionLock lock(m_lock);
    m_polishObserver = observer;
    m_polishObserverContext = context;
}

// An exception that left a thread procedure would end the whole process; here it ends only the
// animation, and the next Start makes a new thread.
DWORD WINAPI CGradualProgressBar::AnimationThreadProc(void* param) {
    try {
        static_cast<CGradualProgressBar*>(param)->RunAnimation();
    } catch (...) {
    }
    return 0;
}

DWORD WINAPI CGradualProgressBar::PolishThreadProc(void* param) {
    try {
        static_cast<CGradualProgressBar*>(param)->RunPolish();
    } catch (...) {
    }
    return 0;
}

void CGradualProgressBar::RunAnimation() {
    // The stop event comes first because the wait reports the lowest signalled index, so stopping
    // wins over waking. The handles stay valid, as OnDestroy closes them only after Stop has
    // waited for this thread.
    const HANDLE events[2] = {m_hStopEvent.get(), m_hWakeEvent.get()};
    DWORD waited = WAIT_TIMEOUT;
    for (;;) {
        DWORD timeout = INFINITE;
        {
            platform::CriticalSectionLock lock(m_lock);
            const UINT current = static_cast<UINT>(m_nCurrent);
            if (current < m_nTarget) {
                // Short of the target the thread polls at this delay, which is how it notices
                // steps from AskToReach, which sets no event. At the target it sleeps until woken.
                timeout = m_nDelay;
                const LONG step = m_nStep;
                UINT next = current + static_cast<UINT>(step);
                // A jump happens once; during extraction and registration only the byte and item
                // reports move the bar. A step they wrote meanwhile is kept.
                LONG after = step > 1 ? 1 : step;
                if (m_nStepIndex == StepExtract || m_nStepIndex == StepRegister) after = 0;
                // During extraction a step of 41 moves the bar once and becomes 0, so it stands
                // still until the next report. If a report has changed m_nStep since it was read,
                // the exchange fails and the report stays.
                if (after != step) ::InterlockedCompareExchange(&m_nStep, after, step);
                m_nCurrent = static_cast<LONG>(std::min(next, m_nTarget));
                DrawForeground();
            }
            if (m_hWindowDc) PaintBar(m_hWindowDc);
            // Reset under the lock that SetPercent and Start hold while setting it, after their
            // numbers have been used, so no wake-up is lost.
            if (waited == WAIT_OBJECT_0 + 1) ::ResetEvent(m_hWakeEvent.get());
        }
        waited = ::WaitForMultipleObjects(2, events, FALSE, timeout);
        if (waited != WAIT_OBJECT_0 + 1 && waited != WAIT_TIMEOUT) return;
    }
}

void CGradualProgressBar::RunPolish() {
    // The wait also serves as the state: kPolishFrame means a sweep is under way, the other two
    // that none is.
    DWORD wait = kPolishIdle;
    for (;;) {
        {
            platform::CriticalSectionLock lock(m_lock);
            const bool visible = m_hWnd && ::IsWindowVisible(m_hWnd);
            const UINT current = static_cast<UINT>(m_nCurrent);
            // The offset is the highlight's right edge, so a sweep ends when its left edge reaches
            // the end of the fill: a fill of 200 and a picture 60 wide give 260, or 65 frames.
            const UINT end = current + static_cast<UINT>(m_nPolishWidth);
            if (wait != kPolishFrame) {
                if (visible && current > 0) {
                    m_nPolishOffset = 0;
                    wait = kPolishFrame;
                }
            } else if (m_nPolishOffset == end) {
                m_nPolishOffset = 0;
                if (visible && m_hWindowDc) {
                    PaintBar(m_hWindowDc);
                    wait = kPolishRest;
                } else {
                    wait = kPolishIdle;
                }
            } else {
                // The min lands exactly on the end, which the equality test above needs, and pulls
                // the offset back if the fill has shrunk.
                m_nPolishOffset = std::min(m_nPolishOffset + kPolishAdvance, end);
                if (visible && m_hWindowDc) PaintBar(m_hWindowDc);
            }
            if (m_polishObserver) m_polishObserver(m_nPolishOffset, m_polishObserverContext);
        }
        // Works as the frame timer and lets Stop cut even a long rest short.
        if (::WaitForSingleObject(m_hStopEvent.get(), wait) != WAIT_TIMEOUT) return;
    }
}

// Needed after each move because the right cap travels with the fill. The caller holds m_lock.
void CGradualProgressBar::DrawForeground() {
    if (!m_fgPicture) return;
    DrawThreePart(m_fgPicture.Dc(), static_cast<int>(m_nCurrent), static_cast<int>(Height()),
                  m_hFgBitmap.get(), m_nBitmapWidth, m_nBitmapHeight);
}

// Builds background, fill, highlight and text in the frame picture and copies it over in one go,
// so no half-drawn state is seen. The caller holds m_lock, as the frame is shared.
void CGradualProgressBar::PaintBar(HDC target) {
    const HDC frame = m_framePicture.Dc();
    if (!frame || !target) return;
    const int width = static_cast<int>(Width()), height = static_cast<int>(Height());
    const int current = static_cast<int>(m_nCurrent);
    if (m_bgPicture) ::BitBlt(frame, 0, 0, width, height, m_bgPicture.Dc(), 0, 0, SRCCOPY);
    if (m_fgPicture && current > 0) ::BitBlt(frame, 0, 0, current, height, m_fgPicture.Dc(), 0, 0, SRCCOPY);

    if (m_pPolish && current > 4) {
        const int right = static_cast<int>(m_nPolishOffset);
        // With a picture 60 wide, an offset of 20 and a margin of 2, left is -40 and the picture's
        // columns 42 to 59 land on pixels 2 to 19.
        const int left = right - m_nPolishWidth;
        const int from = std::max(left, VelScale(kPolishMargin));
        const int to = std::min(right, current - VelScale(kPolishMargin));
        if (to > from) {
            Gdiplus::Graphics graphics(frame);
            // The clip keeps smoothing from spilling over the margins. A picture taller than the
            // bar is cut off, a lower one stretched to its height.
            graphics.SetClip(Gdiplus::Rect(from, 0, to - from, height));
            graphics.DrawImage(m_pPolish.get(), Gdiplus::Rect(from, 0, to - from, height), from - left, 0,
                               to - from, std::min(height, m_nPolishHeight), Gdiplus::UnitPixel);
        }
    }

    int percent = width > 0 ? current * 100 / width : 0;
    // The fill ends at width - 1, which would read 99 percent for good; 100 appears only once it
    // was asked for.
    if (current == width - 1 && m_nLastPercent == 100) percent = 100;
    wchar_t text[16];
    ::wsprintfW(text, L"%d%%", percent);
    RECT all = {0, 0, width, height};
    {
        platform::SelectObjectScope font(frame, m_hFont.get());
        // Mode and colour are put back because the frame's DC is used again for the next picture.
        const int oldMode = ::SetBkMode(frame, TRANSPARENT);
        const COLORREF oldColor = ::SetTextColor(frame, RGB(0, 0, 0));
        ::DrawTextW(frame, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SetTextColor(frame, oldColor);
        ::SetBkMode(frame, oldMode);
    }
    ::BitBlt(target, 0, 0, width, height, frame, 0, 0, SRCCOPY);
}
