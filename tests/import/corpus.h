// The outside corpus: real model files from Debian's assimp-testmodels package, read in place,
// and the helpers that run orvex-import and `assimp info` on them. One table of models serves
// every per-model check (conversion, loading, triangle count, pictures of the converted model).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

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
};

/// At least one model of each format the importer is held to; file names keep test names apart.
inline const TModel Models[] = {
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "glTF 2.0, external PNG", true},
    {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", "glTF 2.0, data-URI PNG", true},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "glTF 2.0 binary, embedded PNG", true},
    {"OBJ/spider.obj", "OBJ with MTL and JPEG textures", true},
    {"OBJ/WusonOBJ.obj", "OBJ", false},
    {"3DS/fels.3ds", "3DS", false},
    {"Collada/duck.dae", "Collada with a TGA texture", true},
    {"PLY/Wuson.ply", "PLY", false},
    {"STL/Spider_binary.stl", "binary STL", false},
    {"STL/Spider_ascii.stl", "ASCII STL", false},
    {"FBX/embedded_ascii/box.FBX", "FBX with an embedded texture", true},
};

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
