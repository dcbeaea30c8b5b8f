/*
 * One test checks the default center: observers run in the order they were added, an observer
 * bound to a sender sees only that sender's posts, one removed during a post is skipped, and one
 * tied to an owner stops once the owner dies.
 */
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Process.h"

using namespace platform;

TEST(NotificationCenterTest, OrderSenderFilterRemovalAndDeadOwners) {
    auto& center = NotificationCenter::defaultCenter();
    auto sender = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    auto owner = std::make_shared<int>(3);
    std::string seen;
    // The token is declared first so the first observer can capture it by reference and remove the
    // second.
    NotificationCenter::Token second = 0;
    center.addObserver("N", nullptr, [&](const Notification&) {
        seen += "a";
        center.removeObserver(second);  // removed during the post: not called
    });
    second = center.addObserver("N", nullptr, [&](const Notification&) { seen += "b"; });
    // objectAs gives the posted object back as a shared pointer, compared here with the sender
    // itself.
    center.addObserver("N", sender.get(), [&](const Notification& n) { seen += n.objectAs<int>() == sender ? "s" : "?"; });
    center.addObserver("N", nullptr, [&](const Notification&) { seen += "o"; }, owner);

    center.post("N", other);
    // "ao": the first observer removed the second, the sender-bound one ignored a post from other,
    // and the owner was still alive.
    EXPECT_EQ(seen, "ao");
    owner.reset();
    seen.clear();
    center.post("N", sender);
    // The owner is gone, so its observer no longer runs, and this time the sender-bound one does.
    EXPECT_EQ(seen, "as");
    center.post("Other");
    EXPECT_EQ(seen, "as");
    // The reset drops observers whose lambdas refer to this test's locals.
    resetProcessState();
}
