#include "platform/sha256.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "platform/win32/utf16.hpp"

namespace tirramund::platform {
namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

struct Handles {
    HANDLE file = INVALID_HANDLE_VALUE;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~Handles() {
        if (hash != nullptr) BCryptDestroyHash(hash);
        if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

}  // namespace

std::optional<Sha256Digest> sha256_file(const std::string& path) {
    const std::wstring wide = win32::utf16_from_utf8(path);
    if (wide.empty()) return std::nullopt;
    Handles handles;
    handles.file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handles.file == INVALID_HANDLE_VALUE) return std::nullopt;
    if (!succeeded(BCryptOpenAlgorithmProvider(&handles.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        return std::nullopt;
    }
    if (!succeeded(BCryptCreateHash(handles.algorithm, &handles.hash, nullptr, 0, nullptr, 0, 0))) {
        return std::nullopt;
    }
    std::vector<unsigned char> chunk(kSha256ReadChunk);
    for (;;) {
        DWORD got = 0;
        if (ReadFile(handles.file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) == 0) {
            return std::nullopt;
        }
        if (got == 0) break;
        if (!succeeded(BCryptHashData(handles.hash, chunk.data(), got, 0))) return std::nullopt;
    }
    Sha256Digest digest{};
    if (!succeeded(BCryptFinishHash(handles.hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        return std::nullopt;
    }
    return digest;
}

std::optional<Sha256Digest> sha256_bytes(std::string_view bytes) {
    Handles handles;
    if (!succeeded(BCryptOpenAlgorithmProvider(&handles.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        return std::nullopt;
    }
    if (!succeeded(BCryptCreateHash(handles.algorithm, &handles.hash, nullptr, 0, nullptr, 0, 0))) {
        return std::nullopt;
    }
    // BCryptHashData takes a ULONG length and a non-const buffer: hash in pieces.
    std::vector<unsigned char> piece;
    for (std::size_t at = 0; at < bytes.size(); at += kSha256ReadChunk) {
        const std::string_view part = bytes.substr(at, kSha256ReadChunk);
        piece.assign(part.begin(), part.end());
        if (!succeeded(BCryptHashData(handles.hash, piece.data(), static_cast<ULONG>(piece.size()), 0))) {
            return std::nullopt;
        }
    }
    Sha256Digest digest{};
    if (!succeeded(BCryptFinishHash(handles.hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace tirramund::platform
