#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"

#include <cctype>
#include <filesystem>

#include <gtest/gtest.h>

using platform::Url;

namespace {

using Opt = std::optional<std::string>;

struct ComponentCase {
    const char* text;
    Opt scheme, user, password, host;
    std::optional<int> port;
    std::string path;
    Opt query, fragment;
};

TEST(UrlTest, ParsesComponentsAndKeepsTheText) {
    const std::optional<std::string> none;
    const ComponentCase cases[] = {
        {"HTTP://Example.COM/A%20b/", "HTTP", none, none, "Example.COM", std::nullopt, "/A b", none, none},
        {"https://u%40x:p%3Aw@h.org:8080/p?q=1&r#f", "https", "u@x", "p:w", "h.org", 8080, "/p", "q=1&r", "f"},
        {"http://h:/x?#", "http", none, none, "h", std::nullopt, "/x", "", ""},
        {"http://[::1]:80/", "http", none, none, "::1", 80, "/", none, none},
        {"file:///var/a%C3%A9.txt", "file", none, none, none, std::nullopt, "/var/aé.txt", none, none},
        {"brsfile://localhost", "brsfile", none, none, "localhost", std::nullopt, "", none, none},
        {"brsfile://localhost/persistent/", "brsfile", none, none, "localhost", std::nullopt, "/persistent", none, none},
        {"mailto:a@b.c", "mailto", none, none, none, std::nullopt, "a@b.c", none, none},
        {"about:blank", "about", none, none, none, std::nullopt, "blank", none, none},
        {"assets-library://asset/a.JPG?id=1&ext=JPG", "assets-library", none, none, "asset", std::nullopt, "/a.JPG",
         "id=1&ext=JPG", none},
        {"index.html?x=a:b#top", none, none, none, none, std::nullopt, "index.html", "x=a:b", "top"},
        {"//host/p", none, none, none, "host", std::nullopt, "/p", none, none},
        {"/", none, none, none, none, std::nullopt, "/", none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->user(), c.user);
        EXPECT_EQ(url->password(), c.password);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(UrlTest, RejectsInvalidText) {
    const char* cases[] = {
        "", "http://a b/", "a\"b", "http://x/\xC3\xA9", "100%", "%4", "a%zzb", "a#b#c", "<x>", "a\tb", "a\\b", "a|b",
        "http://h/{}", "a^b", "a`b", "http://[::1/", "http://h/[x]", "http://[::1]x/", "http://host:80a/",
        "http://host:65536/", "http://a@b@c/", "line\nbreak",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::parse(text));
    }
    EXPECT_FALSE(Url::parse("a b", *Url::parse("http://a/")));
}

TEST(UrlTest, ResolvesReferencesAsInRfc3986) {
    const auto base = Url::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        // Normal examples.
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"}, {"//g", "http://g"}, {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"}, {"./", "http://a/b/c/"}, {"..", "http://a/b/"},
        {"../", "http://a/b/"}, {"../g", "http://a/b/g"}, {"../..", "http://a/"}, {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"}, {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"}, {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"}, {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"}, {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        const auto url = Url::parse(reference, *base);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), expected);
    }
}

TEST(UrlTest, ResolvesAgainstHostWithoutPathAndKeepsCase) {
    EXPECT_EQ(Url::parse("g", *Url::parse("http://Host.Example"))->absoluteString(), "http://Host.Example/g");
    const auto page = Url::parse("FILE:///www/index.html?x#y");
    const auto resolved = Url::parse("?error=ERROR:%20Start%20Page%20at%20'www/a.html'", *page);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->absoluteString(), "FILE:///www/index.html?error=ERROR:%20Start%20Page%20at%20'www/a.html'");
    EXPECT_TRUE(resolved->isFileUrl());
}

TEST(UrlTest, RemovesDotSegments) {
    EXPECT_EQ(platform::removeDotSegments("/a/b/c/./../../g"), "/a/g");
    EXPECT_EQ(platform::removeDotSegments("mid/content=5/../6"), "mid/6");
    EXPECT_EQ(platform::removeDotSegments("/a/.."), "/");
    EXPECT_EQ(platform::removeDotSegments("../x/./y/"), "x/y/");
    EXPECT_EQ(platform::removeDotSegments(""), "");
    // Escaped dots count, other escapes stay as written.
    EXPECT_EQ(platform::removeEncodedDotSegments("/a/%2E%2e/b/.%2E/c/%2e./%2e/d%2Fe/..%2F/%2e%2e%2e"), "/d%2Fe/..%2F/%2e%2e%2e");
    EXPECT_EQ(platform::removeEncodedDotSegments("/a/b%2e/%2"), "/a/b%2e/%2");
}

TEST(UrlTest, FileUrlEncodesThePath) {
    const Url url = Url::fileUrl("/data/a b/c#?;%\xC3\xA9.txt");
    EXPECT_EQ(url.absoluteString(), "file:///data/a%20b/c%23%3F%3B%25%C3%A9.txt");
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_FALSE(url.host());
    EXPECT_EQ(url.path(), "/data/a b/c#?;%\xC3\xA9.txt");
    EXPECT_EQ(url.lastPathComponent(), "c#?;%\xC3\xA9.txt");
    EXPECT_EQ(url.pathExtension(), "txt");

    const auto cwd = std::filesystem::current_path().string();
    EXPECT_EQ(Url::fileUrl("rel/x").path(), cwd + "/rel/x");
}

TEST(UrlTest, PathPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> components;
        std::string last, extension, withoutLast;
    };
    const Case cases[] = {
        {"brsfile://localhost/persistent/a/b.txt", {"/", "persistent", "a", "b.txt"}, "b.txt", "txt",
         "brsfile://localhost/persistent/a/"},
        {"file:///a/b%20c/?q#f", {"/", "a", "b c"}, "b c", "", "file:///a/"},
        {"http://h/.hidden", {"/", ".hidden"}, ".hidden", "", "http://h/"},
        {"http://h/", {"/"}, "/", "", "http://h/"},
        {"http://h", {}, "", "", "http://h/"},
        {"a/b.tar.gz", {"a", "b.tar.gz"}, "b.tar.gz", "gz", "a/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->pathComponents(), c.components);
        EXPECT_EQ(url->lastPathComponent(), c.last);
        EXPECT_EQ(url->pathExtension(), c.extension);
        EXPECT_EQ(url->deletingLastPathComponent().absoluteString(), c.withoutLast);
    }
}

TEST(UrlTest, RawPartsAndIdentity) {
    const auto url = Url::parse("brsfile://localhost/persistent/a%20b/?id=1%202");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->percentEncodedPath(), "/persistent/a%20b/");
    EXPECT_EQ(url->query(), "id=1%202");
    EXPECT_EQ(url->resourceSpecifier(), "//localhost/persistent/a%20b/?id=1%202");
    EXPECT_EQ(Url::parse("x/y")->resourceSpecifier(), "x/y");
    EXPECT_EQ(*url, *Url::parse("brsfile://localhost/persistent/a%20b/?id=1%202"));
    EXPECT_FALSE(*url == *Url::parse("BRSFILE://localhost/persistent/a%20b/?id=1%202"));
    // Escapes that decode to no UTF-8 text leave the URL valid but give no decoded path.
    EXPECT_EQ(Url::parse("file:///a%FF")->path(), "");
}

// Members of a set other than ASCII letters and digits, in byte order.
std::string punctuationOf(const platform::CharacterSet& set) {
    std::string members;
    for (int c = 0; c < 256; ++c) {
        if (set.contains(static_cast<unsigned char>(c)) && !std::isalnum(c)) members.push_back(static_cast<char>(c));
    }
    return members;
}

TEST(UrlTest, EncodingSetsHoldLettersDigitsAndTheirPunctuation) {
    const std::pair<const platform::CharacterSet*, const char*> cases[] = {
        {&platform::kUrlUserAllowed, "!$&'()*+,-.;=_~"},     {&platform::kUrlPasswordAllowed, "!$&'()*+,-.;=_~"},
        {&platform::kUrlHostAllowed, "!$&'()*+,-.:;=[]_~"},  {&platform::kUrlPathAllowed, "!$&'()*+,-./:=@_~"},
        {&platform::kUrlQueryAllowed, "!$&'()*+,-./:;=?@_~"}, {&platform::kUrlFragmentAllowed, "!$&'()*+,-./:;=?@_~"},
    };
    for (const auto& [set, punctuation] : cases) {
        SCOPED_TRACE(punctuation);
        EXPECT_EQ(punctuationOf(*set), punctuation);
        for (unsigned char c : std::string("azAZ09")) EXPECT_TRUE(set->contains(c));
    }
}

TEST(UrlTest, PercentEncodingAndDecoding) {
    EXPECT_EQ(platform::percentEncode("a b/\xC3\xA9?;#%", platform::kUrlPathAllowed), "a%20b/%C3%A9%3F%3B%23%25");
    EXPECT_EQ(platform::percentEncode(std::string("\0\x7f", 2), platform::kUrlQueryAllowed), "%00%7F");
    EXPECT_EQ(platform::legacyPercentEscape("Failed: a b%\"<>#?/&;\xC3\xA9[]"),
              "Failed:%20a%20b%25%22%3C%3E#?/&;%C3%A9%5B%5D");

    const std::pair<const char*, Opt> decodes[] = {
        {"", ""},          {"a%20b", "a b"}, {"%C3%a9", "\xC3\xA9"}, {"%2F%25", "/%"}, {"100%", std::nullopt},
        {"%4", std::nullopt}, {"%zz", std::nullopt}, {"%FF", std::nullopt}, {"%C3", std::nullopt},
    };
    for (const auto& [text, expected] : decodes) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::percentDecode(text), expected);
    }
}

TEST(UrlRequestTest, DefaultsAndCaseInsensitiveHeaders) {
    platform::UrlRequest request(Url::parse("http://h/"));
    EXPECT_EQ(request.url->absoluteString(), "http://h/");
    EXPECT_EQ(request.cachePolicy, 0);
    EXPECT_EQ(request.timeoutInterval, 60.0);
    EXPECT_EQ(request.httpMethod, "GET");
    EXPECT_FALSE(request.mainDocumentUrl);

    request.setValueForHttpHeaderField("text/html", "Content-Type");
    request.setValueForHttpHeaderField("no-cache", "cache-control");
    request.setValueForHttpHeaderField("*/*", "CONTENT-TYPE");
    EXPECT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.valueForHttpHeaderField("content-type"), "*/*");
    EXPECT_EQ(request.headers.begin()->first, "cache-control");
    request.setValueForHttpHeaderField(std::nullopt, "Cache-Control");
    EXPECT_FALSE(request.valueForHttpHeaderField("cache-control"));
    EXPECT_EQ(request.headers.size(), 1u);
}

}  // namespace
