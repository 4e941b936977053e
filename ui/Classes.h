#pragma once
// The screen widgets' component classes, registered by name for scene files and templates.
// Calling it again changes nothing.
namespace ui {
void registerClasses();
}  // namespace ui
