// What orvex-import's reader process and the tool say to each other over their socket: frames
// of a kind byte and a length, the reader's requests for files, and the converted model it hands
// back. The tool trusts none of it: every frame and every field is checked before it is used.
// Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import_limits.h"

using TWireBytes = std::vector<uint8_t>;

/// Frames from the reader to the tool.
enum class TFrameKind : uint8_t {
    Open = 'O',    ///< the name of a file the reader asks for
    Model = 'M',   ///< the converted model (EncodeReadModel)
    Refusal = 'R', ///< one line saying why the model cannot be converted
};

/// A frame's header: its kind, then the payload's length, 4 bytes little-endian.
constexpr size_t FrameHeaderBytes = 5;

/// A frame as bytes.
TWireBytes EncodeFrame(TFrameKind Kind, const uint8_t* Payload, size_t Size);
/// The header of a frame whose payload is Size bytes, for a payload sent where it lies.
TWireBytes FrameHeader(TFrameKind Kind, size_t Size);

/// Frames taken one by one from what the reader wrote, each bounded before its payload is kept.
class TFrameReader {
public:
    /// Model frames may hold at most MaxModelBytes.
    explicit TFrameReader(uint64_t MaxModelBytes) : MaxModel(MaxModelBytes) {}
    enum class TResult { Frame, More, Malformed };
    /// Adds bytes as they arrive.
    void Append(const uint8_t* Data, size_t Size);
    /// The next whole frame; More when it has not all arrived, Malformed (Why says how) for an
    /// unknown kind or a length over its kind's limit, after which nothing more is read.
    TResult Next(TFrameKind& Kind, TWireBytes& Payload, std::string& Why);
    /// Bytes kept that no frame has taken yet.
    size_t Pending() const { return Buffer.size() - Start; }

private:
    uint64_t MaxModel;
    TWireBytes Buffer;
    size_t Start = 0;
    bool Broken = false;
};

/// The tool's answer to an Open frame: a status byte (1 = here are the bytes, 0 = not given),
/// the length, then the file's bytes.
TWireBytes EncodeOpenReply(bool Given, const TWireBytes& Bytes);

/// A texture a material names, as the reader found it.
struct TReadTexture {
    enum class TKind : uint8_t { External = 0, Embedded = 1, Texels = 2 };
    std::string Reference; ///< as the material names it
    TKind Kind = TKind::External;
    std::string Hint; ///< an embedded file's format hint (Assimp's, e.g. "png"), at most 8 bytes
    uint32_t Width = 0, Height = 0; ///< Texels only
    TWireBytes Bytes; ///< Embedded: the file's bytes; Texels: Width x Height of red, green, blue, alpha
};

/// One mesh instance, placed and turned: three corners per triangle, each with its normal and,
/// when the part is textured, its texture coordinate.
struct TReadPart {
    std::string Name;
    float Ambient[3] = {0, 0, 0}, Diffuse[3] = {0, 0, 0}, Specular[3] = {0, 0, 0};
    float Shininess = 0;
    int32_t Texture = -1;                  ///< index into the textures, -1 for none (then Uvs is empty)
    std::vector<float> Positions, Normals; ///< 3 a corner
    std::vector<float> Uvs;                ///< 2 a corner
};

struct TReadModel {
    std::vector<TReadTexture> Textures;
    std::vector<TReadPart> Parts;
    uint64_t DroppedLines = 0, DroppedPoints = 0;
    /// An animated model in place of the parts: the .mxa file's bytes (their meshes without
    /// texture names), and the index of each mesh's texture among Textures, -1 for none.
    TWireBytes Animated;
    std::vector<int32_t> AnimatedTextures;
};

/// The model as the reader sends it.
TWireBytes EncodeReadModel(const TReadModel& Model);
/// Reads a model the reader sent. False, with Why, unless every length fits the bytes, every
/// number is finite and within the import limits (positions, unit normals, colours in 0..1),
/// every texture index names a texture, and nothing follows the last part but, for an animated
/// model (no parts then), its section: its file bytes, which must pass the engine's own reader of
/// the format and be exactly what that reads, and one texture index a mesh.
bool DecodeReadModel(const uint8_t* Data, size_t Size, TReadModel& Model, std::string& Why);
