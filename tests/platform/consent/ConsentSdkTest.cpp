/*
 * Tests the simulated consent SDK: consent-info updates, the stored consent status, and the
 * consent form, all driven by a manual clock and the main run loop. Each test installs its
 * temporary folder as the current app container. The status store therefore lives under that
 * folder, and a simulated relaunch (resetProcessState plus a new container over the same folder)
 * reads it back. The shared simulated service is scripted through scenario() and records the calls
 * made to it. form() builds a form, and show() loads it, waits a second, presents it on the host
 * and collects the dismissal's outcome.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/consent/ConsentForm.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/consent/SimulatedConsentService.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Clock.h"
#include "platform/core/FileManager.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class ConsentSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(clock);
        // Each container points at the test's own temp folder, so storePath resolves inside it.
        AppContainer::setCurrent(std::make_shared<AppContainer>(folder.path()));
    }
    void TearDown() override {
        resetProcessState();
        setClock(nullptr);
    }
    void run(Duration span) { RunLoop::main().runFor(span); }
    // This is a read-modify-write: change edits a full copy of the current scenario, so fields it
    // leaves alone keep their values when the copy is written back.
    void scenario(const std::function<void(ConsentScenario&)>& change) {
        ConsentScenario s = service.scenario();
        change(s);
        service.setScenario(s);
    }

    // Loads a form for the URL and presents it; the dismissal's outcome, once it came.
    struct Dismissal {
        // Counting the dismissal callbacks lets a test check that a form answers exactly once.
        int calls = 0;
        std::optional<Error> error;
        bool adFree = false;
    };
    std::shared_ptr<Dismissal> show(const std::shared_ptr<ConsentForm>& form) {
        auto dismissal = std::make_shared<Dismissal>();
        // In gtest, an ASSERT inside a lambda returns only from the lambda, so a load error is
        // recorded as a failure while show still goes on to present.
        form->load([&](std::optional<Error> error) { ASSERT_FALSE(error); });
        run(1s);
        // The record is captured by shared pointer, so the callback can still write to it after
        // show returns and the test reads it later.
        form->presentFromViewController(host, [dismissal](std::optional<Error> error, bool adFree) {
            ++dismissal->calls;
            dismissal->error = error;
            dismissal->adFree = adFree;
        });
        return dismissal;
    }
    std::shared_ptr<ConsentForm> form(bool adFree = true) {
        // The form offers both personalized and non-personalized ads; adFree decides whether the
        // ad-free choice is offered too.
        auto made = ConsentForm::withPrivacyPolicyUrl(*Url::parse("https://example.com/privacy"));
        made->setShouldOfferPersonalizedAds(true);
        made->setShouldOfferNonPersonalizedAds(true);
        made->setShouldOfferAdFree(adFree);
        return made;
    }

    TempFolder folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ConsentInformation& information = ConsentInformation::shared();
    SimulatedConsentService& service = SimulatedConsentService::shared();
    std::shared_ptr<ViewController> host = std::make_shared<ViewController>();
};

TEST_F(ConsentSdkTest, TheUpdateAnswersOnceOnALaterTurnWithTheScenariosError) {
    std::vector<std::optional<Error>> answers;
    // The answer is expected on a later turn, not inside the call.
    information.requestConsentInfoUpdate({"pub-1"}, [&](std::optional<Error> error) { answers.push_back(error); });
    EXPECT_TRUE(answers.empty());
    run(1s);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);

    scenario([](ConsentScenario& s) { s.updateError = "Could not parse Event FE preflight response."; });
    information.requestConsentInfoUpdate({"pub-1"}, [&](std::optional<Error> error) { answers.push_back(error); });
    run(1s);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]->description, "Could not parse Event FE preflight response.");
    // front() is the first update call, recorded with the publisher ids exactly as sent.
    EXPECT_EQ(service.calls().front(), (Json{{"name", "ConsentInformation.update"}, {"arguments", {{"publisherIds", {"pub-1"}}}}}));
}

TEST_F(ConsentSdkTest, TheStoredStatusOutlivesTheProcessInTheSdksOwnFile) {
    EXPECT_EQ(information.consentStatus(), ConsentStatusUnknown);
    ASSERT_TRUE(information.setConsentStatus(ConsentStatusNonPersonalized));
    // The status must come back from the file alone, because this reset happens before a new
    // container is set over the same folder.
    resetProcessState();  // a new launch in the same container
    AppContainer::setCurrent(std::make_shared<AppContainer>(folder.path()));
    EXPECT_EQ(information.consentStatus(), ConsentStatusNonPersonalized);
    EXPECT_EQ(information.storePath(), folder / "Library/ConsentSDK/consent.json");
}

TEST_F(ConsentSdkTest, AStoreThatCannotBeReadCountsAsNothingStoredAndStaysUntilANewStatus) {
    LogCapture log;
    const std::string store = information.storePath();
    // Both createDirectory and writeFileAtomically are expected to return an empty result on
    // success.
    ASSERT_FALSE(FileManager::createDirectory(folder / "Library/ConsentSDK"));
    struct Case {
        std::string name;
        std::function<void()> put;
        std::string logged;
    };
    // Each unreadable case appends its own reason to this prefix, while the damaged case logs a
    // fixed line.
    const std::string unread = "Consent SDK: the stored consent status is not read. Could not read '" + store + "': ";
    const std::string damaged = "Consent SDK: the stored consent status is damaged and is not read.";
    // A FIFO and a symlink to a device are not regular files. 1 << 20 is 1048576 bytes, above the
    // 65536-byte limit. The last case writes 15 bytes: valid JSON, a NUL byte, then "{}".
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); }, unread + "not a regular file"},
        {"device", [&] { ASSERT_EQ(::symlink("/dev/zero", store.c_str()), 0); }, unread + "not a regular file"},
        {"too large", [&] { ASSERT_FALSE(FileManager::writeFileAtomically(store, std::string(1 << 20, ' '))); },
         unread + "larger than 65536 bytes"},
        {"text after a NUL", [&] { ASSERT_FALSE(FileManager::writeFileAtomically(store, std::string("{\"status\":1}\0{}", 15))); },
         damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins as a fresh launch, so the status is read from disk rather than kept
        // from the previous case.
        resetProcessState();  // a new launch in the same container
        AppContainer::setCurrent(std::make_shared<AppContainer>(folder.path()));
        log.clear();
        ::unlink(store.c_str());
        c.put();
        struct stat before {};
        // lstat describes the link itself rather than its target, so the inode check below covers
        // the symlink case as well.
        ASSERT_EQ(::lstat(store.c_str(), &before), 0);
        EXPECT_EQ(information.consentStatus(), ConsentStatusUnknown);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged});
        struct stat after {};
        ASSERT_EQ(::lstat(store.c_str(), &after), 0);
        // A failed read must neither remove nor replace the file.
        EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
        // Setting a status writes over whatever is there (a FIFO, a link or a bad file), and
        // Personalized is stored as status 2.
        ASSERT_TRUE(information.setConsentStatus(ConsentStatusPersonalized));
        // UINT64_MAX lifts the size limit for this check.
        EXPECT_EQ(FileManager::contentsOfFile(store, UINT64_MAX), "{\"status\":2}");
    }
}

// Only http and https URLs yield a form; every other scheme, and a relative reference, yields
// nothing.
TEST_F(ConsentSdkTest, FormsAreMadeOnlyForWebUrls) {
    for (const char* url : {"https://example.com/p", "http://example.com/p"})
        EXPECT_TRUE(ConsentForm::withPrivacyPolicyUrl(*Url::parse(url))) << url;
    for (const char* url : {"ftp://example.com/p", "file:///p", "mailto:a@example.com", "privacy"})
        EXPECT_FALSE(ConsentForm::withPrivacyPolicyUrl(*Url::parse(url))) << url;
}

TEST_F(ConsentSdkTest, TheChoiceInTheFormIsStoredAndReported) {
    struct Case {
        std::string choice;
        ConsentStatus stored;
        bool adFree;
        std::optional<std::string> error;
    };
    // The ad-free choice stores nothing and reports adFree. A choice of the form "error:" followed
    // by text dismisses with that text as the error's description.
    const Case cases[] = {
        {"personalized", ConsentStatusPersonalized, false, std::nullopt},
        {"non_personalized", ConsentStatusNonPersonalized, false, std::nullopt},
        {"ad_free", ConsentStatusUnknown, true, std::nullopt},
        {"error:The user cancelled", ConsentStatusUnknown, false, "The user cancelled"},
    };
    for (const auto& c : cases) {
        // The status is reset in each case, so the stored value can only come from this case's
        // choice.
        information.setConsentStatus(ConsentStatusUnknown);
        scenario([&](ConsentScenario& s) { s.formChoice = c.choice; });
        auto dismissal = show(form());
        ASSERT_TRUE(ConsentForm::presentedForm()) << c.choice;
        EXPECT_EQ(host->presentedViewController(), ConsentForm::presentedForm());
        // The scripted choice arrives 2s after presentation, so it has not come by 1900ms but has
        // by 2900ms.
        run(1900ms);
        EXPECT_EQ(dismissal->calls, 0) << "the scripted choice comes after two seconds";
        run(1s);
        EXPECT_EQ(dismissal->calls, 1) << c.choice;
        EXPECT_EQ(dismissal->adFree, c.adFree) << c.choice;
        EXPECT_EQ(dismissal->error ? std::optional(dismissal->error->description) : std::nullopt, c.error) << c.choice;
        EXPECT_EQ(information.consentStatus(), c.stored) << c.choice;
        // After the choice, the form is taken off the host.
        EXPECT_FALSE(host->presentedViewController());
    }
}

TEST_F(ConsentSdkTest, TheFormOffersAButtonPerChoiceAndAClickChooses) {
    auto dismissal = show(form(false));
    auto screen = ConsentForm::presentedForm();
    ASSERT_TRUE(screen);
    std::vector<std::shared_ptr<Button>> buttons;
    // The search walks the views depth-first, so the buttons are collected in subview order.
    std::function<void(const View&)> find = [&](const View& view) {
        for (const auto& subview : view.subviews()) {
            if (auto button = std::dynamic_pointer_cast<Button>(subview)) buttons.push_back(button);
            find(*subview);
        }
    };
    find(*screen->view());
    ASSERT_EQ(buttons.size(), 2u) << "no ad-free button when it is not offered";
    EXPECT_FALSE(ConsentForm::choose("ad_free")) << "nor can the user take it";
    // The second button stands for the non-personalized choice; its click is answered within 100ms
    // and stored.
    buttons[1]->sendActions();
    run(100ms);
    EXPECT_EQ(dismissal->calls, 1);
    EXPECT_EQ(information.consentStatus(), ConsentStatusNonPersonalized);
    run(5s);
    EXPECT_EQ(dismissal->calls, 1) << "the scripted choice does not come after the click";
}

TEST_F(ConsentSdkTest, LoadErrorsAndRefusedPresentationsAnswerWithErrors) {
    scenario([](ConsentScenario& s) { s.formLoadError = "Error loading consent form."; });
    std::vector<std::string> loads;
    // The load error reaches the load callback; nothing is presented.
    form()->load([&](std::optional<Error> error) { loads.push_back(error ? error->description : "loaded"); });
    run(1s);
    EXPECT_EQ(loads, std::vector<std::string>{"Error loading consent form."});

    scenario([](ConsentScenario& s) { s.formLoadError.reset(); });
    auto other = std::make_shared<ViewController>();
    // The host is already presenting another controller, so the form's presentation is refused.
    host->presentViewController(other, false);
    auto dismissal = show(form());
    run(100ms);
    // The refusal is answered once, within 100ms, with an error, and the host keeps the other
    // controller.
    EXPECT_EQ(dismissal->calls, 1);
    ASSERT_TRUE(dismissal->error);
    EXPECT_EQ(dismissal->error->description, "Another view controller is already being presented.");
    EXPECT_EQ(host->presentedViewController(), other);
    run(5s);
    EXPECT_EQ(dismissal->calls, 1);
}

}  // namespace
