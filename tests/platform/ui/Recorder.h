/*
 * Records the view controller callbacks a test receives into a list shared by several controllers,
 * each line prefixed with the controller's name, so the interleaved order across controllers
 * compares as one list. The transition entry also records the view's width at the moment of the
 * call, which shows whether the view was resized before the announcement. hideStatusBar lets a
 * test choose what prefersStatusBarHidden returns.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

// A view controller that writes each event it receives, with its name, to a shared list.
class RecordingViewController : public platform::ViewController {
public:
    RecordingViewController(std::string name, std::shared_ptr<std::vector<std::string>> events)
        : name_(std::move(name)), events_(std::move(events)) {}

    void viewDidLoad() override { add("viewDidLoad"); }
    void viewWillAppear(bool) override { add("viewWillAppear"); }
    void viewDidAppear(bool) override { add("viewDidAppear"); }
    void viewWillDisappear(bool) override { add("viewWillDisappear"); }
    void viewDidDisappear(bool) override { add("viewDidDisappear"); }
    void viewWillLayoutSubviews() override { add("viewWillLayoutSubviews"); }
    void viewDidLayoutSubviews() override { add("viewDidLayoutSubviews"); }
    void viewWillTransitionToSize(platform::Size size, const platform::TransitionCoordinator*) override {
        add("viewWillTransitionToSize " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) +
            " view " + std::to_string(int(view()->frame().width())));
    }
    void didReceiveMemoryWarning() override { add("didReceiveMemoryWarning"); }

    bool hideStatusBar = false;
    bool prefersStatusBarHidden() override { return hideStatusBar; }

private:
    void add(const std::string& event) { events_->push_back(name_ + " " + event); }

    std::string name_;
    std::shared_ptr<std::vector<std::string>> events_;
};
