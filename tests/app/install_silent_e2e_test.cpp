// The silent run mode in this process on a packed sample installer: InstallSilent hands the worker no
// progress receiver, and the worker gets no finish event. The sample config.exe
// writes the product's registry keys: hence the e2e lock of this file name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/application.h"
#include "engine/ninsall.h"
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

TEST_F(InstallSilentRun, HasNoProgressReceiverAndNoFinishEvent) {
    PrepareEngine(g_Install, installer_);
    if (HasFatalFailure()) return;
    std::wstring installDir = MakeScratchDir(L"worker_silent");
    g_Install.SetInstallDir(installDir);
    ASSERT_EQ(InstallSilent(), 1);
    EXPECT_EQ(g_Install.m_pProgress, nullptr);
    EXPECT_EQ(g_Install.m_hFinishEvent.get(), nullptr);
    EXPECT_EQ(g_Install.m_bSilent, 1);
    EXPECT_TRUE(FileExists(installDir + L"Tovra\\sorbix.exe"));
}

} // namespace
