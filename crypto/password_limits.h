// What a password is, for every program that reads or writes one: the UTF-8
// bytes of its text, whatever the machine's code pages (Info-ZIP zip and
// bsdtar encrypt with the bytes they are given, UTF-8 under every usual
// locale; 7-Zip writes no other password than plain ASCII, where every
// encoding agrees), and at most PASSWORD_MAX_BYTES of them.
#pragma once
#include <cstddef>

// The dialog passes on the first PASSWORD_MAX_BYTES bytes of what was typed
// (whole characters); zelto-pack refuses a longer password, so no archive
// it makes needs more than the dialog can give.
constexpr std::size_t PASSWORD_MAX_BYTES = 249;
