// The outside corpus: real model files from Debian's assimp-testmodels package, read in place,
// and the helpers that run orvex-import and `assimp info` on them. One table of models serves
// every per-model check (conversion, loading, triangle count, pictures of the converted model).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace corpus {

/// Where the package puts its models; ORVEX_ASSIMP_MODELS overrides it.
inline std::string ModelsDir() {
    const char* dir = std::getenv("ORVEX_ASSIMP_MODELS");
    return dir && *dir ? dir : "/usr/share/assimp/models";
}

struct TModel {
    const char* Path;   ///< under ModelsDir()
    const char* Format; ///< what the row stands for
    bool Textured;      ///< the converted scene has at least one textured mesh
    /// FilesDigest of what the tool writes for it as OUT/model.mxss: the files of the tool before its
    /// reader moved into a process of its own, except where the row says otherwise.
    uint64_t Digest;
};

/// At least one model of each format the importer is held to; file names keep test names apart.
inline const TModel Models[] = {
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "glTF 2.0, external PNG", true, 0xb6677cf218b6c72aull},
    {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", "glTF 2.0, data-URI PNG", true,
     0xb6677cf218b6c72aull},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "glTF 2.0 binary, embedded PNG", true,
     0xb6677cf218b6c72aull},
    {"OBJ/spider.obj", "OBJ with MTL and JPEG textures", true, 0xd90eaa43b93f9ec0ull},
    {"OBJ/WusonOBJ.obj", "OBJ", false, 0x4ac1a558819c4fdbull},
    {"3DS/fels.3ds", "3DS", false, 0x278a18ba709d2e96ull},
    {"Collada/duck.dae", "Collada with a TGA texture", true, 0xd43f51c2db3b8b70ull},
    {"PLY/Wuson.ply", "PLY", false, 0xba5652b010703f40ull},
    {"STL/Spider_binary.stl", "binary STL", false, 0x6c4cd58f7c218fe2ull},
    {"STL/Spider_ascii.stl", "ASCII STL", false, 0x248d650b7221097aull},
    {"FBX/embedded_ascii/box.FBX", "FBX with an embedded texture", true, 0x1688c7797fb2d35dull},
    // Its embedded TGA is run-length coded, which the engine does not read: written uncompressed.
    {"FBX/box_orphant_embedded_texture.fbx", "FBX with an embedded run-length TGA", true,
     0xa07c809d4367cad5ull},
};

/// FNV-1a over the files of Dir in name order: each one's name, a zero byte, its size (8 bytes,
/// little-endian) and its bytes. 0 when Dir cannot be read.
inline uint64_t FilesDigest(const std::string& Dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Dir, ec))
        names.push_back(entry.path().filename().string());
    if (ec) return 0;
    std::sort(names.begin(), names.end());
    uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](const std::string& Bytes) {
        for (unsigned char c : Bytes)
            hash = (hash ^ c) * 0x100000001b3ull;
    };
    for (const std::string& name : names) {
        std::ifstream in(Dir + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string content = bytes.str();
        std::string size(8, '\0');
        for (int i = 0; i < 8; ++i)
            size[size_t(i)] = char(uint64_t(content.size()) >> (8 * i));
        add(name + std::string(1, '\0') + size + content);
    }
    return hash;
}

inline void PrintTo(const TModel& Model, std::ostream* Out) {
    *Out << Model.Path << " (" << Model.Format << ")";
}

/// A name for test output: the model's path with everything but letters and digits made '_'.
inline std::string RowName(const TModel& Model) {
    std::string name;
    for (const char* p = Model.Path; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

struct TRun {
    int Status = -1; ///< exit code, -1 when the program did not exit normally (a crash)
    std::string Out, Err;
};

inline std::string Quoted(const std::string& S) {
    std::string q = "'";
    for (char c : S)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/// Runs Command through the shell, keeping its two streams apart.
inline TRun Run(const std::string& Command) {
    TRun run;
    const std::filesystem::path errFile =
        std::filesystem::temp_directory_path() / ("corpus_err_" + std::to_string(::getpid()));
    FILE* pipe = popen((Command + " 2>" + Quoted(errFile.string())).c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.Out.append(buffer, got);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.Err = text.str();
    std::filesystem::remove(errFile);
    return run;
}

/// Triangles Assimp itself reports for a file (`assimp info`): the faces of its triangle meshes.
/// -1 when the command fails.
inline long long AssimpTriangles(const std::string& File) {
    const TRun run = Run("assimp info " + Quoted(File));
    if (run.Status != 0) return -1;
    std::istringstream lines(run.Out);
    std::string line;
    bool inMeshes = false;
    long long triangles = 0;
    // Lines like "    0 (Mesh): [24 / 0 / 12 | triangle]" follow "Meshes:  (name) [...]".
    while (std::getline(lines, line)) {
        if (line.rfind("Meshes:  (name)", 0) == 0) {
            inMeshes = true;
            continue;
        }
        if (!inMeshes) continue;
        const size_t open = line.rfind('['), bar = line.rfind('|');
        if (open == std::string::npos || bar == std::string::npos) break;
        if (line.find("triangle", bar) == std::string::npos || line.find("line", bar) != std::string::npos ||
            line.find("point", bar) != std::string::npos)
            continue;
        const size_t lastSlash = line.rfind('/', bar);
        if (lastSlash == std::string::npos) return -1;
        triangles += std::atoll(line.c_str() + lastSlash + 1);
    }
    return inMeshes ? triangles : -1;
}

} // namespace corpus
