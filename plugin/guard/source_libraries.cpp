/*
 * Binds a library once through a temporary TGuardedMinds and records what came of it, so that
 * later lookups by path are answered from the stored list.
 */
#include "plugin/guard/source_libraries.h"

#include "plugin/guard/guarded_minds.h"
#include "plugin/guard/library_file.h"

namespace quarvex {

namespace {

// Keeps the first message binding shows: the one a run would show.
class TFirstMessage : public TMessages {
public:
    void showMessage(const std::string& text, const std::string&) override {
        // The flag, not an empty text_, marks the first message: an empty first one still keeps
        // later ones out.
        if (!shown) text_ = text, shown = true;
    }
    bool shown = false;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace

// The result points into known_, so a learn() that appends may reallocate the vector and leave it
// dangling.
const TSourceBinding* TSourceLibraries::find(const std::string& path) const {
    const std::string loaded = loaderPath(path);
    for (const TSourceBinding& known : known_) {
        if (sameFile(known.path, loaded)) return &known;
    }
    return nullptr;
}

void TSourceLibraries::learn(const std::string& path, const std::string& dllname, const TGuardOptions& options) {
    if (find(path) != nullptr) return;
    TSourceBinding known;
    known.path = loaderPath(path);
    TFirstMessage messages;
    {
        TGuardedMinds minds(options);
        const std::optional<TBinding> binding = minds.bindMind(path, dllname, messages);
        // A failed binding is recorded as well, so it is not tried again.
        known.bound = binding.has_value();
        std::vector<TMindFault> faults = minds.takeFaults();
        if (!faults.empty()) {
            known.faulted = true;
            known.fault = std::move(faults.front());
        }
        for (TMindOutput& out : minds.takeOutput()) {
            // Pieces are joined in the order taken and their dropped counts summed: 3 and 5 give
            // 8.
            known.output += out.text;
            known.dropped += out.dropped;
        }
    }
    known.message = messages.text();
    known_.push_back(std::move(known));
}

}  // namespace quarvex
