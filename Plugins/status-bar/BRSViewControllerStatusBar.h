#pragma once

#include <optional>

namespace platform {
class ViewController;
}

// The StatusBar category of the view controller: the status bar plugin's wishes for the bar,
// stored on the controller as two associated values. Once a wish is stored, the controller answers
// the platform's status-bar questions with the stored values (hidden: NO and style: 0 while unset).

// (Known elsewhere as sb_hideStatusBar, setSb_hideStatusBar, sb_statusBarStyle, setSb_statusBarStyle,
// sb_prefersStatusBarHidden and sb_preferredStatusBarStyle, in this order.)

// The stored hidden wish; nullopt while unset.
std::optional<bool> storedStatusBarHidden(const platform::ViewController& controller);
void storeStatusBarHidden(platform::ViewController& controller, std::optional<bool> hide);
// The stored style; nullopt while unset.
std::optional<int> storedStatusBarStyle(const platform::ViewController& controller);
void storeStatusBarStyle(platform::ViewController& controller, std::optional<int> style);

// The category's answers to the two questions.
bool statusBarHiddenAnswer(const platform::ViewController& controller);
int statusBarStyleAnswer(const platform::ViewController& controller);
