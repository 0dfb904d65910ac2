#include "app/AppBlocs.h"

#include "app/BrindlowApp.h"
#include "data/repositories/AccountRepositoryImpl.h"
#include "data/repositories/AuthRepositoryImpl.h"
#include "features/account/bloc/AccountBloc.h"
#include "features/auth/bloc/AuthBloc.h"

// One line per state machine, added with its feature, for example:
//     BrindlowApp::registerBloc<AuthBloc>([] { return new AuthBloc(...); });
// A page then reaches it with BrindlowApp::instance()->bloc<AuthBloc>().
void registerAppBlocs()
{
    BrindlowApp::registerBloc<AccountBloc>([] { return new AccountBloc(std::make_shared<AccountRepositoryImpl>()); });
    BrindlowApp::registerBloc<AuthBloc>([] { return new AuthBloc(std::make_unique<AuthRepositoryImpl>()); });
}
