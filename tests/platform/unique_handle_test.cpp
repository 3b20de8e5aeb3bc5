// The select-object scope: what it selects is in the DC while it holds it, and the DC gets its
// previous object back when it is restored, reselected or destroyed.
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectObjectScope, RestoresThePreviousObject) {
    platform::MemoryDc dc(::CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    platform::BitmapHandle first(::CreateCompatibleBitmap(dc.get(), 4, 4));
    platform::BitmapHandle second(::CreateCompatibleBitmap(dc.get(), 4, 4));
    ASSERT_TRUE(first && second);
    const HGDIOBJ original = ::GetCurrentObject(dc.get(), OBJ_BITMAP);
    ASSERT_NE(original, nullptr);
    auto current = [&] { return ::GetCurrentObject(dc.get(), OBJ_BITMAP); };

    {
        platform::SelectObjectScope scope(dc.get(), first.get());
        EXPECT_EQ(current(), first.get());
    }
    EXPECT_EQ(current(), original);

    platform::SelectObjectScope scope;
    scope.Select(dc.get(), first.get());
    EXPECT_EQ(current(), first.get());
    // A second Select gives the DC its original object back before it takes the new one, so that
    // Restore ends where the scope started.
    scope.Select(dc.get(), second.get());
    EXPECT_EQ(current(), second.get());
    scope.Restore();
    EXPECT_EQ(current(), original);
    scope.Restore(); // nothing held: no change
    EXPECT_EQ(current(), original);
    scope.Select(dc.get(), nullptr);
    EXPECT_EQ(current(), original);
}

} // namespace
