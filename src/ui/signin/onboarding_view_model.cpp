/*
 * Computes the staggered entrance of the onboarding pieces from one shared progress value and
 * passes the two button presses on as signals.
 */
#include "ui/signin/onboarding_view_model.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mirvalo {

namespace {
// Each piece's share of the entrance.
constexpr std::array<std::pair<double, double>, 4> kIntervals{
    {{0.0, 0.55}, {0.2, 0.75}, {0.3, 0.85}, {0.5, 1.0}}};

double easeOutCubic(double t) {
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}
} // namespace

OnboardingViewModel::OnboardingViewModel(QObject* parent)
    : QObject(parent) {}

double OnboardingViewModel::entrance(int piece, double progress) const {
    // An unknown piece counts as in place, and `kIntervals` is never indexed out of range.
    if (piece < logo || piece > buttons) {
        return 1.0;
    }
    const auto [from, to] = kIntervals.at(std::size_t(piece));
    // The title runs from 0.2 to 0.75: progress 0.475 is 0.5 of its own share, which eases to
    // 0.875.
    const double local = std::clamp((progress - from) / (to - from), 0.0, 1.0);
    return std::clamp(easeOutCubic(local), 0.0, 1.0);
}

void OnboardingViewModel::start() {
    Q_EMIT startRequested();
}

void OnboardingViewModel::haveAccount() {
    Q_EMIT haveAccountRequested();
}

} // namespace mirvalo
