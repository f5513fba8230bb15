#pragma once

#include "api/results.h"
#include "platform/link_fallback.h"
#include "ui/signin/sign_in_form.h"

#include <QCoroTask>
#include <QTimer>
#include <optional>

namespace mirvalo {

// The sign-in screen: its four tabs, every way to a session, and the activation overlay after a
// registration that still waits for the Telegram confirmation. QML sets `services`, `loginFirst` and
// `resumeActivation`, then calls `start()`; the outcome comes as `done()` or `activationCancelled()`.
// The base is named in full so that the QML type registrar finds it.
class AuthViewModel : public mirvalo::SignInForm {
    Q_OBJECT
    Q_PROPERTY(bool loginFirst READ loginFirst WRITE setLoginFirst NOTIFY optionsChanged)
    Q_PROPERTY(bool resumeActivation READ resumeActivation WRITE setResumeActivation NOTIFY optionsChanged)
    // The visible tab; its value is its place in the tab bar.
    Q_PROPERTY(AuthTab tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString invite READ invite WRITE setInvite NOTIFY fieldsChanged)
    Q_PROPERTY(bool showInvite READ showInvite NOTIFY fieldsChanged)
    Q_PROPERTY(bool obscure READ obscure NOTIFY fieldsChanged)
    Q_PROPERTY(bool tgWaiting READ tgWaiting NOTIFY telegramChanged)
    // The last link could not be handed to the system.
    Q_PROPERTY(bool linkFailed READ linkFailed NOTIFY telegramChanged)
    // That link, to be copied and opened by hand (when there is a clipboard).
    Q_PROPERTY(LinkFallback* unopened READ unopened CONSTANT)
    Q_PROPERTY(bool activating READ activating NOTIFY activationChanged)
    // The tunnel note of the overlay; empty unless the temporary tunnel is coming up.
    Q_PROPERTY(QString tunnelNote READ visibleTunnelNote NOTIFY activationChanged)
    Q_PROPERTY(bool emailCodeMode READ emailCodeMode NOTIFY emailCodeChanged)
    Q_PROPERTY(bool emailCodeSent READ emailCodeSent NOTIFY emailCodeChanged)
    // Step one of the e-mailed code: a code sent to the typed address still signs in.
    Q_PROPERTY(bool emailCodeAtHand READ emailCodeAtHand NOTIFY emailCodeChanged)
    Q_PROPERTY(bool inviteVisible READ inviteVisible NOTIFY tabChanged)
    Q_PROPERTY(bool footerVisible READ footerVisible NOTIFY tabChanged)

public:
    enum class AuthTab { Reg, Telegram, BotCode, Email };
    Q_ENUM(AuthTab)

    explicit AuthViewModel(QObject* parent = nullptr);

    bool loginFirst() const { return _loginFirst; }
    void setLoginFirst(bool value) { _set(_loginFirst, value); }
    bool resumeActivation() const { return _resumeActivationMode; }
    void setResumeActivation(bool value) { _set(_resumeActivationMode, value); }

    AuthTab tab() const { return _tab; }
    int tabIndex() const { return int(_tab); }
    const QString& name() const { return _name; }
    void setName(const QString& text) { _set(_name, text); }
    const QString& email() const { return _email; }
    void setEmail(const QString& text) { _set(_email, text); }
    const QString& password() const { return _password; }
    void setPassword(const QString& text) { _set(_password, text); }
    const QString& code() const { return _code; }
    void setCode(const QString& text) { _set(_code, text); }
    const QString& invite() const { return _invite; }
    // Upper case as typed; every change goes to the invite store.
    void setInvite(const QString& text);
    bool showInvite() const { return _showInvite; }
    bool obscure() const { return _obscure; }
    bool tgWaiting() const { return _tgWaiting; }
    const std::optional<QString>& tgNonce() const { return _tgNonce; }
    const std::optional<QString>& tgLink() const { return _tgLink; }
    bool linkFailed() const { return _linkFailed; }
    LinkFallback* unopened() { return &_unopened; }
    bool activating() const { return _activating; }
    const std::optional<QString>& activateLink() const { return _activateLink; }
    const std::optional<QString>& tunnelNoteText() const { return _tunnelNote; }
    QString visibleTunnelNote() const;
    bool emailCodeMode() const { return _emailCodeMode; }
    bool emailCodeSent() const { return _emailCodeSent; }
    bool emailCodeAtHand() const;
    bool inviteVisible() const;
    bool footerVisible() const { return _tab != AuthTab::Reg; }
    // A poll (Telegram or activation) or the Telegram time-out is armed.
    bool polling() const { return _poll.isActive() || _tgTimeout.isActive(); }

    // Opens on its tab, fills a pending invite code and, in resume mode, resumes the activation.
    Q_INVOKABLE void start();
    Q_INVOKABLE void switchTab(int tab);
    Q_INVOKABLE void expandInvite();
    Q_INVOKABLE void toggleObscure();

    Q_INVOKABLE void registerAccount();
    Q_INVOKABLE void login();
    Q_INVOKABLE void showEmailCodeForm();
    Q_INVOKABLE void showPasswordForm();
    Q_INVOKABLE void emailCodeSend();
    Q_INVOKABLE void emailCodeVerify();
    Q_INVOKABLE void anotherAddress();
    // Back to the code field of a code that still lives, without a new letter.
    Q_INVOKABLE void enterEmailCode();
    Q_INVOKABLE void verifyCode();
    Q_INVOKABLE void openBotForCode();

    Q_INVOKABLE void continueWithTelegram();
    Q_INVOKABLE void openTelegramAgain();
    Q_INVOKABLE void cancelTelegram();

    Q_INVOKABLE void openActivationBot();
    Q_INVOKABLE void checkActivation();
    Q_INVOKABLE void cancelActivation();

Q_SIGNALS:
    void optionsChanged();
    void tabChanged();
    // The typed fields and how they show.
    void fieldsChanged();
    void telegramChanged();
    void activationChanged();
    void emailCodeChanged();
    // A session exists and, after a registration, the account is active. Emitted once.
    void done();
    // A resumed activation was cancelled; the stored session is already gone.
    void activationCancelled();

private:
    void _whenIdle(QCoro::Task<void> (AuthViewModel::*call)());
    QCoro::Task<void> _register();
    QCoro::Task<void> _login();
    QCoro::Task<void> _emailCodeSend();
    QCoro::Task<void> _emailCodeVerify();
    QCoro::Task<void> _verifyCode();
    // A code sent by e-mail to the address in the form, or a one-time code from the bot.
    enum class CodeKind { emailed, oneTime };
    QCoro::Task<void> _signInWithCode(CodeKind kind);
    // The reply of a call that signs in: a session completes the screen; a refusal shows its text
    // unless the form was reset meanwhile.
    void _signedIn(int epoch, const AuthResult& result);

    QCoro::Task<void> _telegramDeepLink();
    void _startTgPoll();
    QCoro::Task<void> _tgTick(QString nonce);
    void _tgGiveUp();

    void _showActivation(std::optional<QString> link);
    QCoro::Task<void> _resumeActivation();
    void _startPoll();
    QCoro::Task<void> _activationTick(int run);
    QCoro::Task<void> _checkActivation();
    QCoro::Task<void> _bringUpTempTunnel(int run);
    QCoro::Task<void> _cancelActivation();

    void _switchTab(AuthTab tab);
    void _stopTimers();
    void _open(const QString& link);
    // Stops everything and reports the session, at most once.
    void _finish();
    // The form was reset (tab change, cancel, time-out): replies of calls started before are dropped.
    bool _current(int epoch) const { return epoch == _epoch && !_finished; }

    enum class PollKind { none, telegram, activation };

    bool _loginFirst = false;
    bool _resumeActivationMode = false;

    AuthTab _tab = AuthTab::Reg;
    QString _name;
    QString _email;
    QString _password;
    QString _code;
    QString _invite;
    bool _showInvite = false;
    bool _obscure = true;
    bool _tgWaiting = false;
    std::optional<QString> _tgNonce;
    std::optional<QString> _tgLink;
    QTimer _tgTimeout;
    bool _linkFailed = false;
    LinkFallback _unopened;
    bool _activating = false;
    std::optional<QString> _activateLink;
    std::optional<QString> _tunnelNote;
    QTimer _poll;
    PollKind _pollKind = PollKind::none;
    bool _emailCodeMode = false;
    bool _emailCodeSent = false;

    int _epoch = 0;
    // Counts activations shown and cancelled: a reply of an earlier one is dropped.
    int _activationRun = 0;
    bool _cancelling = false;
    bool _started = false;
    bool _finished = false;
};

} // namespace mirvalo
