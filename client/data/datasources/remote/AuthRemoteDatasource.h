#pragma once

#include "core/network/BaseResponse.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ApiClient;

// The service's user endpoints. Raises TransportError (from the shared client) and FormatException (an answer that
// is not the envelope, or whose data is not of the expected kind); the repository turns both into failures.
class AuthRemoteDatasource
{
public:
    // Without a client, the process-wide one is used.
    explicit AuthRemoteDatasource(ApiClient *client = nullptr);

    QCoro::Task<BaseResponse<QString>> loginWithPhone(QString account, std::optional<QString> password);
    QCoro::Task<BaseResponse<QString>> fastLogin(QString account, QString code);
    QCoro::Task<BaseResponse<QString>> registerWithPhone(QString phone, QString code, QString password,
                                                         QString confirmPassword, std::optional<QString> username);
    QCoro::Task<BaseResponse<QString>> registerByEmail(QString email, QString password, QString confirmPassword,
                                                       std::optional<QString> username);
    QCoro::Task<BaseResponse<bool>> sendCaptcha(QString phone, QString type);
    QCoro::Task<BaseResponse<EmptyResponse>> sendEmailCaptcha(QString email);
    QCoro::Task<BaseResponse<bool>> checkUserExist(QString phone);
    QCoro::Task<BaseResponse<EmptyResponse>> setPassword(QString phone, QString code, QString newPassword,
                                                         QString confirmPassword);
    QCoro::Task<BaseResponse<EmptyResponse>> changePassword(std::optional<QString> phone, std::optional<QString> email,
                                                            QString code, QString newPassword,
                                                            QString confirmPassword);
    QCoro::Task<BaseResponse<QString>> refreshToken();

private:
    ApiClient &_client() const;

    ApiClient *m_client;
};
