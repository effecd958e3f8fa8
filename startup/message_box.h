// The modal message box of start-up and of the result messages. On win32 the
// platform's message box; elsewhere the message goes to standard error.
#pragma once
#include <cstdint>

// Buttons and icons, as the platform's message-box style bits.
constexpr std::uint32_t MESSAGE_BUTTONS_OK = 0x0;
constexpr std::uint32_t MESSAGE_BUTTONS_OK_CANCEL = 0x1;
constexpr std::uint32_t MESSAGE_BUTTONS_YES_NO = 0x4;
constexpr std::uint32_t MESSAGE_ICON_QUESTION = 0x20;
constexpr std::uint32_t MESSAGE_ICON_WARNING = 0x30;
constexpr std::uint32_t MESSAGE_ICON_INFORMATION = 0x40;

// Answers, as the platform's button identifiers.
constexpr int MESSAGE_ANSWER_OK = 1;
constexpr int MESSAGE_ANSWER_CANCEL = 2;
constexpr int MESSAGE_ANSWER_YES = 6;
constexpr int MESSAGE_ANSWER_NO = 7;

// Shows a message with no owner window; a null caption leaves the platform's
// default caption. Gives the button pressed.
int ShowMessageBox(const char* text, const char* caption, std::uint32_t style);

// Tests install a sink that receives every message instead of the platform;
// nullptr restores the platform.
using MessageSink = int (*)(const char* text, const char* caption, std::uint32_t style);
void SetMessageSink(MessageSink sink);

// The platform call itself (message_box_win32.cpp / message_box_posix.cpp),
// with an owner window where the dialogs have one.
int PlatformMessageBox(const char* text, const char* caption, std::uint32_t style, void* owner = nullptr);
