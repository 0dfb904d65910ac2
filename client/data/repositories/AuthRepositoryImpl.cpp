/*
 * Implements authentication on top of the remote and local data sources. Remote calls are awaited
 * through one guard that turns every thrown error into a failed Result, and a successful sign-in
 * or refresh stores the returned token. Sign-in calls need a token in the reply, while
 * acknowledgement calls need only the success flag. The token check, user info and logout work
 * from the stored token without calling the service, and user info is decoded from the token
 * itself. Errors become StorageFailure in the token check and logout, and BusinessFailure or the
 * transport mapping elsewhere.
 */
#include "data/repositories/AuthRepositoryImpl.h"

#include "core/error/AppException.h"
#include "core/error/ErrorHandler.h"
#include "core/utils/JwtUtils.h"
#include "core/utils/StorageUtils.h"

#include <QDebug>

namespace {

// Keeps the service's message and code for a refused call.
template<typename T>
BusinessFailure refusal(const BaseResponse<T> &response)
{
    return BusinessFailure(response.msg, response.code);
}

QString textOf(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

// One mapping for every remote operation: the transport's own failure, a Failure raised on the way (the store),
// or the text of any other error without a code.
template<typename T, typename Body>
QCoro::Task<Result<T>> guarded(Body body)
{
    try {
        co_return co_await body();
    } catch (const TransportError &error) {
        // Placed ahead of the two general clauses so that transport errors keep the handler's
        // mapping.
        co_return Result<T>(ErrorHandler::handleTransportError(error));
    } catch (const Failure &failure) {
        // A Failure thrown inside the body keeps only its message; its kind and any code are
        // replaced by a plain BusinessFailure.
        co_return Result<T>(BusinessFailure(failure.message()));
    } catch (const std::exception &error) {
        co_return Result<T>(BusinessFailure(textOf(error)));
    }
}

} // namespace

AuthRepositoryImpl::AuthRepositoryImpl(AuthRemoteDatasource remote, AuthLocalDatasource local)
    : m_remote(std::move(remote)), m_local(local)
{
}

// Awaits a remote task that has already been created. The lambda captures it by reference, which
// holds because this frame stays suspended on guarded until the lambda's task completes.
QCoro::Task<Result<void>> AuthRepositoryImpl::_signIn(QCoro::Task<BaseResponse<QString>> call)
{
    co_return co_await guarded<void>([&call]() -> QCoro::Task<Result<void>> {
        const BaseResponse<QString> response = co_await std::move(call);
        // A success without a token counts as a refusal, and nothing is stored in that case.
        if (!response.isSuccess() || !response.data)
            co_return Result<void>(refusal(response));
        // The token is saved only after the reply checks out. If saving throws, guarded catches it
        // and the sign-in reports failure even though the service accepted it.
        StorageUtils::saveToken(*response.data);
        co_return Result<void>();
    });
}

template<typename T>
QCoro::Task<Result<void>> AuthRepositoryImpl::_acknowledge(QCoro::Task<BaseResponse<T>> call)
{
    // Only the success flag matters here: the data is ignored, so a success whose boolean data is
    // false still counts as acknowledged.
    co_return co_await guarded<void>([&call]() -> QCoro::Task<Result<void>> {
        const BaseResponse<T> response = co_await std::move(call);
        if (!response.isSuccess())
            co_return Result<void>(refusal(response));
        co_return Result<void>();
    });
}

QCoro::Task<Result<void>> AuthRepositoryImpl::loginWithPhone(QString account, std::optional<QString> password)
{
    co_return co_await _signIn(m_remote.loginWithPhone(std::move(account), std::move(password)));
}

QCoro::Task<Result<void>> AuthRepositoryImpl::fastLogin(QString account, QString code)
{
    co_return co_await _signIn(m_remote.fastLogin(std::move(account), std::move(code)));
}

QCoro::Task<Result<void>> AuthRepositoryImpl::registerWithPhone(QString phone, QString code, QString password,
                                                                QString confirmPassword,
                                                                std::optional<QString> username)
{
    co_return co_await _signIn(m_remote.registerWithPhone(std::move(phone), std::move(code), std::move(password),
                                                          std::move(confirmPassword), std::move(username)));
}

QCoro::Task<Result<void>> AuthRepositoryImpl::registerByEmail(QString email, QString password,
                                                              QString confirmPassword,
                                                              std::optional<QString> username)
{
    co_return co_await _signIn(m_remote.registerByEmail(std::move(email), std::move(password),
                                                        std::move(confirmPassword), std::move(username)));
}

QCoro::Task<Result<void>> AuthRepositoryImpl::sendCaptcha(QString phone, QString type)
{
    co_return co_await _acknowledge(m_remote.sendCaptcha(std::move(phone), std::move(type)));
}

QCoro::Task<Result<void>> AuthRepositoryImpl::sendEmailCaptcha(QString email)
{
    co_return co_await _acknowledge(m_remote.sendEmailCaptcha(std::move(email)));
}

QCoro::Task<Result<bool>> AuthRepositoryImpl::checkUserExist(QString phone)
{
    // A successful reply without data reads as false, so the user is taken as not existing.
    auto call = m_remote.checkUserExist(std::move(phone));
    co_return co_await guarded<bool>([&call]() -> QCoro::Task<Result<bool>> {
        const BaseResponse<bool> response = co_await std::move(call);
        if (!response.isSuccess())
            co_return Result<bool>(refusal(response));
        co_return Result<bool>(response.data.value_or(false));
    });
}

QCoro::Task<Result<void>> AuthRepositoryImpl::setPassword(QString phone, QString code, QString newPassword,
                                                          QString confirmPassword)
{
    co_return co_await _acknowledge(m_remote.setPassword(std::move(phone), std::move(code), std::move(newPassword),
                                                         std::move(confirmPassword)));
}

QCoro::Task<Result<void>> AuthRepositoryImpl::changePassword(std::optional<QString> phone,
                                                             std::optional<QString> email, QString code,
                                                             QString newPassword, QString confirmPassword)
{
    co_return co_await _acknowledge(m_remote.changePassword(std::move(phone), std::move(email), std::move(code),
                                                            std::move(newPassword), std::move(confirmPassword)));
}

QCoro::Task<Result<QString>> AuthRepositoryImpl::refreshToken()
{
    auto call = m_remote.refreshToken();
    co_return co_await guarded<QString>([&call]() -> QCoro::Task<Result<QString>> {
        const BaseResponse<QString> response = co_await std::move(call);
        if (!response.isSuccess() || !response.data)
            co_return Result<QString>(refusal(response));
        // The new token replaces the stored one before it is returned to the caller.
        StorageUtils::saveToken(*response.data);
        co_return Result<QString>(*response.data);
    });
}

QCoro::Task<Result<bool>> AuthRepositoryImpl::checkTokenValid()
{
    try {
        // Answers from local storage alone, with no request to the service.
        co_return Result<bool>(m_local.hasToken());
    } catch (const Failure &failure) {
        co_return Result<bool>(StorageFailure(failure.message()));
    } catch (const std::exception &error) {
        co_return Result<bool>(StorageFailure(textOf(error)));
    }
}

QCoro::Task<Result<User>> AuthRepositoryImpl::getUserInfo()
{
    try {
        // Without a token the result is a BusinessFailure with code 401, so callers can treat it
        // like an unauthenticated reply.
        if (!m_local.hasToken()) {
            qDebug().noquote() << "not fund token!";
            co_return Result<User>(BusinessFailure(QStringLiteral("请先登录"), 401));
        }
        // The user is decoded from the stored token without asking the service. A token that
        // cannot be decoded raises FormatException, which the last clause reports as a
        // BusinessFailure with its text.
        const auto user = JwtUtils::parseUserFromToken(m_local.getToken().value_or(QString()));
        if (!user)
            throw FormatException(QStringLiteral("无法从登录凭证读取用户信息"));
        co_return Result<User>(*user);
    } catch (const TransportError &error) {
        co_return Result<User>(ErrorHandler::handleTransportError(error));
    } catch (const Failure &failure) {
        co_return Result<User>(BusinessFailure(failure.message()));
    } catch (const std::exception &error) {
        co_return Result<User>(BusinessFailure(textOf(error)));
    }
}

QCoro::Task<Result<void>> AuthRepositoryImpl::logout()
{
    try {
        // The phone is remembered before the token is cleared. A token that cannot be decoded, or
        // one without a phone or with an empty phone, skips this step and goes straight to
        // clearing.
        if (const auto token = m_local.getToken()) {
            const auto user = JwtUtils::parseUserFromToken(*token);
            if (user && user->phone && !user->phone->isEmpty())
                StorageUtils::saveLastAccount(*user->phone);
        }
        // Runs whether or not a token was found, so logout also succeeds when no one is signed in.
        m_local.clearToken();
        co_return Result<void>();
    } catch (const Failure &failure) {
        co_return Result<void>(StorageFailure(failure.message()));
    } catch (const std::exception &error) {
        co_return Result<void>(StorageFailure(textOf(error)));
    }
}
