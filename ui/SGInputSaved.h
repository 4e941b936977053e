#pragma once
// A text field whose text lives in the stored settings under `settingsKeyField`: read at start
// (cut to kMaxStoredLength bytes and shown as plain text), written on the "End" message that
// every level load through the network manager (and the application's quit) broadcasts. An
// empty key neither reads nor stores.
#include <string>

#include "ui/SGInput.h"

namespace ui {

class SGInputSaved : public SGInput {
public:
    // Longest stored text taken back, in bytes: a settings file is outside input.
    static constexpr size_t kMaxStoredLength = 128;

    std::string settingsKeyField;

    void start() override;
    void End();

    static void describe(pf::ClassBuilder<SGInputSaved>& c);
};

}  // namespace ui
