#pragma once

// What the program sets on the application object before its first window.
namespace ApplicationSetup {

// Name, desktop entry and icon; windows that stay inside the screen; only the main
// window's unload ends the program. Each window shows exactly its own caption: no display
// name is set, which the window system would append to every caption.
void configure();

} // namespace ApplicationSetup
