#pragma once

#include "core/network/ApiTypes.h"
#include "core/network/TransportError.h"

#include <QCoroTask>
#include <QObject>

class QNetworkAccessManager;

// The one configured HTTP client of the process. Requests pass TokenInterceptor,
// RetryInterceptor and LogInterceptor; statuses 200–399 are answers, everything
// else raises TransportError.
class ApiClient : public QObject
{
    Q_OBJECT

public:
    // Created at first demand, never replaced or closed.
    static ApiClient &instance();
    static bool exists();

    QCoro::Task<ApiResponse> request(ApiRequest request);

    QCoro::Task<ApiResponse> get(const QString &path, const QueryParams &query = {});
    QCoro::Task<ApiResponse> post(const QString &path, std::optional<RequestBody> body = {});
    QCoro::Task<ApiResponse> put(const QString &path, std::optional<RequestBody> body = {});
    QCoro::Task<ApiResponse> del(const QString &path, const QueryParams &query = {},
                                 std::optional<RequestBody> body = {});

    QNetworkAccessManager *networkAccessManager() const { return m_manager; }

private:
    ApiClient();
    // One attempt on the wire, without interceptors.
    QCoro::Task<ApiResponse> _send(ApiRequest request);

    QNetworkAccessManager *m_manager;
};
