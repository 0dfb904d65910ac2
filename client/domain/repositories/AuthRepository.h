/*
 * Declares the abstract auth interface the client codes against. Each operation is a QCoro task
 * that completes with a Result. The void ones report only success or failure, while checkUserExist
 * and checkTokenValid answer a bool, refreshToken the token text and getUserInfo a User.
 */
#pragma once

#include "core/error/Result.h"
#include "domain/entities/User.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Sign-in, registration, codes, passwords and the stored token. Operations never raise: every outcome is a Result.
class AuthRepository
{
public:
    // Virtual so that deleting an implementation through an AuthRepository pointer runs that
    // implementation's own destructor.
    virtual ~AuthRepository() = default;

    // password is optional, so a call may send the account without one.
    virtual QCoro::Task<Result<void>> loginWithPhone(QString account, std::optional<QString> password) = 0;
    virtual QCoro::Task<Result<void>> fastLogin(QString account, QString code) = 0;
    virtual QCoro::Task<Result<void>> registerWithPhone(QString phone, QString code, QString password,
                                                        QString confirmPassword, std::optional<QString> username) = 0;
    virtual QCoro::Task<Result<void>> registerByEmail(QString email, QString password, QString confirmPassword,
                                                      std::optional<QString> username) = 0;
    virtual QCoro::Task<Result<void>> sendCaptcha(QString phone, QString type) = 0;
    virtual QCoro::Task<Result<void>> sendEmailCaptcha(QString email) = 0;
    virtual QCoro::Task<Result<bool>> checkUserExist(QString phone) = 0;
    virtual QCoro::Task<Result<void>> setPassword(QString phone, QString code, QString newPassword,
                                                  QString confirmPassword) = 0;
    virtual QCoro::Task<Result<void>> changePassword(std::optional<QString> phone, std::optional<QString> email,
                                                     QString code, QString newPassword, QString confirmPassword) = 0;
    // Unlike the sign-in calls, which answer void, this one also hands the caller the token text.
    virtual QCoro::Task<Result<QString>> refreshToken() = 0;

    // Local only: no request is sent.
    virtual QCoro::Task<Result<bool>> checkTokenValid() = 0;
    virtual QCoro::Task<Result<User>> getUserInfo() = 0;
    virtual QCoro::Task<Result<void>> logout() = 0;
};
