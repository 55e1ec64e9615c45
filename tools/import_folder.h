// The folder rule of orvex-import: every file a model names (the model itself, its buffers,
// material libraries, external references and textures) is read only when the name is relative,
// stays inside the model's folder after ".." and links are resolved, and is a regular file of
// bounded size. Depends on Linux's openat2 (RESOLVE_BENEATH), with a realpath check where it is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// What the folder rule found for a name.
enum class TFolderVerdict { Read, Leaves, Missing, NotRegular, TooLarge, Unreadable };

/// The model's folder, held open for the length of one import.
class TModelFolder {
public:
    /// Opens Folder ("" for the working folder); Valid() says whether it could.
    explicit TModelFolder(const std::string& Folder);
    ~TModelFolder();
    TModelFolder(const TModelFolder&) = delete;
    TModelFolder& operator=(const TModelFolder&) = delete;

    bool Valid() const { return Dir >= 0; }
    /// Reads the file Name (relative to the folder) into Bytes when the rule allows it and it
    /// holds at most MaxBytes; Bytes is empty unless the verdict is Read. A link is followed only
    /// while it stays inside the folder.
    TFolderVerdict Read(const std::string& Name, uint64_t MaxBytes, std::vector<uint8_t>& Bytes) const;

private:
    int Dir = -1;
    std::string Real; ///< the folder's own path with every link resolved, for the fallback check
};

/// The phrase that ends a refusal for Verdict: "leaves the model's folder", "is missing", ...
std::string VerdictText(TFolderVerdict Verdict, uint64_t MaxBytes);
