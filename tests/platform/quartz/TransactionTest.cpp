#include "quartz/CALayer.h"
#include "quartz/CATransaction.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace quilvaron::quartz;

namespace {

class CountingHost : public CALayerHost {
public:
    void layerTreeNeedsDisplay() override { ++changes; }
    int changes = 0;
};

void settle()
{
    // The implicit transaction ends with this turn of the event loop.
    QCoreApplication::processEvents();
}

} // namespace

TEST(Transaction, AChangeOutsideATransactionAnimatesImplicitlyUnderItsKey)
{
    settle();
    auto layer = CALayer::layer();
    layer->setOpacity(0.2f);
    layer->setFrame(CGRectMake(10, 10, 20, 20));
    EXPECT_EQ(layer->animationKeys(), (QStringList{QStringLiteral("bounds"), QStringLiteral("opacity"), QStringLiteral("position")}));
    EXPECT_GT(layer->presentation().opacity, 0.2f);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.2f);
}

TEST(Transaction, DisablingActionsAppliesChangesAtOnce)
{
    settle();
    auto layer = CALayer::layer();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer->setOpacity(0.2f);
    layer->setFrame(CGRectMake(10, 10, 20, 20));
    layer->setCornerRadius(4);
    CATransaction::commit();
    EXPECT_TRUE(layer->animationKeys().isEmpty());
    EXPECT_FLOAT_EQ(layer->presentation().opacity, 0.2f);
    EXPECT_EQ(layer->presentation().frame(), CGRectMake(10, 10, 20, 20));
}

TEST(Transaction, ANestedTransactionInheritsAndTheOuterOneIsRestored)
{
    settle();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    CATransaction::begin();
    EXPECT_TRUE(CATransaction::disableActions());
    CATransaction::setDisableActions(false);
    EXPECT_EQ(CATransaction::nestingLevel(), 2);
    CATransaction::commit();
    EXPECT_TRUE(CATransaction::disableActions());
    CATransaction::commit();
    EXPECT_FALSE(CATransaction::disableActions());
    EXPECT_EQ(CATransaction::nestingLevel(), 0);
}

TEST(Transaction, TheImplicitTransactionEndsWithTheEventLoopTurn)
{
    settle();
    CATransaction::setDisableActions(true);
    auto layer = CALayer::layer();
    layer->setOpacity(0.5f);
    EXPECT_TRUE(layer->animationKeys().isEmpty());
    settle();
    EXPECT_FALSE(CATransaction::disableActions());
    layer->setOpacity(0.1f);
    EXPECT_EQ(layer->animationKeys(), QStringList{QStringLiteral("opacity")});
}

TEST(Transaction, AHostedRootLayerNeverAnimatesImplicitlyButTellsItsHost)
{
    settle();
    CountingHost host;
    auto root = CALayer::layer();
    root->setHost(&host);
    auto sublayer = CALayer::layer();
    root->addSublayer(sublayer);
    const int before = host.changes;
    root->setOpacity(0.3f);
    EXPECT_TRUE(root->animationKeys().isEmpty());
    sublayer->setCornerRadius(3);
    EXPECT_EQ(sublayer->animationKeys(), QStringList{QStringLiteral("cornerRadius")});
    EXPECT_EQ(host.changes, before + 2);
    root->setHost(nullptr);
}

TEST(Transaction, AnImplicitAnimationEndsAfterItsDuration)
{
    settle();
    auto layer = CALayer::layer();
    CATransaction::begin();
    CATransaction::setAnimationDuration(0.05);
    layer->setOpacity(0.0f);
    CATransaction::commit();
    EXPECT_FALSE(layer->animationKeys().isEmpty());
    QTest::qWait(120);
    EXPECT_TRUE(layer->animationKeys().isEmpty());
    EXPECT_FLOAT_EQ(layer->presentation().opacity, 0.0f);
}

TEST(Transaction, NewContentsCrossFadeFromTheOldOnesUnlessActionsAreOff)
{
    settle();
    QImage a(1, 1, QImage::Format_ARGB32_Premultiplied), b = a;
    auto provider = CGDataProviderCreateWithData(nullptr, a.constBits(), 4, nullptr);
    auto space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
    auto first = CGImageCreate(1, 1, 8, 32, 4, space, 0x2002, provider, nullptr, false, kCGRenderingIntentDefault);
    auto second = CGImageCreate(1, 1, 8, 32, 4, space, 0x2002, provider, nullptr, false, kCGRenderingIntentDefault);
    auto layer = CALayer::layer();
    layer->setContents(first);
    layer->setContents(second);
    EXPECT_EQ(layer->presentation().fadingContents, first);
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer->setContents(first);
    CATransaction::commit();
    EXPECT_FALSE(layer->presentation().fadingContents);
    EXPECT_EQ(layer->presentation().contents, first);
}
