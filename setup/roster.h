// The roster of the New dialog: one entry per plug-in file selected, with
// the texts typed for it, and the dialog's event logic, independent of any
// toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "world/messages.h"
#include "world/world.h"

namespace quarvex {

inline constexpr const char* kWarningCaption = "Warning!";
inline constexpr const char* kInvalidCharMessage = "Carattere invalido!";
inline constexpr const char* kLimitMessage = "Limite superato(max 200)!";

struct TInventario {
    std::string dllpath;                // full path of the plug-in file; the entry's key
    std::string dllname;                // the file name as listed: the kind name of its robots
    std::string numtext;                // number of robots, as typed
    std::string coltext;                // colour name, as chosen or typed
    std::string nrgtext;                // starting energy, as typed
    uint8_t srcflag = 0;                // 1: the robots are energy sources
    std::unique_ptr<TInventario> next;  // destroying an entry destroys the rest of the list
};

// The controls of the New dialog, as the roster logic sees them. The setters
// are the logic's own writes: an implementation must not raise the dialog's
// change handlers for them (the logic runs those itself, for the controls
// whose contents actually changed).
class TRosterDialog {
public:
    virtual ~TRosterDialog() = default;
    // DllList: its folder joined with the selected item ("" when none), and the item's text.
    virtual std::string currentFileName() const = 0;
    virtual std::string selectedItemText() const = 0;
    virtual std::string numText() const = 0;
    virtual std::string nrgText() const = 0;
    virtual std::string colourText() const = 0;
    virtual bool sourceChecked() const = 0;
    virtual void setNumText(const std::string& text) = 0;
    virtual void setNrgText(const std::string& text) = 0;
    virtual void setColourText(const std::string& text) = 0;
    virtual void setSourceChecked(bool checked) = 0;
    // numedit, ComboColor, nrgedit, their labels and srccheckbox together.
    virtual void enableEditing(bool enabled) = 0;
};

class TRoster {
public:
    TRoster(TRosterDialog& dialog, TMessages& messages, TWorld& world)
        : dialog_(dialog), messages_(messages), world_(world) {}

    // The dialog's events.
    // Once the roster holds kKinds entries a further new file is refused:
    // the ranking has no name left for it. The editing controls are then
    // emptied and disabled, so nothing typed can go astray.
    void DllListClick();
    void numeditChange();
    void nrgeditChange();
    void ComboColorChange();
    void srccheckboxClick();

    const TInventario* head() const { return head_.get(); }
    bool empty() const { return head_ == nullptr; }
    int size() const { return size_; }

private:
    TInventario* current();  // the entry whose dllpath is the dialog's current file name
    // Each sets its control and, when the contents actually changed, raises
    // the control's change handler, as the toolkit would.
    void writeNumText(const std::string& text);
    void writeNrgText(const std::string& text);
    void writeColourText(const std::string& text);
    void writeSourceChecked(bool checked);
    void showEntry(const TInventario& entry);
    void clearControls();
    void appendEntry();

    TRosterDialog& dialog_;
    TMessages& messages_;
    TWorld& world_;
    std::unique_ptr<TInventario> head_;
    TInventario* tail_ = nullptr;
    int size_ = 0;
};

}  // namespace quarvex
