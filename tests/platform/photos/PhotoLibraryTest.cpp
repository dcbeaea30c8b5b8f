/*
 * Tests photo lookups against the simulated library, which keeps items as files plus a manifest in
 * the folder set in SetUp. addItem writes an item and returns its assets-library URL; lookUp then
 * asks PhotoLibrary for that URL and waits for the single callback, recording the outcome and the
 * thread it ran on. The tests check found assets and their byte reads, manifest overrides, URLs
 * that match nothing, failures from denied access or a broken manifest, and that manifest paths
 * cannot leave the folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <variant>

#include "platform/core/FileManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/SimulatedPhotoLibrary.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Stands for the success callback receiving a null asset, so a miss is told apart from an error.
struct NotFound {};
using Outcome = std::variant<std::shared_ptr<const Asset>, NotFound, Error>;

struct Answer {
    Outcome outcome;
    // Lets a test check that the answer did not arrive on the caller's thread.
    std::thread::id thread;
};

// Asks the library and waits (bounded) for its one answer.
Answer lookUp(const Url& url) {
    // Shared so both callbacks can hold it; set_value is called once, by whichever callback the
    // library invokes.
    auto promise = std::make_shared<std::promise<Answer>>();
    PhotoLibrary().assetForUrl(
        url,
        [promise](std::shared_ptr<const Asset> asset) {
            promise->set_value({asset ? Outcome(asset) : Outcome(NotFound{}), std::this_thread::get_id()});
        },
        [promise](const Error& error) { promise->set_value({error, std::this_thread::get_id()}); });
    auto future = promise->get_future();
    // The wait is bounded to five seconds, and a late answer fails this expectation.
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
    return future.get();
}

// Dereferences the parse result, so it is used only with text that parses.
Url url(const std::string& text) { return *Url::parse(text); }

class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own empty folder as the library, so items and the manifest do not
        // carry over.
        SimulatedPhotoLibrary::shared().setFolder(folder.path());
    }

    const FileTime date = FileTime(std::chrono::sys_days(std::chrono::year(2021) / 3 / 4));
    TempFolder folder;
};

TEST_F(PhotoLibraryTest, FindsAnItemByItsUrlAndReadsItsBytesFromAnOffset) {
    const auto itemUrl = SimulatedPhotoLibrary::shared().addItem({"A1", "DCIM/IMG_0001.JPG", std::nullopt, std::nullopt, date}, "0123456789");
    ASSERT_TRUE(itemUrl);
    // The id and extension go into the URL's query; the path below the folder is always
    // asset.<EXT>.
    EXPECT_EQ(itemUrl->absoluteString(), "assets-library://asset/asset.JPG?id=A1&ext=JPG");

    const Answer answer = lookUp(*itemUrl);
    // The callback ran on another thread than the test's.
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Asset>>(answer.outcome));
    const auto asset = std::get<std::shared_ptr<const Asset>>(answer.outcome);
    EXPECT_EQ(asset->date(), date);
    const auto representation = asset->defaultRepresentation();
    EXPECT_EQ(representation->size(), 10u);
    EXPECT_EQ(representation->filename(), "IMG_0001.JPG");
    // With no type in the manifest, the .JPG extension gives public.jpeg and the file's last path
    // part gives the filename.
    EXPECT_EQ(representation->uniformTypeIdentifier(), "public.jpeg");

    std::uint8_t buffer[8] = {};
    // Reading 8 bytes from offset 6 of the 10-byte item returns the 4 that remain, "6789"; from
    // offset 10, the end, it returns 0.
    EXPECT_EQ(representation->getBytes(buffer, 6, sizeof buffer), 4u);  // fewer at the end
    EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
    EXPECT_EQ(representation->getBytes(buffer, 10, sizeof buffer), 0u);
}

TEST_F(PhotoLibraryTest, ManifestFieldsOverrideTheDefaults) {
    // This manifest entry gives a filename and a type, which replace the ones the file "b.bin"
    // would give, and no date, so date() is empty.
    ASSERT_TRUE(SimulatedPhotoLibrary::shared().addItem({"B", "b.bin", "Holiday.PNG", "public.camera-raw-image", std::nullopt}, "x"));
    // The lowercase ext=png still finds the item whose filename is Holiday.PNG.
    const auto answer = lookUp(url("assets-library://asset/asset.PNG?id=B&ext=png"));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Asset>>(answer.outcome));
    const auto asset = std::get<std::shared_ptr<const Asset>>(answer.outcome);
    EXPECT_FALSE(asset->date());
    EXPECT_EQ(asset->defaultRepresentation()->filename(), "Holiday.PNG");
    EXPECT_EQ(asset->defaultRepresentation()->uniformTypeIdentifier(), "public.camera-raw-image");
}

TEST_F(PhotoLibraryTest, UrlsThatNameNoItemAreNotFound) {
    ASSERT_TRUE(SimulatedPhotoLibrary::shared().addItem({"A1", "a.jpg", std::nullopt, std::nullopt, std::nullopt}, "x"));
    ASSERT_TRUE(SimulatedPhotoLibrary::shared().addItem({"gone", "gone.jpg", std::nullopt, std::nullopt, std::nullopt}, "x"));
    // The manifest entry stays while its file is gone; that lookup must end as not found, not as
    // an error.
    FileManager::removeItem(folder / "gone.jpg");
    for (const char* text : {
             "assets-library://asset/asset.JPG?id=A2&ext=JPG",  // unknown id
             "assets-library://asset/asset.PNG?id=A1&ext=PNG",  // wrong extension
             "assets-library://asset/asset.JPG?id=A1",          // no extension
             "assets-library://other/asset.JPG?id=A1&ext=JPG",  // another host
             "brsfile://asset/asset.JPG?id=A1&ext=JPG",         // another scheme
             "assets-library://asset/asset.JPG?id=gone&ext=JPG",  // its file was deleted
         }) {
        EXPECT_TRUE(std::holds_alternative<NotFound>(lookUp(url(text)).outcome)) << text;
    }
}

TEST_F(PhotoLibraryTest, FailsWhenAccessIsDeniedOrTheManifestIsUnreadable) {
    const auto itemUrl = SimulatedPhotoLibrary::shared().addItem({"A1", "a.jpg", std::nullopt, std::nullopt, std::nullopt}, "x");
    ASSERT_TRUE(itemUrl);
    // Denied authorization fails the lookup with kPhotoLibraryErrorAccessDenied instead of
    // reporting not found.
    SimulatedPhotoLibrary::shared().setAuthorization(PhotoLibraryAuthorization::Denied);
    auto answer = lookUp(*itemUrl);
    ASSERT_TRUE(std::holds_alternative<Error>(answer.outcome));
    EXPECT_EQ(std::get<Error>(answer.outcome).code, kPhotoLibraryErrorAccessDenied);

    SimulatedPhotoLibrary::shared().setAuthorization(PhotoLibraryAuthorization::Authorized);
    // A manifest that is not JSON makes the lookup fail with kPhotoLibraryErrorUnavailable once
    // access is granted again.
    ASSERT_FALSE(FileManager::writeFileAtomically(folder / SimulatedPhotoLibrary::kManifestName, "{not json"));
    answer = lookUp(*itemUrl);
    ASSERT_TRUE(std::holds_alternative<Error>(answer.outcome));
    EXPECT_EQ(std::get<Error>(answer.outcome).code, kPhotoLibraryErrorUnavailable);
}

TEST_F(PhotoLibraryTest, ManifestPathsStayInsideTheFolder) {
    Error error;
    // addItem refuses a file path that climbs out of the folder and reports the reason through
    // error.
    EXPECT_FALSE(SimulatedPhotoLibrary::shared().addItem({"x", "../escape.jpg", std::nullopt, std::nullopt, std::nullopt}, "x", &error));
    ASSERT_FALSE(FileManager::writeFileAtomically(folder / "outside.jpg", "x"));
    ASSERT_FALSE(FileManager::createDirectory(folder / "lib"));
    SimulatedPhotoLibrary::shared().setFolder(folder / "lib");
    // A manifest written by hand, bypassing addItem, points at a real file just outside the
    // library folder; the lookup must still find nothing.
    ASSERT_FALSE(FileManager::writeFileAtomically(folder / (std::string("lib/") + SimulatedPhotoLibrary::kManifestName),
                                                  R"([{"id": "x", "file": "../outside.jpg"}])"));
    EXPECT_TRUE(std::holds_alternative<NotFound>(lookUp(url("assets-library://asset/asset.JPG?id=x&ext=JPG")).outcome));
}

}  // namespace
