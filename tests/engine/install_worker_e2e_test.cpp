// The install worker run in this process on a packed sample installer: the reports the window would
// receive, in order, for a clean machine, an installed previous version, the office-suite refusal
// and each kind of failure (the silent run mode: tests/app/install_silent_e2e_test.cpp). The
// sample config.exe writes the product's registry keys: hence the e2e lock of this file name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/ninsall.h"
#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "sysutil/install_progress.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installtest;

namespace {

struct Report {
    int progress;
    int step;
    int error;
    std::wstring text;
    bool operator==(const Report& o) const {
        return progress == o.progress && step == o.step && error == o.error && text == o.text;
    }
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "(" << r.progress << ", " << r.step << ", " << r.error << ", "
              << platform::WideToUtf8(r.text) << ")";
}

// What a window would be told, from whichever thread tells it: no window exists in this process,
// so nothing here depends on finding one.
class Recorder : public IInstallProgress {
public:
    Recorder() : mainThread(::GetCurrentThreadId()) { ::InitializeCriticalSection(&m_lock); }
    ~Recorder() { ::DeleteCriticalSection(&m_lock); }

    void OnStep(int progress, int step, int error, const wchar_t* text) override {
        platform::CriticalSectionLock lock(m_lock);
        reports.push_back({progress, step, error, text ? text : L"<null>"});
        Count();
    }
    void OnTotalBytes(ULONGLONG total) override {
        platform::CriticalSectionLock lock(m_lock);
        totals.push_back(total);
        totalBeforeBytes = totalBeforeBytes || written == 0;
        Count();
    }
    void OnBytesWritten(UINT32 count) override {
        platform::CriticalSectionLock lock(m_lock);
        written += count;
        Count();
    }
    void OnItem(int index, int count) override {
        platform::CriticalSectionLock lock(m_lock);
        items.emplace_back(index, count);
        Count();
    }

    std::vector<Report> reports;
    std::vector<ULONGLONG> totals;
    bool totalBeforeBytes = false;
    ULONGLONG written = 0;
    std::vector<std::pair<int, int>> items;
    const DWORD mainThread;
    int callsOnMainThread = 0;

private:
    void Count() {
        if (::GetCurrentThreadId() == mainThread) ++callsOnMainThread;
    }
    CRITICAL_SECTION m_lock;
};

const Report kPrepare = {2, StepPrepare, InstallErrNone, L"正在准备安装"};
const Report kUninstall = {20, StepUninstallOld, InstallErrNone, L"正在卸载旧版本"};
const Report kRefusal = {2, StepExtract, InstallErrForeignFolder, L"quillo不要覆盖哦"};
const Report kExtract = {85, StepExtract, InstallErrNone, L"正在释放安装文件"};
const Report kExtractFailed = {85, StepExtract, InstallErrExtract, L"释放安装文件失败"};
const Report kRegister = {99, StepRegister, InstallErrNone, L"正在注册组件"};
const Report kRegisterFailed = {99, StepRegister, InstallErrRegister, L"注册组件失败"};
const Report kFinish = {100, StepFinish, InstallErrNone, L"安装成功"};

class InstallWorker : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_work = new std::wstring(MakeScratchDir(L"worker"));
        s_installer = new std::wstring(*s_work + L"SorbixSetup.exe");
        ASSERT_EQ(PackInstaller(*s_installer), 0);
    }
    static void TearDownTestSuite() {
        delete s_work;
        delete s_installer;
    }
    void SetUp() override {
        RemoveProductKeys();
        records_ = MakeScratchDir(L"worker_records") + L"cmdlines.txt";
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", records_.c_str());
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", nullptr);
        RemoveProductKeys();
    }

    static void Prepare(NInsall& engine) { PrepareEngine(engine, *s_installer); }

    static std::wstring* s_work;
    static std::wstring* s_installer;
    std::wstring records_;
};

std::wstring* InstallWorker::s_work = nullptr;
std::wstring* InstallWorker::s_installer = nullptr;

enum Target {
    TargetFolder,        // a new folder
    TargetProductIsFile, // a file named Tovra where the product folder goes: the extraction fails
    TargetNoDrive,       // a drive that does not exist: the folder cannot be made
};

struct WorkerCase {
    const char* name;
    bool previousVersion; // an uninstall registration, whose uninstaller is not there
    const wchar_t* startMenu;
    Target target;
    const wchar_t* extraItem; // an item path added before the sample's items
    std::vector<Report> reports;
    BOOL result;
    bool extracted;
};

TEST_F(InstallWorker, ReportsEachStepInOrder) {
    const WorkerCase cases[] = {
        {"clean machine",
         false,
         L"",
         TargetFolder,
         nullptr,
         {kPrepare, kExtract, kRegister, kFinish},
         1,
         true},
        {"previous version",
         true,
         L"",
         TargetFolder,
         nullptr,
         {kPrepare, kUninstall, kExtract, kRegister, kFinish},
         1,
         true},
        {"office-suite start menu over a previous version",
         true,
         L"Quillo",
         TargetFolder,
         nullptr,
         {kPrepare, kRefusal},
         0,
         false},
        {"office-suite start menu on a clean machine",
         false,
         L"Quillo",
         TargetFolder,
         nullptr,
         {kPrepare, kExtract, kRegister, kFinish},
         1,
         true},
        {"extraction fails",
         false,
         L"",
         TargetProductIsFile,
         nullptr,
         {kPrepare, kExtract, kExtractFailed},
         0,
         false},
        {"an item that does not exist",
         false,
         L"",
         TargetFolder,
         L"Tovra\\missing.exe",
         {kPrepare, kExtract, kRegister, kRegisterFailed},
         0,
         true},
        // The folder is made before anything else is touched, so the worker ends before the
        // extraction step is reported.
        {"install folder cannot be made", false, L"", TargetNoDrive, nullptr, {kPrepare}, 0, false},
    };
    for (const WorkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveProductKeys();
        std::wstring root = MakeScratchDir(L"worker_case");
        if (c.previousVersion) {
            std::wstring old = root + L"old\\Tovra";
            ::CreateDirectoryW((root + L"old").c_str(), nullptr);
            ::CreateDirectoryW(old.c_str(), nullptr);
            ASSERT_TRUE(
                WriteString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", old + L"\\uninst.exe"));
            ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDir", old));
            ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kUninstallKey, L"StartMenuDir", L"Sorbix"));
        }
        std::wstring installDir = root + L"target\\";
        if (c.target == TargetProductIsFile) {
            ::CreateDirectoryW(installDir.c_str(), nullptr);
            ASSERT_TRUE(WriteFileBytes(installDir + L"Tovra", "not a folder"));
        } else if (c.target == TargetNoDrive) {
            // Wine maps C: and Z: only; a drive letter without a mapping cannot hold a folder.
            installDir = L"Q:\\Norvane\\";
            ASSERT_EQ(::GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
        }

        NInsall engine;
        Prepare(engine);
        if (HasFatalFailure()) return;
        if (c.extraItem) {
            SetupItem item;
            item.path = c.extraItem;
            item.wait = -1;
            engine.m_lstItems.push_front(item);
        }
        engine.m_strStartMenuDirectory = c.startMenu;
        engine.SetInstallDir(installDir);
        Recorder recorder;
        ASSERT_TRUE(engine.StartInstall(0, 0, &recorder));
        // Window mode: the worker ends with a wait for the finish event.
        EXPECT_NE(engine.m_hFinishEvent.get(), nullptr);
        ASSERT_TRUE(engine.WaitInstall(120000));
        EXPECT_EQ(engine.m_hThread.get(), nullptr);

        EXPECT_EQ(recorder.reports, c.reports);
        // The worker and the extraction report on their own threads.
        EXPECT_EQ(recorder.callsOnMainThread, 0);
        if (c.extracted) {
            // The extraction's total once, before its bytes, and the bytes written add up to it. The
            // post-install items follow, each before it runs.
            ASSERT_EQ(recorder.totals.size(), 1u);
            EXPECT_TRUE(recorder.totalBeforeBytes);
            EXPECT_GT(recorder.totals[0], 0u);
            EXPECT_EQ(recorder.written, recorder.totals[0]);
            const int count = static_cast<int>(engine.m_lstItems.size());
            ASSERT_EQ(recorder.items.size(), engine.m_lstItems.size());
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(recorder.items[static_cast<size_t>(i)], std::make_pair(i + 1, count));
        }
        EXPECT_EQ(engine.m_bResult, c.result);
        EXPECT_EQ(engine.m_bInstallCover, c.previousVersion && c.reports.size() > 2 ? 1 : 0);
        EXPECT_EQ(FileExists(installDir + L"Tovra\\config.exe"), c.extracted);
        if (c.extraItem && c.extracted) {
            // The items after the missing one still ran.
            std::string records = ReadFileBytes(records_);
            EXPECT_NE(records.find("config.exe|"), std::string::npos) << records;
        }
        // Later cases must not see this one's client as the running product.
        ::Sleep(200);
    }
}

} // namespace
