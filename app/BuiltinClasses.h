#pragma once

// Makes every class of the shell and its plugins known by name (engines and plugins named in
// config.xml). Safe to call more than once.
void registerBuiltinClasses();
