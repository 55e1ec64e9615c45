// The reader of orvex-import, which runs in the confined child process: Assimp reads the model
// through an IOSystem that asks the tool for every file, only the importer of the model's format
// is registered, and the scene is walked into placed, turned triangles (TReadModel) for the tool
// to check and write. Depends on Assimp and import_sandbox's socket.
#pragma once

#include <string>

/// The formats orvex-import reads: the lower-case extension, and the format's name for messages.
/// Empty when the extension is none of them.
std::string FormatOfExtension(const std::string& Extension);
/// The extensions of the formats orvex-import reads, for messages: ".gltf, .glb, ...".
std::string ReadableExtensions();

/// What becomes of a model's skeleton and clips: an animated model (.mxa) when it has any (Auto),
/// always (Keep), or never, the static scene in its rest pose (Drop).
enum class TAnimationMode { Auto, Keep, Drop };

struct TReaderJob {
    std::string File;      ///< the model's file name inside its folder
    std::string Extension; ///< lower case, without the dot
    std::string Input;     ///< the model as the command line names it, for messages
    double Scale = 1;
    bool UpZ = false;
    TAnimationMode Animation = TAnimationMode::Drop;
};

/// The reader's whole run inside the child: reads Job.File, sends the model or a refusal over
/// Socket and returns the process's exit code (0 when it sent either).
int RunModelReader(int Socket, const TReaderJob& Job);
