#pragma once

#include <optional>

namespace platform {
class ViewController;
}

// The StatusBar category of the view controller: the status bar plugin's wishes for the bar,
// stored on the controller as two associated values. Once a wish is stored, the controller answers
// the platform's status-bar questions with the stored values (hidden: NO and style: 0 while unset).

// The stored hidden wish; nullopt while unset.
std::optional<bool> sb_hideStatusBar(const platform::ViewController& controller);
void setSb_hideStatusBar(platform::ViewController& controller, std::optional<bool> hide);
// The stored style; nullopt while unset.
std::optional<int> sb_statusBarStyle(const platform::ViewController& controller);
void setSb_statusBarStyle(platform::ViewController& controller, std::optional<int> style);

// The category's answers to the two questions.
bool sb_prefersStatusBarHidden(const platform::ViewController& controller);
int sb_preferredStatusBarStyle(const platform::ViewController& controller);
