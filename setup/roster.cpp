#include "setup/roster.h"

#include "setup/str_to_int.h"

namespace quarvex {

TInventario* TRoster::current() {
    const std::string file = dialog_.currentFileName();
    for (TInventario* entry = head_.get(); entry != nullptr; entry = entry->next.get()) {
        if (entry->dllpath == file) return entry;
    }
    return nullptr;
}

void TRoster::DllListClick() {
    if (empty()) {
        // The controls are still empty: nothing could be typed before.
        appendEntry();
        dialog_.enableEditing(true);
        return;
    }

    TInventario* entry = current();
    const bool refused = entry == nullptr && size_ >= kKinds;
    dialog_.enableEditing(!refused);

    // A selection starts a new population: the table is emptied at once, even
    // under a running simulation. Slot 200 always ends the table and is kept.
    for (int slot = 0; slot < kMaxRobots; ++slot) world_.robots[slot].reset();

    if (entry != nullptr) {
        showEntry(*entry);
        return;
    }
    // Emptied before the new entry exists, so the handlers this raises find
    // no entry to write into.
    clearControls();
    if (refused) {
        messages_.showMessage(kLimitMessage, kWarningCaption);
        return;
    }
    appendEntry();
}

void TRoster::numeditChange() {
    const std::string typed = dialog_.numText();
    if (!typed.empty() && strToIntDef(typed, -1) == -1) {
        messages_.showMessage(kInvalidCharMessage, kWarningCaption);
        return;
    }

    // 64 bits: each number may be anything a 32-bit int holds.
    int64_t total = 0;
    for (TInventario* entry = head_.get(); entry != nullptr; entry = entry->next.get()) {
        // The box is read afresh: a nested run below may have emptied it.
        if (entry->dllpath == dialog_.currentFileName()) entry->numtext = dialog_.numText();
        total += strToIntDef(entry->numtext, 0);
        if (total > kMaxRobots) {
            messages_.showMessage(kLimitMessage, kWarningCaption);
            entry->numtext.clear();
            // Emptying the box runs this handler again, which empties the
            // current entry and totals afresh; this walk goes on with its
            // own total, which is not lowered.
            writeNumText("");
        }
    }
}

void TRoster::nrgeditChange() {
    const std::string typed = dialog_.nrgText();
    if (!typed.empty() && strToIntDef(typed, -1) == -1) {
        messages_.showMessage(kInvalidCharMessage, kWarningCaption);
        return;
    }
    if (TInventario* entry = current()) entry->nrgtext = typed;
}

void TRoster::ComboColorChange() {
    // Any text is kept; names outside the colour table give white later.
    if (TInventario* entry = current()) entry->coltext = dialog_.colourText();
}

void TRoster::srccheckboxClick() {
    if (TInventario* entry = current()) entry->srcflag = dialog_.sourceChecked() ? 1 : 0;
}

void TRoster::writeNumText(const std::string& text) {
    if (dialog_.numText() == text) return;
    dialog_.setNumText(text);
    numeditChange();
}

void TRoster::writeNrgText(const std::string& text) {
    if (dialog_.nrgText() == text) return;
    dialog_.setNrgText(text);
    nrgeditChange();
}

void TRoster::writeColourText(const std::string& text) {
    if (dialog_.colourText() == text) return;
    dialog_.setColourText(text);
    ComboColorChange();
}

void TRoster::writeSourceChecked(bool checked) {
    if (dialog_.sourceChecked() == checked) return;
    dialog_.setSourceChecked(checked);
    srccheckboxClick();
}

void TRoster::showEntry(const TInventario& entry) {
    // Each write raises its handler, which may change the entry (the number
    // check can empty it), so every field is read just before it is shown.
    writeNumText(entry.numtext);
    writeColourText(entry.coltext);
    writeNrgText(entry.nrgtext);
    writeSourceChecked(entry.srcflag != 0);
}

void TRoster::clearControls() {
    writeNumText("");
    writeNrgText("");
    writeColourText("");
    writeSourceChecked(false);
}

void TRoster::appendEntry() {
    auto entry = std::make_unique<TInventario>();
    entry->dllpath = dialog_.currentFileName();
    entry->dllname = dialog_.selectedItemText();
    TInventario* added = entry.get();
    if (tail_ != nullptr) {
        tail_->next = std::move(entry);
    } else {
        head_ = std::move(entry);
    }
    tail_ = added;
    ++size_;
}

}  // namespace quarvex
