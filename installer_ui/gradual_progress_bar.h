#pragma once
// The installer window's progress bar: a child window over a superclassed "STATIC" whose filled part
// moves towards its target one step per tick of a drawing thread, never jumping straight there.
// During extraction and registration the bytes written and the post-install items done set the
// pace; a second thread sweeps a highlight over the filled part; the percentage sits in the middle.
#include <windows.h>
#include <gdiplus.h>

#include <memory>

#include "installer_ui/memory_picture.h"
#include "platform/unique_handle.h"
#include "platform/window.h"

class CGradualProgressBar : public platform::Window {
public:
    // The bar's fields that the drawing is made of, read together under the lock.
    struct State {
        UINT width, height;
        UINT lastPercent, current, target, step, delay;
        UINT polishOffset;
        int stepIndex;
        bool animating, polishing; // the two threads' handles are held
    };

    CGradualProgressBar();
    ~CGradualProgressBar() override;

    // Decodes the three images (full paths; polish may be null or empty for none). Called before
    // the window exists.
    void SetImages(const wchar_t* fg, const wchar_t* bg, const wchar_t* polish);
    // Style 0 takes the bar's own traits.
    HWND Create(HWND parent, const RECT& rect, DWORD style = 0, DWORD exStyle = 0, UINT id = 0);

    void Start();
    void SetPercent(UINT percent);
    void SetStepIndex(int nStep);
    void SetTotalSize(ULONGLONG total);
    void AddDoneSize(UINT bytes);
    // Moves the target inside the band of the post-install items: item index (from 1) of count.
    void OnItemProgress(int index, int count);
    void Stop();

    State GetState();

    // For tests: called from the highlight's thread, under the lock, with the highlight's offset
    // after each of its steps, so that no step is missed however late a poller would look.
    using PolishObserver = void (*)(UINT polishOffset, void* context);
    void SetPolishObserver(PolishObserver observer, void* context);

protected:
    LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    const wchar_t* SuperclassOf() const override { return L"STATIC"; }

private:
    static DWORD WINAPI AnimationThreadProc(void* param);
    static DWORD WINAPI PolishThreadProc(void* param);
    void RunAnimation();
    void RunPolish();

    void OnCreate();
    void OnDestroy();
    // Both under the lock.
    void DrawForeground();
    void PaintBar(HDC target);
    // Moves the filled part so that its next tick reaches t (no lock: see AddDoneSize).
    void AskToReach(double t);
    UINT Width() const { return static_cast<UINT>(m_rcWindow.right - m_rcWindow.left); }
    UINT Height() const { return static_cast<UINT>(m_rcWindow.bottom - m_rcWindow.top); }

    platform::BitmapHandle m_hBgBitmap;
    platform::BitmapHandle m_hFgBitmap;
    int m_nBitmapHeight = 0;
    int m_nBitmapWidth = 0;
    RECT m_rcWindow = {};
    platform::FontHandle m_hFont;
    HDC m_hWindowDc = nullptr;
    MemoryPicture m_bgPicture;
    // Kept with the window rather than by the animation thread, so that a repaint after Stop still
    // shows the filled part.
    MemoryPicture m_fgPicture;
    platform::KernelHandle m_hAnimThread;
    platform::KernelHandle m_hPolishThread;
    platform::KernelHandle m_hStopEvent;
    platform::KernelHandle m_hWakeEvent;
    CRITICAL_SECTION m_lock;
    UINT m_nLastPercent = 0;
    volatile LONG m_nCurrent = 0;
    UINT m_nTarget = 0;
    // Written without the lock by the byte and item reports, read by the animation thread.
    volatile LONG m_nStep = 1;
    UINT m_nDelay = 25;
    std::unique_ptr<Gdiplus::Image> m_pPolish;
    MemoryPicture m_framePicture; // where each frame is composed before its one transfer
    int m_nPolishHeight = 0;
    int m_nPolishWidth = 0;
    UINT m_nPolishOffset = 0;
    int m_nStepIndex = 0;
    ULONGLONG m_nTotalBytes = 0;
    ULONGLONG m_nDoneBytes = 0;
    int m_nExtractSpan = 0;
    int m_nExtractStart = 0;
    PolishObserver m_polishObserver = nullptr;
    void* m_polishObserverContext = nullptr;
};

// The installer's one bar, alive from before the entry point to process exit.
extern CGradualProgressBar g_ProgressBar;
