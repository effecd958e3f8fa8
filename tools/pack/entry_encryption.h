// Encryption of one entry's data as the peers write it: WinZip AES (AE-2:
// salt and password verifier before the data, the 10-byte HMAC-SHA1 code
// after it) and traditional PKWARE encryption (its 12-byte header before
// the data), with the engine's own ciphers. Counter mode is its own
// inverse, and the traditional cipher runs its key schedule on the plain
// bytes, so the decrypting code serves to encrypt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/decryption.h"
#include "tools/pack/zip_options.h"

// The WinZip AES strength (1, 2, 3) of a kind, 0 for the others.
std::uint8_t AesStrength(ZipEncryption kind);
// Bytes the encryption adds around the data.
std::uint32_t EncryptionOverhead(ZipEncryption kind);
// Empty when the password can encrypt this kind, else why not.
std::string PasswordProblem(ZipEncryption kind, const std::string& password);

class EntryEncryption {
public:
    ~EntryEncryption();
    // Starts an entry: the random salt or header into *header (appended).
    // crc is the data's CRC-32, whose high byte the traditional header ends
    // with. False when the system gives no random bytes.
    bool Begin(ZipEncryption kind, const std::string& password, std::uint32_t crc,
               std::vector<std::uint8_t>* header);
    // Encrypts in place, continuing where the last call stopped.
    void Encrypt(std::uint8_t* bytes, std::size_t count);
    // Appends what follows the data (the AES authentication code).
    void Finish(std::vector<std::uint8_t>* trailer);
    // Back to the state right after Begin, to encrypt the data once more.
    void Restart();

private:
    ZipEncryption kind_ = ZipEncryption::None;
    DecryptState state_{};
    DecryptState started_{};
};
