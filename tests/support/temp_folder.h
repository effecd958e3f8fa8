// A fresh temporary folder for one test, removed with everything in it when
// the object goes. Paths are in the engine's form on both targets.
#pragma once
#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Engine path of the folder, without a trailing backslash.
    const char* Path() const;
    // Path() + '\' + relative (relative in engine form).
    std::string Join(const char* relative) const;

private:
    std::string hostPath_;
    std::string enginePath_;
};

// The host path of an engine path, for checking results with the host's own calls.
std::string HostOf(const std::string& enginePath);

// The first 64 KiB of a file read through the engine's file layer, or
// "<missing>" when it cannot be opened.
std::string ReadEngineText(const std::string& enginePath);
