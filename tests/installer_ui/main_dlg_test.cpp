// The installer window in process, built from the installer's own layout, skins, styles and images:
// its first page, the licence box, the folder editor and its back link, the refusals of typed
// folders, the step pictures that progress reports stack up, and how the window ends (a failure
// report from another thread, the system close before and during the install, the exit question).
// Starting a real install is left to the end-to-end tests, which run the installer itself.
#include "installer_ui/main_dlg.h"

#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/ninsall.h"
#include "installer_ui/gradual_progress_bar.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/support/test_env.h"

namespace {

using skintest::Canvas;

::testing::Environment* const kGdiplus =
    ::testing::AddGlobalTestEnvironment(new skintest::GdiplusEnvironment);

const wchar_t kTitle[] = L" NorvaneSorbix 安装 ";
const wchar_t kCaption[] = L"NorvaneSorbix";
const DWORD kLimitMs = 60000;

// The resource folder of a real run: packet 0's images with the installer's three documents.
std::wstring& ResourceFolder() {
    static std::wstring folder;
    return folder;
}

void CopyFolderFiles(const std::wstring& from, const std::wstring& to) {
    WIN32_FIND_DATAW entry = {};
    HANDLE find = ::FindFirstFileW((from + L"*").c_str(), &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << "no files in " << testsupport::ToUnixPath(from);
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ASSERT_TRUE(::CopyFileW((from + entry.cFileName).c_str(), (to + entry.cFileName).c_str(), FALSE));
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

// Runs the messages of this thread until the condition holds; false after the limit.
bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = kLimitMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (condition()) return true;
        if (::GetTickCount() - start > limitMs) return false;
        ::Sleep(5);
    }
}

struct WindowSearch {
    const wchar_t* title;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK MatchOwnWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t text[256] = {}, cls[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    ::GetClassNameW(hwnd, cls, 256);
    if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(hwnd) && wcscmp(text, s->title) == 0 &&
        (!s->className || wcscmp(cls, s->className) == 0)) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of this process with the title (and class, when given).
HWND FindOwnWindow(const wchar_t* title, const wchar_t* className = nullptr) {
    WindowSearch search = {title, className, nullptr};
    ::EnumWindows(MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text of a message box: its static that holds text (the icon's static has none).
BOOL CALLBACK KeepStaticText(HWND child, LPARAM param) {
    wchar_t cls[64] = {}, text[512] = {};
    ::GetClassNameW(child, cls, 64);
    ::GetWindowTextW(child, text, 512);
    if (_wcsicmp(cls, L"Static") == 0 && text[0]) *reinterpret_cast<std::wstring*>(param) = text;
    return TRUE;
}

// Answers the next message box "NorvaneSorbix" of this process from another thread: keeps its text
// and owner, then presses the button.
class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(int button) {
        m_thread = std::thread([this, button] {
            const DWORD start = ::GetTickCount();
            HWND box = nullptr;
            while (!(box = FindOwnWindow(kCaption, L"#32770")) && ::GetTickCount() - start < kLimitMs)
                ::Sleep(10);
            if (!box) return;
            ::EnumChildWindows(box, KeepStaticText, reinterpret_cast<LPARAM>(&m_text));
            m_owner = ::GetWindow(box, GW_OWNER);
            m_answered = true;
            ::PostMessageW(box, WM_COMMAND, button, 0);
        });
    }
    ~MessageBoxAnswer() { Join(); }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool Answered() {
        Join();
        return m_answered;
    }
    std::wstring Text() {
        Join();
        return m_text;
    }
    HWND Owner() {
        Join();
        return m_owner;
    }

private:
    std::thread m_thread;
    std::wstring m_text;
    HWND m_owner = nullptr;
    std::atomic<bool> m_answered{false};
};

bool Visible(CMainDlg& dialog, UINT id) {
    CVelWindow* element = dialog.FindItem(id);
    return element && element->IsVisibleDeep();
}

bool Disabled(CMainDlg& dialog, UINT id) {
    CVelWindow* element = dialog.FindItem(id);
    return element && (element->m_uState & VelStateDisabled);
}

// A left click in the middle of the element, as the system delivers it to the view.
void Click(CMainDlg& dialog, UINT id) {
    CVelWindow* element = dialog.FindItem(id);
    ASSERT_NE(element, nullptr) << id;
    const RECT& r = element->m_rect;
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    HWND view = dialog.View().Handle();
    ::SendMessageW(view, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(view, WM_LBUTTONUP, 0, at);
}

// The first child EDIT of the view: the folder editor's box.
HWND EditBox(CMainDlg& dialog) {
    return ::FindWindowExW(dialog.View().Handle(), nullptr, L"EDIT", nullptr);
}

class MainDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&icc);
        ResourceFolder() = testsupport::MakeScratchDir(L"mainres");
        CopyFolderFiles(testsupport::EnvDir("SHIP_BIN_DIR") + L"..\\sample\\packet0\\install_res\\",
                        ResourceFolder());
        const std::wstring xml = testsupport::EnvDir("SOURCE_DIR") + L"res\\xml\\";
        for (const wchar_t* name : {L"100.xml", L"101.xml", L"103.xml"})
            ASSERT_TRUE(::CopyFileW((xml + name).c_str(), (ResourceFolder() + name).c_str(), FALSE));
        const std::wstring& folder = ResourceFolder();
        SetResourcePath(folder.substr(0, folder.size() - 1));
        ASSERT_TRUE(LoadSkinDocuments());
        ASSERT_TRUE(LoadStyleDocuments());
    }

    void SetUp() override {
        m_savedDir = g_Install.m_strInstallDir;
        g_Install.m_strInstallDir = L"C:\\Fixed\\Apps\\";
    }
    void TearDown() override { g_Install.m_strInstallDir = m_savedDir; }

    // A shown window, as DoModal would make it, without the modal loop.
    std::unique_ptr<CMainDlg> Open() {
        auto dialog = std::make_unique<CMainDlg>();
        dialog->m_strImageDir = ResourceFolder();
        EXPECT_NE(dialog->Create(nullptr), nullptr);
        ::ShowWindow(dialog->Handle(), SW_SHOWNOACTIVATE);
        ::UpdateWindow(dialog->Handle());
        return dialog;
    }

    std::wstring m_savedDir;
};

TEST_F(MainDlgTest, FirstPageShowsTheFixedFolderAndFourCheckedOptions) {
    auto dialog = Open();
    ASSERT_TRUE(dialog->WasCreated());
    wchar_t title[64] = {};
    ::GetWindowTextW(dialog->Handle(), title, 64);
    EXPECT_STREQ(title, kTitle);
    RECT client = {};
    ::GetClientRect(dialog->Handle(), &client);
    EXPECT_EQ(client.right, 750);
    EXPECT_EQ(client.bottom, 500);

    // The engine's folder (fixed by a switch) wins over the registry and the default.
    EXPECT_EQ(dialog->GetItemText(205), L"C:\\Fixed\\Apps\\");
    EXPECT_EQ(dialog->m_strInstallPath, L"C:\\Fixed\\Apps\\");
    for (UINT id : {206u, 207u, 503u, 504u})
        EXPECT_TRUE(dialog->GetItemCheck(id)) << id;
    for (UINT id : {99u, 100u, 102u, 200u, 205u, 300u, 500u})
        EXPECT_TRUE(Visible(*dialog, id)) << id;
    for (UINT id : {97u, 201u, 350u, 351u, 501u, 502u})
        EXPECT_FALSE(Visible(*dialog, id)) << id;

    // The bar is the view's child 103, hidden with its row, and placed by the layout.
    HWND bar = ::GetDlgItem(dialog->View().Handle(), 103);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, g_ProgressBar.Handle());
    EXPECT_FALSE(::IsWindowVisible(bar));
    RECT barRect = {};
    ::GetWindowRect(bar, &barRect);
    ::MapWindowPoints(nullptr, dialog->View().Handle(), reinterpret_cast<POINT*>(&barRect), 2);
    EXPECT_EQ(barRect.left, 250);
    EXPECT_EQ(barRect.top, 450);
    EXPECT_EQ(barRect.bottom - barRect.top, 10);
}

TEST_F(MainDlgTest, WithoutTheLicenceTheInstallButtonAndEnterDoNothing) {
    auto dialog = Open();
    Click(*dialog, 206);
    EXPECT_FALSE(dialog->GetItemCheck(206));
    EXPECT_EQ(dialog->m_bLicenceAccepted, 0);
    EXPECT_TRUE(Disabled(*dialog, 102));

    // Neither the button nor Enter starts anything: no worker, the first page stays.
    Click(*dialog, 102);
    ::SendMessageW(dialog->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    PumpUntil([] { return true; });
    EXPECT_EQ(g_Install.m_hThread.get(), nullptr);
    EXPECT_TRUE(Visible(*dialog, 200));
    EXPECT_FALSE(Visible(*dialog, 201));

    // The other two option boxes follow the same rule; checking the licence again enables.
    Click(*dialog, 207);
    EXPECT_TRUE(Disabled(*dialog, 102));
    Click(*dialog, 206);
    EXPECT_TRUE(dialog->GetItemCheck(206));
    EXPECT_FALSE(Disabled(*dialog, 102));
}

TEST_F(MainDlgTest, FolderEditorShowsTheFolderAndTheBackLinkKeepsTheEditedText) {
    auto dialog = Open();
    Click(*dialog, 300);
    for (UINT id : {501u, 502u, 204u, 310u, 311u, 102u})
        EXPECT_TRUE(Visible(*dialog, id)) << id;
    for (UINT id : {200u, 500u})
        EXPECT_FALSE(Visible(*dialog, id)) << id;
    HWND edit = EditBox(*dialog);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(::IsWindowVisible(edit));
    wchar_t text[300] = {};
    ::GetWindowTextW(edit, text, 300);
    EXPECT_STREQ(text, L"C:\\Fixed\\Apps\\");
    RECT r = {};
    ::GetWindowRect(edit, &r);
    ::MapWindowPoints(nullptr, dialog->View().Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 420);
    // At most 260 characters go in.
    EXPECT_EQ(::SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 260);

    ::SetWindowTextW(edit, L"D:\\Edited\\Place");
    Click(*dialog, 311);
    EXPECT_EQ(dialog->GetItemText(205), L"D:\\Edited\\Place");
    EXPECT_EQ(dialog->m_strInstallPath, L"C:\\Fixed\\Apps\\"); // only the shown text changes
    EXPECT_FALSE(::IsWindowVisible(edit));
    for (UINT id : {200u, 500u, 300u, 99u, 100u})
        EXPECT_TRUE(Visible(*dialog, id)) << id;
    for (UINT id : {501u, 502u})
        EXPECT_FALSE(Visible(*dialog, id)) << id;

    // Back in the editor, the box still holds what was typed.
    Click(*dialog, 300);
    ::GetWindowTextW(edit, text, 300);
    EXPECT_STREQ(text, L"D:\\Edited\\Place");
    EXPECT_EQ(EditBox(*dialog), edit); // made once
}

TEST_F(MainDlgTest, TypedFoldersThatAreRefusedKeepTheWindowAsItWas) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* message;
    } cases[] = {
        {L"E:abc", L"您选择的路径不正确，请重新选择。"},
        {L"C:\\Apps;More", L"您选择的路径不正确，请重新选择。"},
        {L"Apps", L"您选择的路径不正确，请重新选择。"},
        {L"\\\\server\\share", L"您选择的路径不正确，请重新选择。"},
        {L"Q:\\No\\Such\\Drive", L"您选择的路径不正确，请重新选择。"}, // cannot be created
        {L"C:\\", L"不能安装在根目录，请重新选择。"},
        {L"  C:  ", L"不能安装在根目录，请重新选择。"},
    };
    auto dialog = Open();
    Click(*dialog, 300);
    HWND edit = EditBox(*dialog);
    ASSERT_NE(edit, nullptr);
    for (const auto& c : cases) {
        ::SetWindowTextW(edit, c.typed);
        MessageBoxAnswer answer(IDOK);
        Click(*dialog, 102);
        ASSERT_TRUE(answer.Answered()) << c.typed;
        EXPECT_EQ(answer.Text(), c.message) << c.typed;
        EXPECT_EQ(answer.Owner(), nullptr) << c.typed; // a refusal box has no owner
        EXPECT_EQ(g_Install.m_hThread.get(), nullptr) << c.typed;
        EXPECT_TRUE(Visible(*dialog, 502)) << c.typed;
        EXPECT_TRUE(::IsWindowVisible(edit)) << c.typed;
    }
    // Enter in the edit box is the same request as the button.
    ::SetWindowTextW(edit, L"E:abc");
    MessageBoxAnswer answer(IDOK);
    ::SendMessageW(dialog->Handle(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(answer.Text(), L"您选择的路径不正确，请重新选择。");
}

// The part of the view under the step pictures, as WM_PRINT paints it.
void PrintTips(CMainDlg& dialog, Canvas& canvas) {
    ::SendMessageW(dialog.View().Handle(), WM_PRINT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
}

// How many pixels of the tip area differ from the picture of that step.
int DifferencesFromTip(const Canvas& view, int step) {
    Gdiplus::Bitmap tip((ResourceFolder() + std::to_wstring(200 + step) + L".png").c_str());
    EXPECT_EQ(tip.GetLastStatus(), Gdiplus::Ok);
    int differences = 0;
    for (UINT y = 0; y < tip.GetHeight(); ++y)
        for (UINT x = 0; x < tip.GetWidth(); ++x) {
            Gdiplus::Color c;
            tip.GetPixel(x, y, &c);
            const COLORREF shown = view.At(250 + static_cast<int>(x), 425 + static_cast<int>(y));
            differences += shown != RGB(c.GetR(), c.GetG(), c.GetB());
        }
    return differences;
}

TEST_F(MainDlgTest, ProgressReportsFromTheWorkerStackTheStepPictures) {
    auto dialog = Open();
    dialog->SetItemVisible(350, true); // the progress page shows the pictures' row
    std::thread worker([&] {
        dialog->OnStep(2, 0, 0, L"正在准备安装");
        dialog->OnStep(85, 2, 0, L"正在释放安装文件");
    });
    worker.join();
    // Nothing changes before the window's own thread takes the reports.
    EXPECT_FALSE(Visible(*dialog, 353));
    ASSERT_TRUE(PumpUntil([&] { return Visible(*dialog, 353); }));
    EXPECT_TRUE(Visible(*dialog, 351));
    EXPECT_FALSE(Visible(*dialog, 352)); // no previous version: step 1 never came
    EXPECT_EQ(dialog->m_nLastProgress, 85);
    const CGradualProgressBar::State bar = g_ProgressBar.GetState();
    EXPECT_EQ(bar.stepIndex, 2);
    EXPECT_EQ(bar.lastPercent, 85u);

    Canvas view(750, 500);
    PrintTips(*dialog, view);
    EXPECT_EQ(DifferencesFromTip(view, 2), 0);
    EXPECT_GT(DifferencesFromTip(view, 0), 100);
    EXPECT_GT(DifferencesFromTip(view, 1), 100);
}

// The byte and item reports travel as values, posted from the reporting threads: the bar moves inside
// the extraction's band, then inside the items' band, once the window's own thread takes them. The
// bar (462 pixels) is not started, so only its next move is set: it shows where the reports aim.
TEST_F(MainDlgTest, ByteAndItemReportsFromOtherThreadsMoveTheBarInTheirBands) {
    auto dialog = Open();
    std::thread worker([&] {
        dialog->OnStep(85, 2, 0, L"正在释放安装文件");
        dialog->OnTotalBytes(0x100000000ULL + 1000); // more than 32 bits: the high half travels too
    });
    worker.join();
    std::thread writer([&] {
        for (int i = 0; i < 4; ++i)
            dialog->OnBytesWritten(0x40000000); // a quarter of the total each
    });
    writer.join();
    EXPECT_EQ(g_ProgressBar.GetState().step, 1u); // nothing before the window's thread takes them
    // All but 1000 bytes of the total: 300 x 0.99999977 + 92 + 1, the extraction band's end.
    ASSERT_TRUE(PumpUntil([&] { return g_ProgressBar.GetState().step == 392u; }))
        << g_ProgressBar.GetState().step;

    std::thread items([&] { dialog->OnItem(1, 2); });
    items.join();
    // Half of the items: 64 x 1/2 + 392 + 1.
    ASSERT_TRUE(PumpUntil([&] { return g_ProgressBar.GetState().step == 425u; }))
        << g_ProgressBar.GetState().step;
}

// The window with a way in for another thread: a function sent to it runs on the window's thread.
class ScriptedDlg : public CMainDlg {
public:
    static constexpr UINT kRunHere = WM_APP + 0x3A1;
    void RunHere(HWND hwnd, std::function<void()> action) {
        ::SendMessageW(hwnd, kRunHere, 0, reinterpret_cast<LPARAM>(&action));
    }

protected:
    LRESULT OnOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (message == kRunHere) {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            handled = true;
            return 0;
        }
        return CMainDlg::OnOwnerMessage(message, wParam, lParam, handled);
    }
};

// Runs the window modally while another thread acts on it once it is shown.
int RunModal(ScriptedDlg& dialog, const std::function<void(HWND)>& act) {
    dialog.m_strImageDir = ResourceFolder();
    std::thread other([&] {
        const DWORD start = ::GetTickCount();
        HWND shown = nullptr;
        while (!(shown = FindOwnWindow(kTitle)) && ::GetTickCount() - start < kLimitMs)
            ::Sleep(10);
        if (shown) act(shown);
    });
    const int code = dialog.DoModal();
    other.join();
    return code;
}

DWORD WINAPI EndAtOnce(LPVOID) {
    return 0;
}

// A thread that has already ended, standing in for the install worker.
platform::KernelHandle EndedWorker() {
    platform::KernelHandle thread(::CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr));
    EXPECT_TRUE(thread);
    EXPECT_EQ(::WaitForSingleObject(thread.get(), kLimitMs), WAIT_OBJECT_0);
    return thread;
}

const wchar_t kFailedExtract[] = L"释放安装文件失败，安装未完成。";
const wchar_t kFailedOther[] = L"安装过程中发生错误，安装未完成。";

// Every failure of the worker is said in a box that belongs to the window, which then ends with its
// failure code; the bar is not filled (the end-to-end test looks at the pictures). How the worker ends
// decides the text: its report, its end without a report, and a product folder that is not there
// whatever the report.
TEST_F(MainDlgTest, AFailureOfTheWorkerIsShownInABoxAndNeverAsDone) {
    const std::wstring made = testsupport::MakeScratchDir(L"failbox");
    const std::wstring missing = made + L"not made\\";
    const std::wstring notMade =
        L"无法创建安装目录 " + missing.substr(0, missing.size() - 1) + L"，安装未完成。";
    enum How { Report, EndWithoutReport, ReportBehindTheTimer };
    struct Case {
        How how;
        int error;
        const std::wstring* installDir;
        std::wstring text;
    } cases[] = {
        {Report, InstallErrExtract, &made, kFailedExtract},
        {Report, InstallErrRegister, &made, L"注册组件失败，安装未完成。"},
        {Report, InstallErrForeignFolder, &made,
         L"开始菜单文件夹属于 Quillo Office，不能覆盖安装，安装未完成。"},
        {Report, 9, &made, kFailedOther}, // a code this window has no words of its own for
        {Report, InstallErrExtract, &missing, notMade},
        {EndWithoutReport, 0, &made, kFailedOther},
        {EndWithoutReport, 0, &missing, notMade},
        // The worker posted its report and ended just before the completion timer looked.
        {ReportBehindTheTimer, InstallErrExtract, &made, kFailedExtract},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.how << " " << c.error << " " << testsupport::ToUnixPath(*c.installDir));
        g_Install.m_strInstallDir = *c.installDir;
        g_Install.m_bResult = 0;
        g_Install.m_hThread.reset();
        if (c.how != Report) g_Install.m_hThread = EndedWorker();
        ScriptedDlg dialog;
        std::wstring text;
        HWND owner = nullptr, window = nullptr;
        const int code = RunModal(dialog, [&](HWND hwnd) {
            window = hwnd;
            MessageBoxAnswer answer(IDOK);
            switch (c.how) {
            case Report:
                dialog.OnStep(85, 2, c.error, L"释放安装文件失败");
                break;
            case EndWithoutReport:
                ::PostMessageW(hwnd, WM_TIMER, 1025, 0);
                break;
            case ReportBehindTheTimer:
                dialog.RunHere(hwnd, [&] {
                    dialog.OnStep(85, 2, c.error, L"释放安装文件失败");
                    ::SendMessageW(hwnd, WM_TIMER, 1025, 0);
                });
                break;
            }
            text = answer.Text();
            owner = answer.Owner();
        });
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(owner, window); // in the window's own style: its box, like the exit question
        EXPECT_EQ(code, CMainDlg::kInstallFailed);
        EXPECT_NE(g_ProgressBar.GetState().lastPercent, 100u);
        EXPECT_FALSE(dialog.ExitConfirmed());
    }
    g_Install.m_hThread.reset();
}

// A worker that ended with its result: the full bar, no box, the window ends by itself.
TEST_F(MainDlgTest, TheWorkersSuccessFillsTheBarAndEndsWithoutABox) {
    g_Install.m_bResult = 1;
    g_Install.m_hThread = EndedWorker();
    ScriptedDlg dialog;
    const int code = RunModal(dialog, [&](HWND hwnd) { ::PostMessageW(hwnd, WM_TIMER, 1025, 0); });
    EXPECT_EQ(code, CMainDlg::kInstallEnded);
    EXPECT_EQ(g_ProgressBar.GetState().lastPercent, 100u);
    EXPECT_EQ(FindOwnWindow(kCaption, L"#32770"), nullptr);
    g_Install.m_bResult = 0;
}

TEST_F(MainDlgTest, SystemCloseLeavesBeforeTheInstallAndIsIgnoredDuringIt) {
    {
        ScriptedDlg dialog;
        const int code =
            RunModal(dialog, [](HWND hwnd) { ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
        EXPECT_EQ(code, CMainDlg::kUserLeft);
        EXPECT_FALSE(dialog.ExitConfirmed());
    }
    {
        // With the progress row shown the close goes on to the default handling, which makes it
        // item 2 of the dialog: nothing happens until the install ends.
        ScriptedDlg dialog;
        bool stillOpen = false;
        const int code = RunModal(dialog, [&](HWND hwnd) {
            dialog.RunHere(hwnd, [&] { dialog.SetItemVisible(201, true); });
            ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            dialog.RunHere(hwnd, [&] { stillOpen = ::IsWindowVisible(hwnd) != FALSE; });
            MessageBoxAnswer answer(IDOK);
            dialog.OnStep(85, 2, 2, L"释放安装文件失败");
            answer.Join();
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(code, CMainDlg::kInstallFailed);
    }
}

TEST_F(MainDlgTest, TheExitQuestionLeavesOnOkAndStaysOnCancel) {
    ScriptedDlg dialog;
    std::wstring cancelled, confirmed;
    HWND owner = nullptr;
    bool stayed = false;
    const int code = RunModal(dialog, [&](HWND hwnd) {
        {
            MessageBoxAnswer answer(IDCANCEL);
            dialog.RunHere(hwnd, [&] { Click(dialog, 100); });
            cancelled = answer.Text();
        }
        dialog.RunHere(hwnd, [&] { stayed = ::IsWindowVisible(hwnd) && Visible(dialog, 200); });
        MessageBoxAnswer answer(IDOK);
        dialog.RunHere(hwnd, [&] { Click(dialog, 100); });
        confirmed = answer.Text();
        owner = answer.Owner();
    });
    EXPECT_EQ(cancelled, L"退出安装程序将无法完成安装，确定退出安装吗？");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(confirmed, cancelled);
    EXPECT_NE(owner, nullptr); // the question belongs to the window
    EXPECT_EQ(code, CMainDlg::kUserLeft);
    EXPECT_TRUE(dialog.ExitConfirmed());
}

} // namespace
