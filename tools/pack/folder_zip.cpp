// A folder becomes a ZIP through libzip. The file list is taken before the
// archive is written, so an output inside the folder never packs itself.
#include "tools/pack/folder_zip.h"

#include <iconv.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The end-of-central-directory record of an archive without entries
// (APPNOTE 4.3.16): signature, then eighteen zero bytes. libzip writes no
// file at all for an empty archive.
constexpr unsigned char EMPTY_ARCHIVE[22] = {'P', 'K', 5, 6};

struct Item {
    std::string name;  // relative, '/' separated, folders ending in '/'
    fs::path path;
    bool folder;
};

std::uint16_t EncryptionMethod(ZipEncryption kind) {
    switch (kind) {
        case ZipEncryption::Aes256: return ZIP_EM_AES_256;
        case ZipEncryption::Aes192: return ZIP_EM_AES_192;
        case ZipEncryption::Aes128: return ZIP_EM_AES_128;
        case ZipEncryption::ZipCrypto: return ZIP_EM_TRAD_PKWARE;
        case ZipEncryption::None: break;
    }
    return ZIP_EM_NONE;
}

bool IsSkipped(const fs::path& path, const std::vector<std::string>& skipPaths) {
    std::error_code error;
    for (const std::string& skip : skipPaths)
        if (fs::equivalent(path, skip, error)) return true;
    return false;
}

std::string ListFolder(const fs::path& root, const std::vector<std::string>& skipPaths,
                       std::vector<Item>* items) {
    std::error_code error;
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    if (error) return "cannot read folder " + root.string() + ": " + error.message();
    for (auto end = fs::recursive_directory_iterator(); walk != end; walk.increment(error)) {
        if (error) return "cannot read folder " + root.string() + ": " + error.message();
        const fs::directory_entry& entry = *walk;
        std::string name = fs::relative(entry.path(), root).generic_string();
        if (entry.is_symlink(error) && entry.is_directory(error)) {
            std::fprintf(stderr, "zelto-pack: warning: skipping linked folder %s\n", name.c_str());
            walk.disable_recursion_pending();
        } else if (entry.is_directory(error)) {
            items->push_back({name + "/", entry.path(), true});
        } else if (entry.is_regular_file(error)) {
            if (!IsSkipped(entry.path(), skipPaths)) items->push_back({name, entry.path(), false});
        } else {
            std::fprintf(stderr, "zelto-pack: warning: skipping %s (not a file or folder)\n", name.c_str());
        }
    }
    std::sort(items->begin(), items->end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    return "";
}

// Entry names are stored in the OEM code page, code page 437, because that
// is how the stub reads every name; a name that has no such form is refused.
bool ToCodePage437(const std::string& name, std::string* out) {
    iconv_t convert = iconv_open("CP437", "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = name;
    std::string result(name.size() * 2 + 4, '\0');
    char* inPtr = &in[0];
    std::size_t inLeft = in.size();
    char* outPtr = &result[0];
    std::size_t outLeft = result.size();
    bool ok = iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(convert);
    if (!ok) return false;
    result.resize(result.size() - outLeft);
    *out = result;
    return true;
}

std::string ZipProblem(zip_t* archive, const std::string& what) {
    return what + ": " + zip_strerror(archive);
}

}  // namespace

std::string ZipFolder(const std::string& folder, const std::string& zipPath, const ZipOptions& options) {
    std::vector<Item> items;
    std::string problem = ListFolder(folder, options.skipPaths, &items);
    if (!problem.empty()) return problem;

    if (items.empty()) {
        std::FILE* out = std::fopen(zipPath.c_str(), "wb");
        if (!out) return "cannot write " + zipPath;
        bool ok = std::fwrite(EMPTY_ARCHIVE, 1, sizeof EMPTY_ARCHIVE, out) == sizeof EMPTY_ARCHIVE;
        ok = std::fclose(out) == 0 && ok;
        return ok ? "" : "cannot write " + zipPath;
    }

    std::uint16_t method = EncryptionMethod(options.encryption);
    if (method != ZIP_EM_NONE && !zip_encryption_method_supported(method, 1))
        return "this libzip cannot write the chosen encryption";

    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t detail;
        zip_error_init_with_code(&detail, error);
        std::string text = "cannot create " + zipPath + ": " + zip_error_strerror(&detail);
        zip_error_fini(&detail);
        return text;
    }
    for (const Item& item : items) {
        std::string name;
        if (!ToCodePage437(item.name, &name)) {
            problem = "the name " + item.name + " has characters a ZIP entry name cannot hold";
            break;
        }
        if (item.folder) {
            if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_CP437) < 0) {
                problem = ZipProblem(archive, "cannot add folder " + item.name);
                break;
            }
            continue;
        }
        zip_source_t* source = zip_source_file(archive, item.path.c_str(), 0, -1);
        if (!source) {
            problem = ZipProblem(archive, "cannot read " + item.path.string());
            break;
        }
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_CP437);
        if (index < 0) {
            zip_source_free(source);
            problem = ZipProblem(archive, "cannot add " + item.name);
            break;
        }
        zip_uint64_t at = static_cast<zip_uint64_t>(index);
        zip_int32_t compression = options.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        // libzip's deflate knows levels up to 9.
        zip_uint32_t level = options.store ? 0 : static_cast<zip_uint32_t>(std::min(options.level, 9));
        if (zip_set_file_compression(archive, at, compression, level) < 0) {
            problem = ZipProblem(archive, "cannot set compression of " + item.name);
            break;
        }
        if (method != ZIP_EM_NONE &&
            zip_file_set_encryption(archive, at, method, options.password.c_str()) < 0) {
            problem = ZipProblem(archive, "cannot encrypt " + item.name);
            break;
        }
    }
    if (!problem.empty()) {
        zip_discard(archive);
        return problem;
    }
    if (zip_close(archive) < 0) {
        problem = ZipProblem(archive, "cannot write " + zipPath);
        zip_discard(archive);
        return problem;
    }
    return "";
}
