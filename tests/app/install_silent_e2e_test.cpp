// The silent run mode in this process on a packed sample installer: InstallSilent sets no callback,
// the worker gets no finish event, and the item progress is only stored. The sample config.exe
// writes the product's registry keys: hence the e2e lock of this file name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/application.h"
#include "engine/ninsall.h"
#include "sysutil/install_progress.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installtest;

namespace {

class InstallSilentRun : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveProductKeys();
        installer_ = MakeScratchDir(L"silent_run") + L"SorbixSetup.exe";
        ASSERT_EQ(PackInstaller(installer_), 0);
        records_ = MakeScratchDir(L"silent_run_records") + L"cmdlines.txt";
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", records_.c_str());
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", nullptr);
        RemoveProductKeys();
    }

    std::wstring installer_;
    std::wstring records_;
};

TEST_F(InstallSilentRun, HasNoCallbackAndNoFinishEvent) {
    PrepareEngine(g_Install, installer_);
    if (HasFatalFailure()) return;
    std::wstring installDir = MakeScratchDir(L"worker_silent");
    g_Install.SetInstallDir(installDir);
    ASSERT_EQ(InstallSilent(), 1);
    EXPECT_EQ(g_Install.m_pfnProgress, nullptr);
    EXPECT_EQ(g_Install.m_hFinishEvent.get(), nullptr);
    EXPECT_EQ(g_Install.m_bSilent, 1);
    EXPECT_TRUE(FileExists(installDir + L"Tovra\\sorbix.exe"));
    ItemProgressValue items = GetItemProgress();
    const int count = static_cast<int>(g_Install.m_lstItems.size());
    EXPECT_EQ(items.index, count);
    EXPECT_EQ(items.count, count);
    EXPECT_DOUBLE_EQ(items.percent, 99.0);
}

} // namespace
