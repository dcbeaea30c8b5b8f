/*
 * Tests for bundles: reading Info.plist, finding resources that must stay inside the bundle, the
 * process-wide main bundle, and localized strings read from .lproj tables chosen by the LANGUAGE
 * variable. The fixture builds a bundle with a www folder, a de.lproj folder, two files and an
 * Info.plist holding string and boolean values. parseStringsFile gives an optional map, empty when
 * the text does not parse.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/FileManager.h"
#include "platform/core/Bundle.h"
#include "platform/core/Process.h"
#include "platform/core/PropertyList.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;

namespace {

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder / "App.bundle";
        // createDirectory makes missing parents, so www is created along with www/css.
        FileManager::createDirectory(path + "/www/css");
        FileManager::createDirectory(path + "/de.lproj");
        FileManager::writeFileAtomically(path + "/config.xml", "<widget/>");
        FileManager::writeFileAtomically(path + "/www/index.html", "<html/>");
        writePropertyList(path + "/Info.plist", {{"CFBundleIdentifier", "com.example.game"},
                                                 {"CFBundleExecutable", "Game"},
                                                 {"CFBundleVersion", "1.2"},
                                                 {"UIApplicationExitsOnSuspend", false}});
    }

    TempFolder folder;
    std::string path;
};

}  // namespace

TEST_F(BundleTest, InfoDictionaryAndResources) {
    // The trailing slash is dropped from the stored path.
    Bundle bundle(path + "/");
    EXPECT_EQ(bundle.path(), path);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.game");
    EXPECT_EQ(bundle.executableName(), "Game");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), "1.2");
    // Info dictionary values keep their type: the boolean compares equal to false, and an absent
    // key gives an empty result.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("UIApplicationExitsOnSuspend"), false);
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("CFBundleDisplayName"));

    EXPECT_EQ(bundle.pathForResource("config.xml"), path + "/config.xml");
    EXPECT_EQ(bundle.pathForResource("config", "xml"), path + "/config.xml");
    EXPECT_EQ(bundle.pathForResource("index", "html", "www"), path + "/www/index.html");
    EXPECT_EQ(bundle.pathForResource("www"), path + "/www");
    EXPECT_FALSE(bundle.pathForResource("missing.xml"));
    EXPECT_FALSE(bundle.pathForResource("index", "html"));
    // Nothing outside the bundle is found, whichever part of the path tries to leave it.
    EXPECT_FALSE(bundle.pathForResource("../" + std::filesystem::path(path).filename().string() + "/config.xml"));
    EXPECT_FALSE(bundle.pathForResource("config.xml", "", "www/.."));
    EXPECT_FALSE(bundle.pathForResource(path + "/config.xml"));

    // A missing folder gives an empty info dictionary and no identifier.
    Bundle empty(folder / "nothing-here");
    EXPECT_EQ(empty.infoDictionary(), Json::object());
    EXPECT_FALSE(empty.bundleIdentifier());
}

TEST_F(BundleTest, MainBundleIsSetAndForgottenOnReset) {
    Bundle::setMain(path);
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "com.example.game");
    resetProcessState();
    // After the reset the main bundle is some other bundle, not a null pointer.
    EXPECT_NE(Bundle::main()->path(), path);
}

TEST_F(BundleTest, LocalizedStringsComeFromThePreferredLanguage) {
    // The table uses block and line comments, escaped quotes, \n, a \U escape and a bare unquoted
    // key.
    FileManager::writeFileAtomically(path + "/de.lproj/Localizable.strings", R"(/* Buttons */
"OK" = "Okay";   // trailing comment
"Cancel" = "Abbrechen";
"Quote \"x\"" = "Zitat \"x\"\n\U00e4";
Bare = "unquoted key";
)");
    FileManager::writeFileAtomically(path + "/de.lproj/Other.strings", "\"OK\" = \"Gut\";");
    // LANGUAGE is saved here and put back before the parser checks below.
    const char* old = std::getenv("LANGUAGE");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("LANGUAGE", "de_AT.UTF-8:fr", 1);
    // "de_AT.UTF-8:fr" loses its codeset, gains the plain language "de" right after "de_AT", and
    // ends with "Base" and "en".
    EXPECT_EQ(Bundle::preferredLanguages(), (std::vector<std::string>{"de_AT", "de", "fr", "Base", "en"}));

    Bundle bundle(path);
    EXPECT_EQ(bundle.localizedString("OK"), "Okay");
    // The third argument names the table; without it, Localizable is read.
    EXPECT_EQ(bundle.localizedString("Cancel", "", std::string("Localizable")), "Abbrechen");
    EXPECT_EQ(bundle.localizedString("Quote \"x\""), "Zitat \"x\"\n\u00e4");
    EXPECT_EQ(bundle.localizedString("Bare"), "unquoted key");
    EXPECT_EQ(bundle.localizedString("OK", "", std::string("Other")), "Gut");
    // A missing key or table gives back the key itself, unless a non-empty default is given.
    EXPECT_EQ(bundle.localizedString("Missing"), "Missing");
    EXPECT_EQ(bundle.localizedString("Missing", "Default"), "Default");
    EXPECT_EQ(bundle.localizedString("OK", "", std::string("NoSuchTable")), "OK");

    setenv("LANGUAGE", "ja", 1);
    // No folder exists for ja, Base or en, so the key comes back unchanged.
    EXPECT_EQ(Bundle(path).localizedString("OK"), "OK");
    saved ? setenv("LANGUAGE", saved->c_str(), 1) : unsetenv("LANGUAGE");

    // Refused: a missing semicolon, a missing value, an unterminated string, an unterminated
    // comment and a missing equals sign.
    for (const char* bad : {"\"a\" = \"b\"", "\"a\" = ;", "\"open", "/* open", "\"a\" \"b\";"}) {
        EXPECT_FALSE(parseStringsFile(bad)) << bad;
    }
    // A key with no value maps to itself.
    EXPECT_EQ(parseStringsFile("\"k\";"), (std::map<std::string, std::string>{{"k", "k"}}));
}
