#include "runner/scenario_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "runner/clipped.h"
#include "runner/scenario.h"

namespace quarvex {

namespace {

using nlohmann::json;

std::string sizeText(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

struct TFd {
    int fd;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Checks the JSON without building it, keeping the path to the value being
// read so that a message can name the field. The parser itself is not
// recursive; what is built from a value, and every message that shows one,
// may be, hence the depth limit before anything is built.
class TChecker : public json::json_sax_t {
public:
    explicit TChecker(const std::string& file) : file_(file) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& name) override {
        frames_.back().key = clipped(name, 40);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override {
        // 406: a number beyond the range of a double, such as 1e400.
        if (e.id == 406) throw TScenarioError(where(true) + ": " + clipped(token, 40) + " is too large a number");
        throw TScenarioError(file_ + ": not valid JSON: " + clipped(e.what(), 200));
    }

private:
    struct TFrame {
        bool array;
        std::size_t values = 0;  // values read in an array
        std::string key;         // the key being read in an object
    };

    bool value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().values;
        return true;
    }
    bool open(bool array) {
        if (frames_.size() >= static_cast<std::size_t>(kMaxScenarioDepth)) {
            throw TScenarioError(where(true) + ": nested deeper than " + std::to_string(kMaxScenarioDepth) +
                                 " levels; a scenario nests three");
        }
        value();
        frames_.push_back({array, 0, {}});
        return true;
    }
    bool close() {
        frames_.pop_back();
        return true;
    }

    // "file: roster[2]: field \"energy\"". pending: the value being read
    // has not been counted yet.
    std::string where(bool pending) const {
        std::string path;
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
            const TFrame& f = frames_[i];
            if (f.array) {
                path += "[" + std::to_string(f.values - 1) + "]";
            } else {
                path += (path.empty() ? "" : ".") + f.key;
            }
        }
        path = clipped(path, 80);
        if (frames_.empty()) return file_;
        const TFrame& top = frames_.back();
        if (top.array) return file_ + ": " + path + "[" + std::to_string(top.values - (pending ? 0 : 1)) + "]";
        return file_ + ": " + (path.empty() ? "" : path + ": ") + "field \"" + top.key + "\"";
    }

    const std::string& file_;
    std::vector<TFrame> frames_;
};

}  // namespace

std::string readScenarioText(const std::string& file) {
    const TFd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (in.fd < 0) throw TScenarioError(file + ": cannot read the file: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) throw TScenarioError(file + ": cannot read the file: " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw TScenarioError(file + ": a folder, not a scenario file");
    const std::string tooLarge = ": larger than " + sizeText(kMaxScenarioBytes) + "; a scenario is a small JSON file";
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxScenarioBytes) {
        throw TScenarioError(file + tooLarge);
    }
    // A device or a pipe has no size to check first: read one byte more
    // than allowed at most. The buffer grows with what arrives, so that a
    // small file costs a small buffer, not the limit's worth of zeroed pages.
    std::string text;
    std::size_t used = 0;
    const std::size_t most = kMaxScenarioBytes + 1;
    for (;;) {
        if (used == text.size()) {
            if (used == most) break;
            text.resize(std::min(most, std::max<std::size_t>(2 * used, 64 * 1024)));
        }
        const ssize_t n = ::read(in.fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw TScenarioError(file + ": cannot read the file: " + std::strerror(errno));
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > kMaxScenarioBytes) throw TScenarioError(file + tooLarge);
    text.resize(used);
    return text;
}

json parseScenarioJson(const std::string& text, const std::string& file) {
    TChecker checker(file);
    json::sax_parse(text, &checker);
    return json::parse(text);
}

}  // namespace quarvex
