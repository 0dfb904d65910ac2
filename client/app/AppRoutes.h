#pragma once

class Navigator;

// The route table: every named page of the client and the factory that builds it from its argument.
class AppRoutes
{
public:
    AppRoutes() = delete;

    static void install(Navigator &navigator);
};
