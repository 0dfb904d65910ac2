/*
 * Routes each AuthEvent alternative to its own handler. A typical handler publishes AuthLoading,
 * awaits one or two repository calls and then publishes a success state or AuthFailure. After
 * every co_await it checks its guard and stops quietly if that tests false. Captcha handlers
 * finish by running the countdown, which keeps emitting AuthCaptchaSent after the handler's own
 * work is done. The token check chains validation, a user fetch and a refresh.
 */
#include "features/auth/bloc/AuthBloc.h"

AuthBloc::AuthBloc(std::unique_ptr<AuthRepository> repository, QObject *parent)
    : Bloc(AuthInitial{}, parent), m_repository(std::move(repository))
{
}

void AuthBloc::cancelCaptchaCountdown()
{
    // The countdown loop tests m_remaining after each wait, so clearing it ends the loop at its
    // next tick without emitting.
    m_remaining.reset();
}

QCoro::Task<void> AuthBloc::onEvent(AuthEvent event)
{
    // std::visit picks the _handle overload matching the event's type, so each alternative of
    // AuthEvent needs one or this will not compile.
    co_await std::visit([this](auto &&e) { return _handle(std::move(e)); }, std::move(event));
}

template<typename T>
void AuthBloc::_emitOutcome(const Result<T> &result, AuthState success)
{
    // The success state is built by the caller and published only when the result is ok.
    if (result.isOk())
        emitState(std::move(success));
    else
        emitState(AuthFailure{result.failure()});
}

template<typename T>
bool AuthBloc::_emitFailure(const Result<T> &result)
{
    // Returns true only after publishing the failure, so callers can simply co_return on true.
    if (result.isOk())
        return false;
    emitState(AuthFailure{result.failure()});
    return true;
}

QCoro::Task<void> AuthBloc::_handle(AuthLoginWithPhoneEvent event)
{
    // The guard is taken before the first await and tested after each one; once it tests false
    // nothing more is emitted.
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->loginWithPhone(event.account, event.password);
    if (!self)
        co_return;
    _emitOutcome(result, AuthLoginSuccess{});
}

QCoro::Task<void> AuthBloc::_handle(AuthFastLoginEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->fastLogin(event.account, event.code);
    if (!self)
        co_return;
    _emitOutcome(result, AuthLoginSuccess{});
}

QCoro::Task<void> AuthBloc::_handle(AuthRegisterWithPhoneEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->registerWithPhone(event.phone, event.code, event.password,
                                                                 event.confirmPassword, event.username);
    if (!self)
        co_return;
    _emitOutcome(result, AuthRegisterSuccess{});
}

QCoro::Task<void> AuthBloc::_handle(AuthRegisterByEmailEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result =
        co_await m_repository->registerByEmail(event.email, event.password, event.confirmPassword, event.username);
    if (!self)
        co_return;
    _emitOutcome(result, AuthRegisterSuccess{});
}

QCoro::Task<void> AuthBloc::_handle(AuthSendCaptchaEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->sendCaptcha(event.phone, event.type);
    if (!self)
        co_return;
    // A failed send publishes AuthFailure and starts no countdown.
    if (_emitFailure(result))
        co_return;
    co_await _startCountdown();
}

QCoro::Task<void> AuthBloc::_handle(AuthCheckAndSendCaptchaEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto exists = co_await m_repository->checkUserExist(event.phone);
    if (!self)
        co_return;
    if (_emitFailure(exists))
        co_return;
    // An existing phone ends here with AuthUserAlreadyRegistered, and no code is requested.
    if (exists.value()) {
        emitState(AuthUserAlreadyRegistered{event.phone});
        co_return;
    }
    // This is a second await, so the guard is checked again below.
    const auto sent = co_await m_repository->sendCaptcha(event.phone, QStringLiteral("register"));
    if (!self)
        co_return;
    if (_emitFailure(sent))
        co_return;
    co_await _startCountdown();
}

QCoro::Task<void> AuthBloc::_handle(AuthSendEmailCaptchaEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->sendEmailCaptcha(event.email);
    if (!self)
        co_return;
    if (_emitFailure(result))
        co_return;
    co_await _startCountdown();
}

QCoro::Task<void> AuthBloc::_handle(AuthSetPasswordEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result =
        co_await m_repository->setPassword(event.phone, event.code, event.newPassword, event.confirmPassword);
    if (!self)
        co_return;
    _emitOutcome(result, AuthPasswordSetSuccess{});
}

QCoro::Task<void> AuthBloc::_handle(AuthChangePasswordEvent event)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->changePassword(event.phone, event.email, event.code,
                                                              event.newPassword, event.confirmPassword);
    if (!self)
        co_return;
    _emitOutcome(result, AuthPasswordSetSuccess{});
}

QCoro::Task<void> AuthBloc::_handle(AuthGetUserInfoEvent)
{
    // Every shell asks once; while something else is running the answer would only interleave with it.
    if (isState<AuthLoading>(state()))
        co_return;
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->getUserInfo();
    if (!self)
        co_return;
    // Unlike _emitOutcome, the success state carries the loaded user.
    if (result.isOk())
        emitState(AuthUserInfoLoaded{result.value()});
    else
        emitState(AuthFailure{result.failure()});
}

QCoro::Task<void> AuthBloc::_handle(AuthLogoutEvent)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto result = co_await m_repository->logout();
    if (!self)
        co_return;
    _emitOutcome(result, AuthLoggedOut{});
}

QCoro::Task<void> AuthBloc::_handle(AuthCheckTokenEvent)
{
    auto self = guard();
    emitState(AuthLoading{});
    const auto valid = co_await m_repository->checkTokenValid();
    if (!self)
        co_return;
    // Both a failed check and a false answer become AuthTokenInvalid; this path never publishes
    // AuthFailure.
    if (valid.isFailure() || !valid.value()) {
        emitState(AuthTokenInvalid{});
        co_return;
    }
    const auto user = co_await m_repository->getUserInfo();
    if (!self)
        co_return;
    // A valid token whose user cannot be loaded is also treated as invalid.
    if (user.isFailure()) {
        emitState(AuthTokenInvalid{});
        co_return;
    }
    emitState(AuthTokenValid{user.value()});
    // The refreshed token is stored by the repository; its outcome changes no state.
    co_await m_repository->refreshToken();
}

QCoro::Task<void> AuthBloc::_startCountdown()
{
    auto self = guard();
    // The counter starts at 60, and each tick emits one step: 60, 59, ... 0, which is 61 states
    // over 60 ticks.
    m_remaining = countdownSeconds;
    emitState(AuthCaptchaSent{countdownSeconds});
    while (m_remaining && *m_remaining > 0) {
        co_await delay(m_tickInterval);
        // Stops without emitting if the bloc is gone, closed, or the countdown was cancelled
        // (m_remaining reset).
        if (!self || isClosed() || !m_remaining)
            co_return;
        m_remaining = *m_remaining - 1;
        emitState(AuthCaptchaSent{*m_remaining});
    }
    // After reaching 0 the counter is cleared, so countdownRemaining() reports nothing once a
    // countdown has finished.
    if (m_remaining && *m_remaining <= 0)
        m_remaining.reset();
}
