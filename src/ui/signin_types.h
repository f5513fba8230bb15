#pragma once

// The sign-in view models as QML sees them.

#include "ui/signin/auth_view_model.h"
#include "ui/signin/email_required_view_model.h"
#include "ui/signin/login_code_view_model.h"
#include "ui/signin/onboarding_view_model.h"
#include "ui/signin/signin_services.h"

#include <QtQml/qqml.h>

namespace mirvalo {

// The base of the forms below: its services, busy flag and error line.
struct SignInFormForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::SignInForm)
    QML_ANONYMOUS
};

struct AuthViewModelForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::AuthViewModel)
    QML_NAMED_ELEMENT(AuthViewModel)
};

struct EmailRequiredViewModelForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::EmailRequiredViewModel)
    QML_NAMED_ELEMENT(EmailRequiredViewModel)
};

struct LoginCodeViewModelForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::LoginCodeViewModel)
    QML_NAMED_ELEMENT(LoginCodeViewModel)
};

struct OnboardingViewModelForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::OnboardingViewModel)
    QML_NAMED_ELEMENT(OnboardingViewModel)
};

// QML can name this type for the `services` property but cannot create one, as its constructor
// needs references that only C++ can supply.
struct SignInServicesForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::SignInServices)
    QML_NAMED_ELEMENT(SignInServices)
    QML_UNCREATABLE("Made by the composition root")
};

} // namespace mirvalo
