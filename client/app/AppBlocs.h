#pragma once

// Registers how each feature's state machine is built. Called once by BrindlowApp before any page looks one up.
void registerAppBlocs();
