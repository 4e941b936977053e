/*
 * Carries an input field's text between the settings and the base class, whose text() keeps the
 * caret out of what is stored.
 */
#include "ui/SGInputSaved.h"

#include "platform/ClassInfo.h"
#include "platform/Settings.h"
#include "ui/TextLimit.h"

namespace ui {

void SGInputSaved::start() {
    // With no stored value the text already in the mesh stays as the default.
    if (settingsKeyField.empty() || !pf::settings().has(settingsKeyField)) return;
    setText(limitText(pf::settings().getString(settingsKeyField), kMaxStoredLength));
}

void SGInputSaved::End() {
    if (!settingsKeyField.empty()) pf::settings().setString(settingsKeyField, text());
}

void SGInputSaved::describe(pf::ClassBuilder<SGInputSaved>& c) {
    c.field("settingsKeyField", &SGInputSaved::settingsKeyField);
    c.message("End", &SGInputSaved::End);
}

}  // namespace ui
