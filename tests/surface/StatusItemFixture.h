/*
 * Gives the status item tests a presenter that is created but not yet installed, and finds the
 * installed objects through the status bar itself. The lookups start from the bar's first item on
 * every call, so they give null before install and after removal.
 */
#pragma once

#include "KTBarView.h"
#include "KTPresenterHook.h"
#include "MacBarPresenter.h"
#include "SurfaceFixture.h"

namespace quilvaron::test {

// A status item presenter made by the factory on a 1280 x 800 pt display.
class StatusItemTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        useOneScreen(1280, 800);
        created = BarPresenter::create(nullptr);
        presenter = dynamic_cast<MacBarPresenter*>(created.get());
        ASSERT_NE(presenter, nullptr);
    }
    void TearDown() override
    {
        // The presenter goes first, because its destruction still takes the item out of the status
        // bar that the base class then resets.
        created.reset();
        SurfaceTest::TearDown();
    }

    static std::shared_ptr<appkit::NSStatusItem> item()
    {
        const auto items = appkit::NSStatusBar::systemStatusBar()->items();
        return items.empty() ? nullptr : items.front();
    }
    static std::shared_ptr<KTBarView> view()
    {
        const auto i = item();
        if (!i || i->button()->subviews().empty())
            return nullptr;
        return std::dynamic_pointer_cast<KTBarView>(i->button()->subviews().front());
    }
    static std::shared_ptr<KTPresenterHook> hook()
    {
        const auto i = item();
        return i ? std::dynamic_pointer_cast<KTPresenterHook>(i->button()->target()) : nullptr;
    }

    std::unique_ptr<BarPresenter> created;
    // Non-owning view of created; it dangles once a test resets created.
    MacBarPresenter* presenter = nullptr;
};

} // namespace quilvaron::test
