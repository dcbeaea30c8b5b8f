#pragma once

// What the app and the file link guard agree on: the module (FileLinkGuardModule.cpp) that the
// engine loads into the older web view's web content processes, where it holds the engine's own
// `file:` loads to the app's file roots (WebFileRoots).
namespace platform::fileLinkGuard {

// The module's name: lib<name>.so in the build tree's web-extensions folder.
inline constexpr const char* kModuleName = "brs-file-link-guard";
// The roots, as the initialization data and as the parameters of kRootsMessage: an array of
// (path, resolved path) byte strings.
inline constexpr const char* kRootsType = "a(ayay)";
// The message that brings the module the roots again whenever they change.
inline constexpr const char* kRootsMessage = "brs-file-roots";

}  // namespace platform::fileLinkGuard
