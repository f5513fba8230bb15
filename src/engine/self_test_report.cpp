/*
 * Condenses a self-test into its worst verdict and finds single lines by kind.
 */
#include "engine/self_test_report.h"

namespace mirvalo {

namespace {

// Ranks verdicts for comparison: lines of ok, unknown and noTunnel have ranks 0, 1 and 2 and so
// give noTunnel.
int severity(SelfTestLine::Verdict verdict) {
    switch (verdict) {
    case SelfTestLine::Verdict::leak:
        return 3;
    case SelfTestLine::Verdict::noTunnel:
        return 2;
    case SelfTestLine::Verdict::unknown:
        return 1;
    case SelfTestLine::Verdict::ok:
        break;
    }
    return 0;
}

} // namespace

SelfTestLine::Verdict SelfTestReport::verdict() const {
    // A finished test without lines has checked nothing and must not pass as ok.
    if (outcome != Outcome::done || lines.isEmpty())
        return SelfTestLine::Verdict::unknown;
    SelfTestLine::Verdict worst = SelfTestLine::Verdict::ok;
    for (const SelfTestLine& l : lines) {
        if (severity(l.verdict) > severity(worst))
            worst = l.verdict;
    }
    return worst;
}

// The pointer refers into `lines` and dangles once that list changes or the report is gone.
const SelfTestLine* SelfTestReport::line(SelfTestLine::Kind kind) const {
    for (const SelfTestLine& l : lines) {
        if (l.kind == kind)
            return &l;
    }
    return nullptr;
}

} // namespace mirvalo
