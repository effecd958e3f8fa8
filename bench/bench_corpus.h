// The data the codec benchmarks decode: text, machine code and bytes that do
// not compress, 4 MiB each, the same on every run of a machine.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace bench_corpus {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::size_t CORPUS_SIZE = 4u << 20;

inline Bytes ReadFile(const fs::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

// Text: the licence texts and manual pages of the system, else words.
inline Bytes TextCorpus() {
    Bytes text;
    for (const char* folder : {"/usr/share/common-licenses", "/usr/share/doc/cmake"}) {
        std::error_code error;
        for (const auto& item : fs::recursive_directory_iterator(folder, error)) {
            if (!item.is_regular_file() || item.path().extension() == ".gz") continue;
            const Bytes part = ReadFile(item.path(), CORPUS_SIZE);
            text.insert(text.end(), part.begin(), part.end());
            if (text.size() >= CORPUS_SIZE) break;
        }
    }
    std::mt19937 random(1);
    static const char* const WORDS[] = {"the ", "archive ", "is ", "extracted ", "into ", "a ",
                                        "folder ", "chosen ", "by ", "user ", ".\n"};
    while (text.size() < CORPUS_SIZE) {
        const char* w = WORDS[random() % 11];
        text.insert(text.end(), w, w + std::strlen(w));
    }
    text.resize(CORPUS_SIZE);
    return text;
}

// Binary: machine code, this very program.
inline Bytes BinaryCorpus() {
    Bytes code = ReadFile("/proc/self/exe", CORPUS_SIZE);
    for (const char* extra : {"/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"}) {
        if (code.size() >= CORPUS_SIZE) break;
        const Bytes part = ReadFile(extra, CORPUS_SIZE - code.size());
        code.insert(code.end(), part.begin(), part.end());
    }
    return code;
}

// Machine code from system files alone, the same bytes for a native
// program and for one under wine (whose /proc/self/exe is wine's).
inline Bytes SystemCodeCorpus() {
    Bytes code;
    for (const char* file : {"/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"}) {
        if (code.size() >= CORPUS_SIZE) break;
        const Bytes part = ReadFile(file, CORPUS_SIZE - code.size());
        code.insert(code.end(), part.begin(), part.end());
    }
    return code;
}

// Already compressed: random bytes, which deflate stores or barely codes.
inline Bytes CompressedCorpus() {
    std::mt19937_64 random(2);
    Bytes bytes(CORPUS_SIZE);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

}  // namespace bench_corpus
