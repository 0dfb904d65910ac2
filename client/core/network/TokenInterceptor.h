#pragma once

#include "core/network/ApiTypes.h"

// Adds the bearer token (read afresh for every request) and the JSON content type.
class TokenInterceptor
{
public:
    static void onRequest(ApiRequest &request);
};
