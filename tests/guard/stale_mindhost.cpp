// Stands in for a quarvex-mindhost of another build: it answers the
// handshake with a newer version of the shared area, then waits to be ended.
#include <sys/mman.h>
#include <unistd.h>

#include "plugin/guard/mind_area.h"

int main() {
    void* p = mmap(nullptr, sizeof(quarvex::TAreaHeader), PROT_READ | PROT_WRITE, MAP_SHARED, quarvex::kAreaFd, 0);
    if (p == MAP_FAILED) return 1;
    auto* header = static_cast<quarvex::TAreaHeader*>(p);
    quarvex::answerHeader(*header, quarvex::kAreaVersion + 1, sizeof(quarvex::TMindArea) + 64);
    pause();
}
