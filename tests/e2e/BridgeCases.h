/*
 * Each function checks one bridge behaviour through App's evaluate and waitForPage: it runs a
 * script that calls brisel.exec and records results in a window global, polls until they arrive,
 * and compares them. The scripts use plugins named Echo, BytesEcho, Keep and Console, and page
 * globals bytesOf, window.events and window.opened, which the app under test must provide.
 * E2E_BRIDGE_CASES turns five of them into TEST_F cases for any fixture with an app() accessor.
 * answersRunInOrderEachAsItsOwnTask returns a count, so each engine checks that count itself.
 */
#pragma once

// Cases that hold on both engines, run by each engine's test program on its own app.
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "tests/e2e/E2eApp.h"

namespace e2e {

// Quotes, a backslash, non-ASCII (two, three and four UTF-8 bytes) and U+2028 in one text.
inline const std::string kAwkwardText = "q\"uo'te \\ back \xC3\xA9 \xE2\x9C\x93 \xE2\x80\xA8 line \xF0\x9F\x98\x80 </script>";

inline void echoCarriesTextAndBytesUnchanged(App& app) {
    // toScriptSafeJson turns the text into a script literal. Checking sameText in the page and the
    // text back in C++ covers both directions of the trip.
    const std::string literal = platform::toScriptSafeJson(platform::Json(kAwkwardText));
    app.evaluate("(function () {"
                 "  window.rt = {};"
                 "  var text = " + literal + ";"
                 "  var bytes = new Uint8Array([0, 1, 2, 127, 128, 254, 255, 10, 13]);"
                 "  brisel.exec(function (m) { rt.text = m; rt.sameText = m === text; },"
                 "              function (e) { rt.text = 'failed ' + e; }, 'Echo', 'echo', [text]);"
                 "  brisel.exec(function (m) { rt.kind = Object.prototype.toString.call(m); rt.bytes = bytesOf(m); },"
                 "              function (e) { rt.bytes = 'failed ' + e; }, 'BytesEcho', 'echo', [bytes]);"
                 "  return 0; })()");
    // Waits for both answers; a failure writes a 'failed ...' string into the same field, so the
    // wait ends either way and the comparisons below report it.
    ASSERT_TRUE(app.waitForPage("window.rt.text !== undefined && window.rt.bytes !== undefined"));
    auto result = app.evaluate("window.rt");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["text"], kAwkwardText);
    EXPECT_EQ((*result)["sameText"], true);
    // The bytes must come back as an ArrayBuffer, with 0, the 127/128 boundary, 255, newline and
    // carriage return all intact.
    EXPECT_EQ((*result)["kind"], "[object ArrayBuffer]");
    EXPECT_EQ((*result)["bytes"], (platform::Json{0, 1, 2, 127, 128, 254, 255, 10, 13}));
}

inline void keepCallbackDeliversEveryResult(App& app) {
    app.evaluate("(function () { window.kept = [];"
                 "  brisel.exec(function (m) { kept.push(m); }, null, 'Keep', 'repeat', [3]); return 0; })()");
    // Keep repeats three results to one kept callback; the values must be exactly 1, 2, 3 in that
    // order.
    ASSERT_TRUE(app.waitForPage("window.kept.length >= 3"));
    EXPECT_EQ(app.evaluate("window.kept"), (platform::Json{1, 2, 3}));
}

// Answers that reach the page together (several from one action) still run one by one: the
// microtasks of each before the next, and a callback that throws stops none of the others.
// Returns how many evaluations carried answers together.
inline int answersRunInOrderEachAsItsOwnTask(App& app) {
    // Wraps exec.nativeCallbacks to count each batch the native side delivers. The throw on the
    // first result checks that later callbacks still run. The Echo call is made after Keep, so its
    // answer is expected last.
    app.evaluate("(function () { window.seen = []; window.batches = 0;"
                 "  var exec = brisel.require('brisel/exec'), batch = exec.nativeCallbacks;"
                 "  exec.nativeCallbacks = function (f) { batches++; return batch(f); };"
                 "  brisel.exec(function (m) {"
                 "    seen.push(m);"
                 "    Promise.resolve().then(function () { seen.push(m + ' microtask'); })"
                 "      .then(function () { seen.push(m + ' microtask 2'); });"
                 "    if (m === 1) throw new Error('page bug');"
                 "  }, null, 'Keep', 'repeat', [3]);"
                 "  brisel.exec(function (m) { seen.push('echo ' + m); }, null, 'Echo', 'echo', ['after']);"
                 "  return 0; })()");
    EXPECT_TRUE(app.waitForPage("window.seen.length >= 10"));
    // Each result is followed by its two microtasks before the next result runs, and 'echo after'
    // comes last: ten entries in all, which the wait above counts.
    EXPECT_EQ(app.evaluate("window.seen"),
              (platform::Json{1, "1 microtask", "1 microtask 2", 2, "2 microtask", "2 microtask 2", 3, "3 microtask",
                              "3 microtask 2", "echo after"}));
    auto batches = app.evaluate("window.batches");
    // -1 when the count cannot be read as a number.
    return batches && batches->is_number() ? batches->get<int>() : -1;
}

inline void consoleWritesThePageLineToTheLog(App& app) {
    // %@ and %d must reach the log as written, not be treated as format codes, and the check mark
    // tests non-ASCII text.
    const std::string line = "e2e page line \xE2\x9C\x93 %@ %d";
    app.evaluate("brisel.exec(null, null, 'Console', 'logLevel', ['LOG', " +
                 platform::toScriptSafeJson(platform::Json(line)) + "])");
    // The line reaches the log some time after the call, so the log is polled.
    EXPECT_TRUE(waitFor([&] { return app.harness().log().contains(line); }));
}

inline void lifeCycleEventsReachThePage(App& app) {
    app.evaluate("window.events = []");
    auto& device = app.harness().device();
    // Four transitions in this order should yield one page event each: resign, pause, resume,
    // active.
    device.resignActive();
    device.enterBackground();
    device.enterForeground();
    device.becomeActive();
    ASSERT_TRUE(app.waitForPage("window.events.length >= 4"));
    EXPECT_EQ(app.evaluate("window.events"), (platform::Json{"resign", "pause", "resume", "active"}));
}

inline void openedUrlReachesHandleOpenUrl(App& app) {
    // Delivered as if another app opened it; the page's window.opened must hold this exact text,
    // and the wait ends once it is no longer null.
    const std::string url = "brisel-game://level/3?from=e2e";
    EXPECT_TRUE(app.harness().device().openURLFromOtherApp(*platform::Url::parse(url)));
    ASSERT_TRUE(app.waitForPage("window.opened !== null"));
    EXPECT_EQ(app.evaluate("window.opened"), url);
}

}  // namespace e2e

// The shared cases as tests of the fixture `Fixture`.
#define E2E_BRIDGE_CASES(Fixture)                                                                            \
    TEST_F(Fixture, EchoCarriesTextAndBytesUnchanged) { e2e::echoCarriesTextAndBytesUnchanged(app()); }     \
    TEST_F(Fixture, KeepCallbackDeliversEveryResult) { e2e::keepCallbackDeliversEveryResult(app()); }       \
    TEST_F(Fixture, ConsoleWritesThePageLineToTheLog) { e2e::consoleWritesThePageLineToTheLog(app()); }     \
    TEST_F(Fixture, LifeCycleEventsReachThePage) { e2e::lifeCycleEventsReachThePage(app()); }               \
    TEST_F(Fixture, OpenedUrlReachesHandleOpenUrl) { e2e::openedUrlReachesHandleOpenUrl(app()); }
