// The containment of a target below a folder, decided on the paths as the
// platform resolves them (paths/full_path.h), and the device names the
// platform opens in every folder. Names from an archive reach the platform
// only through a path checked here: its own resolution ('..', trailing dots
// and spaces) could otherwise turn a name that looks contained into one
// outside the folder.
#pragma once
#include <cstddef>

// True for a name the platform opens as a device in every folder: CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with or without an
// extension, with trailing dots or spaces ('NUL .txt', 'com1.log', 'Aux').
bool IsReservedDeviceName(const char* component, std::size_t length);

// Whether path, resolved, lies inside folder (empty: the current folder),
// resolved: the folder and a separator are its prefix, compared with case;
// 'dest\' itself is inside, 'dest' and 'destx' are not (the rule and its
// reasons: PartBelowFolder in path_containment.cpp).
bool IsInsideFolder(const char* path, const char* folder);

// Resolves folder and target and requires the target to lie inside the
// folder as IsInsideFolder does. The part below the folder must hold no
// ':', no device name and no component of dots and spaces alone. Writes the resolved target into out (which may
// be target itself) only when it gives true; false when the target is not
// contained or does not fit.
bool ResolveContainedPath(const char* folder, const char* target, char* out, std::size_t capacity);
