#include "app/AppBlocs.h"

#include "app/BrindlowApp.h"

// One line per state machine, added with its feature, for example:
//     BrindlowApp::registerBloc<AuthBloc>([] { return new AuthBloc(...); });
// A page then reaches it with BrindlowApp::instance()->bloc<AuthBloc>().
void registerAppBlocs() { }
