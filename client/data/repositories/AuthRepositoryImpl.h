/*
 * Declares the concrete AuthRepository, which talks to the service through an AuthRemoteDatasource
 * and keeps session data in an AuthLocalDatasource. Remote calls come back as BaseResponse
 * envelopes. Each public operation hands its pending call to one of two private helpers, which
 * await it and turn the envelope into a Result. _signIn serves the calls whose data is a token
 * string and stores that token locally. _acknowledge accepts an envelope of any data type and
 * reports only success or failure.
 */
#pragma once

#include "data/datasources/local/AuthLocalDatasource.h"
#include "data/datasources/remote/AuthRemoteDatasource.h"
#include "domain/repositories/AuthRepository.h"

// Turns the user endpoints' envelopes into Results and keeps the token that sign-in, registration and refresh return.
class AuthRepositoryImpl : public AuthRepository
{
public:
    // Both datasources are taken by value, so each repository owns its own copies; the defaults
    // build fresh ones.
    AuthRepositoryImpl(AuthRemoteDatasource remote = AuthRemoteDatasource(), AuthLocalDatasource local = {});

    QCoro::Task<Result<void>> loginWithPhone(QString account, std::optional<QString> password) override;
    QCoro::Task<Result<void>> fastLogin(QString account, QString code) override;
    QCoro::Task<Result<void>> registerWithPhone(QString phone, QString code, QString password,
                                                QString confirmPassword, std::optional<QString> username) override;
    QCoro::Task<Result<void>> registerByEmail(QString email, QString password, QString confirmPassword,
                                              std::optional<QString> username) override;
    QCoro::Task<Result<void>> sendCaptcha(QString phone, QString type) override;
    QCoro::Task<Result<void>> sendEmailCaptcha(QString email) override;
    QCoro::Task<Result<bool>> checkUserExist(QString phone) override;
    QCoro::Task<Result<void>> setPassword(QString phone, QString code, QString newPassword,
                                          QString confirmPassword) override;
    QCoro::Task<Result<void>> changePassword(std::optional<QString> phone, std::optional<QString> email, QString code,
                                             QString newPassword, QString confirmPassword) override;
    QCoro::Task<Result<QString>> refreshToken() override;

    QCoro::Task<Result<bool>> checkTokenValid() override;
    QCoro::Task<Result<User>> getUserInfo() override;
    QCoro::Task<Result<void>> logout() override;

private:
    // Stores the token of a token-issuing answer; an answer without one is refused like any other.
    QCoro::Task<Result<void>> _signIn(QCoro::Task<BaseResponse<QString>> call);
    // Templated on the envelope's data type, so one helper serves every call whose data is
    // discarded.
    template<typename T>
    QCoro::Task<Result<void>> _acknowledge(QCoro::Task<BaseResponse<T>> call);

    AuthRemoteDatasource m_remote;
    AuthLocalDatasource m_local;
};
