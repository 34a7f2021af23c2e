// Stands in for a quarvex-mindhost that goes wrong before any plug-in is
// opened. Built three times, FAKE_MODE choosing how:
//   1 another build: it answers the handshake with a newer version of the
//     shared area, then waits to be ended;
//   2 a crash: it answers as this build would, then dies of SIGSEGV;
//   3 stuck: it answers as this build would, then never says it is ready.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "plugin/guard/mind_area.h"

int main() {
    void* p = mmap(nullptr, sizeof(quarvex::TAreaHeader), PROT_READ | PROT_WRITE, MAP_SHARED, quarvex::kAreaFd, 0);
    if (p == MAP_FAILED) return 1;
    auto* header = static_cast<quarvex::TAreaHeader*>(p);
    if (FAKE_MODE == 1) {
        quarvex::answerHeader(*header, quarvex::kAreaVersion + 1, sizeof(quarvex::TMindArea) + 64);
    } else {
        quarvex::answerHeader(*header, quarvex::kAreaVersion, sizeof(quarvex::TMindArea));
    }
    if (FAKE_MODE == 2) {
        // The default action, not a sanitizer's handler that would exit.
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    pause();
}
