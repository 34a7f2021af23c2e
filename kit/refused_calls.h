// Library functions the guard stands in the way of, told from the names a
// library imports. Some end the mind (the sandbox answers them with SIGSYS:
// a fault), others merely fail (the sandbox answers EPERM or EACCES, and the
// mind goes on). A best guess: an import may sit on a path the mind never
// takes, and a mind can reach the kernel without importing anything.
#pragma once

#include <string>
#include <vector>

namespace quarvex {

struct TRefusedCall {
    std::string name;   // as imported, "open"
    std::string what;   // "opens files"
    bool ends = false;  // true: calling it ends the mind; false: it fails
};

// The imports among `undefined` that the guard refuses, in their order.
std::vector<TRefusedCall> refusedCalls(const std::vector<std::string>& undefined);

// Whether Rust's standard library imports this refused call for its own
// use, whatever the mind does: printing a panic's backtrace reads the
// library's own file. Measured on minds built with Debian 12's rustc 1.63
// and with rustc 1.95, each importing open64, readlink and stat64 as soon
// as it prints or allocates (a mind that does neither may import none).
bool linkedInByRustStd(const std::string& name);

}  // namespace quarvex
