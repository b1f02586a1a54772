/*
 * Checks how transactions nest, when a layer tree notifies its host and how a layer stores its
 * frame. The nesting level belongs to CATransaction itself, so each test commits what it begins.
 * Hosts are plain pointers that the tests take back before the host goes out of scope.
 */
#include "quartz/CALayer.h"
#include "quartz/CATransaction.h"

#include <gtest/gtest.h>

using namespace quilvaron::quartz;

namespace {

// Counts notifications, so a test can tell one change from two or none.
class CountingHost : public CALayerHost {
public:
    void layerTreeNeedsDisplay() override { ++changes; }
    int changes = 0;
};

} // namespace

TEST(Transaction, TransactionsNestAndACommitTooManyIsHarmless)
{
    CATransaction::begin();
    CATransaction::begin();
    EXPECT_EQ(CATransaction::nestingLevel(), 2);
    CATransaction::commit();
    EXPECT_EQ(CATransaction::nestingLevel(), 1);
    CATransaction::commit();
    // One commit more than there were begins: the level stays at 0 instead of going negative, and
    // the next begin gives 1 again.
    CATransaction::commit();
    EXPECT_EQ(CATransaction::nestingLevel(), 0);
    CATransaction::begin();
    EXPECT_EQ(CATransaction::nestingLevel(), 1);
    CATransaction::commit();
}

TEST(Transaction, EveryChangeInAHostedTreeTellsItsHostAtOnce)
{
    CountingHost host;
    auto root = CALayer::layer();
    root->setHost(&host);
    auto sublayer = CALayer::layer();
    root->addSublayer(sublayer);
    // The host was set first, so adding the sublayer is itself the first change.
    EXPECT_EQ(host.changes, 1);
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    sublayer->setFrame(CGRectMake(1, 2, 3, 4));
    sublayer->setCornerRadius(3);
    CATransaction::commit();
    // The frame and the corner radius add one each to the first change; the open transaction
    // neither holds them back nor merges them.
    EXPECT_EQ(host.changes, 3);
    EXPECT_EQ(sublayer->frame(), CGRectMake(1, 2, 3, 4));
    // Setting the frame it already has is no change.
    sublayer->setFrame(CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(host.changes, 3);
    // Without a host on the root, changes further down the tree have nobody to tell.
    root->setHost(nullptr);
    sublayer->setHidden(true);
    EXPECT_EQ(host.changes, 3);
}

TEST(Transaction, AFrameIsKeptStandardisedAndTheBoundsStartAtTheOrigin)
{
    auto layer = CALayer::layer();
    // A negative size moves the origin: 10 - 4 = 6 and 20 - 6 = 14, with the size turned positive.
    layer->setFrame(CGRectMake(10, 20, -4, -6));
    EXPECT_EQ(layer->frame(), CGRectMake(6, 14, 4, 6));
    EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 4, 6));
}
