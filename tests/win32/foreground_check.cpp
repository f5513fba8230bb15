// The foreground grant a second start gives the running client: to one process, never to all.
#include "platform/win/win_foreground.h"

#include "check.h"

int wmain() {
    using mirvalo::win::allowForegroundFor;
    // The check is started from a console, so it may pass the foreground on; Wine grants every request.
    check::expect(allowForegroundFor(GetCurrentProcessId()), "the grant to a running process");
    check::expect(!allowForegroundFor(0), "no grant to process 0");
    check::expect(!allowForegroundFor(static_cast<unsigned long>(ASFW_ANY)), "no grant to every process");
    return check::done("foreground_check");
}
