/*
 * Checks the plugin's "assets-library" filesystem against a simulated photo library that holds one
 * item with id "1" and the 15 bytes "0123456789photo". SetUp launches the app, points the shared
 * library at a temporary folder and adds the item; each test then drives plugin actions through
 * call and compares the Answer's status and message. Entries resolve from the URL alone, while
 * reads, metadata and copies consult the library and follow its authorization. Every other action
 * on these URLs is refused.
 */
#include <gtest/gtest.h>

#include "platform/core/FileManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/SimulatedPhotoLibrary.h"
#include "tests/Plugins/brisel-plugin-file/FileTestSupport.h"

using namespace filetest;
using platform::FileManager;
using platform::Json;
using platform::PhotoLibrary;

namespace {

// The library's own URL form. kPhotoInFs names the same asset as a path under the assets-library
// filesystem, and the tests expect both to be accepted.
const std::string kPhoto = "assets-library://asset/asset.JPG?id=1&ext=JPG";
const std::string kPhotoInFs = "brsfile://localhost/assets-library/asset/asset.JPG?id=1&ext=JPG";

class AssetLibraryFilesystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.launch();
        ASSERT_FALSE(FileManager::createDirectory(library.path()));
        // The folder is set before addItem, so the item goes into the library backed by this
        // test's temporary folder.
        platform::SimulatedPhotoLibrary::shared().setFolder(library.path());
        // The timestamp of 1700000000 seconds comes back from getFileMetadata in milliseconds as
        // 1700000000000.0. The name IMG_0001.JPG comes back as the entry's name in place of the
        // URL's last component.
        ASSERT_TRUE(platform::SimulatedPhotoLibrary::shared().addItem({"1", "IMG_0001.JPG", std::nullopt, std::nullopt,
                                           platform::FileTime(std::chrono::seconds(1700000000))},
                                          "0123456789photo"));
    }
    Answer call(const std::string& action, Json arguments) { return app.call(action, std::move(arguments)); }

    FileApp app;
    TempFolder library;
};

TEST_F(AssetLibraryFilesystemTest, EntriesAreMadeWithoutAskingTheLibrary) {
    // The id 404 is not in the library, yet it resolves like id 1, so resolving never asks the
    // library whether the item exists.
    for (const std::string& text : {kPhoto, kPhotoInFs, std::string("assets-library://asset/asset.JPG?id=404&ext=JPG")}) {
        const Answer entry = call("resolveLocalFileSystemURI", {text});
        EXPECT_EQ(entry.status, 1) << text;
        EXPECT_EQ(entry.message["isFile"], true);
        EXPECT_EQ(entry.message["filesystemName"], "assets-library");
    }
    const Answer entry = call("resolveLocalFileSystemURI", {kPhoto});
    EXPECT_EQ(entry.message["fullPath"], "/asset/asset.JPG?id=1&ext=JPG");
    EXPECT_EQ(entry.message["name"], "asset.JPG?id=1&ext=JPG");
    EXPECT_EQ(entry.message["nativeURL"], kPhoto);
    // The two URL forms give different local paths: the library form yields only "/asset.JPG", and
    // the filesystem form keeps the full path with its query.
    EXPECT_EQ(call("_getLocalFilesystemPath", {kPhoto}), (Answer{1, "/asset.JPG"}));
    EXPECT_EQ(call("_getLocalFilesystemPath", {kPhotoInFs}), (Answer{1, "/asset/asset.JPG?id=1&ext=JPG"}));
}

// Slices are (start, end) with -1 for the end of the content. Equal start and end read to the end
// rather than giving nothing: 10,10 yields "photo". A start far below zero is clamped without
// overflow.
TEST_F(AssetLibraryFilesystemTest, ReadsUseTheLibrarysSliceRule) {
    EXPECT_EQ(call("readAsBinaryString", {kPhoto, 0, -1}), (Answer{1, "0123456789photo"}));
    EXPECT_EQ(call("readAsBinaryString", {kPhotoInFs, 10, 10}), (Answer{1, "photo"}));  // not an empty slice
    EXPECT_EQ(call("readAsBinaryString", {kPhotoInFs, 2, 4}), (Answer{1, "23"}));
    EXPECT_EQ(call("readAsBinaryString", {kPhotoInFs, -9.3e18, 1}), (Answer{1, "0123456789photo"}));  // no overflow
    // The slice 0..2 covers the first two bytes, and the MIME type comes from the JPG extension.
    EXPECT_EQ(call("readAsDataURL", {kPhoto, 0, 2}), (Answer{1, "data:image/jpeg;base64,MDE="}));
    EXPECT_EQ(call("readAsText", {"assets-library://asset/asset.JPG?id=404&ext=JPG", "UTF-8", 0, -1}), io(1));

    platform::SimulatedPhotoLibrary::shared().setAuthorization(platform::PhotoLibraryAuthorization::Denied);
    // The log length is taken before the denied read, so the check below proves it adds exactly
    // one line.
    const std::size_t logged = app.app.log().lines().size();
    EXPECT_EQ(call("readAsArrayBuffer", {kPhoto, 0, -1}), io(2));
    ASSERT_EQ(app.app.log().lines().size(), logged + 1);
    EXPECT_TRUE(app.app.log().lines().back().starts_with("Error: "));
    const Answer denied = call("getFileMetadata", {kPhoto});
    EXPECT_EQ(denied.status, 6);
    EXPECT_TRUE(denied.message.is_string());
}

TEST_F(AssetLibraryFilesystemTest, MetadataAndCopiesOutOfTheLibrary) {
    const Answer metadata = call("getFileMetadata", {kPhoto});
    // 15 is the length of "0123456789photo".
    EXPECT_EQ(metadata.message["size"], 15);
    EXPECT_EQ(metadata.message["name"], "IMG_0001.JPG");
    EXPECT_EQ(metadata.message["type"], "image/jpeg");
    EXPECT_EQ(metadata.message["fullPath"], "/asset/asset.JPG?id=1&ext=JPG");
    EXPECT_EQ(metadata.message["lastModifiedDate"], 1700000000000.0);
    EXPECT_EQ(call("getFileMetadata", {"assets-library://asset/asset.JPG?id=404&ext=JPG"}), io(1));

    const Answer copied = call("copyTo", {kPhoto, "brsfile://localhost/persistent/", "photo.jpg"});
    EXPECT_EQ(copied.message["fullPath"], "/photo.jpg");
    EXPECT_EQ(contentOf(app.documents() + "/photo.jpg"), "0123456789photo");
    // A move out of the library still answers with success, as the copy does.
    EXPECT_EQ(call("moveTo", {kPhoto, "brsfile://localhost/persistent/", "again.jpg"}).status, 1);
    EXPECT_EQ(call("readAsBinaryString", {kPhoto, 0, -1}).status, 1);  // never removed from the library
    EXPECT_EQ(call("copyTo", {"assets-library://asset/asset.JPG?id=404&ext=JPG", "brsfile://localhost/persistent/", "x"}),
              io(1));
}

TEST_F(AssetLibraryFilesystemTest, EverythingElseIsRefused) {
    put(app.documents() + "/local.txt", "x");
    // Each case is compared with the answer at the same index in answers below, so both arrays
    // must keep the same length and order.
    const std::pair<const char*, Json> cases[] = {
        {"getFile", {kPhotoInFs, "x"}},
        {"getDirectory", {kPhotoInFs, "x"}},
        {"readEntries", {kPhotoInFs}},
        {"removeRecursively", {kPhotoInFs}},
        {"remove", {kPhotoInFs}},
        {"truncate", {kPhotoInFs, 0}},
        {"write", {kPhotoInFs, "x", 0}},
        {"getParent", {kPhotoInFs}},
        {"setMetadata", {kPhotoInFs, Json::object()}},
        {"copyTo", {"brsfile://localhost/persistent/local.txt", "brsfile://localhost/assets-library/", "x"}},
    };
    const Answer answers[] = {
        {5, "getFile not supported for assets-library URLs."},
        {5, "getFile not supported for assets-library URLs."},
        {5, "readEntries not supported for assets-library URLs."},
        {5, "removeRecursively not supported for assets-library URLs."},
        io(9), io(6), io(6), io(4), {9, nullptr}, io(9),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(call(cases[i].first, cases[i].second), answers[i]) << cases[i].first;
}

}  // namespace
