#pragma once

#include <string_view>

// The browser window's return channel: the texts the plugin injects into the window's page and the
// address that page navigates to with an answer, "vek-iab://<callback id>/<JSON array, URL-encoded>",
// in a hidden frame named _brsIframeBridge. The one place that spells them; the tests check them
// against tests/fixtures/bridge-contract.json.
namespace BRSInAppBrowserWire {

// The scheme of the answers' addresses and the name of the hidden frame that navigates to them.
inline constexpr std::string_view kReturnScheme = "vek-iab";
inline constexpr std::string_view kBridgeFrame = "_brsIframeBridge";

// Makes the hidden frame once per page.
inline constexpr std::string_view kBridgeBootstrap =
    "(function(d){_brsIframeBridge=d.getElementById('_brsIframeBridge');if(!_brsIframeBridge) {var e = "
    "_brsIframeBridge = d.createElement('iframe');e.id='_brsIframeBridge'; "
    "e.style.display='none';d.body.appendChild(e);}})(document)";

// Evaluated with the bootstrap: makes each address the page gives the hidden frame start its load
// at once. The engine starts a frame's navigation on a later turn and drops it when the frame's
// address is set again meanwhile (several injected elements that load in one turn each set it), so
// the frame is taken out and put back in its place around each setting: a frame put into a page
// starts its load as it goes in.
inline constexpr std::string_view kBridgeFrameLoadsAtOnce =
    "(function(f){if(!(f instanceof HTMLIFrameElement)||Object.prototype.hasOwnProperty.call(f,'src'))return;"
    "var s=Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype,'src');"
    "Object.defineProperty(f,'src',{configurable:true,get:function(){return s.get.call(f);},"
    "set:function(u){var p=f.parentNode,n=f.nextSibling;if(p)p.removeChild(f);s.set.call(f,u);"
    "if(p)p.insertBefore(f,n);}});})(_brsIframeBridge)";

// What the page's inject actions run. With a callback, "%%@" takes the page's code or file address
// (as JSON text) and "%@" the callback id, and the page answers through the hidden frame; without
// one, "%@" takes the code or address.
inline constexpr std::string_view kScriptCodeWithCallback =
    "_brsIframeBridge.src='vek-iab://%@/'+encodeURIComponent(JSON.stringify([eval(%%@)]));";
inline constexpr std::string_view kScriptFileWithCallback =
    "(function(d) { var c = d.createElement('script'); c.src = %%@; c.onload = function() { "
    "_brsIframeBridge.src='vek-iab://%@'; }; d.body.appendChild(c); })(document)";
inline constexpr std::string_view kScriptFile =
    "(function(d) { var c = d.createElement('script'); c.src = %@; d.body.appendChild(c); })(document)";
inline constexpr std::string_view kStyleCodeWithCallback =
    "(function(d) { var c = d.createElement('style'); c.innerHTML = %%@; c.onload = function() { "
    "_brsIframeBridge.src='vek-iab://%@'; }; d.body.appendChild(c); })(document)";
inline constexpr std::string_view kStyleCode =
    "(function(d) { var c = d.createElement('style'); c.innerHTML = %@; d.body.appendChild(c); })(document)";
inline constexpr std::string_view kStyleFileWithCallback =
    "(function(d) { var c = d.createElement('link'); c.rel='stylesheet'; c.type='text/css'; c.href = %%@; "
    "c.onload = function() { _brsIframeBridge.src='vek-iab://%@'; }; d.body.appendChild(c); })(document)";
inline constexpr std::string_view kStyleFile =
    "(function(d) { var c = d.createElement('link'); c.rel='stylesheet', c.type='text/css'; c.href = %@; "
    "d.body.appendChild(c); })(document)";

}  // namespace BRSInAppBrowserWire
