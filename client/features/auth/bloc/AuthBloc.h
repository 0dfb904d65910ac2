#pragma once

#include "core/bloc/Bloc.h"
#include "domain/repositories/AuthRepository.h"
#include "features/auth/bloc/AuthEvent.h"
#include "features/auth/bloc/AuthState.h"

#include <chrono>
#include <memory>
#include <optional>

// Everything about signing in: pages send events, the machine calls the repository and publishes states. It also
// runs the resend countdown after a code has been sent: AuthCaptchaSent 60, 59, ... 0, one tick per interval.
class AuthBloc : public Bloc<AuthState, AuthEvent>
{
    Q_OBJECT

public:
    static constexpr int countdownSeconds = 60;

    explicit AuthBloc(std::unique_ptr<AuthRepository> repository, QObject *parent = nullptr);

    AuthRepository &repository() const { return *m_repository; }

    // Stops a running countdown: no further AuthCaptchaSent from it; the current state stays.
    void cancelCaptchaCountdown();
    std::optional<int> countdownRemaining() const { return m_remaining; }

    // One countdown step (1 second). Tests shorten it; the waiting itself goes through BlocBase::setDelay.
    void setTickInterval(std::chrono::milliseconds interval) { m_tickInterval = interval; }
    std::chrono::milliseconds tickInterval() const { return m_tickInterval; }

protected:
    QCoro::Task<void> onEvent(AuthEvent event) override;

private:
    QCoro::Task<void> _handle(AuthLoginWithPhoneEvent event);
    QCoro::Task<void> _handle(AuthFastLoginEvent event);
    QCoro::Task<void> _handle(AuthRegisterWithPhoneEvent event);
    QCoro::Task<void> _handle(AuthRegisterByEmailEvent event);
    QCoro::Task<void> _handle(AuthSendCaptchaEvent event);
    QCoro::Task<void> _handle(AuthCheckAndSendCaptchaEvent event);
    QCoro::Task<void> _handle(AuthSendEmailCaptchaEvent event);
    QCoro::Task<void> _handle(AuthSetPasswordEvent event);
    QCoro::Task<void> _handle(AuthChangePasswordEvent event);
    QCoro::Task<void> _handle(AuthGetUserInfoEvent event);
    QCoro::Task<void> _handle(AuthLogoutEvent event);
    QCoro::Task<void> _handle(AuthCheckTokenEvent event);

    // Publishes `success` or the failure of `result`.
    template<typename T>
    void _emitOutcome(const Result<T> &result, AuthState success);
    // Publishes the failure of `result`, if it failed; true then.
    template<typename T>
    bool _emitFailure(const Result<T> &result);
    // Runs on after the handler that started it; every running countdown ticks the one shared counter.
    QCoro::Task<void> _startCountdown();

    std::unique_ptr<AuthRepository> m_repository;
    std::optional<int> m_remaining;
    std::chrono::milliseconds m_tickInterval{1000};
};
