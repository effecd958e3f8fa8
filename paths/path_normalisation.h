// Full paths in the form the platform's file system resolves them to, and
// the containment of a target below a folder. Names from an archive reach
// the platform only through a path checked here: the platform's own
// normalisation (trailing dots and spaces, '.' and '..') could otherwise
// turn a name that looks contained into one outside the folder.
#pragma once
#include <cstddef>

// Lexical normalisation of a path: separators collapsed, trailing dots and
// spaces of every component dropped, '.' removed, '..' removing the
// component before it (never the root), no separator at the end unless the
// path is its root. False when the result does not fit, or a component is
// made only of dots and spaces other than '.' and '..' (the platform reads
// such a component as '.' in one place and '..' in another).
bool NormalisePath(const char* path, char* out, std::size_t capacity);

// ResolveFullPath (the platform's own resolution; an empty path stands for
// the current folder), then NormalisePath on its result.
bool ResolvePath(const char* path, char* out, std::size_t capacity);

// True for a name the platform opens as a device in every folder: CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 (also with the superscript digits
// 1 to 3), in any case, with or without an extension, with trailing dots
// or spaces ('NUL .txt', 'com1.log', 'Aux').
bool IsReservedDeviceName(const char* component, std::size_t length);

// Resolves target and requires it to lie inside the resolved folder (the
// folder and a separator as its prefix), or to be the folder itself when
// mayBeFolder; the part below the folder must hold no ':' and no device
// name. Writes the resolved target into out. False, with out emptied, when
// it is not contained or does not fit.
bool ResolveContainedPath(const char* folder, const char* target, bool mayBeFolder, char* out,
                          std::size_t capacity);
