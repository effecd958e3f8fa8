// Whether the operating system saves the XMM registers across task
// switches, asked of the platform where CPUID cannot tell (a system that
// does not use XSAVE).
#pragma once

bool OsSavesXmmState();
