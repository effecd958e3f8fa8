// A folder becomes a ZIP through libzip. The file list is taken before the
// archive is written, so an output inside the folder never packs itself.
#include "tools/pack/folder_zip.h"

#include "tools/pack/deflate_zip.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/code_page.h"
#include "tools/pack/host_files.h"

namespace {

// The end-of-central-directory record of an archive without entries
// (APPNOTE 4.3.16): signature, then eighteen zero bytes. libzip writes no
// file at all for an empty archive.
constexpr unsigned char EMPTY_ARCHIVE[22] = {'P', 'K', 5, 6};

using Item = ZipItem;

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

// A plain-ASCII name is stored as it is, which every reader takes alike; any
// other name is stored in UTF-8 with the UTF-8 flag (bit 11), which the stub
// and the peers read as it stands. A name that is not valid UTF-8 names no
// characters and is refused.
bool EntryNameFlags(const std::string& name, zip_flags_t* flags) {
    bool utf8 = false;
    if (!EntryNameIsUtf8(name, &utf8)) return false;
    *flags = utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
    return true;
}

std::string ZipProblem(zip_t* archive, const std::string& what) {
    return what + ": " + zip_strerror(archive);
}

}  // namespace

bool EntryNameIsUtf8(const std::string& name, bool* utf8) {
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    *utf8 = !ascii;
    if (ascii) return true;
    std::string checked(name.size() + 1, '\0');
    CopyValidUtf8(name.data(), name.size(), &checked[0], checked.size());
    return std::strcmp(checked.c_str(), name.c_str()) == 0;
}

std::string ZipFolder(const std::string& folder, const std::string& zipPath, const ZipOptions& options,
                      bool* refused) {
    std::vector<Item> items;
    *refused = false;
    std::string problem = WalkFolder(folder, options.skipPaths, &items, refused);
    if (!problem.empty()) return problem;

    if (items.empty()) {
        std::FILE* out = OpenHostFile(zipPath, "wb");
        if (!out) return "cannot write " + zipPath;
        bool ok = std::fwrite(EMPTY_ARCHIVE, 1, sizeof EMPTY_ARCHIVE, out) == sizeof EMPTY_ARCHIVE;
        ok = std::fclose(out) == 0 && ok;
        return ok ? "" : "cannot write " + zipPath;
    }

    for (const Item& item : items)
        if (bool utf8; !EntryNameIsUtf8(item.name, &utf8)) return "the name " + item.name + " is not valid UTF-8";
    if (options.encryption == ZipEncryption::None && FitsClassicZip(items))
        return WriteDeflateZip(items, zipPath, options);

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
        const std::string& name = item.name;
        zip_flags_t nameFlags = 0;
        if (!EntryNameFlags(name, &nameFlags)) {
            problem = "the name " + item.name + " is not valid UTF-8";
            break;
        }
        if (item.folder) {
            if (zip_dir_add(archive, name.c_str(), nameFlags) < 0) {
                problem = ZipProblem(archive, "cannot add folder " + item.name);
                break;
            }
            continue;
        }
        zip_source_t* source = zip_source_file(archive, item.path.c_str(), 0, -1);
        if (!source) {
            problem = ZipProblem(archive, "cannot read " + item.path);
            break;
        }
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, nameFlags);
        if (index < 0) {
            zip_source_free(source);
            problem = ZipProblem(archive, "cannot add " + item.name);
            break;
        }
        zip_uint64_t at = static_cast<zip_uint64_t>(index);
        long long epoch = SourceDateEpoch();
        if (epoch >= 0) {
            long long seconds = item.modified > epoch ? epoch : item.modified;
            zip_file_set_mtime(archive, at, static_cast<time_t>(seconds), 0);
        }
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
