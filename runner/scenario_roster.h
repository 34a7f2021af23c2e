// The roster of a scenario, built through the New dialog's own logic: each
// entry is selected in the file list and its texts are typed in, so the
// runner accepts and refuses exactly what the dialog does.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runner/scenario.h"
#include "setup/roster.h"
#include "world/messages.h"
#include "world/world.h"

namespace quarvex {

// The dialog's controls, held as plain values.
class TRunnerDialog : public TRosterDialog {
public:
    std::string fileName, itemText, num, nrg, colour;
    bool checked = false;
    bool editing = false;

    std::string currentFileName() const override { return fileName; }
    std::string selectedItemText() const override { return itemText; }
    std::string numText() const override { return num; }
    std::string nrgText() const override { return nrg; }
    std::string colourText() const override { return colour; }
    bool sourceChecked() const override { return checked; }
    void setNumText(const std::string& text) override { num = text; }
    void setNrgText(const std::string& text) override { nrg = text; }
    void setColourText(const std::string& text) override { colour = text; }
    void setSourceChecked(bool value) override { checked = value; }
    void enableEditing(bool enabled) override { editing = enabled; }
};

// Keeps every message instead of showing it.
class TCollectedMessages : public TMessages {
public:
    struct TMessage {
        std::string text, caption;
    };
    std::vector<TMessage> shown;
    void showMessage(const std::string& text, const std::string& caption) override { shown.push_back({text, caption}); }
};

class TScenarioRoster {
public:
    // Builds the roster; throws TScenarioError naming the entry and field
    // of the first text the dialog refuses. The selections reset the table
    // of world, as the dialog's do.
    TScenarioRoster(const TScenario& scenario, TWorld& world);
    TScenarioRoster(const TScenarioRoster&) = delete;
    TScenarioRoster& operator=(const TScenarioRoster&) = delete;

    const TInventario* head() const { return roster_.head(); }

private:
    void type(const TScenario& scenario, std::size_t index, const char* field, const std::string& text,
              std::string& control, void (TRoster::*change)());

    TRunnerDialog dialog_;
    TCollectedMessages messages_;
    TRoster roster_;
};

}  // namespace quarvex
