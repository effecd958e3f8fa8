// Shared pieces of the start-up tests: language texts built in code, files
// written through the engine's file layer in a private temporary folder, and
// a message sink that keeps the last message instead of showing it.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "paths/bounded_text.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"
#include "paths/system_folders.h"
#include "startup/language_texts.h"
#include "startup/message_box.h"

namespace startup_test {

// The texts of a language, key n of "data" is texts[n]; an empty entry is
// left out of the file. Sample values where a test reads them.
struct LanguageFile {
    std::string description = "Deutsch";
    std::vector<std::string> texts;

    LanguageFile() : texts(LANGUAGE_TEXT_COUNT) {
        for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) texts[n] = "Text " + std::to_string(n);
        texts[13] = "%s: %lu Datei(en)/Ordner entpackt/getestet.";
        texts[34] = "signed by %s, %s, %s, %s";
        texts[35] = "Pr\xFC" "fsummenfehler.";
        texts[36] = "Der Zugriff auf eine Datei wurde vom System verweigert.";
        texts[37] = "Das Archiv ist anscheinend kein g\xFCltiges Archiv.";
        texts[38] = "Zu wenig Speicher.";
        texts[39] = "Das Archiv enth\xE4lt ung\xFCltige Daten.";
        texts[40] = "Das Archiv ist mit einem Kennwort gesch\xFCtzt.";
        texts[41] = "Diskette oder Festplatte ist voll.";
        texts[42] = "Abbruch durch Anwender.";
        texts[43] = "Die Datei '%s' konnte nicht ausgef\xFChrt werden.";
        texts[44] = "Fehler (%u) in %s.";
        texts[50] = "Information";
    }

    std::string Render() const {
        std::string out = "[description]\r\n0=" + description + "\r\n\r\n[data]\r\n";
        for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n)
            if (!texts[n].empty()) out += std::to_string(n) + "=" + texts[n] + "\r\n";
        return out;
    }
};

// A private folder below the temporary folder, in engine path form with a
// trailing backslash; removed files are the tests' own business.
inline std::string TestFolder() {
    static std::string folder;
    if (folder.empty()) {
        char temp[PATH_CAPACITY];
        GetTempFolder(temp, sizeof temp);
        char name[64];
        // Distinct per process: the native and sanitizer runs share /tmp, and
        // two wine runs of the same program share its addresses and may
        // start within one second, so the clock's finest count goes in too.
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        std::uintptr_t mix = reinterpret_cast<std::uintptr_t>(&folder) ^ static_cast<std::uintptr_t>(std::time(nullptr)) ^
                             static_cast<std::uintptr_t>(ticks);
        FormatText(name, sizeof name, "zelto-startup-%lu\\", static_cast<unsigned long>(mix));  // the formatter has no %x
        folder = std::string(temp) + name;
        CreatePath(folder.c_str());
    }
    return folder;
}

inline bool WriteFileBytes(const std::string& path, const void* data, std::size_t size) {
    FileHandle file = FileOpen(path.c_str(), "wb");
    if (file == INVALID_FILE_HANDLE) return false;
    bool ok = size == 0 || FileWrite(file, data, static_cast<std::uint32_t>(size)) == static_cast<std::int32_t>(size);
    FileClose(file);
    return ok;
}

inline bool WriteFileText(const std::string& path, const std::string& text) {
    return WriteFileBytes(path, text.data(), text.size());
}

// The last message shown, and how many there were.
struct ShownMessage {
    std::string text;
    std::string caption;
    bool hasCaption = false;
    std::uint32_t style = 0;
    int count = 0;
};

inline ShownMessage& LastMessage() {
    static ShownMessage message;
    return message;
}

inline int KeepMessage(const char* text, const char* caption, std::uint32_t style) {
    ShownMessage& m = LastMessage();
    m.text = text ? text : "";
    m.hasCaption = caption != nullptr;
    m.caption = caption ? caption : "";
    m.style = style;
    ++m.count;
    return MESSAGE_ANSWER_OK;
}

// Installs the sink for one test and clears what it kept.
struct MessageCapture {
    MessageCapture() {
        LastMessage() = ShownMessage();
        SetMessageSink(KeepMessage);
    }
    ~MessageCapture() { SetMessageSink(nullptr); }
};

}  // namespace startup_test
