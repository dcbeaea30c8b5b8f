#pragma once

#include "shell/internal/BRSViewController.h"

// The application's view controller: the place where an application customises the shell's.
class MainViewController : public BRSViewController {
public:
    void init() override { BRSViewController::init(); }
    void didReceiveMemoryWarning() override { BRSViewController::didReceiveMemoryWarning(); }
    void viewWillAppear(bool animated) override { BRSViewController::viewWillAppear(animated); }
    void viewDidLoad() override { BRSViewController::viewDidLoad(); }
    void viewDidUnload() override { BRSViewController::viewDidUnload(); }
};
