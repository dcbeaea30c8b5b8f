#pragma once

// Names of the shell's notifications, posted on the default notification centre.
inline constexpr const char* BRSPageDidLoadNotification = "BRSPageDidLoadNotification";
inline constexpr const char* BRSPluginHandleOpenURLNotification = "BRSPluginHandleOpenURLNotification";
inline constexpr const char* BRSPluginHandleOpenURLWithAppSourceAndAnnotationNotification =
    "BRSPluginHandleOpenURLWithAppSourceAndAnnotationNotification";
inline constexpr const char* BRSPluginResetNotification = "BRSPluginResetNotification";
inline constexpr const char* BRSViewWillAppearNotification = "BRSViewWillAppearNotification";
inline constexpr const char* BRSViewDidAppearNotification = "BRSViewDidAppearNotification";
inline constexpr const char* BRSViewWillDisappearNotification = "BRSViewWillDisappearNotification";
inline constexpr const char* BRSViewDidDisappearNotification = "BRSViewDidDisappearNotification";
inline constexpr const char* BRSViewWillLayoutSubviewsNotification = "BRSViewWillLayoutSubviewsNotification";
inline constexpr const char* BRSViewDidLayoutSubviewsNotification = "BRSViewDidLayoutSubviewsNotification";
inline constexpr const char* BRSViewWillTransitionToSizeNotification = "BRSViewWillTransitionToSizeNotification";

#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Url.h"

// The object of BRSPluginHandleOpenURLWithAppSourceAndAnnotationNotification: a URL opened by
// another app, with the opener's identifier and annotation when the platform gave them.
// (The object of BRSPluginHandleOpenURLNotification is the platform::Url itself.)
struct BRSOpenedUrlRecord {
    platform::Url url;
    std::optional<std::string> sourceApplication;
    std::optional<platform::Json> annotation;
};
