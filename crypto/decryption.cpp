// The decryption layer between the entry reader and the two ciphers: the
// per-entry set-up with the password flow, in-place decryption of every read,
// and the final authentication check of WinZip AES entries.
//
// The password lives in the archive object so that every entry of a run
// tries the one that passed last before asking; Close empties it. Each AES
// context is wiped when its entry ends, on success and on every failure.
#include "crypto/decryption.h"

#include <cstring>

#include "archive/archive_context.h"
#include "archive/code_page.h"
#include "crypto/aes_entry.h"
#include "crypto/secure_wipe.h"
#include "crypto/traditional_encryption.h"
#include "extract/record_result.h"

namespace {

constexpr std::uint32_t TRAILER_DRAIN_CHUNK = 512;

void WipeAes(EntryReader* reader) { SecureWipe(&reader->cipher.aes, sizeof(reader->cipher.aes)); }

// Reads count bytes of the entry's framing (encryption header, salt and
// verifier, authentication code) from the current volume, going on to the
// next volume of a split set when this one ends inside them, as the entry's
// data itself does. Gives the bytes read; fewer than count when the archive
// ends or the next volume cannot be opened (which records its own code).
std::uint32_t ReadFraming(EntryReader* reader, std::uint8_t* buffer, std::uint32_t count) {
    ArchiveContext* archive = reader->archive;
    std::uint32_t delivered = 0;
    while (delivered < count) {
        std::int32_t got = FileRead(archive->archiveFile, buffer + delivered, count - delivered);
        if (got > 0) {
            delivered += static_cast<std::uint32_t>(got);
            continue;
        }
        const bool readsOn = archive->multiVolume && archive->currentVolume < archive->lastVolume &&
                             NextVolume(reader);
        if (!readsOn) break;
    }
    return delivered;
}

// Tools on Windows long encrypted with the ANSI bytes of a password, and so
// did this program before its passwords became UTF-8: when the text as it
// stands fails, the one other form worth a test is its ANSI form, or, after
// an ANSI form has served for earlier entries, the text as typed. Gives
// whether there was another form; it is then the current password.
bool SwitchPasswordForm(ArchiveContext* archive) {
    char other[PATH_CAPACITY];
    bool found = archive->passwordAnswer[0] != '\0' &&
                 std::strcmp(archive->password, archive->passwordAnswer) != 0;
    if (found) {
        CopyText(other, PATH_CAPACITY, archive->passwordAnswer);
    } else {
        found = ConvertUtf8ToAnsi(archive->password, other, PATH_CAPACITY);
    }
    if (found) {
        SecureWipe(archive->password, PATH_CAPACITY);
        CopyText(archive->password, PATH_CAPACITY, other);
    }
    SecureWipe(other, PATH_CAPACITY);
    return found;
}

// With a data descriptor nothing refuses a password at the header (the CRC
// was not known when it was written), but most writers put the time's high
// byte there: when only the other form of the text matches it, that form is
// the archive's. A wrong password still shows at the entry's end.
void ChooseFormByTime(ArchiveContext* archive, DecryptState* keys, const std::uint8_t* header) {
    const std::uint32_t hint = archive->passwordTimeCheck;
    if (hint == 0 || CheckEncryptionHeader(keys, header, archive->password, hint)) return;
    char kept[PATH_CAPACITY];
    CopyText(kept, PATH_CAPACITY, archive->password);
    if (SwitchPasswordForm(archive) && !CheckEncryptionHeader(keys, header, archive->password, hint)) {
        SecureWipe(archive->password, PATH_CAPACITY);
        CopyText(archive->password, PATH_CAPACITY, kept);
    }
    SecureWipe(kept, PATH_CAPACITY);
}

// Traditional set-up: header read once, then tested against the current
// password and each new answer. After a failure an empty answer is not worth
// a test (it just failed or was never the password), so it is asked again.
bool BeginTraditional(EntryReader* reader, const char* name) {
    ArchiveContext* archive = reader->archive;
    EntryState* state = reader->entryState;
    if (state->compressedLeft < TRADITIONAL_HEADER_SIZE) {  // sizes cannot hold the header
        RecordFirstResult(archive, RC_BAD_DATA);
        return false;
    }
    std::uint8_t header[TRADITIONAL_HEADER_SIZE];
    if (ReadFraming(reader, header, TRADITIONAL_HEADER_SIZE) != TRADITIONAL_HEADER_SIZE) {
        // A cut header cannot tell a right password from a wrong one.
        RecordFirstResult(archive, RC_BAD_PASSWORD);
        return false;
    }
    if (archive->passwordCheck == 0) ChooseFormByTime(archive, &reader->cipher, header);
    bool switched = false;
    while (!CheckEncryptionHeader(&reader->cipher, header, archive->password,
                                  archive->passwordCheck)) {
        if (!switched && SwitchPasswordForm(archive)) {
            switched = true;
            continue;
        }
        do {
            if (!AskPassword(reader, name)) return false;
        } while (archive->password[0] == '\0');
        switched = false;
    }
    state->compressedLeft -= TRADITIONAL_HEADER_SIZE;
    return true;
}

// WinZip AES set-up: salt and verifier read once; every answer, the empty
// one too, is derived and compared with the verifier.
bool BeginAes(EntryReader* reader, const char* name) {
    ArchiveContext* archive = reader->archive;
    EntryState* state = reader->entryState;
    const std::uint32_t mode = archive->encryptionKind - 1;
    const std::uint32_t saltLength = AesSaltLength(mode);
    if (state->compressedLeft < AesEntryOverhead(mode)) {  // sizes cannot hold salt and code
        RecordFirstResult(archive, RC_BAD_DATA);
        return false;
    }
    std::uint8_t framing[AES_MAX_SALT_SIZE + AES_VERIFIER_SIZE];
    const std::uint32_t framingLength = saltLength + AES_VERIFIER_SIZE;
    if (ReadFraming(reader, framing, framingLength) != framingLength) {
        RecordFirstResult(archive, RC_BAD_PASSWORD);
        return false;
    }
    const std::uint8_t* storedVerifier = framing + saltLength;
    bool switched = false;
    for (;;) {
        WipeAes(reader);
        std::uint8_t verifier[AES_VERIFIER_SIZE];
        const int status = AesEntryInit(
            mode, reinterpret_cast<const std::uint8_t*>(archive->password),
            static_cast<std::uint32_t>(std::strlen(archive->password)), framing, verifier,
            &reader->cipher.aes);
        if (status != 0) {  // a password beyond what the format derives from
            WipeAes(reader);
            RecordFirstResult(archive, RC_UNSUPPORTED_METHOD);
            return false;
        }
        if (std::memcmp(verifier, storedVerifier, AES_VERIFIER_SIZE) == 0) break;
        if (!switched && SwitchPasswordForm(archive)) {
            switched = true;
            continue;
        }
        if (!AskPassword(reader, name)) {
            WipeAes(reader);
            return false;
        }
        switched = false;
    }
    state->compressedLeft -= AesEntryOverhead(mode);
    return true;
}

}  // namespace

bool AskPassword(EntryReader* reader, const char* name) {
    const UiCallbackEntry<AskForPasswordFn>& ask = reader->callbacks->askForPassword;
    if (ask.function == nullptr) return false;
    ArchiveContext* archive = reader->archive;
    char previous[PATH_CAPACITY];
    CopyText(previous, PATH_CAPACITY, archive->passwordAnswer);
    SecureWipe(archive->passwordAnswer, PATH_CAPACITY);
    const int answered = ask.function(ask.userValue, previous, archive->passwordAnswer, name);
    archive->passwordAnswer[PATH_CAPACITY - 1] = '\0';  // whatever the callback wrote
    SecureWipe(previous, PATH_CAPACITY);
    if (answered == 0) {
        RecordFirstResult(archive, RC_ABORTED);
        return false;
    }
    SecureWipe(archive->password, PATH_CAPACITY);
    CopyText(archive->password, PATH_CAPACITY, archive->passwordAnswer);
    return true;
}

bool BeginEntryDecryption(EntryReader* reader, const char* outputPath) {
    ArchiveContext* archive = reader->archive;
    char name[PATH_CAPACITY];
    CopyText(name, PATH_CAPACITY, outputPath);
    for (char* p = name; *p != '\0'; ++p) {
        if (*p == '/') *p = '\\';
    }
    // A kind that cannot be decrypted is refused before anyone is asked for
    // a password that could never work.
    const bool traditional = archive->encryptionKind == ENCRYPTION_TRADITIONAL;
    if (!traditional && !IsAesKind(archive->encryptionKind)) {
        RecordFirstResult(archive, RC_UNSUPPORTED_METHOD);
        return false;
    }
    if (archive->password[0] == '\0' && !AskPassword(reader, name)) return false;

    const bool ready = traditional ? BeginTraditional(reader, name) : BeginAes(reader, name);
    if (!ready) return false;
    reader->entryState->compressedUnread = reader->entryState->compressedLeft;
    return true;
}

void DecryptInPlace(EntryReader* reader, std::uint8_t* bytes, std::uint32_t count) {
    const std::uint32_t kind = reader->archive->encryptionKind;
    if (kind == ENCRYPTION_TRADITIONAL) {
        DecryptTraditional(&reader->cipher, bytes, count);
    } else if (IsAesKind(kind)) {
        AesEntryDecrypt(&reader->cipher.aes, bytes, count);
    }
}

bool FinishEntryDecryption(EntryReader* reader) {
    ArchiveContext* archive = reader->archive;
    if (!IsAesKind(archive->encryptionKind)) return true;
    if (archive->result != RC_OK) {  // the entry has failed already; only the wipe is left
        WipeAes(reader);
        return false;
    }
    // The code follows the whole encrypted data. Bytes a decoder did not need
    // (padding after the end of a deflate stream) are still covered by it, so
    // they are read through the MAC before the stored code is read.
    std::uint8_t chunk[TRAILER_DRAIN_CHUNK];
    while (reader->entryState->compressedUnread > 0) {
        if (ReadEntryData(reader, chunk, sizeof(chunk)) <= 0) {
            WipeAes(reader);
            SecureWipe(chunk, sizeof(chunk));
            RecordFirstResult(archive, RC_ACCESS_DENIED);  // the archive ends inside the entry
            return false;
        }
    }
    SecureWipe(chunk, sizeof(chunk));

    std::uint8_t computed[AES_AUTH_CODE_SIZE];
    AesEntryFinish(&reader->cipher.aes, computed);
    WipeAes(reader);
    std::uint8_t stored[AES_AUTH_CODE_SIZE] = {};
    const bool complete = ReadFraming(reader, stored, AES_AUTH_CODE_SIZE) == AES_AUTH_CODE_SIZE;
    std::uint8_t difference = 0;
    for (std::uint32_t i = 0; i < AES_AUTH_CODE_SIZE; ++i) difference |= computed[i] ^ stored[i];
    SecureWipe(computed, sizeof(computed));
    if (!complete || difference != 0) {
        RecordFirstResult(archive, RC_BAD_PASSWORD);
        return false;
    }
    return true;
}
